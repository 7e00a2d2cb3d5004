#pragma once
// The item lists of a level's "TreasureList" file: numbered weighted lists of item names from
// which the game draws treasure.

#include <cstdint>

#include "core/ProbListBase.h"
#include "core/String.h"

struct ItemListEntry {
  float probability = 0.0f;  // the weight of the entry
  int32_t inSum = 0;         // 1 while the entry is available to a draw
  String itemName;           // the entry name of an item definition
};

using ItemList = ProbListBase<ItemListEntry, &ItemListEntry::probability, 32, &ItemListEntry::inSum>;
