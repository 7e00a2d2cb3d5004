#pragma once
// The window in which the hero buys from and sells to a trader. The left half shows the
// hero's inventory grid and equipment slots, the right half the trader's stock as a sorted
// list under four category selectors (helmets, armour, weapons, other), and a cash box the
// hero's money before trading, the value sold, the value bought and the money now. Items
// change hands only by the drag rules of the item windows: a stock item taken is a copy paid
// for when it is put down, a hero's item put down on the stock is sold.

#include <cstdint>

#include "core/SmartPtr.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_GuiTexButton.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiText.h"
#include "game/gui/InventoryGui.h"
#include "game/gui/ItemHolderGui.h"
#include "world/creatures/CreatureObj_KX.h"

class TradeGui : public RVM_GuiTexFieldEx {
 public:
  enum Category { kHelmets = 0, kArmour = 1, kWeapons = 2, kOther = 3 };

  TradeGui();

  // Builds the children once.
  void BuildLayout();
  // Binds the hero's inventory and equipment slots.
  void SetHero(CreatureObj_KX* creature);
  // Opens the window for a trader: its stock, its trade rate, the sums from 0.
  void SetTrader(CreatureObj_KX* creature);
  // Ignored while something is dragged (the window neither opens nor closes under a held item).
  void Show(int shown) override;
  // Places the selectors as an accordion with the stock under the selected one, and lists
  // the stock of its category.
  void RefreshLayout();
  void SetSize(int w, int h) override { RVM_GuiTexFieldEx::SetSize(w, h); }
  void Draw() override;

  // Whether the item belongs to the selected category.
  bool MatchesCategory(const ItemBase* item) const;
  // Whether a trade window is open (the item information shows at once then).
  static bool IsOpen() { return open; }

  int GetCategory() const { return category; }
  int GetSoldSum() const { return soldSum; }
  int GetBoughtSum() const { return boughtSum; }
  wString GetCashValue(int row) const { return cashValues[row].GetText(); }

  ItemHolderGui weaponSlot, headSlot, bodySlot;
  InventoryGui inventoryGrid;
  InventoryGuiEx stockList;
  RVM_GuiTexField stockFrame;
  RVM_GuiText caption, inventoryLabel, traderLabel, cashLabel;
  RVM_GuiText cashLabels[4], cashValues[4];
  RVM_GuiTexButton selectors[4];

 private:
  static void OnPlayerMoney(int amount, void* window);
  static void OnListMoney(int amount, void* window);
  static bool FilterStock(const ItemBase* item, void* window);
  static uint8_t RefuseUse(InventoryGui* window, int position, void* argument);

  SmartPtr<CreatureObj_KX> hero, trader;
  int32_t category = kOther;
  int32_t soldSum = 0, boughtSum = 0;
  RVM_Texture selectorTexture, selectedTexture;
  int normalHeight = 0, selectedHeight = 0;
  static inline bool open = false;
};
