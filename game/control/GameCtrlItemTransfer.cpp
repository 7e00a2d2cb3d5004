// Moving items: creation by name, pick-up, drop, take and transfer with their scripts.

#include "game/control/GameCtrl.h"

// Placeholder bodies: the item transfer replaces them.

ItemBase* GameCtrl::CreateItemByName(const String& name, bool) {
  ItemBase* def = GetItemDef(name.CStr(), true);
  if (!def) {
    Warning("Invalid item name: '%s'", name.CStr());
    return nullptr;
  }
  ItemBase* item = NewItem();
  if (item) def->CopyTo(*item);
  return item;
}
RVM_Texture* GameCtrl::GetItemIcon(const char*) { return nullptr; }
void GameCtrl::TransferItem(ItemBase*, Inventory*, Inventory*, int, WorldElem*) {}
bool GameCtrl::PickUpItem(CreatureObj*, WorldElem*) { return false; }
void GameCtrl::ProcessPickupEvent(const PickupEventRecord&, bool) {}
int GameCtrl::DropItem(ItemBase*, Inventory*, CreatureObj*, float, float, float) { return -1; }
bool GameCtrl::TakeItem(ItemBase*, Inventory*, Inventory*, int, bool, bool) { return false; }
bool GameCtrl::MoveItem(Inventory*, ItemBase*, Inventory*, int, bool) { return false; }
void GameCtrl::UseInventoryItem(ItemBase*, int) {}
