/*
 * Runs the trade window: it binds the hero's and the trader's inventories to item windows, filters
 * the stock by category and keeps the sums of the trade. BuildLayout comes first, then SetHero and
 * SetTrader. The item windows do the buying and selling and report money through static callbacks
 * that receive the window as their argument; these only add up sums, which Draw turns into the
 * cash box together with the hero's gold.
 */
#include "game/gui/TradeGui.h"

#include "engine/gui/RVM_Gui.h"
#include "game/gui/GuiResources.h"
#include "game/gui/MenuWindowText.h"

namespace {

constexpr uint32_t kGrey = 0xFF808080u;
constexpr const char* kSelectorKeys[4] = {"selectorHelmet", "selectorArmour", "selectorWeapon", "selectorOther"};
constexpr const char* kCashKeys[4] = {"cashpoint_money", "cashpoint_sell", "cashpoint_purchase", "cashpoint_sum"};
constexpr int kCashRows[4] = {488, 506, 524, 542};

// The category of an item kind: weapons with their socket items, head, body, the rest.
int CategoryOf(int kind) {
  switch (kind) {
    case 0: case 200: return TradeGui::kWeapons;
    case 1: case 201: return TradeGui::kHelmets;
    case 2: case 202: return TradeGui::kArmour;
    // Every kind not listed lands here, so no item is missing from all four categories.
    default: return TradeGui::kOther;
  }
}

}  // namespace

TradeGui::TradeGui() {
  SetName("TradeGui");
  for (RVM_GuiField* child : std::initializer_list<RVM_GuiField*>{&caption, &inventoryLabel, &traderLabel, &cashLabel})
    AddChild(child);
  for (int i = 0; i < 4; ++i) {
    AddChild(&cashLabels[i]);
    AddChild(&cashValues[i]);
  }
  AddChild(&headSlot);
  AddChild(&bodySlot);
  AddChild(&weaponSlot);
  AddChild(&inventoryGrid);
  AddChild(&stockFrame);
  // A child of the frame, not of the window, so the list moves along when RefreshLayout places the
  // frame.
  stockFrame.AddChild(&stockList);
}

void TradeGui::BuildLayout() {
  // The caption is centred by the present width, so the window needs its size before this call.
  const int width = GetSize().x;
  PlaceWindowText(caption, (width - 300) / 2, 30, 300, 30, "Big", 2, 4, GetGuiText("trade", "caption"));
  PlaceWindowText(inventoryLabel, 52, 64, 200, 25, "Medium", 1, 4, GetGuiText("trade", "inventory"));
  PlaceWindowText(traderLabel, 500, 64, 200, 25, "Medium", 1, 4, GetGuiText("trade", "trader"));
  PlaceWindowText(cashLabel, 52, 455, 200, 25, "Medium", 1, 4, GetGuiText("trade", "cashpoint"));
  for (int i = 0; i < 4; ++i) {
    PlaceWindowText(cashLabels[i], 69, kCashRows[i], 90, 25, "Small", 1, 4, GetGuiText("trade", kCashKeys[i]));
    PlaceWindowText(cashValues[i], 171, kCashRows[i], 82, 25, "Small", 3, 4, wString());
  }

  PlaceEquipmentSlots(headSlot, bodySlot, weaponSlot);
  for (ItemHolderGui* slot : {&headSlot, &bodySlot, &weaponSlot}) {
    slot->onMoney = OnPlayerMoney;
    slot->onMoneyArgument = this;
  }
  inventoryGrid.SetPos(60, 93);
  inventoryGrid.SetSize(300, 350);
  inventoryGrid.onMoney = OnPlayerMoney;
  inventoryGrid.onMoneyArgument = this;
  inventoryGrid.onUse = RefuseUse;

  LoadOptionalTexture(selectorTexture, "graphics\\gui\\ui_window_trade_button.png");
  LoadOptionalTexture(selectedTexture, "graphics\\gui\\ui_window_trade_button_selected.png");
  normalHeight = int(selectorTexture.GetImageHeight());
  selectedHeight = int(selectedTexture.GetImageHeight());
  for (int i = 0; i < 4; ++i) {
    RVM_GuiTexButton& button = selectors[i];
    button.SetNormalTexture(&selectorTexture, true);
    button.SetHoverTexture(&selectorTexture);
    button.SetPressedTexture(&selectedTexture);
    button.SetFont(FindStyleFont("Small"), kGrey, kGrey, kGrey);
    button.SetCaption(GetGuiText("trade", kSelectorKeys[i]));
    button.SetRadio();
    AddChild(&button);
    // The first selector is the anchor of the radio group; a button that already has a neighbour
    // in a group is not joined again.
    if (i > 0 && !button.GetGroupPrev() && !button.GetGroupNext()) RVM_GuiButton::JoinGroup(&button, &selectors[0]);
  }
  // Matches the initial value of category.
  RVM_GuiButton::Check(&selectors[kOther], false);

  RVM_Texture frame;
  // Without its picture the frame keeps a size of its own (7 rows of the list's cells), so
  // that the list still works.
  if (LoadOptionalTexture(frame, "graphics\\gui\\ui_window_trade_grid.png")) stockFrame.SetTexture(&frame, true);
  else stockFrame.SetSize(315, 358);
  stockList.SetPos(4, 0);
  // Takes the height of the frame, which is settled just above by the picture or the fallback
  // size.
  stockList.SetSize(307, stockFrame.GetSize().y);
  stockList.SetGridSize(6, 7);
  stockList.SetFilter(FilterStock, this);
  InventoryGui& grid = stockList.GetGrid();
  grid.mode = 1;
  grid.onMoney = OnListMoney;
  grid.onMoneyArgument = this;
  grid.onUse = RefuseUse;
  // Comes last because it needs the selector heights, the checked selector, the frame's size and
  // the list's filter.
  RefreshLayout();
}

void TradeGui::SetHero(CreatureObj_KX* creature) {
  hero = creature;
  inventoryGrid.inventory = creature ? creature->GetInventory() : nullptr;
  // The order is that of the equipment kinds: 0 weapon, 1 head, 2 body. A null creature clears the
  // grid and all three slots.
  ItemHolderGui* slots[3] = {&weaponSlot, &headSlot, &bodySlot};
  for (int kind = 0; kind < 3; ++kind) {
    Inventory* equipment = creature ? creature->GetEquipmentInventory(kind) : nullptr;
    slots[kind]->SetInventory(equipment);
    slots[kind]->infoOwner = creature;
    if (equipment) equipment->SetOwner(creature);
  }
}

void TradeGui::SetTrader(CreatureObj_KX* creature) {
  trader = creature;
  stockList.SetSource(creature ? creature->GetInventory() : nullptr);
  stockList.GetGrid().priceFactor = 1.0f;
  // Both sums start at 0, so the first cash row begins equal to the hero's present gold.
  soldSum = boughtSum = 0;
  // The trader's rate applies to the hero's own items, while the stock keeps a factor of 1.
  // Without a trader the rate is 1 too.
  const float rate = creature ? creature->tradeRate : 1.0f;
  for (ItemDragBase* window : std::initializer_list<ItemDragBase*>{&weaponSlot, &headSlot, &bodySlot, &inventoryGrid})
    window->priceFactor = rate;
  Show(1);
}

void TradeGui::Show(int shown) {
  // Leaves before open changes, so the flag that IsOpen reports does not run ahead of the window.
  // The flag is static and shared by all trade windows.
  if (g_Gui && g_Gui->GetDragSource() != 0) return;
  open = shown != 0;
  RVM_GuiTexFieldEx::Show(shown);
}

void TradeGui::RefreshLayout() {
  int x = 502, y = 93;
  for (int i = 0; i < 4; ++i) {
    RVM_GuiTexButton& button = selectors[i];
    const bool selected = button.IsChecked();
    button.SetPos(x, y);
    // The selected button has a picture of its own height. With heights 20 and 24, a frame of 358
    // and armour selected, the buttons stand at 93, 113, 495 and 515 and the frame at 137.
    button.SetSize(button.GetSize().x, selected ? selectedHeight : normalHeight);
    y += button.GetSize().y;
    if (selected) {
      stockFrame.SetPos(x, y);
      category = i;
      y += stockFrame.GetSize().y;
    }
  }
  // The filter reads category, so the list is refreshed only after the loop has set it.
  stockList.Update();
}

void TradeGui::Draw() {
  bool clicked = false;
  // TakeClicks stands left of the || so that it runs for each button; the other way round, clicks
  // after the first hit would stay for a later frame.
  for (RVM_GuiTexButton& button : selectors) clicked = button.TakeClicks() != 0 || clicked;
  if (clicked) RefreshLayout();
  const int gold = hero ? hero->GetGold() : 0;
  // Undoes the trades to get the starting money: 100 gold, 30 spent and 50 earned leave 120, and
  // 120 + 30 - 50 is 100 again.
  cashValues[0].SetText(WindowNumber(gold + boughtSum - soldSum));
  cashValues[1].SetText(WindowNumber(soldSum));
  cashValues[2].SetText(WindowNumber(boughtSum));
  cashValues[3].SetText(WindowNumber(gold));
  RVM_GuiTexFieldEx::Draw();
}

bool TradeGui::MatchesCategory(const ItemBase* item) const { return item && CategoryOf(item->equipmentSlot) == category; }

void TradeGui::OnPlayerMoney(int amount, void* window) {
  auto* self = static_cast<TradeGui*>(window);
  if (amount > 0) self->boughtSum += amount;
  else self->soldSum -= amount;
}

void TradeGui::OnListMoney(int amount, void* window) {
  auto* self = static_cast<TradeGui*>(window);
  // The signs mirror OnPlayerMoney: a positive amount at the stock counts as sold by the hero, a
  // negative one as bought.
  if (amount > 0) self->soldSum += amount;
  else self->boughtSum -= amount;
}

bool TradeGui::FilterStock(const ItemBase* item, void* window) {
  return static_cast<const TradeGui*>(window)->MatchesCategory(item);
}

// Set as onUse on both the hero's grid and the stock list, and answers 0 for any item.
uint8_t TradeGui::RefuseUse(InventoryGui*, int, void*) { return 0; }
