/*
 * Keeps a list of owned items and decides what may join it, where it lies and how it leaves.
 * AddItem first asks GetAcceptableCount, then tries to merge into existing stacks, and only for
 * the rest looks for a grid place through FindFreeGridPlace, CanPlaceAt and FindPlace before
 * making an entry. Removal takes an entry out of the list before deleting its item. Walks that
 * delete must allow for later entries moving up, either by not advancing or by holding the list
 * fixed. Save and Load share one field order, which must change in both together.
 */
#include "game/data/Inventory.h"

#include <climits>
#include <cstdint>

#include "core/File.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameCtrl.h"
#include "world/objects/WorldElem.h"

namespace {

// Keeps a list fixed for a walk that deletes entries, also when the walk throws.
class FixedWalk {
 public:
  explicit FixedWalk(DynaMem<SmartPtr<ItemBase>, 4, 1>& list) : entries(list) { entries.Fix(); }
  // A copied guard would unfix the same list twice.
  FixedWalk(const FixedWalk&) = delete;
  FixedWalk& operator=(const FixedWalk&) = delete;
  ~FixedWalk() { entries.Unfix(); }

 private:
  DynaMem<SmartPtr<ItemBase>, 4, 1>& entries;
};

// Sums are kept in 64 bits and narrowed here, so a total of 3000000000 becomes 2147483647 instead
// of wrapping to a negative number.
int ClampToInt(int64_t value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return int(value);
}

// The free room of a stack: what it can still take up to its maximum, never negative.
int64_t FreeSpace(const ItemBase& item) { return int64_t(item.maxStack) - item.count; }

// An item with a zero dimension has no footprint and falls under the slot rules, even in an
// inventory that has a grid.
bool HasFootprint(const ItemBase& item) { return item.dimX > 0 && item.dimY > 0; }

// A new item of the game's own class (an item of the source's class without a controller).
ItemBase* MakeItem(const ItemBase* likeThis) {
  if (g_GameCtrl) return g_GameCtrl->NewItem();
  return likeThis ? likeThis->Create() : new ItemBase();
}

}  // namespace

Inventory::Inventory() {}

// Clear does not call TellOwner, so the owner gets no change notice from here during destruction.
Inventory::~Inventory() { Clear(true); }

void Inventory::TellOwner() {
  if (owner) owner->OnInventoryChanged();
}

// --- acceptance and adding ---------------------------------------------------------------------

int Inventory::CountExemptItems() {
  // Recounted from zero on each call; the stored count holds only until the entries change, so
  // GetAcceptableCount refreshes it before use.
  exemptCount = 0;
  if (kind != kKindCharacter) return exemptCount;
  for (int i = 0; i < entries.GetCount(); ++i) {
    const ItemBase* item = entries.GetAt(i)->Get();
    if (!item) continue;
    if (item->questKind != 0) ++exemptCount;
    if (item->GetGoldValue() > 0) ++exemptCount;
  }
  return exemptCount;
}

int Inventory::GetAcceptableCount(const ItemBase* item) {
  if (!item) return 0;
  const int count = item->count;
  // A dedicated server accepts the full count before load, slots or grid are looked at.
  if (g_GameCtrl && g_GameCtrl->IsDedicatedServer()) return count;
  // A negative limit means no limit, and reaching a limit exactly is allowed. Going over either
  // one refuses the whole item, not just some of its pieces.
  if (load1Limit >= 0.0f && load1Total + item->load1 > load1Limit) return 0;
  if (load2Limit >= 0.0f && load2Total + item->load2 > load2Limit) return 0;
  CountExemptItems();
  if (kind == kKindCharacter && item->questKind != 0) return count;
  int used = entries.GetCount();
  if (kind == kKindCharacter) used -= exemptCount;

  // The room left on stacks the item can join.
  int64_t room = 0;
  for (int i = 0; i < entries.GetCount(); ++i) {
    const ItemBase* stack = entries.GetAt(i)->Get();
    if (!stack) continue;
    const int64_t space = FreeSpace(*stack);
    if (space <= 0) continue;
    // An item with more than one use is never merged by count; AddItem applies the same condition,
    // and the two must agree.
    if (item->uses <= 1 && stack->IsStackableWith(*item)) {
      room += space;
      if (room >= count) return count;
    }
  }

  // The grid takes precedence: slotCount matters only when there is no grid or the item has no
  // footprint.
  if (HasFootprint(*item) && gridWidth > 0 && gridHeight > 0) {
    if (item->GetGoldValue() > 0 || item->questKind == 1) return count;
    if (FindFreeGridPlace(item) < 0) return ClampToInt(room);
    // One free place holds one new stack on top of the stack room: with room 3, a maximum of 10
    // and 15 pieces offered, 13 fit.
    const int64_t fit = room + item->maxStack;
    return fit < count ? ClampToInt(fit) : count;
  }
  // A negative slot count means an unlimited number of entries.
  if (slotCount < 0) return count;
  if (used >= slotCount) return ClampToInt(room);
  // Multiplied in 64 bits, since many slots times a large stack maximum can exceed an int.
  const int64_t t = int64_t(slotCount - used) * item->maxStack;
  return t < count ? ClampToInt(t) : count;
}

int Inventory::AddItem(ItemBase* item) {
  if (!item) return -1;
  // Each further round follows a stack being filled, so the loop ends once no joinable stack has
  // room.
  for (;;) {
    // This can also fail after an earlier round moved some pieces. The caller then keeps the item
    // with its count already lowered.
    if (GetAcceptableCount(item) <= 0) return -1;
    bool again = false;
    for (int i = 0; i < entries.GetCount(); ++i) {
      ItemBase* stack = entries.GetAt(i)->Get();
      if (!stack || stack == item) continue;
      const int slot = entries.GetIdAt(i);
      // Items marked combine merge by adding their values; the stack's count stays the same and no
      // maximum applies.
      if (stack->combine && item->combine && stack->baseItem == item->baseItem) {
        stack->value.value += item->value.value;
        // The item is gone after a merge, so callers must go on with the returned slot and not
        // with their old pointer.
        DeleteItem(item);
        return slot;
      }
      if (stack->IsStackableWith(*item) && FreeSpace(*stack) > 0 && item->uses <= 1) {
        if (int64_t(stack->count) + item->count <= stack->maxStack) {
          stack->count += item->count;
          DeleteItem(item);
          return slot;
        }
        // Fill the stack and try the rest anew.
        const int moved = int(FreeSpace(*stack));
        stack->count = stack->maxStack;
        // With 8 of 10 on the stack and 5 arriving, the stack becomes 10 and 3 go into the next
        // round, which checks acceptance again.
        item->count -= moved;
        again = true;
        break;
      }
    }
    if (!again) break;
  }

  if (HasFootprint(*item) && gridWidth > 0 && gridHeight > 0) {
    if (item->GetGoldValue() > 0 || item->questKind != 0) {
      // Off-grid entries cover no cell, so FindPlace passes over them.
      item->gridPos = ItemBase::kOffGrid;
    } else {
      // An item that finds no free place is kept off the grid, so that it covers no cell.
      const int place = FindFreeGridPlace(item);
      item->gridPos = place >= 0 ? place : ItemBase::kOffGrid;
    }
  }
  const int slot = entries.Add(SmartPtr<ItemBase>(item));
  if (slot < 0) return -1;
  // Called once the item is in the list, so the controller can already find it there.
  if (g_GameCtrl) g_GameCtrl->OnInventoryItemAdded(this, item);
  TellOwner();
  return slot;
}

// --- removing ----------------------------------------------------------------------------------

int Inventory::RemoveItem(int position, int count, bool deleteItem) {
  if (position < 0 || position >= entries.GetCount()) {
    if (g_GameCtrl) g_GameCtrl->Error("invalid ItemListID in Inventory::RemoveItem");
    return 0;
  }
  // The list position is turned into a slot index because Delete takes slots.
  const int slot = entries.GetIdAt(position);
  ItemBase* item = entries.GetSlot(slot)->Get();
  if (!item) {
    // An entry whose item is gone is swept out here and counts as nothing removed.
    entries.Delete(slot);
    return 0;
  }
  const int n = item->count;
  // Any negative count takes the whole stack (a partial removal of a negative count would
  // grow the stack).
  if (count < 0) {
    entries.Delete(slot);
    // Without deleteItem the item outlives its entry. Only the number is returned, so the caller
    // must already hold a pointer to it.
    if (deleteItem) DeleteItem(item);
    return n;
  }
  if (count < n) {
    // A partial removal only lowers the count; the item stays in its entry whatever deleteItem
    // says.
    item->count -= count;
    TellOwner();
    return count;
  }
  entries.Delete(slot);
  if (deleteItem) DeleteItem(item);
  if (count == n) TellOwner();
  return n;
}

int Inventory::RemoveItemsByName(const char* itemId, int count) {
  // Asking for no pieces answers 1 although nothing is removed.
  if (count == 0) return 1;
  if (!itemId) return 0;
  int64_t removed = 0;
  for (int i = 0; i < entries.GetCount();) {
    const ItemBase* item = entries.GetAt(i)->Get();
    if (!item || !item->itemId.EqualsNoCase(itemId)) {
      ++i;
      continue;
    }
    const int before = entries.GetCount();
    const int n = RemoveItem(i, count, true);
    removed += n;
    // The entry that moved into this place is visited next.
    if (entries.GetCount() == before) ++i;
    // A positive count shrinks across stacks: taking 7 from two stacks of 5 removes the first and
    // leaves 3 on the second. A negative count stays as it is, so every matching stack goes.
    if (count > 0) {
      count -= n;
      if (count <= 0) break;
    }
  }
  TellOwner();
  return ClampToInt(removed);
}

int Inventory::RemoveQuestItems() {
  int64_t removed = 0;
  for (int i = 0; i < entries.GetCount();) {
    const ItemBase* item = entries.GetAt(i)->Get();
    if (!item || item->questKind == 0) {
      ++i;
      continue;
    }
    // The position is not advanced, because taking a whole stack deletes the entry and the next
    // one moves into its place.
    removed += RemoveItem(i, -1, true);
  }
  // RemoveItem does not notify for a negative count, so the owner is told here, once for the whole
  // walk.
  TellOwner();
  return ClampToInt(removed);
}

void Inventory::Clear(bool deleteItems) {
  if (deleteItems) {
    // Take the items out of their entries first: deleting an item clears the pointers at it.
    const int n = entries.GetCount();
    ItemBase** items = n > 0 ? new ItemBase*[size_t(n)] : nullptr;
    for (int i = 0; i < n; ++i) items[i] = entries.GetAt(i)->Get();
    entries.Clear();
    for (int i = 0; i < n; ++i) DeleteItem(items[i]);
    delete[] items;
    return;
  }
  // The items themselves are not deleted on this path.
  entries.Clear();
}

void Inventory::RemoveEntry(int slot, bool deleteItem) {
  SmartPtr<ItemBase>* entry = entries.GetSlot(slot);
  if (!entry) return;
  // Fetched before the delete, after which the entry must no longer be read.
  ItemBase* item = entry->Get();
  entries.Delete(slot);
  if (deleteItem) DeleteItem(item);
  TellOwner();
}

// --- money -------------------------------------------------------------------------------------

bool Inventory::PayGold(int amount) {
  if (amount <= 0) return true;
  // Held fixed so that positions 0 to n - 1 keep meaning the same entries while some are deleted.
  FixedWalk fixed(entries);
  const int n = entries.GetCount();
  for (int i = 0; i < n && amount > 0; ++i) {
    SmartPtr<ItemBase>* entry = entries.GetAt(i);
    ItemBase* item = entry ? entry->Get() : nullptr;
    if (!item) continue;
    const int v = item->GetGoldValue();
    if (v <= 0) continue;
    const int slot = entries.GetIdAt(i);
    // An item worth less than what is still owed is used up whole, and the walk carries on with
    // the rest.
    if (v < amount) {
      amount -= v;
      entries.Delete(slot);
      DeleteItem(item);
      TellOwner();
      continue;
    }
    // Guards the division by count below.
    if (item->count <= 0) continue;
    // The gold of one piece rounded up; as many pieces as the amount needs, at most the stack.
    const int64_t perPiece = (int64_t(item->count) + v - 1) / item->count;
    // Both divisions round up: 10 pieces worth 25 give 3 gold a piece, so an amount of 7 takes (7
    // + 2) / 3 = 3 pieces and leaves 7 on the stack.
    int64_t pieces = (amount + perPiece - 1) / perPiece;
    if (pieces > item->count) pieces = item->count;
    item->count -= int(pieces);
    if (item->count <= 0) {
      entries.Delete(slot);
      DeleteItem(item);
      TellOwner();
    }
    amount = 0;
  }
  // On false, the items used up so far stay spent. GetTotalOfAttribute20 gives the available gold
  // without changing anything.
  return amount <= 0;
}

int Inventory::GetTotalOfAttribute20() const {
  int64_t total = 0;
  for (int i = 0; i < entries.GetCount(); ++i)
    if (const ItemBase* item = entries.GetAt(i)->Get()) total += item->GetGoldValue();
  return ClampToInt(total);
}

// --- finding -----------------------------------------------------------------------------------

int Inventory::FindItemByName(const char* itemId) const {
  if (!itemId) return -1;
  for (int i = 0; i < entries.GetCount(); ++i) {
    const ItemBase* item = entries.GetAt(i)->Get();
    if (item && item->itemId.EqualsNoCase(itemId)) return entries.GetIdAt(i);
  }
  return -1;
}

ItemBase* Inventory::FindItemByAttribute11(int lockId) const {
  for (int i = 0; i < entries.GetCount(); ++i) {
    ItemBase* item = entries.GetAt(i)->Get();
    if (item && item->HasKeyId(lockId)) return item;
  }
  return nullptr;
}

int Inventory::IndexOf(const ItemBase* item) const {
  if (!item) return -1;
  for (int i = 0; i < entries.GetCount(); ++i)
    if (entries.GetAt(i)->Get() == item) return entries.GetIdAt(i);
  return -1;
}

ItemBase* Inventory::GetItem(int position) const {
  if (position < 0 || position >= entries.GetCount()) return nullptr;
  return entries.GetAt(position)->Get();
}

ItemBase* Inventory::GetEntryObject(int slot) const {
  const SmartPtr<ItemBase>* entry = entries.GetSlot(slot);
  return entry ? entry->Get() : nullptr;
}

int Inventory::GetSlotIndexAt(int position) const { return entries.GetIdAt(position); }

bool Inventory::IsFirstSlotUsed() const { return entries.GetSlot(0) != nullptr; }

// --- the grid ----------------------------------------------------------------------------------

void Inventory::GridPosFromIndex(int index, int& x, int& y) const {
  // C++ division truncates toward zero and the remainder takes the index's sign.
  x = gridWidth > 0 ? index % gridWidth : 0;
  // The inverse of GridIndex: in a grid 10 wide, index 23 is x 3, y 2. Without a width both
  // results are 0, which avoids a division by zero.
  y = gridWidth > 0 ? index / gridWidth : 0;
}

void Inventory::GetItemGridPos(const ItemBase* item, int& x, int& y) const {
  // A null item gives 0, 0, the same answer as an item in the first cell.
  GridPosFromIndex(item ? item->gridPos : 0, x, y);
}

bool Inventory::FindPlace(int x, int y, int* position, const ItemBase* ignored1, const ItemBase* ignored2) const {
  if (position) *position = -1;
  // Asked before the bounds test, so the callback must cope with coordinates outside the grid.
  if (cellBlocked && cellBlocked(x, y)) return true;
  if (x < 0 || x >= gridWidth || y < 0 || y >= gridHeight) return true;
  for (int i = 0; i < entries.GetCount(); ++i) {
    const ItemBase* item = entries.GetAt(i)->Get();
    if (!item || item == ignored1 || item == ignored2 || item->gridPos == ItemBase::kOffGrid) continue;
    int x0 = 0, y0 = 0;
    GridPosFromIndex(item->gridPos, x0, y0);
    if (x >= x0 && x < x0 + item->dimX && y >= y0 && y < y0 + item->dimY) {
      // This is a list position, fit for GetItem or RemoveItem but not for GetEntryObject, which
      // takes a slot.
      if (position) *position = i;
      return true;
    }
  }
  return false;
}

bool Inventory::CanPlaceAt(const ItemBase* item, const ItemBase* ignored, int x, int y) const {
  if (!item) return false;
  // The item itself is ignored in the test, so it may move to a place that overlaps its present
  // cells.
  for (int j = 0; j < item->dimY; ++j)
    for (int i = 0; i < item->dimX; ++i)
      if (FindPlace(x + i, y + j, nullptr, item, ignored)) return false;
  return true;
}

int Inventory::FindFreeGridPlace(const ItemBase* item) const {
  if (!item) return -1;
  // Rows are searched from the top, each from x 0. An item 2 wide in a grid 10 wide is tried up to
  // x 8; one larger than the grid gets no try and the answer is -1.
  for (int y = 0; y <= gridHeight - item->dimY; ++y)
    for (int x = 0; x <= gridWidth - item->dimX; ++x)
      if (CanPlaceAt(item, nullptr, x, y)) return GridIndex(x, y);
  return -1;
}

// --- copying and the stored form ---------------------------------------------------------------

void Inventory::CopyFrom(const Inventory& source) {
  // Copying onto itself would otherwise delete the very items to be copied.
  if (&source == this) return;
  Clear(true);
  // The totals are taken over as numbers, not added up again from the copied items. The owner is
  // left unchanged.
  load1Total = source.load1Total;
  load2Total = source.load2Total;
  gridWidth = source.gridWidth;
  gridHeight = source.gridHeight;
  load1Limit = source.load1Limit;
  load2Limit = source.load2Limit;
  slotCount = source.slotCount;
  kind = source.kind;
  cellBlocked = source.cellBlocked;
  for (int i = 0; i < source.entries.GetCount(); ++i) {
    const ItemBase* original = source.entries.GetAt(i)->Get();
    if (!original) continue;
    ItemHolder copy(MakeItem(original));
    if (!copy) continue;
    // The item's own copy, so that the game's item classes keep their own fields too.
    original->CopyTo(*copy.get());
    // The holder lets go only after the list has taken the item; until then it remains responsible
    // for the copy.
    if (entries.Add(SmartPtr<ItemBase>(copy.get())) >= 0) copy.release();
  }
  CountExemptItems();
}

bool Inventory::Save(File& file, int flags) const {
  // Only entries with an item are counted, because the loop below writes no record for empty ones
  // and Load reads exactly n records.
  int32_t n = 0;
  for (int i = 0; i < entries.GetCount(); ++i)
    if (entries.GetAt(i)->Get()) ++n;
  // The grid size is not part of the stored form, so it has to be set separately from loading.
  bool ok = file.Write(load1Total) && file.Write(load2Total) && file.Write(load1Limit) && file.Write(load2Limit) &&
            file.Write(int32_t(slotCount)) && file.Write(int32_t(kind)) && file.Write(n);
  for (int i = 0; ok && i < entries.GetCount(); ++i)
    if (const ItemBase* item = entries.GetAt(i)->Get()) ok = item->Save(file, flags);
  return ok;
}

bool Inventory::Load(File& file, int flags) {
  Clear(true);
  int32_t n = 0;
  if (!file.Read(load1Total) || !file.Read(load2Total) || !file.Read(load1Limit) || !file.Read(load2Limit) ||
      !file.Read(slotCount) || !file.Read(kind) || !file.Read(n))
    return false;
  // Every item record takes at least one byte: a count beyond the bytes left is corrupt.
  const int64_t left = int64_t(file.GetSize()) - file.GetPosition();
  if (n < 0 || n > left) {
    file.Error("Invalid number of inventory items: %i", n);
    return false;
  }
  for (int32_t i = 0; i < n; ++i) {
    // The file decides how many items there are: the program's quit request ends the load.
    ThrowIfQuitRequested();
    ItemHolder item(MakeItem(nullptr));
    if (!item) return false;
    // A failed record ends the load with false, and the items read before it remain in the
    // inventory.
    if (!item->Load(file, -1, flags)) return false;
    // An item whose definition is gone gets no picture: it is dropped.
    if (!item->picture) continue;
    if (entries.Add(SmartPtr<ItemBase>(item.get())) >= 0) item.release();
  }
  return true;
}
