// The game windows' toggles of the controller (the big windows hide each other; the pause menu
// and the trade window refuse them) and the mouse-over display: the monster bar shows at
// once for a hostile creature under the cursor and not for a friendly one; the trade window
// and the HUD's skill bar and roll-ups as the controller builds them; the windows drawn while
// a network game is joined.
#include <gtest/gtest.h>

#include "game/rules/KorvexGameCtrl.h"
#include <string>
#include <vector>

#include "GameDevices.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiField.h"
#include "game/gui/NetworkPlayerGui.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

class ToggleCtrl : public KorvexGameCtrl {
 public:
  CreatureObj* hero = nullptr;
  CreatureObj* GetMainCharacter() override { return hero; }
  RVM_GuiTexFieldEx& Sheet() { return *characterGui; }
  RVM_GuiTexFieldEx& Tree() { return skillTreeGui; }
  RVM_GuiTexFieldEx& Log() { return missionLogGui; }
  RVM_GuiTexFieldEx& Pause() { return pauseMenuGui; }
  ChatGui& Chat() { return chatGui; }
  void Hover(WorldElem* element) { hoveredElement = element; }
  HUD_MainBar& Hud() { return hudBar; }
  HUDSkills& SkillBar() { return hudSkills; }
  HUDSkillsRollup& Rollup(int kind) { return skillRollups[kind - 1]; }
};

// A GUI root of the given screen size, the program's own while the scope lasts.
struct ScopedGui {
  explicit ScopedGui(int width = 1024, int height = 768) : saved(g_Gui) {
    gui.SetScreenSize(width, height);
    gui.Init(nullptr, nullptr, nullptr);
    g_Gui = &gui;
  }
  ~ScopedGui() { g_Gui = saved; }
  RVM_Gui* saved;
  RVM_Gui gui;
};

TEST(WindowToggles, TheBigWindowsHideEachOther) {
  enum Toggle { kSheet, kTree, kLog };
  struct Case {
    const char* name;
    bool sheet, tree, log, pause;  // before
    Toggle toggle;
    bool sheetAfter, treeAfter, logAfter;
  } cases[] = {
      {"sheet opens", false, false, false, false, kSheet, true, false, false},
      {"sheet closes", true, false, false, false, kSheet, false, false, false},
      {"tree while the sheet is open", true, false, false, false, kTree, false, true, false},
      {"log while the tree is open", false, true, false, false, kLog, false, false, true},
      {"sheet while the log is open", false, false, true, false, kSheet, true, false, false},
      {"pause menu refuses the tree", true, false, false, true, kTree, true, false, false},
      {"pause menu refuses the log", false, false, false, true, kLog, false, false, false},
  };
  for (const Case& c : cases) {
    ToggleCtrl ctrl;
    ctrl.GetTradeGui().Show(0);
    ctrl.Sheet().Show(c.sheet);
    ctrl.Tree().Show(c.tree);
    ctrl.Log().Show(c.log);
    ctrl.Pause().Show(c.pause);
    ctrl.Chat().ToggleExpanded();
    if (c.toggle == kSheet) ctrl.ToggleCharacterSheet();
    if (c.toggle == kTree) ctrl.ToggleSkillTree();
    if (c.toggle == kLog) ctrl.ToggleQuestLog();
    EXPECT_EQ(ctrl.Sheet().IsVisible(), c.sheetAfter) << c.name;
    EXPECT_EQ(ctrl.Tree().IsVisible(), c.treeAfter) << c.name;
    EXPECT_EQ(ctrl.Log().IsVisible(), c.logAfter) << c.name;
    // A toggle that runs closes the chat's input line; a refused one leaves it.
    EXPECT_EQ(ctrl.Chat().IsExpanded(), c.pause) << c.name;
  }
}

TEST(WindowToggles, TheMonsterBarShowsForAHostileCreatureAtOnce) {
  struct Case {
    const char* name;
    int heroParty, creatureParty;
    bool bar;
  } cases[] = {
      {"hostile", 1, 2, true},
      {"same party", 1, 1, false},
      {"peaceful", 1, -2, false},
  };
  for (const Case& c : cases) {
    ToggleCtrl ctrl;
    CreatureObj_KX hero, creature;
    hero.SetParty(c.heroParty);
    creature.SetParty(c.creatureParty);
    creature.SetMaxHealth(10.0f);
    creature.health = 5.0f;
    ctrl.hero = &hero;
    ctrl.Hover(&creature);
    ctrl.GetMonsterHealthBar().Show(false);
    ctrl.UpdateMouseOverTarget(false);
    EXPECT_EQ(ctrl.GetMonsterHealthBar().IsVisible() != 0, c.bar) << c.name;
    EXPECT_EQ(ctrl.GetMonsterHealthBar().GetTarget(), c.bar ? &creature : nullptr) << c.name;
    // The creature gone: the bar's reference clears itself.
    ctrl.Hover(nullptr);
  }
}

// A hostile creature behind a window that is not modal (a window the player reads while
// the game runs) is not under the cursor: no bar there, the bar beside the window.
TEST(WindowToggles, TheMonsterBarStaysHiddenWhileTheCursorIsOverAWindow) {
  ScopedGui scoped;
  RVM_Gui& gui = scoped.gui;
  {
    RVM_GuiField window;
    gui.AddWindow(&window);
    window.SetRect(0, 0, 300, 200);
    window.Show(1);
    ToggleCtrl ctrl;
    CreatureObj_KX hero, creature;
    hero.SetParty(1);
    creature.SetParty(2);
    creature.SetMaxHealth(10.0f);
    creature.health = 5.0f;
    ctrl.hero = &hero;
    ctrl.Hover(&creature);
    struct Case {
      const char* name;
      int x, y;
      bool bar;
    } cases[] = {{"over the window", 100, 100, false}, {"beside the window", 500, 400, true}};
    for (const Case& c : cases) {
      gui.SetMouseWindowPos(c.x, c.y);
      ctrl.GetMonsterHealthBar().Show(false);
      ctrl.UpdateMouseOverTarget(false);
      EXPECT_EQ(ctrl.GetMonsterHealthBar().IsVisible() != 0, c.bar) << c.name;
    }
    ctrl.Hover(nullptr);
    gui.GetRoot()->RemoveChild(&window);
  }
}

TEST(WindowToggles, AnElementOtherThanACreatureWaitsForTheMouseOverDelay) {
  ToggleCtrl ctrl;
  CreatureObj_KX hero;
  WorldElem item;
  ctrl.hero = &hero;
  ctrl.Hover(&item);
  ctrl.UpdateMouseOverTarget(false);
  EXPECT_EQ(ctrl.mouseOverTimer, 0.0);  // the wait starts
  EXPECT_EQ(ctrl.mouseOverElement.Get(), &item);
  // With the highlight key held an element that is no creature is remembered as shown.
  ctrl.UpdateMouseOverTarget(true);
  EXPECT_EQ(ctrl.mouseOverTimer, 1.0);
  ctrl.Hover(nullptr);
  ctrl.UpdateMouseOverTarget(false);
  EXPECT_EQ(ctrl.mouseOverTimer, -1.0);
  EXPECT_EQ(ctrl.mouseOverElement.Get(), nullptr);
}

}  // namespace

namespace {

TEST(WindowToggles, TheTradeWindowRefusesThem) {
  ToggleCtrl ctrl;
  ctrl.GetTradeGui().Show(1);
  ctrl.ToggleCharacterSheet();
  ctrl.ToggleSkillTree();
  EXPECT_FALSE(ctrl.Sheet().IsVisible());
  EXPECT_FALSE(ctrl.Tree().IsVisible());
}

}  // namespace

#include "game/rules/Item_KX.h"
#include "world/objects/ItemObj.h"

namespace {

// The lines of a label for an item lying on the ground. Without a database every looked-up
// name reads "DBError", so the lines show their order, counts and tier markup.
TEST(NameLabels, TheLinesOfAnItemsLabel) {
  struct Case {
    const char* name;
    int kind, count;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"a weapon: its kind, then its name", 0, 1, {u"|CF0CF41DBError", u"|CF0CF41DBError"}},
      {"a kind without an equipment type: the name only", 150, 1, {u"|CF0CF41DBError"}},
      {"one piece of gold still shows its count", 101, 1, {u"1 DBError"}},
      {"a stack of potions: the count and the name", 7, 3, {u"3 DBError"}},
      {"one potion: the name only", 7, 1, {u"|CF0CF41DBError"}},
  };
  for (const Case& c : cases) {
    ToggleCtrl ctrl;
    ItemObj loot;
    auto* item = new Item_KX();
    item->name = "itm_sword";
    item->equipmentSlot = int16_t(c.kind);
    item->count = c.count;
    loot.itemRecord = item;
    loot.elementType = kElemItem;
    ObjectNameGui label;
    label.SetObject(&loot);
    ASSERT_EQ(label.GetLineCount(), int(c.lines.size())) << c.name;
    for (int i = 0; i < label.GetLineCount(); ++i)
      EXPECT_EQ(std::u16string(label.GetLine(i).CStr()), c.lines[size_t(i)]) << c.name << " line " << i;
  }
}

TEST(NameLabels, TheCountIsShownAnewWhenTheStackChanges) {
  ToggleCtrl ctrl;
  ItemObj loot;
  auto* item = new Item_KX();
  item->name = "itm_potion";
  item->count = 2;
  loot.itemRecord = item;
  loot.elementType = kElemItem;
  ObjectNameGui label;
  label.SetObject(&loot);
  EXPECT_EQ(std::u16string(label.GetLine(0).CStr()), u"2 DBError");
  item->count = 5;
  label.SetObject(&loot);
  EXPECT_EQ(std::u16string(label.GetLine(0).CStr()), u"5 DBError");
}

TEST(NameLabels, ThePoolOnlyGrows) {
  ToggleCtrl ctrl;
  ctrl.AddObjectNameLabels(20);
  EXPECT_EQ(ctrl.GetNameLabelCount(), 21);
  ctrl.AddObjectNameLabels(21);
  EXPECT_EQ(ctrl.GetNameLabelCount(), 22);
  ctrl.AddObjectNameLabels(3);
  EXPECT_EQ(ctrl.GetNameLabelCount(), 22);
}

}  // namespace

namespace {

// The game's windows as the controller builds them: the trade window waits hidden in the GUI
// root with its close button until a trader opens it; the skill bar lies in the HUD, the
// three roll-ups hidden in the root.
TEST(WindowToggles, TheTradeWindowWaitsHiddenAndTheSkillBarLiesInTheHud) {
  ScopedGui scoped;
  RVM_Gui& gui = scoped.gui;
  {
    ToggleCtrl ctrl;
    CreatureObj_KX trader;
    ctrl.BuildGameWindows();
    TradeGui& trade = ctrl.GetTradeGui();
    EXPECT_EQ(trade.GetParent(), gui.GetRoot());
    EXPECT_FALSE(trade.IsVisible());
    EXPECT_FALSE(TradeGui::IsOpen());
    EXPECT_TRUE(trade.GetCloseButton().IsVisible());
    EXPECT_EQ(trade.GetCloseButton().GetRect().left, 840);
    EXPECT_EQ(ctrl.SkillBar().GetParent(), &ctrl.Hud());
    EXPECT_EQ(ctrl.SkillBar().GetSize().x, 244);
    for (int kind = 1; kind <= 3; ++kind) {
      EXPECT_EQ(ctrl.Rollup(kind).GetParent(), gui.GetRoot()) << kind;
      EXPECT_FALSE(ctrl.Rollup(kind).IsVisible()) << kind;
    }
    // The trader's "Trade" opens it.
    ctrl.OpenTrade(&trader);
    EXPECT_TRUE(trade.IsVisible());
    EXPECT_TRUE(TradeGui::IsOpen());
    trade.Show(0);
  }
}

}  // namespace

namespace {

// The trade window (880 x 600) is centred in the space above the HUD bar (90 high) where it
// fits; on a 640-pixel-high screen, which the settings allow, that space is too low, and the
// window lies centred on the whole screen instead, its caption and close button on it.
TEST(WindowToggles, TheTradeWindowLiesWithinTheScreen) {
  struct Case {
    int screenHeight;
    int top;
  } cases[] = {{768, (768 - 90 - 600) / 2}, {640, (640 - 600) / 2}, {600, 0}, {560, 0}};
  for (const Case& c : cases) {
    ScopedGui scoped(1024, c.screenHeight);
    {
      ToggleCtrl ctrl;
      ctrl.BuildGameWindows();
      ctrl.Hud().SetSize(1024, 90);
      ctrl.GetTradeGui().SetSize(880, 600);
      ctrl.LayoutGameWindows();
      EXPECT_EQ(ctrl.GetTradeGui().GetPos().x, (1024 - 880) / 2) << c.screenHeight;
      EXPECT_EQ(ctrl.GetTradeGui().GetPos().y, c.top) << c.screenHeight;
    }
  }
}

// The game's GUI pass while a network game is being joined: like a scripted sequence it draws
// only the system windows that are open (the game's menu among them), never the game's own
// windows, and hides the network player list; once joined every window is drawn again.
constexpr int kJoiningViewWidth = 320, kJoiningViewHeight = 240;

// A window that counts how often it is drawn.
class JoiningViewWindow : public RVM_GuiField {
 public:
  void Draw() override {
    ++draws;
    RVM_GuiField::Draw();
  }
  int draws = 0;
};

class JoiningViewCtrl : public KorvexGameCtrl {
 public:
  using GameCtrl::gameMode;
  bool joining = false;
  bool IsJoiningNetworkGame(int) override { return joining; }
  void SetMenu(RVM_GuiField* menu) { scriptedSequenceMenu = menu; }
};

TEST(JoiningView, OnlyTheOpenSystemWindowsAreDrawnWhileAGameIsJoined) {
  GameDevices devices{"BraskJoiningViewTest", kJoiningViewWidth, kJoiningViewHeight};
  ASSERT_TRUE(devices.error.empty()) << devices.error;
  JoiningViewCtrl ctrl;
  JoiningViewWindow world, menu;
  world.SetSize(40, 40);
  menu.SetSize(40, 40);
  g_Gui->AddWindow(&world);
  g_Gui->AddWindow(&menu);
  world.Show(1);
  ctrl.SetMenu(&menu);
  struct Case {
    const char* what;
    bool joining;
    int mode;
    bool menuOpen;
    int worldDraws, menuDraws;
  } const cases[] = {
      {"joining", true, 0, false, 0, 0},
      {"joining with the menu open", true, 0, true, 0, 1},
      {"a scripted sequence with the menu open", false, 1, true, 0, 1},
      // Once in the game the GUI pass draws every open window, the menu through the root.
      {"joined", false, 0, true, 1, 1},
      {"joined with the menu closed", false, 0, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctrl.joining = c.joining;
    ctrl.gameMode = c.mode;
    menu.Show(c.menuOpen ? 1 : 0);
    world.draws = menu.draws = 0;
    ctrl.GetNetworkPlayerGui().Show(1);
    g_Gfx->BeginScene();
    ctrl.DrawGui();
    g_Gfx->EndScene();
    EXPECT_EQ(world.draws, c.worldDraws);
    EXPECT_EQ(menu.draws, c.menuDraws);
    if (c.joining || c.mode == 1) {
      EXPECT_FALSE(ctrl.GetNetworkPlayerGui().IsVisible());
    }
  }
  ctrl.gameMode = 0;
  ctrl.SetMenu(nullptr);
}

}  // namespace
