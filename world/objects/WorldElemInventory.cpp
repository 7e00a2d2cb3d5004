#include "game/data/Inventory.h"
#include "world/objects/WorldElem.h"

// Placeholder bodies: the element's inventory operations replace them.

int WorldElem::AddToInventory(ItemBase* item, int, Inventory** inventoryOut) {
  if (inventoryOut) *inventoryOut = inventory;
  return inventory ? inventory->AddItem(item) : -1;
}
void WorldElem::OnInventoryChanged() {}
int WorldElem::GetAcceptableCount(const ItemBase* item) { return inventory ? inventory->GetAcceptableCount(item) : 0; }
int WorldElem::RemoveItemAt(int position, int count, bool deleteItem) {
  return inventory ? inventory->RemoveItem(position, count, deleteItem) : 0;
}
int WorldElem::RemoveItemsByName(const char*, int) { return 0; }
ItemBase* WorldElem::FindInventoryItem(const char*, Inventory** inventoryOut) {
  if (inventoryOut) *inventoryOut = nullptr;
  return nullptr;
}
void WorldElem::ClearInventory() {
  if (inventory) inventory->Clear(true);
}
bool WorldElem::HasItem(const char*) { return false; }
ItemBase* WorldElem::FindItemByAttribute(int) { return nullptr; }
bool WorldElem::HasInventoryItems() { return inventory && inventory->GetCount() > 0; }
int WorldElem::AddGold(int) { return 0; }
int WorldElem::GetGold() const { return 0; }
void WorldElem::DropInventory(float, float) {}
