// The hand (what the mouse carries), picking up and item sockets.

#include "game/rules/KorvexGameCtrl.h"

// Placeholder bodies: the hand and socket code replaces them.

void KorvexGameCtrl::RemoveInventoryItem(Inventory*, int, int) {}
void KorvexGameCtrl::TakeItemIntoHand(ItemBase*, int, CreatureObj*) {}
void KorvexGameCtrl::DropHandItemIntoWorld() {}
void KorvexGameCtrl::ClearItemDrag() {}
bool KorvexGameCtrl::CanApplyItemToSocket(const ItemBase*, const ItemBase*) { return false; }
bool KorvexGameCtrl::ApplyItemToSocket(ItemBase*, ItemBase*) { return false; }
bool KorvexGameCtrl::PickUpItem(CreatureObj* picker, WorldElem* element) {
  return GameNetworkNode::PickUpItem(picker, element);
}
