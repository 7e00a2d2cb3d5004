// The element's inventory operations: adding, removing and finding items, gold, and dropping
// everything around the element.
#include <climits>

#include "game/control/GameCtrl.h"
#include "game/data/Inventory.h"
#include "platform/win32/QuitRequest.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/WorldElem.h"

// The inventory is handed out even when the item is refused. A negative result means not added,
// and AddGold relies on that.
int WorldElem::AddToInventory(ItemBase* item, int, Inventory** inventoryOut) {
  if (inventoryOut) *inventoryOut = inventory;
  return inventory ? inventory->AddItem(item) : -1;
}

void WorldElem::OnInventoryChanged() {}

int WorldElem::GetAcceptableCount(const ItemBase* item) {
  if (!inventory) return 0;
  const int n = inventory->GetAcceptableCount(item);
  return n > 0 ? n : 0;
}

// OnInventoryChanged runs even if nothing was removed.
int WorldElem::RemoveItemAt(int position, int count, bool deleteItem) {
  if (!inventory) return 0;
  const int n = inventory->RemoveItem(position, count, deleteItem);
  OnInventoryChanged();
  return n;
}

int WorldElem::RemoveItemsByName(const char* itemId, int count) {
  if (!inventory) return 0;
  const int n = inventory->RemoveItemsByName(itemId, count);
  OnInventoryChanged();
  return n;
}

// The output is cleared first and set only on a find, so it is non-null exactly when an item is
// returned.
ItemBase* WorldElem::FindInventoryItem(const char* itemId, Inventory** inventoryOut) {
  if (inventoryOut) *inventoryOut = nullptr;
  if (!inventory || !itemId) return nullptr;
  ItemBase* item = inventory->GetEntryObject(inventory->FindItemByName(itemId));
  if (item && inventoryOut) *inventoryOut = inventory;
  return item;
}

void WorldElem::ClearInventory() {
  if (inventory) inventory->Clear(true);
}

bool WorldElem::HasItem(const char* itemId) { return FindInventoryItem(itemId, nullptr) != nullptr; }

ItemBase* WorldElem::FindItemByAttribute(int lockId) {
  return inventory ? inventory->FindItemByAttribute11(lockId) : nullptr;
}

// Entries can be null, so a count above zero does not prove there is an item.
bool WorldElem::HasInventoryItems() {
  if (!inventory) return false;
  for (int i = 0; i < inventory->GetCount(); ++i)
    if (inventory->GetItem(i)) return true;
  return false;
}

// Returns 1 when the amount was handled and 0 on failure, but also 0 after a payment. If a stack
// is refused midway, the stacks added before it stay.
int WorldElem::AddGold(int amount) {
  if (!inventory) return 0;
  if (amount < 0) {
    // INT_MIN has no positive counterpart in int, so negating it would overflow; INT_MAX is paid
    // instead.
    inventory->PayGold(amount == INT_MIN ? INT_MAX : -amount);
    return 0;
  }
  if (!g_GameCtrl) return 0;
  if (amount == 0) return 1;
  const ItemBase* coins = g_GameCtrl->FindItemDefByName(g_GameCtrl->gameConstants.goldCoinsItemID.CStr());
  if (!coins) {
    g_GameCtrl->Error("Gold coin item not found");
    return 0;
  }
  // A stack limit below one piece still moves one stack at a time.
  const int stack = coins->maxStack >= 1 ? coins->maxStack : 1;
  // An amount from the data (a level's addGold, a script) is held to a number of stacks that
  // an inventory can take in one go: each stack searches the inventory.
  const int64_t most = int64_t(stack) * kMaxGoldStacks;
  // Held in 64 bits, like the limit, whose product could exceed int.
  int64_t remaining = amount;
  if (remaining > most) {
    Warning("Gold for '%s': %i is more than %i stacks of '%s' - %lli given", cfgID.CStr(), amount,
            kMaxGoldStacks, coins->itemId.CStr(), static_cast<long long>(most));
    remaining = most;
  }
  // With a stack limit of 100, an amount of 250 adds 100, 100 and 50; remaining then drops to -50
  // and ends the loop. A quit request also ends it, and the result is still 1.
  while (remaining > 0 && !platform::IsQuitRequested()) {
    ItemHolder item(g_GameCtrl->NewItem());
    if (!item) return 0;
    coins->CopyTo(*item.get());
    // Set after CopyTo, so the stack size stands whatever count the definition carried.
    item->count = int(remaining < stack ? remaining : stack);
    if (AddToInventory(item.get(), 0) < 0) return 0;  // the holder deletes the refused item
    // The inventory holds the item now; without the release the holder would delete it at the end
    // of the round.
    item.release();
    remaining -= stack;
  }
  return 1;
}

// Gives the live entry list, not a copy, so changes through it change the inventory.
DynaMem<SmartPtr<ItemBase>, 4, 1>* WorldElem::GetInventoryItems() const {
  return inventory ? &inventory->entries : nullptr;
}

// With toElement the record's values overwrite the element's, otherwise the reverse. The assertion
// keeps one loop bound valid for both arrays.
void WorldElem::SyncItemRecord(bool toElement) {
  if (!itemRecord) return;
  static_assert(ItemBase::kExtraValueCount == kScriptValueCount);
  for (int i = 0; i < kScriptValueCount; ++i) {
    if (toElement)
      scriptValues[i] = itemRecord->extraValues[i];
    else
      itemRecord->extraValues[i] = scriptValues[i];
  }
}

int WorldElem::GetGold() const { return inventory ? inventory->GetTotalOfAttribute20() : 0; }

// Spreads the items evenly on a circle around the element: four items lie a quarter turn apart.
// Several items are kept at least 30 away, while a single one uses the radius as it is.
void WorldElem::DropInventory(float radius, float startAngle) {
  if (!inventory || inventory->GetCount() == 0) return;
  const auto* item = dynamic_cast<const ItemObj*>(this);
  if (((item && item->HasWallBox()) || solid) && !IsInactive()) radius += GetRadiusForHits();
  // Counted before the loop, since the removals shrink the inventory while the angle step must
  // stay fixed.
  const int n = inventory->GetCount();
  const float distance = (n > 1 && radius <= 30.0f) ? 30.0f : radius;
  const float step = n > 1 ? 6.2831855f / float(n) : 0.0f;
  float s = 0.0f;
  while (inventory && inventory->GetCount() > 0) {
    // The holder takes the item before RemoveItem unlinks it without deleting, so it stays valid
    // for DropItem. A null entry is removed too and leaves a gap in the circle.
    ItemHolder dropped(inventory->GetItem(0));
    inventory->RemoveItem(0, -1, false);
    // The world element gets a copy of the item; the removed item is freed here.
    if (dropped && g_GameCtrl) g_GameCtrl->DropItem(dropped.get(), inventory, this, distance, startAngle + s, 0.5f);
    s += step;
  }
}
