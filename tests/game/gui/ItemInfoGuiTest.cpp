// The item information panel: its lines for fixed items (kind, name, weapon damage, ability
// lines, the required level in red when the hero does not meet it, the quest note, the price
// at the price factor), the markup helpers of the game windows, and when the controller shows
// the hover panel (the rest delay, the move tolerance, Shift and an open trade window, drags),
// driven by explicit GUI times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../rules/DemoTranscript.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/TextDatabase.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/GameConfig.h"
#include "game/control/Localisation.h"
#include "game/data/BalanceConstants.h"
#include "game/gui/GameWindowText.h"
#include "game/gui/InventoryGui.h"
#include "game/gui/ItemInfoGui.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

std::string Narrow(const wString& text) {
  std::string out;
  for (const char16_t* p = text.CStr(); p && *p; ++p) out += char(*p < 128 ? *p : '?');
  return out;
}

class TradeCtrl : public KorvexGameCtrl {
 public:
  void SetTradeOpen(bool open) { tradeGui->Show(open); }
};

// The controller with the demo's texts; no graphics device, so the panel keeps its lines
// without laying them out.
class ItemInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    InitializeTextDatabase();
    OpenDemoLocalisation();
    hero.level = 2;
    ctrl.SetMainCharacter(&hero);
    g_ItemTierColors.Clear();
  }
  void TearDown() override {
    g_ItemTierColors.Clear();
    CloseDemoLocalisation();
    ShutdownTextDatabase();
  }
  static Item_KX Make(const char* name, int kind, float value = 10.0f) {
    Item_KX item;
    item.name = name;
    item.itemId = name;
    item.equipmentSlot = int16_t(kind);
    item.value.value = value;
    return item;
  }
  static void Add(ItemBase& item, int type, int index, float value, int colourClass = 0, float value2 = 0.0f) {
    ItemAbility ability;
    ability.Set(type, index, value);
    ability.value2 = value2;
    item.AddAbility(ability, colourClass, false);
  }
  std::vector<std::string> Lines(ItemBase& item, bool showCost = false, float factor = 1.0f) {
    panel.SetItem(&item, false, showCost, factor);
    panel.FillText();
    std::vector<std::string> out;
    for (const ItemInfoGui::Line& line : panel.GetLines()) out.push_back(Narrow(line.text));
    return out;
  }

  TradeCtrl ctrl;
  CreatureObj_KX hero;
  ItemInfoGui panel;
};

TEST_F(ItemInfoTest, TheLinesOfFixedItems) {
  struct Case {
    const char* what;
    Item_KX item;
    bool showCost;
    float factor;
    std::vector<std::string> lines;
  };
  std::vector<Case> cases;
  {
    // Two damage abilities of colour classes 0 and 2: the damage line takes the highest, and
    // a weapon shows no damage%d lines of its own.
    Item_KX sword = Make("itm_sword", 0, 30.0f);
    Add(sword, 1, 0, 6.0f, 0);
    Add(sword, 1, 1, 4.0f, 2);
    cases.push_back({"a sword", sword, true, 1.0f,
                     {"|CF0CF41Weapon", "|CF0CF41Short sword", "|c370Damage: |C98badc0",
                      "\n|Cd7ceb4A plain blade of the southern smiths.", "\n|Cd7ceb4Price: 30"}});
  }
  {
    Item_KX ring = Make("ring", 100);
    Add(ring, 21, 0, 1.05f, 1);
    Add(ring, 22, 0, 1.004f, 0);
    Add(ring, 16, 0, 0.4f);  // rounds to 0: hidden
    Add(ring, 2, 0, 0.0f);   // never skipped for its value, but has no line
    Add(ring, 16, 0, 12.0f);
    cases.push_back({"a ring", ring, false, 1.0f,
                     {"|CF0CF41Equipment", "|CF0CF41ring",
                      "|c57AMovement speed |C98badc+5%", "|cFFFCombat speed |C98badc+0.4%",
                      "|cFFFHit points |C98badc+12"}});
  }
  {
    // A helmet of a higher level than the hero's: the required level in red.
    Item_KX cap = Make("itm_cap", 1, 7.0f);
    Add(cap, 15, 0, 2.0f);
    Add(cap, 4, -1, 1.0f);
    Add(cap, 1, 1, 3.0f);
    cap.requiresLevel = 3;
    cap.count = 3;
    cases.push_back({"a cap above the hero's level", cap, true, 0.5f,
                     {"|CF0CF41Helmet", "|CF0CF41Leather cap", "|cFFFArmour |C98badc+2",
                      "|cFFFDefence |C8fd15c+1", "|cFFFFire damage: |C98badc+3", "|cB22Required level: 3",
                      "\n|Cd7ceb4Keeps the rain and the odd blow off.", "\n|Cd7ceb4Price: 12"}});
  }
  {
    Item_KX cap = Make("itm_cap", 1, 7.0f);
    cap.requiresLevel = 2;
    cases.push_back({"a cap of the hero's level", cap, false, 1.0f,
                     {"|CF0CF41Helmet", "|CF0CF41Leather cap", "|cFFFRequired level: 2",
                      "\n|Cd7ceb4Keeps the rain and the odd blow off."}});
  }
  {
    Item_KX bucket = Make("itm_bucket", -1);
    bucket.questKind = 1;
    cases.push_back({"a quest item", bucket, false, 1.0f,
                     {"|CF0CF41Well bucket", "|Cc6af69Quest item",
                      "\n|Cd7ceb4The bucket of the old well, dented but whole."}});
  }
  {
    Item_KX potion = Make("itm_potion", 102);
    Add(potion, 7, 40, 2.0f);
    Add(potion, 32, 0, 2.0f, 0, 0.25f);
    // The kind's line names the kind, the next one the item: no line twice.
    cases.push_back({"a potion", potion, false, 1.0f,
                     {"|CF0CF41Health potion", "|CF0CF41Healing draught", "|cFFFHealth |C98badc+40",
                      "|cFFFHealth |C98badc+25%", "\n|Cd7ceb4Restores a little health."}});
  }
  {
    Item_KX potion = Make("itm_mana_potion", 103);
    Add(potion, 8, 25, 2.0f);
    cases.push_back({"a mana potion", potion, false, 1.0f,
                     {"|CF0CF41Mana potion", "|CF0CF41Mana draught", "|cFFFMana |C98badc+25",
                      "\n|Cd7ceb4Restores a little mana."}});
  }
  {
    Item_KX unknown = Make("itm_sword", 0);
    Add(unknown, 1, 0, 6.0f);
    unknown.requiresLevel = -1;
    cases.push_back({"an unidentified item", unknown, true, 1.0f, {"Weapon (unidentified)"}});
  }
  {
    Item_KX marine = Make("itm_leather", 2);
    marine.requiresCharacterClass = 1;
    marine.requiresLevel = 1;
    cases.push_back({"another class's armour", marine, false, 1.0f,
                     {"|CF0CF41Armour (Marine)", "|CF0CF41Leather armour", "|cB22Required level: 1",
                      "\n|Cd7ceb4Boiled leather, stiff and dependable."}});
  }
  for (Case& c : cases) EXPECT_EQ(Lines(c.item, c.showCost, c.factor), c.lines) << c.what;
  EXPECT_FALSE(LogHas("Invalid item ability type"));
}

TEST_F(ItemInfoTest, TierColoursAndBadColourClasses) {
  Item_KX sword = Make("itm_sword", 0);
  sword.tier = 1;
  Add(sword, 16, 0, 5.0f, 7);  // a colour class the panel does not know
  const int red = AddItemTierColor(), green = AddItemTierColor();
  *g_ItemTierColors.GetAt(red) = 0xFFFF0000u;
  *g_ItemTierColors.GetAt(green) = 0xFF00FF00u;
  const std::vector<std::string> lines = Lines(sword);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "|C00FF00Weapon");
  EXPECT_EQ(lines[1], "|C00FF00Short sword");
  // The line is still written, without markup, and the fault is warned about.
  EXPECT_EQ(lines[3], "Hit points |C98badc+5");
  EXPECT_TRUE(LogHas("Invalid item ability type"));
}

TEST_F(ItemInfoTest, LinesBeyondTheLimitAndOverlongLines) {
  Item_KX ring = Make("ring", 100);
  for (int i = 0; i < 40; ++i) Add(ring, 16, 0, float(i + 1));
  EXPECT_EQ(Lines(ring).size(), size_t(ItemInfoGui::kMaxLines));
  // The next fill starts afresh.
  Item_KX cap = Make("itm_cap", 1);
  EXPECT_EQ(Lines(cap).size(), 3u);

  const std::u16string longText(9000, u'x');
  ItemInfoGui lonely;
  lonely.AddLine(u"%s", longText.c_str());
  ASSERT_EQ(lonely.GetLines().size(), 1u);
  EXPECT_EQ(lonely.GetLines()[0].text.GetLength(), ItemInfoGui::kLineCapacity - 1);
  EXPECT_TRUE(LogHas("Text too long:"));
}

TEST_F(ItemInfoTest, APanelWithoutItemDrawsNothingAndHasAMinimumWidth) {
  ItemInfoGui empty;
  empty.Draw();
  EXPECT_TRUE(empty.GetLines().empty());
  Item_KX cap = Make("itm_cap", 1);
  Lines(cap);
  EXPECT_EQ(panel.GetSize().x, ItemInfoGui::kMinWidth);
}

TEST(GameWindowTextTest, MarkupAndPercentTexts) {
  EXPECT_EQ(Narrow(MakeHexByte(0x0A)), "0A");
  EXPECT_EQ(Narrow(MakeHexByte(0xF3)), "F3");
  EXPECT_EQ(Narrow(MakeColorMarkup(0x98BADC)), "|C98BADC");
  EXPECT_EQ(Narrow(MakeColorMarkup(0)), "|C000000");
  EXPECT_EQ(Narrow(MakeColorMarkup(int(0xFF123456u))), "|C123456");
  struct Percent {
    float x;
    const char* text;
  };
  for (const Percent& p : {Percent{0.05f, "+5"}, Percent{-0.004f, "-0.4"}, Percent{0.0f, "+0.0"},
                           Percent{0.004f, "+0.4"}, Percent{0.25f, "+25"}, Percent{-0.5f, "-50"}})
    EXPECT_EQ(Narrow(FormatPercent(p.x)), p.text) << p.x;

  g_ItemTierColors.Clear();
  EXPECT_EQ(Narrow(GetItemTierColorMarkup(0)), "|CF0CF41");
  EXPECT_EQ(Narrow(GetItemTierColorMarkup(5)), "|CF0CF41");
  for (uint32_t colour : {0xFF102030u, 0xFF405060u, 0xFF708090u}) *g_ItemTierColors.GetAt(AddItemTierColor()) = colour;
  EXPECT_EQ(Narrow(GetItemTierColorMarkup(1)), "|C405060");
  EXPECT_EQ(Narrow(GetItemTierColorMarkup(3)), "|C102030");
  EXPECT_EQ(Narrow(GetItemTierColorMarkup(-1)), "|C102030");
  g_ItemTierColors.Clear();

  wString markup;
  for (int c : {0, 1, 2}) {
    GetAbilityColorMarkup(c, markup);
    EXPECT_EQ(Narrow(markup), c == 0 ? "|cFFF" : c == 1 ? "|c57A" : "|c370");
  }
}

TEST(ItemInfoHoverTest, TheRestDelayTheToleranceAndTheAtOnceCases) {
  Item_KX a, b;
  struct Step {
    const char* what;
    ItemBase* item;
    float x, y;
    double t;
    bool atOnce, dragging, shown;
  };
  const Step steps[] = {
      {"the cursor arrives", &a, 100, 100, 1.00, false, false, false},
      {"resting, not long enough", &a, 100, 100, 1.05, false, false, false},
      {"resting for the delay", &a, 100, 100, 1.10, false, false, true},
      {"a small move keeps it", &a, 103, 104, 1.20, false, false, true},
      {"a move beyond the tolerance starts anew", &a, 104, 105.1f, 1.25, false, false, false},
      {"and shows after the delay", &a, 104, 105.1f, 1.36, false, false, true},
      {"another item starts anew", &b, 104, 105.1f, 1.40, false, false, false},
      {"while an item is dragged, never", &b, 104, 105.1f, 2.00, false, true, false},
      {"Shift or trade: at once", &a, 300, 20, 2.01, true, false, true},
      {"at once even while dragging", &b, 10, 10, 2.02, true, true, true},
  };
  ItemInfoHover hover;
  for (const Step& s : steps) EXPECT_EQ(hover.Request(s.item, s.x, s.y, s.t, s.atOnce, s.dragging, 0.1, 5), s.shown) << s.what;
  EXPECT_FALSE(hover.Request(nullptr, 0, 0, 9.0, true, false, 0.1, 5));
  // Forgotten: the rest begins again.
  hover.Forget();
  EXPECT_FALSE(hover.Request(&a, 10, 10, 9.0, false, false, 0.1, 5));
  EXPECT_TRUE(hover.Request(&a, 10, 10, 9.125, false, false, 0.1, 5));
}

// The controller's hover panel, asked for by the grid inventory's draw, over a GUI without
// device whose clock the test sets.
class ItemInfoHoverCtrlTest : public ItemInfoTest {
 protected:
  void SetUp() override {
    ItemInfoTest::SetUp();
    gui.Init(nullptr, nullptr, nullptr);
    previousGui = g_Gui;
    g_Gui = &gui;
    gui.SetScreenSize(1024, 768);
    hero.CreateInventory(-1);
    hero.GetInventory()->SetGridSize(6, 5);
    bag.inventory = hero.GetInventory();
    bag.SetSize(6 * 60, 5 * 60);
    bag.priceFactor = 2.0f;
    gui.AddWindow(&bag);
    ctrl.AddItemInfoPanels();
    sword = new Item_KX(Make("itm_sword", 0, 30.0f));
    sword->dimX = 1;
    sword->dimY = 3;
    ASSERT_GE(hero.GetInventory()->AddItem(sword), 0);
    sword->gridPos = hero.GetInventory()->GridIndex(1, 0);
  }
  void TearDown() override {
    g_Gui = previousGui;
    ItemInfoTest::TearDown();
  }
  // One frame at time t with the cursor at (x, y): the controller's frame start, then the draw.
  bool FrameShows(double t, int x, int y) {
    gui.SetTime(t);
    gui.SetMouseWindowPos(x, y);
    ctrl.BeginItemInfoFrame();
    bag.Draw();
    return ctrl.GetItemInfo(0).IsVisible() != 0;
  }

  RVM_Gui gui;
  RVM_Gui* previousGui = nullptr;
  InventoryGui bag;
  ItemBase* sword = nullptr;
};

TEST_F(ItemInfoHoverCtrlTest, TheInventoryShowsThePanelAfterTheDelayAtTheOffset) {
  EXPECT_FALSE(FrameShows(5.00, 90, 100));
  EXPECT_FALSE(FrameShows(5.05, 90, 100));
  ASSERT_TRUE(FrameShows(5.125, 90, 100));
  ItemInfoGui& panel = ctrl.GetItemInfo(0);
  EXPECT_EQ(panel.GetItem(), sword);
  EXPECT_EQ(panel.GetCreature(), &hero);
  EXPECT_FALSE(ctrl.GetItemInfo(1).IsVisible());
  // The panel is placed at the cursor plus "MouseOverOffset" when drawn; its price line uses
  // the window's price factor.
  panel.Draw();
  EXPECT_EQ(panel.GetPos().x, 100);
  EXPECT_EQ(panel.GetPos().y, 110);
  ASSERT_FALSE(panel.GetLines().empty());
  EXPECT_EQ(Narrow(panel.GetLines().back().text), "\n|Cd7ceb4Price: 60");
  // Off the item: hidden, and the next rest starts anew.
  EXPECT_FALSE(FrameShows(5.20, 10, 10));
  EXPECT_FALSE(FrameShows(5.30, 10, 10));
  EXPECT_FALSE(FrameShows(5.31, 90, 100));
  EXPECT_TRUE(FrameShows(5.45, 90, 100));
}

TEST_F(ItemInfoHoverCtrlTest, AnOpenTradeWindowShowsThePanelAtOnce) {
  ctrl.SetTradeOpen(true);
  EXPECT_TRUE(FrameShows(7.0, 90, 100));
  ctrl.SetTradeOpen(false);
}

TEST_F(ItemInfoHoverCtrlTest, QuestItemsShowNoPrice) {
  sword->questKind = 1;
  ctrl.SetTradeOpen(true);
  ASSERT_TRUE(FrameShows(7.0, 90, 100));
  ctrl.SetTradeOpen(false);
  ItemInfoGui& panel = ctrl.GetItemInfo(0);
  panel.FillText();
  std::vector<std::string> lines;
  for (const ItemInfoGui::Line& line : panel.GetLines()) lines.push_back(Narrow(line.text));
  EXPECT_EQ(lines, (std::vector<std::string>{"|CF0CF41Weapon", "|CF0CF41Short sword", "|cFFFDamage: |C98badc0",
                                             "|Cc6af69Quest item",
                                             "\n|Cd7ceb4A plain blade of the southern smiths."}));
}

}  // namespace
