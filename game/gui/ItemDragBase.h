#pragma once
// The base of every game window that shows the items of one inventory and takes items dropped
// from the hand: the inventory it shows, its trade mode (0 a window of the player, 1 a
// trader's stock), the price factor of its information panel and the money rules of trading
// that the grid inventory, the equipment slots and the trade window share.
//
// Buying (a trader's copy dropped on a window of the player) costs the item's full value and
// the trader receives nothing; selling (an item of the player dropped on the trader's stock)
// pays the player the value times the player's own trade rate; moving between two windows of
// the player costs nothing.

#include <cstdint>

#include "core/SmartPtr.h"
#include "engine/gui/RVM_GuiField.h"
#include "game/data/Inventory.h"

class CreatureObj;
class ItemBase;
class KorvexGameCtrl;

// The price of count pieces of the item (count < 0: the whole stack) at the factor: the
// item's value (through its value function) rounded, times the factor rounded up, times the
// count; held to the int range.
int GetItemPrice(int count, const ItemBase* item, float factor);
// The item the hand holds while an item is carried, else null.
ItemBase* GetDraggedEquipmentItem();
// True while the hand carries an item (the drag of type "EquipmentItem").
bool IsEquipmentItemDragged();
// The game's controller, null when there is none (or it is not the game's).
KorvexGameCtrl* GetWindowGameCtrl();
// A new item of the same class with every field of the original; null for none.
ItemBase* CloneItem(const ItemBase* item);
// The list position of the item in the inventory, -1 when it holds no such item.
int ListPosition(const Inventory& inventory, const ItemBase* item);
// A sound of the game windows, through the world's sound events.
void PlayWindowSound(const char* name);
// The GUI's drop hook, for a drag that ends over no window: an item carried in the hand
// stays there (the click on the world decides what becomes of it); any other drag is
// cancelled.
int GameDropHook();

class ItemDragBase : public virtual RVM_GuiField {
 public:
  using MoneyCallback = void (*)(int amount, void* argument);

  // While the hand holds an item: returns it (clearHand: takes it out of the hand without
  // deleting it) and changes nothing else. Otherwise ends the drag state and returns null.
  ItemBase* EndDrag(bool clearHand);
  // False when the cell is blocked or outside the grid; true when it is free or holds an item.
  bool IsCellUsable(int x, int y) const;
  // The money rules; count 1 one piece, -1 the whole stack.
  int GetTradePrice(int count, const ItemBase* item, CreatureObj* sourceOwner, int sourceMode) const;
  bool CanAffordTrade(CreatureObj* sourceOwner, const ItemBase* item, int sourceMode, int count) const;
  bool SettleTrade(const ItemBase* item, int sourceMode, CreatureObj* sourceOwner, int count);

  // Hiding the window ends the drag state (the hand keeps what it holds).
  void OnShowChanged(int shown) override;

  WorldElem* GetInventoryOwner() const { return inventory ? inventory->GetOwner() : nullptr; }

  int32_t mode = 0;
  // Set by the trade window on its item windows.
  uint8_t tradeWindowItem = 0;
  float priceFactor = 1.0f;
  SmartPtr<Inventory> inventory;
  MoneyCallback onMoney = nullptr;
  void* onMoneyArgument = nullptr;
  uint8_t acceptsDrop = 1;
  uint8_t enabled = 1;

 protected:
  // Whether the trade between the pick-up's owner and this window moves money at all.
  bool IsTrade(CreatureObj* sourceOwner, int sourceMode) const;
  // Pays a price worked out before the item moved: false (nothing paid) when this window's
  // owner buys and lacks the gold.
  bool PayTrade(int price, bool itemIsGold, int sourceMode, CreatureObj* sourceOwner);
  // Moves the whole held stack from the hand into this window's inventory and pays for the
  // pieces that moved (a move that fails costs nothing; what stays in the hand is not paid
  // for). rest: the held item afterwards, null when it merged away. False when nothing moved.
  bool MoveHeldAndPay(ItemBase* held, ItemBase** rest);
  // Sets one piece of the held item into a socket of the target, paid for; the rest of a
  // stack stays in the hand, an emptied hand ends the drag. "GuiError" when it cannot be paid.
  void PutHeldIntoSocket(ItemBase* target, ItemBase* held);
};
