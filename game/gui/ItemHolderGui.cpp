/*
 * Runs a slot whose item is entry 0 of its inventory. OnMouse passes a left press with a carried
 * item to DropHeld, which either equips the item, tries it as a socket piece or refuses it with an
 * error sound. Equip then fills an empty slot, swaps, or sells the worn item towards the price,
 * using the base class for payment. Draw also removes an entry whose item no longer exists, so
 * drawing can change the inventory.
 */
#include "game/gui/ItemHolderGui.h"

#include <algorithm>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"
#include "game/gui/InventoryGui.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj.h"

ItemHolderGui::ItemHolderGui() { SetName("ItemHolderGui"); }

// The right edges line up at x 462 (362 + 100 and 312 + 150). The rectangles overlap slightly: the
// head slot ends at y 193 while the body slot starts at 191, and the body slot ends at 346 while
// the weapon slot starts at 343.
void PlaceEquipmentSlots(ItemHolderGui& head, ItemHolderGui& body, ItemHolderGui& weapon) {
  const struct {
    ItemHolderGui& slot;
    int kind, x, y, w, h;
  } slots[] = {{head, 1, 362, 93, 100, 100}, {body, 2, 362, 191, 100, 155}, {weapon, 0, 312, 343, 150, 100}};
  for (const auto& s : slots) {
    s.slot.slotKind = s.kind;
    s.slot.SetPos(s.x, s.y);
    s.slot.SetSize(s.w, s.h);
  }
}

void ItemHolderGui::SetInventory(Inventory* target) {
  inventory = target;
  // Set infoOwner after this call, not before, or it is lost.
  infoOwner = nullptr;
}

// Null can also mean that the entry is there but its item is gone, so a null result does not prove
// the inventory empty.
ItemBase* ItemHolderGui::GetSlotItem() const {
  return inventory && inventory->GetCount() > 0 ? inventory->GetItem(0) : nullptr;
}

RVM_GuiField* ItemHolderGui::OnMouse(int button, int kind, int x, int y) {
  // A disabled slot still lets a right press use its item; only drops need enabled, which is
  // tested again below.
  if (inventory && GetWindowGameCtrl() && kind == kPress && (enabled || button == 1)) {
    if (!IsEquipmentItemDragged()) {
      if (button == 1 && GetSlotItem()) GetWindowGameCtrl()->UseInventoryItem(GetSlotItem(), 0);
    } else if (button == 0 && acceptsDrop && enabled) {
      const RVM_Point size = GetSize();
      // The far edges are excluded: a slot 100 wide accepts x from 0 to 99.
      if (x >= 0 && y >= 0 && x < size.x && y < size.y) DropHeld();
    }
  }
  return RVM_GuiField::OnMouse(button, kind, x, y);
}

void ItemHolderGui::DropHeld() {
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  const KorvexGameCtrl::ItemDragRecord& drag = ctrl->GetItemDrag();
  ItemBase* held = ctrl->GetHandItem(false);
  if (!held) return;
  Inventory* source = drag.hand.Get();
  // A slot may itself show the hand, and dropping the item there must not move it onto itself.
  // EndDrag(false) then leaves the item carried.
  if (!source || source == inventory.Get()) {
    EndDrag(false);
    return;
  }
  WorldElem* owner = GetInventoryOwner();
  // An item that fails this test is not refused yet: it may still be a socket piece for the
  // equipped item, which is tried below.
  if (KorvexGameCtrl::SlotAcceptsKind(slotKind, held->equipmentSlot) && owner &&
      KorvexGameCtrl::CanEquip(owner, held)) {
    Equip(held);
    return;
  }
  ItemBase* equipped = GetSlotItem();
  const int sourceMode = drag.value;
  if (!equipped) {
    PlayWindowSound("GuiError");
  } else if (sourceMode == 0 || (sourceMode == 1 && CanAffordTrade(drag.source.Get(), held, 1, -1))) {
    // A socket item dropped on the equipped item it fits.
    if (ctrl->CanApplyToSocket(equipped, held)) PutHeldIntoSocket(equipped, held);
    else PlayWindowSound("GuiError");
  } else if (sourceMode == 1) {
    ctrl->ClearItemDrag();  // a trader's copy that cannot be paid for
    PlayWindowSound("GuiError");
  } else {
    PlayWindowSound("GuiError");
  }
}

void ItemHolderGui::Equip(ItemBase* held) {
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  const KorvexGameCtrl::ItemDragRecord& drag = ctrl->GetItemDrag();
  CreatureObj* source = drag.source.Get();
  const int sourceMode = drag.value;
  WorldElem* owner = GetInventoryOwner();
  ItemBase* equipped = GetSlotItem();
  // The slot byte is written once the item is in fact equipped: a refused drop leaves the
  // held item as it was.
  if (!equipped) {
    ItemBase* rest = nullptr;
    if (MoveHeldAndPay(held, &rest)) {
      // The held item can survive the move and still be in the hand, so the slot byte is written
      // only if the item is really in this inventory.
      if (rest && inventory->IndexOf(rest) >= 0) rest->riddleSlot = slotId;
    } else {
      PlayWindowSound("GuiError");
    }
    EndDrag(false);
    return;
  }
  // Also true when no money is due, so an ordinary swap between the player's own windows comes
  // this way. It fails only when this window's owner buys and lacks the gold.
  if (SettleTrade(held, sourceMode, source, -1)) {
    // Swap: the new item goes into the slot, the equipped one into the hand.
    EndDrag(true);
    // The hand was emptied just above to make room for the equipped item. From there until
    // AddItem, the new item is in neither inventory, so every path must place it or dispose of it.
    ctrl->RemoveInventoryItem(inventory.Get(), 0, 0);
    SmartPtr<ItemBase> tracked(held);
    if (inventory->AddItem(held) < 0) {
      // The slot refuses after all: at the owner's feet rather than lost.
      ctrl->DropItem(held, nullptr, owner, 0.0f, 0.0f, 0.0f);
      DeleteItem(held);
    } else if (tracked.Get()) {
      held->riddleSlot = slotId;
    }
    return;
  }
  // The player cannot pay for the trader's item: the equipped item is offered in part payment.
  const int64_t offered = GetItemPrice(-1, equipped, source ? source->tradeRate : 1.0f);
  const int64_t gold = owner->GetGold();
  const int64_t cost = GetItemPrice(-1, held, 1.0f);
  // With a worn item of value 50 at a tradeRate of 0.4, the offer is 20. Together with 90 gold
  // that covers a cost of 100, and 10 gold is left after the purchase.
  if (offered + gold < cost) {
    ctrl->ClearItemDrag();
    PlayWindowSound("GuiError");
    return;
  }
  // Crediting the offer and emptying the slot both come before MoveHeldAndPay, which checks the
  // owner's gold against the full price and needs the slot free.
  owner->AddGold(int(offered));
  inventory->Clear(true);  // the equipped item is sold
  // This sum comes in, so it is reported negative; the purchase that follows is reported by
  // PayTrade as a positive amount.
  if (onMoney) onMoney(-int(offered), onMoneyArgument);
  ItemBase* rest = nullptr;
  if (MoveHeldAndPay(held, &rest) && rest && inventory->IndexOf(rest) >= 0) rest->riddleSlot = slotId;
  EndDrag(false);
}

void ItemHolderGui::Draw() {
  RVM_Rect target = GetScreenRect();
  if (iconRect.right - iconRect.left > 0) {
    const RVM_Rect screen = GetScreenRect();
    target = {screen.left + iconRect.left, screen.top + iconRect.top, screen.left + iconRect.right,
              screen.top + iconRect.bottom};
  }
  ItemBase* item = nullptr;
  if (inventory && inventory->GetCount() > 0) {
    item = inventory->GetItem(0);
    if (!item) {
      // The item died elsewhere: its empty entry goes.
      inventory->RemoveItem(0, -1, true);
      if (WorldElem* owner = inventory->GetOwner()) owner->OnInventoryChanged();
    }
  }
  if (item) {
    DrawItemIcon(item, showCount != 0, true, 255, target.left, target.top, target.right, target.bottom);
    KorvexGameCtrl* ctrl = GetWindowGameCtrl();
    // Asked on each draw, so the panel is updated for as long as the mouse stays over a visible
    // slot.
    if (ctrl && g_Gui && IsVisible() && IsMouseOver(true)) {
      const RVM_Point mouse = g_Gui->GetMousePos();
      // An infoOwner that is null or not a CreatureObj is passed on as null.
      ctrl->UpdateItemMouseOver(item, dynamic_cast<CreatureObj*>(infoOwner), mode == 1, priceFactor, float(mouse.x),
                         float(mouse.y));
    }
  } else if (emptyPicture.HasData() && g_Gfx && g_Gfx->IsDeviceCreated()) {
    const float pw = emptyPicture.GetImageWidth(), ph = emptyPicture.GetImageHeight();
    // Guards the divisions below against a picture without size.
    if (pw > 0.0f && ph > 0.0f) {
      const int w = target.right - target.left, h = target.bottom - target.top;
      RVM_Rect r = target;
      // Fits the picture inside the target, keeping its proportions. A 50 by 50 picture in a 100
      // by 155 slot compares 3.1 with 2, so the width limits it: it is drawn 100 high, starting 27
      // below the top. In a 150 by 100 slot the height limits it, and it starts 25 from the left.
      if (float(h) / ph > float(w) / pw) {
        const int fitted = int(ph * float(w) / pw);
        r.top = target.top + (h - fitted) / 2;
        r.bottom = r.top + fitted;
      } else {
        const int fitted = int(pw * float(h) / ph);
        r.left = target.left + (w - fitted) / 2;
        r.right = r.left + fitted;
      }
      g_Gfx->SetTextureFactor(127);
      GuiDrawTexture(g_Gfx, emptyPicture, r.left, r.top, r.right, r.bottom, 0xFFFFFFFFu);
      // The factor is device state that outlasts this call; left at 127 it would carry over into
      // later drawing that uses it.
      g_Gfx->SetTextureFactor(255);
    }
  }
  RVM_GuiField::Draw();
}
