/*
 * Holds the pricing, the trade payments and the moves out of the hand that the item windows share.
 * The controller's drag record is the common state: it names the hand inventory, the creature the
 * item came from and that side's trade mode. IsTrade decides whether money is involved,
 * GetTradePrice sets the amount and PayTrade moves the gold. A price has to be read while the item
 * still exists, because a move can merge it away and a socket deletes it.
 */
#include "game/gui/ItemDragBase.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/gui/RVM_Gui.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

// Rounding up happens per piece, before the count is applied: value 7 at rate 0.4 gives 2.8, so 3
// a piece and 15 for five pieces, not 14. The price of a stack therefore equals its count times
// the price of one piece, which MoveHeldAndPay relies on.
int GetItemPrice(int count, const ItemBase* item, float factor) {
  if (!item) return 0;
  const int64_t pieces = count < 0 ? item->count : count;
  // The product is taken in single precision, as the rate is: a whole product (50 at the
  // rate 0.4) stays whole instead of rising by the rate's float error to the next coin.
  const float product = float(item->GetValue()) * factor;
  const double price = double(pieces) * double(std::ceil(product));
  // A huge value or stack must not wrap into a negative price (a gift of money).
  if (!(price < double(INT_MAX))) return INT_MAX;
  // Both range tests are written negated so that NaN, which compares false with everything, is
  // caught by the first one and never reaches the cast to int.
  if (!(price > double(INT_MIN))) return INT_MIN;
  return int(price);
}

KorvexGameCtrl* GetWindowGameCtrl() { return dynamic_cast<KorvexGameCtrl*>(g_GameCtrl); }

bool IsEquipmentItemDragged() {
  const KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  return ctrl && ctrl->GetDragType() == KorvexGameCtrl::kEquipmentItemDrag;
}

ItemBase* GetDraggedEquipmentItem() {
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  if (!ctrl || !IsEquipmentItemDragged()) return nullptr;
  const KorvexGameCtrl::ItemDragRecord& drag = ctrl->GetItemDrag();
  Inventory* source = drag.hand.Get();
  return source ? source->GetItem(drag.place) : nullptr;
}

// The caller owns the copy and must hand it on or delete it, as PutHeldIntoSocket does. The copy
// also carries the full stack count.
ItemBase* CloneItem(const ItemBase* item) {
  if (!item) return nullptr;
  ItemBase* copy = item->Create();
  if (copy) item->CopyTo(*copy);
  return copy;
}

// Compares pointers, so an equal but separate item is not found. A null argument matches the first
// entry whose item is gone instead of giving -1.
int ListPosition(const Inventory& inventory, const ItemBase* item) {
  for (int i = 0; i < inventory.GetCount(); ++i)
    if (inventory.GetItem(i) == item) return i;
  return -1;
}

void PlayWindowSound(const char* name) {
  if (g_GameCtrl) g_GameCtrl->GetWorld().QueueSoundEvent(name, -1);
}

int GameDropHook() {
  if (!g_Gui || (g_GameCtrl && std::strcmp(g_Gui->GetDragName(), KorvexGameCtrl::kEquipmentItemDrag) == 0)) return 0;
  g_Gui->SetDragData(0, nullptr);
  g_Gui->SetDragImage(nullptr);
  return 0;
}

ItemBase* ItemDragBase::EndDrag(bool clearHand) {
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  if (!ctrl) return nullptr;
  // Callers can therefore use EndDrag(false) after any move: a remainder in the hand stays
  // carried, and an emptied hand falls through to the clearing below.
  if (ItemBase* item = ctrl->GetHandItem(clearHand)) return item;
  // The hand is empty: only the drag state goes (nothing is deleted).
  ctrl->ClearItemDrag();
  return nullptr;
}

bool ItemDragBase::IsCellUsable(int x, int y) const {
  if (!inventory) return false;
  int w = 0, h = 0;
  inventory->GetGridSize(w, h);
  // Tested before the callback, so cellBlocked is only asked about cells inside the grid; without
  // a callback no cell is blocked.
  if (x < 0 || y < 0 || x >= w || y >= h) return false;
  return !(inventory->cellBlocked && inventory->cellBlocked(x, y));
}

bool ItemDragBase::IsTrade(CreatureObj* sourceOwner, int sourceMode) const {
  // Needs an owner on both sides. Only a move from mode 0 to mode 0 is free.
  return inventory && inventory->GetOwner() && sourceOwner && (sourceMode != 0 || mode != 0);
}

int ItemDragBase::GetTradePrice(int count, const ItemBase* item, CreatureObj* sourceOwner, int sourceMode) const {
  if (!IsTrade(sourceOwner, sourceMode)) return 0;
  // With value 50 and a tradeRate of 0.4, two pieces dropped on a mode 1 window bring 40, while
  // buying them into a mode 0 window costs 100.
  const float factor = mode == 1 ? sourceOwner->tradeRate : 1.0f;
  return GetItemPrice(count, item, factor);
}

bool ItemDragBase::CanAffordTrade(CreatureObj* sourceOwner, const ItemBase* item, int sourceMode, int count) const {
  if (!IsTrade(sourceOwner, sourceMode) || mode == 1) return true;
  return inventory->GetOwner()->GetGold() >= GetTradePrice(count, item, sourceOwner, sourceMode);
}

bool ItemDragBase::PayTrade(int price, bool itemIsGold, int sourceMode, CreatureObj* sourceOwner) {
  if (!IsTrade(sourceOwner, sourceMode)) return true;
  WorldElem* owner = inventory->GetOwner();
  // Comes before either balance changes, so a refusal leaves both untouched. Since IsTrade rules
  // out mode 0 on both sides, at most one of the two AddGold calls below runs.
  if (mode == 0 && owner->GetGold() < price) return false;
  if (sourceMode == 0) sourceOwner->AddGold(price);
  if (mode == 0) owner->AddGold(-price);
  if (!itemIsGold && onMoney) onMoney(price, onMoneyArgument);
  PlayWindowSound("gui_trading_money");
  return true;
}

bool ItemDragBase::SettleTrade(const ItemBase* item, int sourceMode, CreatureObj* sourceOwner, int count) {
  return PayTrade(GetTradePrice(count, item, sourceOwner, sourceMode), item && item->GetGoldValue() > 0, sourceMode,
                  sourceOwner);
}

void ItemDragBase::OnShowChanged(int shown) {
  if (!shown) EndDrag(false);
}

bool ItemDragBase::MoveHeldAndPay(ItemBase* held, ItemBase** rest) {
  *rest = nullptr;
  // The controller is used unchecked: call this only while an item is carried in its hand.
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  const KorvexGameCtrl::ItemDragRecord& drag = ctrl->GetItemDrag();
  Inventory* hand = drag.hand.Get();
  CreatureObj* source = drag.source.Get();
  const int sourceMode = drag.value;
  // Price, gold flag and count are read before TakeItem, which may merge the held item into
  // another stack and delete it.
  const int64_t unitPrice = GetTradePrice(1, held, source, sourceMode);
  const bool gold = held->GetGoldValue() > 0;
  const int before = held->count;
  // The whole stack must be affordable up front, so whatever part of it moves can be paid for. The
  // product is taken in 64 bits because price times count can exceed an int.
  if (mode == 0 && IsTrade(source, sourceMode) && int64_t(GetInventoryOwner()->GetGold()) < unitPrice * before)
    return false;
  SmartPtr<ItemBase> tracked(held);
  if (!hand || !ctrl->TakeItem(held, hand, inventory.Get(), -2, false, true)) return false;
  *rest = tracked.Get();
  const bool inHand = *rest && hand->IndexOf(*rest) >= 0;
  // If 5 were held and 2 remain in the hand, 3 moved. If the item merged away or now lies in the
  // window, all 5 did.
  const int moved = inHand ? before - (*rest)->count : before;
  if (moved > 0) PayTrade(int(std::min<int64_t>(unitPrice * moved, INT_MAX)), gold, sourceMode, source);
  return moved > 0;
}

void ItemDragBase::PutHeldIntoSocket(ItemBase* target, ItemBase* held) {
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  const KorvexGameCtrl::ItemDragRecord& drag = ctrl->GetItemDrag();
  Inventory* hand = drag.hand.Get();
  if (!hand || !ctrl->CanApplyToSocket(target, held)) {
    PlayWindowSound("GuiError");
    return;
  }
  ItemBase* piece = held->count > 1 ? CloneItem(held) : held;
  if (!piece) return;
  // Must precede the payment: a clone starts with the whole stack's count, and the -1 passed to
  // SettleTrade prices whatever count the piece has.
  piece->count = 1;
  if (!SettleTrade(piece, drag.value, drag.source.Get(), -1)) {
    // Only a clone is deleted on refusal; the held item still belongs to the hand.
    if (piece != held) DeleteItem(piece);
    PlayWindowSound("GuiError");
    return;
  }
  // The socket takes (and deletes) the piece: a whole held item leaves the hand first.
  if (piece == held) hand->RemoveItem(ListPosition(*hand, held), -1, false);
  else --held->count;
  ctrl->ApplyItemToSocket(target, piece);
  EndDrag(false);
}
