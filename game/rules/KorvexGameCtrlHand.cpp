// The hand (what the mouse carries), picking up and item sockets.

#include <algorithm>

#include "engine/gui/RVM_Gui.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

// An equipment type plus this is the type of the socket items that fit it.
constexpr int kSocketTypeOffset = 200;

}  // namespace

void KorvexGameCtrl::OpenTrade(CreatureObj_KX* trader) {
  if (pauseMenuGui.IsVisible()) return;
  skillTreeGui.Show(false);
  characterGui->Show(false);
  missionLogGui.Show(false);
  tradeGui->SetTrader(trader);
}

void KorvexGameCtrl::SetMainCharacter(CreatureObj* creature) {
  KorvexGameCtrlBase::SetMainCharacter(creature);
  tradeGui->SetHero(dynamic_cast<CreatureObj_KX*>(creature));
  miniMapGui.SetCharacter(creature);
  characterGui->SetCharacter(dynamic_cast<CreatureObj_KX*>(creature));
  skillTreeGui.Rebuild(skillTree);
}

void KorvexGameCtrl::RemoveInventoryItem(Inventory* inventory, int place, int value) {
  if (!inventory) return;
  if (place < 0 || place >= inventory->GetCount()) {
    Error("invalid ItemListID in Inventory::RemoveItem");
    return;
  }
  ItemBase* item = inventory->GetItem(place);
  if (!item) return;
  inventory->RemoveItem(place, -1, false);
  TakeItemIntoHand(item, value, dynamic_cast<CreatureObj*>(inventory->GetOwner()));
}

void KorvexGameCtrl::TakeItemIntoHand(ItemBase* item, int value, CreatureObj* source) {
  if (!item) return;
  if (hand.GetCount() > 0) DropHandItemIntoWorld();
  const int slot = hand.AddItem(item);
  if (slot < 0) {
    // The hand takes what it is given; should it refuse, the item goes to the hero's feet
    // instead of being lost.
    DropItem(item, nullptr, GetMainCharacter(), 0.0f, 0.0f, 0.0f);
    DeleteItem(item);
    return;
  }
  // The item may have been stacked onto an equal one in the hand: the entry is what is held.
  ItemBase* held = hand.GetEntryObject(slot);
  itemDrag.hand = &hand;
  itemDrag.place = -1;
  for (int i = 0; i < hand.GetCount(); ++i)
    if (hand.GetSlotIndexAt(i) == slot) itemDrag.place = i;
  itemDrag.value = value;
  itemDrag.source = source;
  // The item holder window that would show the item's 3D view at the cursor does not exist
  // yet; the drag type is what the inventory windows go by.
  dragType = kEquipmentItemDrag;
  // The GUI carries the drag too: the item's icon follows the cursor, centred on it, and a
  // drop over no window reaches the game's drop hook, which keeps the item in the hand.
  if (g_Gui) {
    g_Gui->SetDragData(1, kEquipmentItemDrag);
    if (held && held->picture) g_Gui->SetDragImage(held->picture);
  }
  if (held) held->PlayPickupSound();
  world.QueueSoundEvent("gui_take_objects_inventory", -1);
}

void KorvexGameCtrl::DropHandItemIntoWorld() {
  if (dragType != kEquipmentItemDrag || hand.GetCount() == 0) return;
  ItemBase* item = hand.GetItem(0);
  if (!item || item->IsQuestOrLinked()) return;
  // The drop puts a copy of the item into the world; the hand's own item goes with the drag.
  // An item that shows no world object stays in the hand rather than being lost. In a network
  // game the server drops it, once the request is sent.
  if (IsNetworkGameClient()) {
    if (!SendNetworkData_DropItem(item, GetMainCharacter())) return;
  } else if (DropItem(item, &hand, GetMainCharacter(), 0.0f, 0.0f, 0.0f) < 0) {
    return;
  }
  ClearItemDrag();
}

void KorvexGameCtrl::ClearItemDrag() {
  dragType = String();
  if (g_Gui) {
    g_Gui->SetDragImage(nullptr);
    g_Gui->SetDragData(0, nullptr);
  }
  itemDrag.place = -1;
  itemDrag.value = 0;
  itemDrag.source = nullptr;
  hand.Clear(true);
}

bool KorvexGameCtrl::CanApplyToSocket(const ItemBase* item, const ItemBase* socketItem) {
  const auto* target = dynamic_cast<const Item_KX*>(item);
  if (!target || !socketItem || item == socketItem) return false;
  const int sockets = target->GetSocketCount();
  if (sockets <= 0 || target->socketItems.GetCount() >= sockets) return false;
  if (socketItem->equipmentSlot != target->equipmentSlot + kSocketTypeOffset) return false;
  CreatureObj* hero = GetMainCharacter();
  if (!hero) return false;
  const int level = hero->GetLevel();
  return level >= socketItem->requiresLevel && level >= target->requiresLevel;
}

bool KorvexGameCtrl::ApplyItemToSocket(ItemBase* item, ItemBase* socketItem) {
  if (!CanApplyToSocket(item, socketItem)) return false;
  auto* target = static_cast<Item_KX*>(item);
  target->socketItems.Add(socketItem->itemId);
  target->value.value += socketItem->value.value;
  target->requiresLevel = std::max(target->requiresLevel, socketItem->requiresLevel);
  ItemBase::AddAbilitiesFrom(target, socketItem);
  DeleteItem(socketItem);
  world.QueueSoundEvent("ItemAppliedToSocket", -1);
  if (CreatureObj* hero = GetMainCharacter()) hero->RefreshValues();
  return true;
}

bool KorvexGameCtrl::PickUpItem(CreatureObj* picker, WorldElem* element) {
  if (KorvexGameCtrlBase::PickUpItem(picker, element)) return true;
  // A potion that would be drunk on the spot says nothing; nor does an element without an item.
  const ItemBase* item = element ? element->itemRecord : nullptr;
  if (item && !item->IsSingleAttribute7Or32() && !item->IsSingleAttribute8Or33())
    world.ShowMessage(3.0f, u"DB:inventory_full");
  return false;
}
