#pragma once
// The items that a world element carries: a creature, the hero, a chest, a trader, a lever.
// An inventory decides how many pieces of an item it can take (two load limits, a number of
// slots or a grid of cells), merges new items into equal stacks, places items in its grid,
// removes items by position, name or kind, pays money out of its money items, copies itself
// and stores itself. It owns its items.
//
// Two indices: a slot index (what AddItem, IndexOf and FindItemByName answer and
// GetEntryObject takes) stays valid while the entry lives; a list position (0 .. count - 1,
// taken by RemoveItem and GetItem) shifts when an earlier entry is removed.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/SmartPtr.h"
#include "game/data/Item.h"

class File;
class WorldElem;

class Inventory : public SmartClass {
 public:
  // Kinds: 1 a player's creature (quest items are always taken; quest and money items use no
  // slot), 2 other creatures, 3 big chest, 4 small chest, 5 default, 6 main character,
  // 7 trader, 8 lever, 9 none, 10 riddle.
  static constexpr int kKindCharacter = 1;
  static constexpr int kKindDefault = 5;
  static constexpr int kKindNone = 9;
  static constexpr int kKindRiddle = 10;

  using CellBlockedFunction = bool (*)(int x, int y);

  Inventory();
  Inventory(const Inventory&) = delete;
  Inventory& operator=(const Inventory&) = delete;
  ~Inventory() override;

  // How many pieces of the item this inventory takes.
  int GetAcceptableCount(const ItemBase* item);
  // Stacks the item onto equal stacks or gives it a new entry: the slot index, or -1 when
  // nothing fits (the caller keeps the item). A merged-in item is deleted.
  int AddItem(ItemBase* item);
  // Removes count pieces (-1 the whole stack) at the list position; answers how many.
  int RemoveItem(int position, int count, bool deleteItem);
  int RemoveItemsByName(const char* itemId, int count);
  int RemoveQuestItems();
  void Clear(bool deleteItems);
  void RemoveEntry(int slot, bool deleteItem);
  // Pays amount out of the money items; true when the whole amount was paid.
  bool PayGold(int amount);
  int GetTotalOfAttribute20() const;
  int FindItemByName(const char* itemId) const;
  ItemBase* FindItemByAttribute11(int lockId) const;
  int IndexOf(const ItemBase* item) const;

  ItemBase* GetItem(int position) const;
  ItemBase* GetEntryObject(int slot) const;
  int GetSlotIndexAt(int position) const;
  int GetCount() const { return entries.GetCount(); }
  bool IsFirstSlotUsed() const;

  int GetSlotCount() const { return slotCount; }
  void SetSlotCount(int n) { slotCount = n; }
  WorldElem* GetOwner() const { return owner; }
  void SetOwner(WorldElem* element) { owner = element; }
  void GetGridSize(int& width, int& height) const {
    width = gridWidth;
    height = gridHeight;
  }
  void SetGridSize(int width, int height) {
    gridWidth = width;
    gridHeight = height;
  }
  void SetCellBlockedCallback(CellBlockedFunction test) { cellBlocked = test; }
  int GetKind() const { return kind; }
  void SetKind(int k) { kind = k; }

  // --- the grid ---
  int GridIndex(int x, int y) const { return y * gridWidth + x; }
  void GridPosFromIndex(int index, int& x, int& y) const;
  void GetItemGridPos(const ItemBase* item, int& x, int& y) const;
  // True when the cell is blocked, outside the grid or covered by an item other than the two
  // ignored ones (position: the covering entry's list position, else -1).
  bool FindPlace(int x, int y, int* position, const ItemBase* ignored1, const ItemBase* ignored2) const;
  bool CanPlaceAt(const ItemBase* item, const ItemBase* ignored, int x, int y) const;
  int FindFreeGridPlace(const ItemBase* item) const;
  // The game's blocked-cell test: every cell with x and y both 5 or more.
  static bool GameCellBlocked(int x, int y) { return x >= 5 && y >= 5; }

  int CountExemptItems();

  // A copy of the source's limits, kind and cell test and of every item (new items).
  void CopyFrom(const Inventory& source);
  // The stored form: the four load values, slot count, kind, item count, the item records.
  bool Save(File& file, int flags) const;
  // Clears, then reads the stored form; items whose definition is gone are dropped.
  bool Load(File& file, int flags);

  // Fields in declaration order.
  float load1Total = 0.0f;
  float load2Total = 0.0f;
  float load1Limit = -1.0f;
  float load2Limit = -1.0f;
  int32_t gridWidth = 0;
  int32_t gridHeight = 0;
  int32_t slotCount = 32;
  int32_t exemptCount = 0;
  DynaMem<SmartPtr<ItemBase>, 4, 1> entries;
  CellBlockedFunction cellBlocked = nullptr;
  WorldElem* owner = nullptr;
  int32_t kind = kKindDefault;

 private:
  void TellOwner();
};
