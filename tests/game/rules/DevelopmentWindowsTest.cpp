// The development windows of the game's controller: the level balance summary counts the
// hostile creatures with their worth and the loot by name; the variables window lists the
// stories and the game and level variables by type; the object information window the main
// character; the property windows' sliders map to the values they edit and copy.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "core/Time.h"
#include "game/control/ProgramEntry.h"
#include "game/data/Item.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/InputCtrl.h"
#include "world/objects/ItemObj.h"
#include "world/view/VSD_LightSource.h"

namespace {

class DevCtrl : public KorvexGameCtrl {
 public:
  using GameCtrl::gameMode;
  using GameCtrl::lastDebugInfoTime;
  using GameCtrl::RenderScene;
  CreatureObj* hero = nullptr;
  CreatureObj* GetMainCharacter() override { return hero; }
};

std::vector<std::u16string> Lines(RVM_GuiTextViewerScl& window) {
  std::vector<std::u16string> out;
  for (int i = 0; i < window.GetLineCount(); ++i) out.emplace_back(window.GetLine(i).CStr());
  return out;
}

ItemBase* NewLootItem(const char* name, int count, int gold = 0, int value = 0) {
  auto* item = new ItemBase();
  item->name = name;
  item->count = count;
  item->maxStack = 1000;
  item->value.value = float(value);
  if (gold > 0) {
    ItemAbility money;
    money.Set(kAttrMoney, gold, 0.0f);
    item->AddAbility(money, 0, false);
  }
  return item;
}

class DevelopmentWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hero.SetParty(1);
    hero.playerCharacter = true;
    ctrl.hero = &hero;
    // Hidden, as the window creation leaves them.
    for (int i = 0; i < GameCtrl::kTextViewerCount; ++i) ctrl.GetTextViewer(i).Show(0);
  }
  // A chest in the world holding the items.
  ItemObj* AddChest(const std::vector<ItemBase*>& items) {
    auto* chest = new ItemObj();
    chest->CreateInventory(16);
    for (ItemBase* item : items) chest->GetInventory()->AddItem(item);
    ctrl.GetWorld().AddObj(chest, 0, false);
    return chest;
  }
  CreatureObj_KX* AddCreature(const char* name, int party) {
    auto* creature = new CreatureObj_KX();
    creature->cfgID = name;
    creature->SetParty(party);
    creature->SetMaxHealth(10.0f);
    creature->expDamage.value = 0.5f;
    creature->expKill.value = 5.25f;
    ctrl.GetWorld().AddObj(creature, 0, false);
    return creature;
  }

  DevCtrl ctrl;
  CreatureObj_KX hero;
};

TEST_F(DevelopmentWindowsTest, TheBalanceSummaryOfALevelWithoutEnemies) {
  ctrl.ShowBalanceSummary();
  RVM_GuiTextViewerScl& window = ctrl.GetStatisticsGui();
  EXPECT_TRUE(window.IsVisible());
  EXPECT_EQ(Lines(window), (std::vector<std::u16string>{u"|c0FF0 Creatures (exp:0)", u"|c0FF0 Items, 0 Gold (value:0)"}));
}

TEST_F(DevelopmentWindowsTest, TheBalanceSummaryCountsEnemiesAndLootByName) {
  AddChest({NewLootItem("Potion", 3, 0, 7), NewLootItem("Coins", 100, 1)});
  AddChest({NewLootItem("Potion", 2, 0, 7)});
  ItemBase* uncounted = NewLootItem("Hidden", 1, 0, 50);
  uncounted->counted = false;
  AddChest({uncounted});
  ItemBase* quest = NewLootItem("Relic", 1, 0, 40);
  quest->questKind = 1;
  AddChest({quest});
  CreatureObj_KX* rat = AddCreature("Rat", 2);
  rat->CreateInventory(4);
  rat->GetInventory()->AddItem(NewLootItem("Tail", 1, 0, 2));
  AddCreature("Rat", 2);
  AddCreature("Villager", 1);  // the hero's own party: no enemy
  ctrl.ShowBalanceSummary();
  RVM_GuiTextViewerScl& window = ctrl.GetStatisticsGui();
  // Two rats of 0.5 x 10 + 5.25 each; items: the two potion stacks, the tail and the relic; one
  // gold stack of 100 coins; value: the potions' and the tail's, not the quest item's.
  EXPECT_EQ(Lines(window), (std::vector<std::u16string>{u"|c0FF2 Creatures (exp:21)", u"Rat: 2",
                                                        u"|c0FF4 Items, 1 Gold (value:16)", u"Coins: 100",
                                                        u"Potion: 5", u"Relic: 1", u"Tail: 1"}));
  // The second toggle hides the window without building the text again.
  window.AddPrintfLine("kept");
  ctrl.ShowBalanceSummary();
  EXPECT_FALSE(window.IsVisible());
  EXPECT_EQ(Lines(window).back(), u"kept");
}

// A scripted sequence (game mode 1) refills the debug information it shows but no other
// development window; every other mode refills all the visible ones.
TEST_F(DevelopmentWindowsTest, AScriptedSequenceRefillsOnlyTheDebugInformation) {
  struct Case {
    int mode;
    bool debugRefilled, variablesRefilled;
  } const cases[] = {{1, true, false}, {0, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    RVM_GuiTextViewerScl& debug = ctrl.GetTextViewer(GameCtrl::kViewerDebugInfo);
    RVM_GuiTextViewerScl& variables = ctrl.GetTextViewer(GameCtrl::kViewerVariables);
    for (RVM_GuiTextViewerScl* window : {&debug, &variables}) {
      window->ClearText();
      window->Show(1);
    }
    ctrl.lastDebugInfoTime = 0.0;
    ctrl.gameMode = c.mode;
    ctrl.RenderScene();
    EXPECT_EQ(debug.GetLineCount() > 0, c.debugRefilled);
    EXPECT_EQ(variables.GetLineCount() > 0, c.variablesRefilled);
  }
  ctrl.gameMode = 0;
}

// The debug information: the memory and resource lines, and the stage times averaged over the
// last 16 frames: a steady 20 ms frame with 5 ms of game move shows 5.00 ms and 25 percent;
// hiding and showing the panel keeps the ring, so one frame more moves the average by a
// sixteenth of its change.
TEST_F(DevelopmentWindowsTest, TheDebugInformationShowsMemoryResourcesAndTheAveragedStageTimes) {
  RVM_GuiTextViewerScl& window = ctrl.GetTextViewer(GameCtrl::kViewerDebugInfo);
  window.Show(1);
  SoundData* loaded = ctrl.GetWorld().soundDefinitions.Insert("loaded_sound");
  loaded->loaded = 1;
  ctrl.GetWorld().soundDefinitions.Insert("waiting_sound");
  const float savedStep = g_LastRenderStep;
  g_LastRenderStep = 0.02f;
  ctrl.worldUpdateTime = 0.005f;
  ctrl.inputCtrlTime = 0.001f;
  ClearTimingStatistics();
  AddTimingStatistic("walls", 0.002);
  AddTimingStatistic("walls", 0.001);
  for (int frame = 0; frame < GameCtrl::kStageFrames; ++frame) ctrl.DrawDebugInfo();
  ctrl.lastDebugInfoTime = 0.0;
  InputCtrl::reassessmentCount = 3;  // the AI's counts since the text was last made
  InputCtrl::enemySearchCount = 5;
  ctrl.DrawDebugInfo();
  auto has = [&](const std::u16string& text) {
    const std::vector<std::u16string> lines = Lines(window);
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  };
  auto starting = [&](const std::u16string& head) {
    for (const std::u16string& line : Lines(window))
      if (line.rfind(head, 0) == 0) return line;
    return std::u16string();
  };
  EXPECT_TRUE(has(u"Game move: 5.00ms 25.00 %"));
  EXPECT_TRUE(has(u"KI move: 1.00ms 5.00 % (nrReAss:3, nrEnSr:5)"));
  EXPECT_TRUE(has(u"Rest: 14.00ms 70.00 %"));
  EXPECT_TRUE(has(u"sound in mem: 1 / 0 MB"));
  EXPECT_TRUE(has(u"walls: 2/3.00ms"));  // the named time samples: count and total
  EXPECT_NE(starting(u"CPU mem total: "), u"CPU mem total: 0 MB");
  EXPECT_NE(starting(u"CPU mem used: "), u"CPU mem used: 0 kb");
  EXPECT_FALSE(starting(u"CPU mem avail: ").empty());
  for (const char16_t* head : {u"3dfiles loaded: ", u"Nr. of loaded floor tex: ", u"Floor size: ", u"nr of floor draws: "})
    EXPECT_FALSE(starting(head).empty()) << std::string(head, head + std::char_traits<char16_t>::length(head));

  window.Show(0);
  window.Show(1);
  ctrl.worldUpdateTime = 0.021f;
  ctrl.lastDebugInfoTime = 0.0;
  ctrl.DrawDebugInfo();
  // (15 x 5 + 21) / 16 = 6 ms of the 20; no AI work since the last text.
  EXPECT_TRUE(has(u"Game move: 6.00ms 30.00 %"));
  EXPECT_TRUE(has(u"KI move: 1.00ms 5.00 % (nrReAss:0, nrEnSr:0)"));
  g_LastRenderStep = savedStep;
  ClearTimingStatistics();
}

// The four lighting stages, the visibility update, the walls' obstruction tests and the ground
// queries are the world's own measurements of the frame, and the rest of the frame is what they
// leave; the summed obstruction and ground times start again with each frame.
TEST_F(DevelopmentWindowsTest, TheLightingStagesAndTheVisibilityUpdateShowTheWorldsTimes) {
  RVM_GuiTextViewerScl& window = ctrl.GetTextViewer(GameCtrl::kViewerDebugInfo);
  window.Show(1);
  const float savedStep = g_LastRenderStep;
  g_LastRenderStep = 0.02f;
  ctrl.worldUpdateTime = 0.0f;
  ctrl.inputCtrlTime = 0.0f;
  WorldCtrl& world = ctrl.GetWorld();
  const double stages[4] = {0.001, 0.002, 0.0005, 0.0015};
  for (int n = 0; n < 4; ++n) world.lightingStageSeconds[n] = stages[n];
  world.stageTimings = WorldCtrl::StageTimings();
  world.stageTimings.visibility = 0.003;
  for (int frame = 0; frame < GameCtrl::kStageFrames; ++frame) {
    world.wallObstructionSeconds = 0.0005;
    world.groundQuerySeconds = 0.001;
    ctrl.DrawDebugInfo();
    EXPECT_EQ(world.wallObstructionSeconds, 0.0);
    EXPECT_EQ(world.groundQuerySeconds, 0.0);
  }
  world.wallObstructionSeconds = 0.0005;
  world.groundQuerySeconds = 0.001;
  ctrl.lastDebugInfoTime = 0.0;
  ctrl.DrawDebugInfo();
  const std::vector<std::u16string> lines = Lines(window);
  for (const char16_t* line : {u"Lighting 1: 1.00ms 5.00 %", u"Lighting 2: 2.00ms 10.00 %", u"Lighting 3: 0.50ms 2.50 %",
                               u"Lighting 4: 1.50ms 7.50 %", u"Update visibility: 3.00ms 15.00 %",
                               u"Call Wall obtruct: 0.50ms 2.50 %", u"GetFloorHeight: 1.00ms 5.00 %",
                               u"Rest: 11.50ms 57.50 %"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
        << std::string(line, line + std::char_traits<char16_t>::length(line));
  for (double& seconds : world.lightingStageSeconds) seconds = 0.0;
  world.stageTimings = WorldCtrl::StageTimings();
  g_LastRenderStep = savedStep;

  // The world measures its ground queries only while the panel is shown: the game step turns
  // its profiler on and off with the panel.
  ctrl.GameMove(0.0f);
  EXPECT_TRUE(world.profilerActive);
  world.groundQuerySeconds = 0.0;
  for (int i = 0; i < 100; ++i) world.GetGroundHeight(nullptr, 100.0f, 100.0f);
  EXPECT_GT(world.groundQuerySeconds, 0.0);
  window.Show(0);
  ctrl.GameMove(0.0f);
  EXPECT_FALSE(world.profilerActive);
  world.groundQuerySeconds = 0.0;
  world.GetGroundHeight(nullptr, 100.0f, 100.0f);
  EXPECT_EQ(world.groundQuerySeconds, 0.0);
}

// The slowest script call stays shown for 3 s without a newer one; in debug mode it stays until
// a newer one takes its place.
TEST_F(DevelopmentWindowsTest, TheSlowestScriptStaysLongerInDebugMode) {
  RVM_GuiTextViewerScl& window = ctrl.GetTextViewer(GameCtrl::kViewerDebugInfo);
  window.Show(1);
  const int savedDebug = g_DebugMode;
  for (int debug : {0, 1}) {
    g_DebugMode = debug;
    WorldCtrl& world = ctrl.GetWorld();
    world.slowestScriptText = "OnUse: heavy";
    world.slowestScriptTime = 0.004f;
    ctrl.lastDebugInfoTime = 0.0;
    ctrl.DrawDebugInfo();
    std::vector<std::u16string> lines = Lines(window);
    ASSERT_NE(std::find(lines.begin(), lines.end(), u"|c0FF-- most consuming script (4.00ms) --"), lines.end()) << debug;
    // Five seconds later, no new measurement.
    ctrl.shownScriptStamp = GetTimeSinceStart() - 5.0;
    ctrl.lastDebugInfoTime = 0.0;
    ctrl.DrawDebugInfo();
    lines = Lines(window);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), u"OnUse: heavy") != lines.end(), debug == 1) << debug;
    ctrl.shownScriptTime = 0.0f;
    ctrl.shownScriptText = String();
  }
  g_DebugMode = savedDebug;
}

// A script waiting in its thread on its first line is listed by the name it was called by and
// line 1 (the thread's line counted from 1).
TEST_F(DevelopmentWindowsTest, TheDebugInformationListsTheWaitingScripts) {
  RVM_GuiTextViewerScl& window = ctrl.GetTextViewer(GameCtrl::kViewerDebugInfo);
  window.Show(1);
  ctrl.GetWorld().CallScript("return Wait(5);", nullptr, 1, 0, "waiter", 1, 255);
  ctrl.lastDebugInfoTime = 0.0;
  ctrl.DrawDebugInfo();
  const std::vector<std::u16string> lines = Lines(window);
  const auto waiting = std::find_if(lines.begin(), lines.end(),
                                    [](const std::u16string& line) { return line.rfind(u"waiter (", 0) == 0; });
  ASSERT_NE(waiting, lines.end());
  EXPECT_NE(waiting->find(u",line:1)"), std::u16string::npos) << std::string(waiting->begin(), waiting->end());
}

TEST_F(DevelopmentWindowsTest, TheStatisticsWindowWaitsHiddenWithItsCloseButton) {
  ctrl.AddStatisticsWindow();
  RVM_GuiTextViewerScl& window = ctrl.GetStatisticsGui();
  EXPECT_FALSE(window.IsVisible());
  EXPECT_EQ(window.GetSize().x, 480);
  EXPECT_EQ(window.GetSize().y, 600);
  EXPECT_EQ(window.GetCloseButton().GetPos().x, 458);
  EXPECT_EQ(window.GetCloseButton().GetPos().y, 1);
  EXPECT_EQ(window.GetCloseButton().GetSize().x, 21);
  // The summary fills it, not the engine's general text panel.
  ctrl.ShowBalanceSummary();
  EXPECT_TRUE(window.IsVisible());
  EXPECT_FALSE(ctrl.GetTextViewer(GameCtrl::kViewerGeneral).IsVisible());
}

TEST_F(DevelopmentWindowsTest, TheVariablesWindowListsEachVariableByItsType) {
  VariableStack& game = ctrl.GetScriptVariables().gameVariables;
  game.AddVariable("count", kScriptInt, 0)->value.SetInt(3);
  game.AddVariable("ratio", kScriptFloat, 0)->value.SetFloat(0.5f);
  game.AddVariable("name", kScriptString, 0)->value.SetString("Olo");
  game.AddVariable("nothing", kScriptVoid, 0);
  game.AddVariable("grid", kScriptFloat, 4);
  ctrl.GetLevelVariables().AddVariable("door", kScriptInt, 0)->value.SetInt(1);
  ctrl.FillVariablesWindow();
  EXPECT_EQ(Lines(ctrl.GetTextViewer(GameCtrl::kViewerVariables)),
            (std::vector<std::u16string>{u"|c0FFStory variables:", u"|c0FFGame variables:", u"count = (int)3",
                                         u"grid: Float array with dim 4", u"name = (string)|cD44\"Olo\"|r",
                                         u"ratio = (float)0.50", u"|c0FFLevel variables:", u"door = (int)1"}));
}

TEST_F(DevelopmentWindowsTest, TheObjectInformationShowsTheMainCharacter) {
  ctrl.hero = nullptr;
  ctrl.FillObjectInfo();
  EXPECT_EQ(ctrl.GetTextViewer(GameCtrl::kViewerObjectInfo).GetLineCount(), 0);
  ctrl.hero = &hero;
  hero.objectId = 4;
  hero.level = 3;
  hero.SetMaxHealth(20.0f);
  hero.health = 12.5f;
  hero.worldID = "hero";
  hero.strategyName = "Fighter";
  ctrl.FillObjectInfo();
  const std::vector<std::u16string> lines = Lines(ctrl.GetTextViewer(GameCtrl::kViewerObjectInfo));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], u"WorldID: 'hero'");
  EXPECT_EQ(lines[2].substr(0, 17), u"Health: 13/20 Man");
  EXPECT_EQ(lines[3], u"Strategy: Fighter");
  EXPECT_EQ(lines.back(), u"|c0A2influences:");
}

// The window inspects the creature the hero faces nearest, not the hero: a rat ahead of him
// beats one as near behind him, and the hero comes back once no creature is within three grid
// cells.
TEST_F(DevelopmentWindowsTest, TheObjectInformationShowsTheCreatureAheadOfTheHero) {
  hero.x = 1000.0f, hero.y = 1000.0f, hero.angle = 0.0f;
  hero.objectId = 4;
  CreatureObj_KX* ahead = AddCreature("Rat", 2);
  ahead->x = 1200.0f, ahead->y = 1000.0f;
  CreatureObj_KX* behind = AddCreature("Bat", 3);
  behind->x = 800.0f, behind->y = 1000.0f;
  auto firstLine = [&] {
    ctrl.FillObjectInfo();
    const std::vector<std::u16string> lines = Lines(ctrl.GetTextViewer(GameCtrl::kViewerObjectInfo));
    return lines.empty() ? std::u16string() : lines[0];
  };
  EXPECT_NE(firstLine().find(u"Party:2"), std::u16string::npos) << "the rat ahead";
  hero.angle = 3.1415927f;
  EXPECT_NE(firstLine().find(u"Party:3"), std::u16string::npos) << "the hero turned to the bat";
  for (CreatureObj_KX* creature : {ahead, behind}) creature->x = 1000.0f + 4.0f * 512.0f;
  const std::u16string heroLine = firstLine();
  EXPECT_NE(heroLine.find(u"(id:4), Party:1"), std::u16string::npos) << "both four cells away";
}

// The hero's action and movement by their names, and what each animation channel plays: the
// action entry's own name after its type, no cycle as "none".
TEST_F(DevelopmentWindowsTest, TheObjectInformationNamesTheActionTheMovementAndTheirCycles) {
  ctrl.hero = &hero;
  hero.actionState.actionCode = 6;
  hero.actionState.actionName = "HeroFireBolt";
  hero.actionState.actionTime = 0.25f;
  hero.actionState.forcedMax2 = 2;
  hero.actionState.movementCode = 5;
  hero.actionState.forcedMax1 = 1;
  ctrl.FillObjectInfo();
  std::vector<std::u16string> lines = Lines(ctrl.GetTextViewer(GameCtrl::kViewerObjectInfo));
  const auto from = std::find(lines.begin(), lines.end(), u"Action Time: 0.25");
  ASSERT_NE(from, lines.end());
  EXPECT_EQ(std::vector<std::u16string>(from, from + 5),
            (std::vector<std::u16string>{u"Action Time: 0.25", u"Creature action: doAction HeroFireBolt (prior: 2)",
                                         u"Creature movement: gotoPos (prior: 1)",
                                         u"action anicycle: none (t:0.00, int t:0.00)",
                                         u"movement anicycle: none (t:0.00, int t:0.00)"}));

  hero.actionState.actionCode = 8;
  ctrl.FillObjectInfo();
  lines = Lines(ctrl.GetTextViewer(GameCtrl::kViewerObjectInfo));
  EXPECT_NE(std::find(lines.begin(), lines.end(), u"Creature action: block (prior: 2)"), lines.end());
}

// The AI decision's lines: its intention with the entry's priority, its action with the
// priority and the aim deviation in degrees, and its finish script only when it has one.
TEST_F(DevelopmentWindowsTest, TheObjectInformationShowsTheAIDecisionsActionAndFinishScript) {
  ctrl.hero = &hero;
  hero.aiCyclePos = 3;
  hero.strategyId = 7;
  hero.previousStrategyId = 6;
  KI_ActionData record;
  record.code = 16;
  record.entry.kind = kStratAimAt;
  record.entry.prior = 4;
  record.entry.AimDeviation = 0.5f;
  record.finishScript = "Rest();";
  KI_ActionData* decision = hero.aiActions.GetSlot(hero.aiActions.Add(record));
  ASSERT_NE(decision, nullptr);
  ctrl.FillObjectInfo();
  std::vector<std::u16string> lines = Lines(ctrl.GetTextViewer(GameCtrl::kViewerObjectInfo));
  auto at = std::find(lines.begin(), lines.end(), u"AI intention: GoDoAction  (cycle pos: 3, prior: 4, ID:7, LastID:6)");
  ASSERT_NE(at, lines.end());
  ASSERT_LT(at + 2, lines.end());
  EXPECT_EQ(at[1], u"AI action: AimAt (prior: 4, aimDev: 28.65)");
  EXPECT_EQ(at[2], u"AI finish script: 'Rest();'");

  decision->finishScript = "";
  ctrl.FillObjectInfo();
  lines = Lines(ctrl.GetTextViewer(GameCtrl::kViewerObjectInfo));
  at = std::find(lines.begin(), lines.end(), u"AI action: AimAt (prior: 4, aimDev: 28.65)");
  ASSERT_LT(at + 1, lines.end());
  EXPECT_EQ(at[1], u"Action Time: 0.00");
}

TEST_F(DevelopmentWindowsTest, TheIntentionAndActionLabels) {
  const struct {
    int value;
    const char* intention;
    const char* action;
  } cases[] = {{0, "Wait", "Action"}, {1, "Dead", "Unknown"}, {2, nullptr, "Flee"}, {23, "DodgeRight", "Undefined"},
               {24, "JumpFront", "Unknown"}, {36, "GoDirectionEnemy", "Unknown"}, {-1, nullptr, "Unknown"},
               {37, nullptr, "Unknown"}};
  for (const auto& c : cases) {
    const char* intention = GameCtrl::AIIntentionLabel(c.value);
    EXPECT_EQ(std::string(intention ? intention : "(none)"), std::string(c.intention ? c.intention : "(none)"))
        << c.value;
    EXPECT_EQ(std::string(GameCtrl::AIActionLabel(c.value)), c.action) << c.value;
  }
}

TEST_F(DevelopmentWindowsTest, TheLightWindowShowsItsHeightInLightScaleUnits) {
  ctrl.gameConstants.lightScale = 2.0f;
  VSD_LightSource lamp;
  lamp.z = 100.0f;
  lamp.intensity = 10000.0f;
  lamp.red = 255, lamp.green = 0, lamp.blue = 51;
  LightPropGui window;
  window.SetLight(&lamp);
  EXPECT_EQ(window.GetCopyText(), "int=10000\r\ncol=1.00,0.00,0.20\r\nheight=50");
  window.ApplyValues();
  EXPECT_EQ(lamp.z, 100.0f);
  // A moved slider changes the light; the height stays in the light's own units.
  window.green.SetPosition(1.0f);
  window.ApplyValues();
  EXPECT_EQ(lamp.green, 255);
  EXPECT_EQ(lamp.z, 100.0f);
  EXPECT_NEAR(lamp.intensity, 10000.0f, 1.0f);
  window.PassFocus();
  EXPECT_EQ(window.GetLight(), nullptr);
}

TEST(PropertyWindows, TheSlidersMapToTheValuesTheyEdit) {
  SceneObjPropGui scene;
  EXPECT_EQ(scene.GetSize().y, 242);
  scene.height.SetPosition(0.0f);
  EXPECT_EQ(scene.GetHeight(), -401);
  scene.height.SetPosition(1.0f);
  EXPECT_EQ(scene.GetHeight(), 400);
  scene.rotation[0].SetPosition(1.0f);
  EXPECT_NEAR(scene.GetRotation().x, 3.14f, 0.005f);
  scene.rotation[0].SetPosition(0.0f);
  EXPECT_NEAR(scene.GetRotation().x, -3.14f, 0.005f);
  // The angle of the vector (pi, 0, 0) is 180 degrees about the x axis; without a target the
  // raw rotation is copied as the axis.
  scene.SetRotation({3.1415927f, 0.0f, 0.0f});
  scene.SetScale({1.0f, 2.0f, 10.0f});
  scene.SetHeight(12);
  EXPECT_EQ(scene.GetCopyText(), "rotAxis=3.14,0.00,0.00\r\nrotAngle=180.00\r\nscale3d=1.00,2.00,10.00\r\nheight=12");
  ItemObj object;
  object.rotationAngle = 0.0f;
  object.rotationAxis = {0.0f, 1.0f, 0.0f};
  scene.SetObject(&object);
  EXPECT_NEAR(scene.GetRotation().x, 0.0f, 1e-5f);
  scene.ApplyValues();
  // A zero rotation keeps the axis.
  EXPECT_EQ(object.rotationAxis.y, 1.0f);
  EXPECT_EQ(scene.GetCopyText().substr(0, 39), "rotAxis=0.00,0.00,0.00\r\nrotAngle=0.00\r\n");
  scene.SetRotation({3.1415927f, 0.0f, 0.0f});
  scene.ApplyValues();
  EXPECT_NEAR(object.rotationAngle, 3.1415927f, 1e-4f);
  EXPECT_EQ(object.rotationAxis.x, 1.0f);
  EXPECT_EQ(scene.GetCopyText().substr(0, 41), "rotAxis=1.00,0.00,0.00\r\nrotAngle=180.00\r\n");
  scene.PassFocus();
  EXPECT_EQ(scene.GetObject(), nullptr);

  LightPropGui light;
  EXPECT_EQ(light.GetSize().y, 192);
  light.height.SetPosition(0.0f);
  EXPECT_EQ(light.GetHeight(), -1001);
  light.height.SetPosition(1.0f);
  EXPECT_EQ(light.GetHeight(), 1000);
  const struct {
    float in, shown;
  } intensities[] = {{500.0f, 1000.0f}, {-3.0f, 1000.0f}, {1000.0f, 1000.0f}, {10000.0f, 10000.0f},
                     {2.0e6f, 1.0e6f}};
  for (const auto& c : intensities) {
    light.SetIntensity(c.in);
    EXPECT_NEAR(light.GetIntensity(), c.shown, c.shown * 1e-4f) << c.in;
  }
  light.SetColour(0xFF8000);
  EXPECT_NEAR(light.GetColour().x, 1.0f, 1e-6f);
  EXPECT_NEAR(light.GetColour().y, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(light.GetColour().z, 0.0f);
}

}  // namespace
