#include "game/data/Inventory.h"

#include "core/File.h"

// Placeholder bodies: the inventory replaces them.

Inventory::Inventory() {}
Inventory::~Inventory() { Clear(true); }
int Inventory::GetAcceptableCount(const ItemBase* item) { return item ? item->count : 0; }
int Inventory::AddItem(ItemBase* item) { return item ? entries.Add(SmartPtr<ItemBase>(item)) : -1; }
int Inventory::RemoveItem(int position, int, bool deleteItem) {
  if (position < 0 || position >= entries.GetCount()) return 0;
  const int slot = entries.GetIdAt(position);
  ItemBase* item = entries.GetSlot(slot)->Get();
  const int n = item ? item->count : 0;
  if (deleteItem) DeleteItem(item);
  entries.Delete(slot);
  return n;
}
int Inventory::RemoveItemsByName(const char*, int) { return 0; }
int Inventory::RemoveQuestItems() { return 0; }
void Inventory::Clear(bool deleteItems) {
  if (deleteItems)
    for (int i = 0; i < entries.GetCount(); ++i) DeleteItem(entries.GetAt(i)->Get());
  entries.Clear();
}
void Inventory::RemoveEntry(int slot, bool deleteItem) {
  if (SmartPtr<ItemBase>* entry = entries.GetSlot(slot)) {
    if (deleteItem) DeleteItem(entry->Get());
    entries.Delete(slot);
  }
}
bool Inventory::PayGold(int) { return false; }
int Inventory::GetTotalOfAttribute20() const { return 0; }
int Inventory::FindItemByName(const char*) const { return -1; }
ItemBase* Inventory::FindItemByAttribute11(int) const { return nullptr; }
int Inventory::IndexOf(const ItemBase*) const { return -1; }
ItemBase* Inventory::GetItem(int position) const {
  return position >= 0 && position < entries.GetCount() ? entries.GetAt(position)->Get() : nullptr;
}
ItemBase* Inventory::GetEntryObject(int slot) const {
  const SmartPtr<ItemBase>* entry = entries.GetSlot(slot);
  return entry ? entry->Get() : nullptr;
}
int Inventory::GetSlotIndexAt(int position) const { return entries.GetIdAt(position); }
bool Inventory::IsFirstSlotUsed() const { return entries.GetSlot(0) != nullptr; }
void Inventory::GridPosFromIndex(int index, int& x, int& y) const {
  x = gridWidth > 0 ? index % gridWidth : 0;
  y = gridWidth > 0 ? index / gridWidth : 0;
}
void Inventory::GetItemGridPos(const ItemBase* item, int& x, int& y) const { GridPosFromIndex(item ? item->gridPos : 0, x, y); }
bool Inventory::FindPlace(int, int, int* position, const ItemBase*, const ItemBase*) const {
  if (position) *position = -1;
  return false;
}
bool Inventory::CanPlaceAt(const ItemBase*, const ItemBase*, int, int) const { return true; }
int Inventory::FindFreeGridPlace(const ItemBase*) const { return -1; }
int Inventory::CountExemptItems() { return exemptCount = 0; }
void Inventory::CopyFrom(const Inventory&) {}
bool Inventory::Save(File&, int) const { return true; }
bool Inventory::Load(File&, int) { return true; }
void Inventory::TellOwner() {}
