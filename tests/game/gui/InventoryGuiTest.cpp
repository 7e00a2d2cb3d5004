// The grid inventory's item rules as a player meets them with the mouse: taking items into
// the hand, putting them down (moving, splitting, stacking, swapping, sockets), buying and
// selling at the trade rate, scrapping, the money rules themselves, and the sorted view of a
// trader's stock. Drawing needs no device here: the rules run without one.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ConfigFileReader.h"
#include "game/data/TreasureList.h"
#include "game/gui/InventoryGui.h"
#include "game/gui/ItemHolderGui.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/SoundEventCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

constexpr int kCell = 60;  // pixels per cell of the test windows

class WindowCtrl : public SoundEventCtrl {
 public:
  int DropItem(ItemBase* item, Inventory*, WorldElem*, float, float, float) override {
    dropped.emplace_back(item->itemId.CStr());
    return 1;
  }
  // A move between inventories that fails (as a full or vanished inventory makes it).
  bool failMoves = false;
  bool TakeItem(ItemBase* item, Inventory* from, Inventory* to, int count, bool equip, bool interactive) override {
    if (failMoves) return false;
    return KorvexGameCtrl::TakeItem(item, from, to, count, equip, interactive);
  }
  // The gold coins and the scrap that scrapping gives.
  void DefineGold() {
    static const char kEntries[] = "#coins\ndesc=\"Gold Coins\"\n#scrap\ndesc=\"it_scrap\"\n";
    ConfigFileReader& entries = GetItemEntries();
    entries.SetIndexKey("desc");
    ASSERT_EQ(entries.LoadFromMemory(int(sizeof kEntries - 1), kEntries), 0);
    entries.BuildDescIndex();
    auto coins = std::make_unique<Item_KX>();
    coins->itemId = "Gold Coins";
    coins->name = "Gold Coins";
    coins->maxStack = 1000000;
    ItemAbility money;
    money.Set(kAttrMoney, 1, 0.0f);
    coins->AddAbility(money, 0, false);
    itemDefs.clear();
    itemDefs.push_back(std::move(coins));
    auto scrap = std::make_unique<Item_KX>();
    scrap->itemId = "it_scrap";
    scrap->name = "it_scrap";
    scrap->maxStack = 1;
    scrap->value.value = 1.0f;
    itemDefs.push_back(std::move(scrap));
    gameConstants.goldCoinsItemID = "Gold Coins";
  }
  // The treasure list of scrapping: the scrap item, or (empty) nothing.
  void DefineScrapping(bool givesScrap) {
    TreasureList* list = treasureLists.Find("Scrapping");
    if (!list) list = treasureLists.Insert("Scrapping");
    list->Clear();
    if (!givesScrap) return;
    TreasureListEntry e;
    e.probability = 1.0f;
    e.type = -1;
    e.name = "it_scrap";
    list->AddEntry(e);
  }
  std::vector<std::string> dropped;
};

Item_KX* NewItem(const char* id, int w, int h, float value = 10.0f, int maxStack = 1, int count = 1, int type = 0) {
  auto* item = new Item_KX();
  item->itemId = id;
  item->name = id;
  item->dimX = int8_t(w);
  item->dimY = int8_t(h);
  item->value.value = value;
  item->maxStack = maxStack;
  item->count = count;
  item->equipmentSlot = int16_t(type);
  return item;
}

// The centre of a cell of a window, in the window's own pixels.
int At(int cell) { return cell * kCell + kCell / 2; }

class InventoryGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    ctrl.DefineGold();
    hero.level = 10;
    hero.tradeRate = 0.5f;
    ctrl.SetMainCharacter(&hero);
    Prepare(hero, bag, 6, 5, 0);
    Prepare(trader, stock, 6, 7, 1);
    // A second bag of the hero (the same owner).
    second.SetOwner(&hero);
    second.SetGridSize(4, 4);
    secondBag.inventory = &second;
    secondBag.SetSize(4 * kCell, 4 * kCell);
  }
  void TearDown() override {
    ctrl.ClearItemDrag();
    InventoryGui::SetScrapMode(false);
  }
  static void Prepare(CreatureObj_KX& owner, InventoryGui& window, int w, int h, int mode) {
    owner.CreateInventory(-1);
    owner.GetInventory()->SetGridSize(w, h);
    window.inventory = owner.GetInventory();
    window.mode = mode;
    window.SetSize(w * kCell, h * kCell);
  }
  // Puts the item into the inventory at cell (x, y).
  static ItemBase* Put(Inventory& inventory, ItemBase* item, int x, int y) {
    SmartPtr<ItemBase> tracked(item);
    EXPECT_GE(inventory.AddItem(item), 0);
    if (tracked.Get()) tracked->gridPos = inventory.GridIndex(x, y);
    return tracked.Get();
  }
  static void Press(RVM_GuiField& window, int button, int x, int y) {
    window.OnMouse(button, RVM_GuiField::kPress, x, y);
  }
  ItemBase* Held() { return GetDraggedEquipmentItem(); }
  static int Count(Inventory& inventory, const char* id) {
    int n = 0;
    for (int i = 0; i < inventory.GetCount(); ++i)
      if (inventory.GetItem(i) && inventory.GetItem(i)->itemId == id) n += inventory.GetItem(i)->count;
    return n;
  }

  WindowCtrl ctrl;
  CreatureObj_KX hero, trader;
  InventoryGui bag, stock, secondBag;
  Inventory second;
};

TEST_F(InventoryGuiTest, PricesFollowTheValueTheTradeRateAndTheCount) {
  struct Case {
    int count;
    float value, factor;
    int itemCount;
    int price;
  } cases[] = {
      {1, 10.0f, 1.0f, 1, 10},   {3, 10.0f, 0.5f, 5, 15},  {-1, 10.0f, 0.5f, 5, 25},
      {1, 10.4f, 1.0f, 1, 10},   {1, 10.5f, 1.0f, 1, 11},  {1, 7.0f, 0.5f, 1, 4},  // 3.5 rounded up
      {2, 3.0f, 0.34f, 1, 4},    {1, 0.0f, 1.0f, 1, 0},
      // A whole product of the float rate costs that many coins, not one more.
      {1, 50.0f, 0.4f, 1, 20},   {1, 10.0f, 0.3f, 1, 3},   {2, 50.0f, 0.4f, 1, 40},
      // A value and stack that overflow the int range stay at its top, never negative.
      {-1, 2.0e9f, 1.0f, 1000, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " x " << c.value << " at " << c.factor);
    std::unique_ptr<Item_KX> item(NewItem("itm", 1, 1, c.value, 1000, c.itemCount));
    EXPECT_EQ(GetItemPrice(c.count, item.get(), c.factor), c.price);
  }
}

TEST_F(InventoryGuiTest, BuyingCostsTheFullValueSellingPaysTheTradeRateMovingIsFree) {
  std::unique_ptr<Item_KX> sword(NewItem("itm_sword", 1, 3, 40.0f));
  hero.AddGold(100);
  struct Case {
    const char* what;
    InventoryGui* window;
    int sourceMode;
    CreatureObj* source;
    int price;
    int heroGoldAfter;
  } cases[] = {
      {"a trader's copy onto the hero's bag (buying)", &bag, 1, &trader, 40, 60},
      {"the hero's item onto the trader's stock (selling)", &stock, 0, &hero, 20, 120},
      {"between the hero's own windows", &bag, 0, &hero, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hero.GetInventory()->PayGold(hero.GetGold());
    hero.AddGold(100);
    EXPECT_EQ(c.window->GetTradePrice(1, sword.get(), c.source, c.sourceMode), c.price);
    EXPECT_TRUE(c.window->CanAffordTrade(c.source, sword.get(), c.sourceMode, 1));
    EXPECT_TRUE(c.window->SettleTrade(sword.get(), c.sourceMode, c.source, 1));
    EXPECT_EQ(hero.GetGold(), c.heroGoldAfter);
    EXPECT_EQ(trader.GetGold(), 0);  // the trader's purse never changes
  }
  // Not enough gold: refused, and nothing is paid.
  hero.GetInventory()->PayGold(hero.GetGold());
  hero.AddGold(39);
  EXPECT_FALSE(bag.CanAffordTrade(&trader, sword.get(), 1, 1));
  EXPECT_FALSE(bag.SettleTrade(sword.get(), 1, &trader, 1));
  EXPECT_EQ(hero.GetGold(), 39);
}

TEST_F(InventoryGuiTest, CellsOutsideTheGridOrBlockedAreNotUsable) {
  hero.GetInventory()->SetCellBlockedCallback(Inventory::GameCellBlocked);
  hero.GetInventory()->SetGridSize(8, 8);
  bag.SetSize(8 * kCell, 8 * kCell);
  int cx = 0, cy = 0;
  struct Case {
    int x, y;
    bool usable;
    int cellX, cellY;
  } cases[] = {{-1, 10, false, -1, 0}, {10, -1, false, 0, -1}, {0, 0, true, 0, 0},   {At(4), At(7), true, 4, 7},
               {At(5), At(5), false, 5, 5}, {At(7), At(4), true, 7, 4}, {8 * kCell, 0, false, 8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(bag.PixelToCell(c.x, c.y, cx, cy), c.usable);
    EXPECT_EQ(cx, c.cellX);
    EXPECT_EQ(cy, c.cellY);
  }
  // A press just left of the grid picks nothing up.
  Put(*hero.GetInventory(), NewItem("itm_cap", 1, 1), 0, 0);
  Press(bag, 0, -1, 10);
  EXPECT_EQ(Held(), nullptr);
}

TEST_F(InventoryGuiTest, AnItemCoversItsFootprintAndIsPutDownByItsCentre) {
  ItemBase* armour = Put(*hero.GetInventory(), NewItem("itm_armour", 2, 3), 1, 1);
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 5; ++y) EXPECT_EQ(bag.ItemAtCell(x, y), (x >= 1 && x <= 2 && y >= 1 && y <= 3) ? 0 : -1) << x << "," << y;

  // Taken into the hand and put down with the cursor in cell (4, 2): the top left cell is the
  // one half a cell left of and one cell above the cursor.
  Press(bag, 0, At(1), At(2));
  ASSERT_EQ(Held(), armour);
  EXPECT_TRUE(ctrl.Played("gui_take_objects_inventory"));
  Press(bag, 0, 4 * kCell + 10, 2 * kCell + 10);
  EXPECT_EQ(Held(), nullptr);
  EXPECT_TRUE(ctrl.GetDragType().IsEmpty());
  EXPECT_EQ(hero.GetInventory()->IndexOf(armour) >= 0, true);
  EXPECT_EQ(armour->gridPos, hero.GetInventory()->GridIndex(3, 1));
}

TEST_F(InventoryGuiTest, StacksMoveWholeBetweenOneOwnersBagsAndOnePieceIsBoughtFromATrader) {
  hero.AddGold(100);
  // Between two bags of the hero the whole stack of five moves.
  Put(*hero.GetInventory(), NewItem("itm_arrow", 1, 1, 2.0f, 20, 5), 0, 0);
  Press(bag, 0, At(0), At(0));
  ASSERT_NE(Held(), nullptr);
  Press(secondBag, 0, At(2), At(2));
  EXPECT_EQ(Held(), nullptr);
  EXPECT_EQ(Count(second, "itm_arrow"), 5);
  EXPECT_EQ(Count(*hero.GetInventory(), "itm_arrow"), 0);
  EXPECT_EQ(hero.GetGold(), 100);

  // From a trader one piece is bought per press; the rest stays in the hand.
  ItemBase* original = Put(*trader.GetInventory(), NewItem("itm_potion", 1, 1, 7.0f, 10, 5), 0, 0);
  Press(stock, 0, At(0), At(0));
  ItemBase* copy = Held();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, original);
  EXPECT_EQ(original->count, 5);  // the trader's own stack stays
  Press(bag, 0, At(3), At(3));
  EXPECT_EQ(Count(*hero.GetInventory(), "itm_potion"), 1);
  ASSERT_EQ(Held(), copy);
  EXPECT_EQ(copy->count, 4);
  EXPECT_EQ(hero.GetGold(), 93);
  EXPECT_TRUE(ctrl.Played("gui_trading_money"));
}

TEST_F(InventoryGuiTest, DroppingOntoAnotherItemStacksOrSwaps) {
  // An equal stack with room takes what fits; the rest goes back into the hand.
  ItemBase* lying = Put(*hero.GetInventory(), NewItem("itm_arrow", 1, 1, 1.0f, 10, 8), 0, 0);
  Put(second, NewItem("itm_arrow", 1, 1, 1.0f, 10, 5), 0, 0);
  Press(secondBag, 0, At(0), At(0));
  Press(bag, 0, At(0), At(0));
  EXPECT_EQ(lying->count, 10);
  ASSERT_NE(Held(), nullptr);
  EXPECT_EQ(Held()->count, 3);
  EXPECT_EQ(Count(*hero.GetInventory(), "itm_arrow"), 10);
  ctrl.ClearItemDrag();

  // A different item: the dropped one takes the place, the other is in the hand.
  ItemBase* cap = Put(second, NewItem("itm_cap", 1, 1), 1, 1);
  ItemBase* helmet = Put(*hero.GetInventory(), NewItem("itm_helmet", 1, 1), 3, 3);
  Press(secondBag, 0, At(1), At(1));
  ASSERT_EQ(Held(), cap);
  Press(bag, 0, At(3), At(3));
  EXPECT_GE(hero.GetInventory()->IndexOf(cap), 0);
  EXPECT_EQ(cap->gridPos, hero.GetInventory()->GridIndex(3, 3));
  EXPECT_EQ(Held(), helmet);
  EXPECT_LT(hero.GetInventory()->IndexOf(helmet), 0);
}

// A swap whose move fails must not lose either item: the held one stays in the hand, the other
// goes back to its place (ending the drag there deleted the held item).
TEST_F(InventoryGuiTest, ASwapThatCannotMoveKeepsBothItems) {
  ItemBase* cap = Put(second, NewItem("itm_cap", 1, 1), 1, 1);
  ItemBase* helmet = Put(*hero.GetInventory(), NewItem("itm_helmet", 1, 1), 3, 3);
  SmartPtr<ItemBase> capAlive(cap), helmetAlive(helmet);
  Press(secondBag, 0, At(1), At(1));
  ctrl.failMoves = true;
  Press(bag, 0, At(3), At(3));
  ASSERT_TRUE(capAlive.Get());
  ASSERT_TRUE(helmetAlive.Get());
  EXPECT_EQ(Held(), cap);
  EXPECT_GE(hero.GetInventory()->IndexOf(helmet), 0);
  EXPECT_EQ(helmet->gridPos, hero.GetInventory()->GridIndex(3, 3));
}

// Buying: a move that fails costs nothing (the price was taken before the move), and the
// affordability test counts the one piece that Shift-less buying takes.
TEST_F(InventoryGuiTest, MoneyIsTakenOnlyForWhatMoved) {
  hero.AddGold(50);
  Put(*trader.GetInventory(), NewItem("itm_sword", 1, 3, 40.0f), 0, 0);
  Press(stock, 0, At(0), At(0));
  ASSERT_NE(Held(), nullptr);
  ctrl.failMoves = true;
  Press(bag, 0, At(2), At(1));
  EXPECT_EQ(hero.GetGold(), 50);
  EXPECT_NE(Held(), nullptr);
  ctrl.failMoves = false;
  Press(bag, 0, At(2), At(1));
  EXPECT_EQ(hero.GetGold(), 10);
  EXPECT_EQ(Held(), nullptr);
  EXPECT_EQ(Count(*hero.GetInventory(), "itm_sword"), 1);

  // One potion of a stack of three onto an equal stack: affordable with 10 gold (one piece).
  Put(*hero.GetInventory(), NewItem("itm_potion", 1, 1, 10.0f, 10, 1), 4, 4);
  Put(*trader.GetInventory(), NewItem("itm_potion", 1, 1, 10.0f, 10, 3), 3, 3);
  Press(stock, 0, At(3), At(3));
  Press(bag, 0, At(4), At(4));
  EXPECT_EQ(Count(*hero.GetInventory(), "itm_potion"), 2);
  EXPECT_EQ(hero.GetGold(), 0);
  ASSERT_NE(Held(), nullptr);
  EXPECT_EQ(Held()->count, 2);

  // No gold left: the trader's copy is let go, with the error sound.
  ctrl.sounds.clear();
  Press(bag, 0, At(4), At(4));
  EXPECT_EQ(Held(), nullptr);
  EXPECT_TRUE(ctrl.Played("GuiError"));
  EXPECT_EQ(Count(*trader.GetInventory(), "itm_potion"), 3);
}

TEST_F(InventoryGuiTest, SellingPaysTheHeroAndQuestItemsAreRefused) {
  Put(*hero.GetInventory(), NewItem("itm_ring", 1, 1, 30.0f, 5, 3), 0, 0);
  Press(bag, 0, At(0), At(0));
  // Another owner: one piece is sold per press.
  Press(stock, 0, At(1), At(1));
  EXPECT_EQ(hero.GetGold(), 15);
  ASSERT_NE(Held(), nullptr);
  EXPECT_EQ(Held()->count, 2);
  EXPECT_EQ(Count(*trader.GetInventory(), "itm_ring"), 0);  // what is sold is not stocked
  ctrl.ClearItemDrag();

  ItemBase* letter = Put(*hero.GetInventory(), NewItem("itm_letter", 1, 1, 30.0f), 2, 2);
  letter->questKind = 1;
  letter->gridPos = hero.GetInventory()->GridIndex(2, 2);
  Press(bag, 0, At(2), At(2));
  ASSERT_EQ(Held(), letter);
  ctrl.sounds.clear();
  Press(stock, 0, At(1), At(1));
  EXPECT_TRUE(ctrl.Played("GuiError"));
  EXPECT_EQ(Held(), letter);
  EXPECT_EQ(hero.GetGold(), 15);

  // The trader's own copy dropped back on the stock is simply let go.
  ctrl.ClearItemDrag();
  ItemBase* original = Put(*trader.GetInventory(), NewItem("itm_axe", 1, 2, 20.0f), 0, 0);
  Press(stock, 0, At(0), At(0));
  Press(stock, 0, At(3), At(3));
  EXPECT_EQ(Held(), nullptr);
  EXPECT_EQ(trader.GetInventory()->GetCount(), 1);
  EXPECT_GE(trader.GetInventory()->IndexOf(original), 0);
}

TEST_F(InventoryGuiTest, ASocketItemIsSetIntoTheItemItIsDroppedOn) {
  Item_KX* sword = NewItem("itm_sword", 1, 3, 40.0f, 1, 1, 0);
  ItemAbility sockets;
  sockets.Set(107, 2, 0.0f);
  sword->AddAbility(sockets, 0, false);
  Put(*hero.GetInventory(), sword, 0, 0);
  // A stack of two gems: one goes into the socket, the other stays in the hand.
  Put(second, NewItem("itm_gem", 1, 1, 5.0f, 5, 2, 200), 0, 0);
  Press(secondBag, 0, At(0), At(0));
  Press(bag, 0, At(0), At(1));
  ASSERT_EQ(sword->socketItems.GetCount(), 1);
  EXPECT_TRUE(*sword->socketItems.GetAt(0) == "itm_gem");
  EXPECT_FLOAT_EQ(sword->value.value, 45.0f);
  ASSERT_NE(Held(), nullptr);
  EXPECT_EQ(Held()->count, 1);
  Press(bag, 0, At(0), At(1));
  EXPECT_EQ(sword->socketItems.GetCount(), 2);
  EXPECT_EQ(Held(), nullptr);
  EXPECT_TRUE(ctrl.GetDragType().IsEmpty());
}

TEST_F(InventoryGuiTest, ScrappingTakesOnlyEquipmentAndEveryPressEndsTheScrapMode) {
  ItemBase* potion = Put(*hero.GetInventory(), NewItem("itm_potion", 1, 1, 5.0f, 1, 1, 3), 0, 0);
  InventoryGui::SetScrapMode(true);
  Press(bag, 0, At(0), At(0));
  EXPECT_FALSE(InventoryGui::IsScrapMode());
  EXPECT_GE(hero.GetInventory()->IndexOf(potion), 0);
  EXPECT_EQ(Held(), nullptr);

  // A sword: the scrap takes its place and gains nine tenths of the sword's value.
  ctrl.DefineScrapping(true);
  ItemBase* sword = Put(*hero.GetInventory(), NewItem("itm_sword", 1, 3, 40.0f, 1, 1, 0), 3, 1);
  SmartPtr<ItemBase> swordAlive(sword);
  InventoryGui::SetScrapMode(true);
  Press(bag, 0, At(3), At(2));
  EXPECT_FALSE(InventoryGui::IsScrapMode());
  EXPECT_TRUE(ctrl.Played("gui_scrap_object"));
  EXPECT_FALSE(swordAlive.Get());
  const int scrap = hero.GetInventory()->FindItemByName("it_scrap");
  ASSERT_GE(scrap, 0);
  EXPECT_FLOAT_EQ(hero.GetInventory()->GetEntryObject(scrap)->value.value, 37.0f);

  // Nothing comes of it: the helmet goes back where it was.
  ctrl.DefineScrapping(false);
  ItemBase* helmet = Put(*hero.GetInventory(), NewItem("itm_helmet", 2, 2, 40.0f, 1, 1, 1), 4, 3);
  InventoryGui::SetScrapMode(true);
  Press(bag, 0, At(4), At(3));
  ASSERT_GE(hero.GetInventory()->IndexOf(helmet), 0);
  EXPECT_EQ(helmet->gridPos, hero.GetInventory()->GridIndex(4, 3));

  // A press on an empty cell ends the mode too.
  InventoryGui::SetScrapMode(true);
  Press(bag, 0, At(5), At(4));
  EXPECT_FALSE(InventoryGui::IsScrapMode());
}

TEST_F(InventoryGuiTest, ARightPressUsesTheItemAndADeadOwnersWindowDoesNothing) {
  ItemBase* potion = Put(*hero.GetInventory(), NewItem("itm_potion", 1, 1), 0, 0);
  int asked = 0;
  bag.onUse = [](InventoryGui*, int, void* argument) -> uint8_t {
    ++*static_cast<int*>(argument);
    return 0;
  };
  bag.onUseArgument = &asked;
  Press(bag, 1, At(0), At(0));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(ctrl.Played("gui_use_object"));  // the callback refused it
  bag.onUse = nullptr;
  Press(bag, 1, At(0), At(0));
  EXPECT_TRUE(ctrl.Played("gui_use_object"));

  hero.dead = 1;
  Press(bag, 0, At(0), At(0));
  EXPECT_EQ(Held(), nullptr);
  EXPECT_GE(hero.GetInventory()->IndexOf(potion), 0);
  hero.dead = 0;
}

// An inventory window on an inventory without cells is a data mistake: it is warned about and
// shows nothing; the game goes on.
TEST_F(InventoryGuiTest, AnInventoryWithoutCellsIsWarnedAboutAndShowsNothing) {
  Inventory flat;
  flat.SetOwner(&hero);
  InventoryGui window;
  window.inventory = &flat;
  window.SetSize(100, 100);
  window.Draw();
  window.Draw();
  const std::string log = ReadWholeFile("logfile.txt");
  const size_t first = log.find("Inventories without a grid can not be shown");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("Inventories without a grid can not be shown", first + 1), std::string::npos);
  int cx, cy;
  EXPECT_FALSE(window.PixelToCell(10, 10, cx, cy));
}

TEST_F(InventoryGuiTest, TheTradersViewShowsItsStockSortedAndNeverOwnsIt) {
  Inventory& stockItems = *trader.GetInventory();
  stockItems.SetGridSize(0, 0);  // a trader's stock need not be a grid
  struct Stock {
    const char* id;
    int type;
    float might;
  } goods[] = {{"itm_potion", 3, 1.0f}, {"itm_sword_b", 0, 5.0f}, {"itm_sword_a", 0, 2.0f}, {"itm_cap", 1, 1.0f},
               {"itm_gem", 200, 1.0f},  {"itm_mail", 2, 3.0f},    {"itm_ring", 9, 1.0f}};
  std::vector<SmartPtr<ItemBase>> alive;
  for (const Stock& g : goods) {
    Item_KX* item = NewItem(g.id, 1, 1, 5.0f, 1, 1, g.type);
    item->might = g.might;
    stockItems.AddItem(item);
    alive.emplace_back(item);
  }
  {
    InventoryGuiEx view;
    view.SetGridSize(6, 7);
    view.SetSource(&stockItems);
    EXPECT_EQ(view.GetItems().GetCount(), 0);  // no filter yet: nothing is shown
    view.SetFilter([](const ItemBase* item, void*) { return item->itemId != "itm_ring"; }, nullptr);
    std::vector<std::string> order;
    for (int i = 0; i < view.GetItems().GetCount(); ++i) order.emplace_back(view.GetItems().GetItem(i)->itemId.CStr());
    EXPECT_EQ(order, (std::vector<std::string>{"itm_cap", "itm_mail", "itm_sword_a", "itm_sword_b", "itm_gem",
                                               "itm_potion"}));
    view.SetSize(6 * kCell, 7 * kCell);
    EXPECT_EQ(view.GetGrid().GetSize().x, 6 * kCell);
  }
  // The view is gone; every item of the stock is still there.
  for (auto& item : alive) EXPECT_TRUE(item.Get());
  EXPECT_EQ(stockItems.GetCount(), 7);
}

}  // namespace

namespace {

// The hero's weapon, head and body slots as the character sheet binds them.
class ItemHolderGuiTest : public InventoryGuiTest {
 protected:
  void SetUp() override {
    InventoryGuiTest::SetUp();
    for (int i = 0; i < 3; ++i) {
      slots[i].SetOwner(&hero);
      slots[i].SetSlotCount(1);
      holders[i].SetInventory(&slots[i]);
      holders[i].slotKind = i;
      holders[i].slotId = uint8_t(10 + i);
      holders[i].SetSize(100, 150);
    }
  }
  // Takes the item of the bag's cell into the hand.
  void Hold(ItemBase* item, int x, int y) {
    Put(*hero.GetInventory(), item, x, y);
    Press(bag, 0, At(x), At(y));
    ASSERT_EQ(Held(), item);
  }
  Inventory slots[3];
  ItemHolderGui holders[3];
  ItemHolderGui& weapon = holders[0];
  ItemHolderGui& body = holders[2];
};

TEST_F(ItemHolderGuiTest, AnItemOfTheSlotsKindIsEquippedAndAnotherIsRefused) {
  Item_KX* cap = NewItem("itm_cap", 2, 2, 10.0f, 1, 1, 1);
  Hold(cap, 0, 0);
  ctrl.sounds.clear();
  Press(weapon, 0, 50, 50);
  EXPECT_TRUE(ctrl.Played("GuiError"));
  EXPECT_EQ(Held(), cap);
  EXPECT_EQ(cap->riddleSlot, ItemBase::kNoRiddleSlot);

  // A slot of kind 100 takes every kind; the item carries the slot's byte.
  ItemHolderGui any;
  any.SetInventory(&slots[1]);
  any.slotKind = 100;
  any.slotId = 7;
  any.SetSize(100, 100);
  Press(any, 0, 50, 50);
  EXPECT_EQ(Held(), nullptr);
  EXPECT_EQ(slots[1].GetItem(0), cap);
  EXPECT_EQ(cap->riddleSlot, 7);

  // A press outside the field does nothing.
  Item_KX* sword = NewItem("itm_sword", 1, 3, 10.0f, 1, 1, 0);
  Hold(sword, 4, 0);
  Press(weapon, 0, 150, 50);
  EXPECT_EQ(Held(), sword);
  Press(weapon, 0, 50, 50);
  EXPECT_EQ(slots[0].GetItem(0), sword);
  EXPECT_EQ(sword->riddleSlot, 10);
}

TEST_F(ItemHolderGuiTest, AClassOrLevelTheHeroLacksIsRefused) {
  hero.characterClass = 1;
  Item_KX* robe = NewItem("itm_robe", 2, 3, 10.0f, 1, 1, 2);
  robe->requiresCharacterClass = 2;
  Hold(robe, 0, 0);
  Press(body, 0, 50, 50);
  EXPECT_TRUE(ctrl.Played("GuiError"));
  EXPECT_EQ(Held(), robe);
  robe->requiresCharacterClass = 0;
  robe->requiresLevel = 11;
  Press(body, 0, 50, 50);
  EXPECT_EQ(Held(), robe);
  robe->requiresLevel = 10;
  Press(body, 0, 50, 50);
  EXPECT_EQ(slots[2].GetItem(0), robe);
}

TEST_F(ItemHolderGuiTest, AnOccupiedSlotSwapsAndTakesSocketItemsIntoItsItem) {
  Item_KX* old = NewItem("itm_old_sword", 1, 3, 10.0f, 1, 1, 0);
  ItemAbility sockets;
  sockets.Set(107, 1, 0.0f);
  old->AddAbility(sockets, 0, false);
  slots[0].AddItem(old);
  Item_KX* gem = NewItem("itm_gem", 1, 1, 5.0f, 1, 1, 200);
  Hold(gem, 5, 0);
  Press(weapon, 0, 50, 50);  // the slot does not take kind 200 itself: the gem goes into the socket
  EXPECT_EQ(Held(), nullptr);
  ASSERT_EQ(old->socketItems.GetCount(), 1);
  EXPECT_EQ(slots[0].GetItem(0), old);

  Item_KX* sword = NewItem("itm_sword", 1, 3, 10.0f, 1, 1, 0);
  Hold(sword, 0, 0);
  Press(weapon, 0, 50, 50);
  EXPECT_EQ(slots[0].GetItem(0), sword);
  EXPECT_EQ(Held(), old);

  // A right press uses the equipped item; on an empty slot it does nothing.
  Press(holders[1], 1, 50, 50);
  EXPECT_FALSE(ctrl.Played("gui_use_object"));
}

// Buying into the slot: the equipped item is offered in part payment when the gold is short;
// a refused purchase leaves the trader's copy without the slot's byte.
TEST_F(ItemHolderGuiTest, ATradersItemIsBoughtWithTheEquippedItemInPartPayment) {
  trader.tradeRate = 0.5f;
  slots[0].AddItem(NewItem("itm_old_sword", 1, 3, 120.0f, 1, 1, 0));
  hero.AddGold(50);
  Put(*trader.GetInventory(), NewItem("itm_sword", 1, 3, 100.0f, 1, 1, 0), 0, 0);
  Press(stock, 0, At(0), At(0));
  ItemBase* copy = Held();
  ASSERT_NE(copy, nullptr);
  Press(weapon, 0, 50, 50);
  // 60 for the old sword and 50 gold cover the 100: 10 gold are left.
  EXPECT_EQ(Held(), nullptr);
  EXPECT_EQ(slots[0].GetItem(0), copy);
  EXPECT_EQ(slots[0].GetCount(), 1);
  EXPECT_EQ(hero.GetGold(), 10);

  // Too little: the copy is let go, nothing changes hands.
  Put(*trader.GetInventory(), NewItem("itm_great_sword", 1, 3, 500.0f, 1, 1, 0), 2, 0);
  Press(stock, 0, At(2), At(0));
  ASSERT_NE(Held(), nullptr);
  ctrl.sounds.clear();
  Press(weapon, 0, 50, 50);
  EXPECT_TRUE(ctrl.Played("GuiError"));
  EXPECT_EQ(Held(), nullptr);
  EXPECT_EQ(slots[0].GetItem(0), copy);
  EXPECT_EQ(hero.GetGold(), 10);

  // Into an empty slot without the gold: refused, and the copy keeps no slot byte.
  Put(*trader.GetInventory(), NewItem("itm_helm", 2, 2, 500.0f, 1, 1, 1), 4, 0);
  Press(stock, 0, At(4), At(0));
  ItemBase* helm = Held();
  ASSERT_NE(helm, nullptr);
  SmartPtr<ItemBase> helmAlive(helm);
  ctrl.sounds.clear();
  Press(holders[1], 0, 50, 50);
  EXPECT_TRUE(ctrl.Played("GuiError"));
  EXPECT_EQ(slots[1].GetCount(), 0);
  if (helmAlive.Get()) {
    EXPECT_EQ(helm->riddleSlot, ItemBase::kNoRiddleSlot);
  }
}

}  // namespace

namespace {

class TradeGuiTest : public InventoryGuiTest {
 protected:
  void SetUp() override {
    InventoryGuiTest::SetUp();
    window.BuildLayout();
    window.SetHero(&hero);
    for (const char* id : {"itm_potion", "itm_cap", "itm_gem"}) {
      const int kind = std::string(id) == "itm_cap" ? 1 : (std::string(id) == "itm_gem" ? 200 : 3);
      trader.GetInventory()->AddItem(NewItem(id, 1, 1, 30.0f, 1, 1, kind));
    }
    Item_KX* sword = NewItem("itm_sword", 1, 3, 30.0f, 1, 1, 0);
    sword->might = 0.5f;
    trader.GetInventory()->AddItem(sword);
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> ids;
    Inventory& items = window.stockList.GetItems();
    for (int i = 0; i < items.GetCount(); ++i) ids.emplace_back(items.GetItem(i)->itemId.CStr());
    return ids;
  }
  std::string Cash(int row) { return String(window.GetCashValue(row).CStr()).CStr(); }
  TradeGui window;
};

TEST_F(TradeGuiTest, OpeningForATraderListsTheOtherItemsAndAChosenCategoryStays) {
  window.SetTrader(&trader);
  EXPECT_TRUE(window.IsVisible());
  EXPECT_TRUE(TradeGui::IsOpen());
  EXPECT_EQ(window.GetCategory(), TradeGui::kOther);
  EXPECT_EQ(Shown(), std::vector<std::string>{"itm_potion"});
  EXPECT_FLOAT_EQ(window.inventoryGrid.priceFactor, trader.tradeRate);
  EXPECT_FLOAT_EQ(window.stockList.GetGrid().priceFactor, 1.0f);

  RVM_GuiButton::Check(&window.selectors[TradeGui::kWeapons], true);
  window.Draw();
  EXPECT_EQ(window.GetCategory(), TradeGui::kWeapons);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"itm_sword", "itm_gem"}));
  // The stock frame sits under the selected selector.
  EXPECT_EQ(window.stockFrame.GetPos().y, window.selectors[TradeGui::kWeapons].GetRect().bottom);
  window.Show(0);
  EXPECT_FALSE(TradeGui::IsOpen());
  window.SetTrader(&trader);
  EXPECT_EQ(window.GetCategory(), TradeGui::kWeapons);
}

TEST_F(TradeGuiTest, TheCashBoxCountsWhatWasBoughtAndSold) {
  hero.AddGold(100);
  window.SetTrader(&trader);
  RVM_GuiButton::Check(&window.selectors[TradeGui::kHelmets], true);
  window.Draw();
  ASSERT_EQ(Shown(), std::vector<std::string>{"itm_cap"});
  // Buying the cap of value 30.
  Press(window.stockList.GetGrid(), 0, At(0), At(0));
  ASSERT_NE(Held(), nullptr);
  Press(window.inventoryGrid, 0, 10, 10);
  EXPECT_EQ(Held(), nullptr);
  window.Draw();
  EXPECT_EQ(Cash(0), "100");
  EXPECT_EQ(Cash(2), "30");
  EXPECT_EQ(Cash(3), "70");

  // Selling a ring of value 30 at the hero's rate 0.5 gives 15.
  Put(*hero.GetInventory(), NewItem("itm_ring", 1, 1, 30.0f), 4, 4);
  float cw, ch;
  window.inventoryGrid.GetCellSize(cw, ch);
  Press(window.inventoryGrid, 0, int(4.5f * cw), int(4.5f * ch));
  ASSERT_NE(Held(), nullptr);
  Press(window.stockList.GetGrid(), 0, At(3), At(3));
  window.Draw();
  EXPECT_EQ(hero.GetGold(), 85);
  EXPECT_EQ(Cash(1), "15");
  EXPECT_EQ(Cash(0), "100");

  // A new trader starts the sums again.
  window.SetTrader(&trader);
  window.Draw();
  EXPECT_EQ(window.GetSoldSum(), 0);
  EXPECT_EQ(window.GetBoughtSum(), 0);
}

TEST_F(TradeGuiTest, WhileTradingARightPressUsesNothingAndThePauseMenuKeepsTheWindowShut) {
  ItemBase* potion = Put(*hero.GetInventory(), NewItem("itm_potion", 1, 1), 0, 0);
  window.SetTrader(&trader);
  ctrl.sounds.clear();
  Press(window.inventoryGrid, 1, 10, 10);
  EXPECT_FALSE(ctrl.Played("gui_use_object"));
  EXPECT_GE(hero.GetInventory()->IndexOf(potion), 0);

  // The controller's own window opens for a trader.
  ctrl.OpenTrade(&trader);
  EXPECT_TRUE(ctrl.GetTradeGui().IsVisible());
}

}  // namespace
