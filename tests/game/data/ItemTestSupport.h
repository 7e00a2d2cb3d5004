#pragma once
// A bare item for the tests of inventories: its id (also its name), count and stack limit.

#include "game/data/Item.h"

inline ItemBase* NewItem(const char* id, int count = 1, int maxStack = 1) {
  auto* item = new ItemBase();
  item->itemId = id;
  item->name = id;
  item->count = count;
  item->maxStack = maxStack;
  return item;
}
