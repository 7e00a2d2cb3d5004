#pragma once
// Items and inventories as the game controller sees them: an item's name and class mask, and
// an inventory's type and items in inventory order. The item and inventory model fills
// these in.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/String.h"

class WorldElem;

class ItemBase {
 public:
  virtual ~ItemBase() = default;

  String name;
  uint32_t requiredClassMask = 0;  // "RequiresCharacterClass"; 0: any class
  int32_t requiredLevel = 0;       // "RequiresLevel"
  float might = 0.0f;              // the input of might-driven game functions
  int32_t quest = 0;               // "Quest": 1 for a quest item
};

class Inventory {
 public:
  // Inventory types: 0 unset, 5 default, 9 none, 10 riddle.
  int32_t type = 0;
  // The slot count (-1 unlimited) and, for a grid inventory, its width and height.
  int32_t size = -1;
  int32_t gridWidth = 0, gridHeight = 0;
  // Owned items in inventory order.
  DynaPtrList<ItemBase*, 8, 0> items;
  // The creature or object that carries the inventory, or null.
  WorldElem* owner = nullptr;

  Inventory() = default;
  Inventory(const Inventory&) = delete;
  Inventory& operator=(const Inventory&) = delete;
  ~Inventory() { Clear(); }

  int GetItemCount() const { return items.GetCount(); }
  ItemBase* GetItem(int n) const { return items.GetAt(n); }
  // Takes ownership of the item.
  void AddItem(ItemBase* item) { items.Add(item); }
  // Takes the item at place n out of the inventory without deleting it.
  void RemoveItem(int n) { items.Remove(items.Find(items.GetAt(n))); }
  void Clear() {
    for (int i = 0; i < items.GetCount(); ++i) delete items.GetAt(i);
    items.Clear();
  }
};
