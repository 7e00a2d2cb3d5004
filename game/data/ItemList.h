#pragma once
// The item lists of a level's "TreasureList" file: numbered weighted lists of item names from
// which the game draws treasure.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/ConfigFileReader.h"
#include "core/Error.h"
#include "core/ProbListBase.h"
#include "core/String.h"
#include "core/TextDataFileReader.h"

struct ItemListEntry {
  float probability = 0.0f;  // the weight of the entry
  int32_t inSum = 0;         // 1 while the entry is available to a draw
  String itemName;           // the entry name of an item definition
};

using ItemList = ProbListBase<ItemListEntry, &ItemListEntry::probability, 32, &ItemListEntry::inSum>;

// Reads the lists of a loaded configuration reader and of a token reader loaded with the same
// file: one list per entry, in entry order (the lists before are dropped). In an entry's lines
// every quoted word is an item name followed by its probability (a number or a named
// constant); a ';' ends the line, the value of a "desc" key is the list's own name, other
// words are skipped. Errors through reporter: "No valid list! %s" (no entry), "Unknown item
// '%s' in itemlist" (itemExists says no), "Missing probability entry for obj %s".
void ReadItemLists(ConfigFileReader& config, TextDataFileReader& tokens, std::vector<std::unique_ptr<ItemList>>& lists,
                   const std::function<bool(const char*)>& itemExists, ErrorClass& reporter);
