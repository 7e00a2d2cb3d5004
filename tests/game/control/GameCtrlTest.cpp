// The engine's game controller: its publication, its start-up and shutdown order, the defaults
// of its hooks, the small services and the messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "OffscreenDevice.h"
#include "TestSupport.h"
#include "WorldTestSupport.h"
#include "core/Log.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameCtrl.h"
#include "game/control/StateManager.h"
#include "platform/win32/QuitRequest.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"

namespace {

// Records the order in which the start-up operations run.
class RecordingCtrl : public GameCtrl {
 public:
  // Each recorded step appends its name and a trailing space, so one string comparison checks both
  // which steps ran and their order. A test that looks at two phases clears it in between.
  std::string calls;
  void LoadSettings() override {
    calls += "LoadSettings ";
    GameCtrl::LoadSettings();
  }
  // This step and the ones below that only record replace the base's work, so the tests need no
  // key, item or GUI data. LoadSettings and UpdateLoadingScreen also call the base, which is why
  // the tests write cfg/settings.cfg before GameInit.
  void InitGuiGraphics() override { calls += "InitGuiGraphics "; }
  void LoadKeys() override { calls += "LoadKeys "; }
  void CreateGameGuis() override { calls += "CreateGameGuis "; }
  void LoadItems() override { calls += "LoadItems "; }
  void SetDifficulty(int level, int flag, int apply) override {
    calls += "SetDifficulty(" + std::to_string(level) + "," + std::to_string(flag) + "," + std::to_string(apply) + ") ";
  }
  // The entry is written before the base runs, so a report that ends the load with an exception is
  // still in the list. The percentage is cut to a whole number to keep the expected strings exact.
  void UpdateLoadingScreen(float percent, const wString& text, float fade, bool present) override {
    calls += "Loading(" + std::to_string(int(percent)) + ") ";
    GameCtrl::UpdateLoadingScreen(percent, text, fade, present);
  }
  bool multiplayer = false;
  bool IsMultiplayer() override { return multiplayer; }
  WorldElem* lastUsed = nullptr;
  // Answers 7, which differs from the base's -1 and from the 0 that UseObject gives when it does
  // not come here, so a returned 7 proves that the hook was reached.
  int OnContainerUsed(WorldElem* element, int, int, int) override {
    lastUsed = element;
    return 7;
  }
};

class GameCtrlTest : public ::testing::Test {
 protected:
  // Exact log lines: without the time suffix.
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
  }
  // Both are globals that outlive the test's controller. They are reset here rather than in the
  // test bodies because TearDown also runs after a failed ASSERT has left a body early.
  void TearDown() override {
    g_PauseCounter = 0;
    g_LogTimeSuffix = true;
  }
};

TEST_F(GameCtrlTest, ConstructorPublishesAndDestructorClears) {
  // The constructor publishes the controller through a global, so this also checks that no
  // controller of an earlier test is still alive.
  ASSERT_EQ(g_GameCtrl, nullptr);
  auto* ctrl = new GameCtrl();
  EXPECT_EQ(g_GameCtrl, ctrl);
  EXPECT_STREQ(ctrl->GetClassName(), "GameCtrl");
  EXPECT_EQ(g_LogHook.load(), &MirrorLogLine);
  EXPECT_NE(g_GameCtrlCallback, nullptr);
  delete ctrl;
  EXPECT_EQ(g_GameCtrl, nullptr);
  EXPECT_EQ(g_LogHook.load(), nullptr);
  EXPECT_EQ(g_GameCtrlCallback, nullptr);
  // The line is written during destruction, so the log can be read for it only after the delete.
  EXPECT_NE(ReadLog().find("GameDeinit\n"), std::string::npos);

  // A second run starts from scratch.
  auto* second = new GameCtrl();
  EXPECT_EQ(g_GameCtrl, second);
  EXPECT_EQ(second->GetInventoryStorage(0).GetCount(), 0);
  delete second;
  EXPECT_EQ(g_GameCtrl, nullptr);
}

TEST_F(GameCtrlTest, ErrorsCarryTheClassName) {
  GameCtrl ctrl;
  try {
    // Index 7 is accepted further down, so 8 is the first one past the end. A null inventory is
    // valid with a good index, where it empties the storage; the error therefore comes from the
    // index.
    ctrl.SaveInventoryStorage(8, nullptr);
    FAIL() << "no error";
  } catch (const ErrorMsg& error) {
    EXPECT_STREQ(error.className, "GameCtrl");
    EXPECT_STREQ(error.message, "Invalid inventory storage index");
  }
  EXPECT_THROW(ctrl.LoadInventoryStorage(-1, nullptr), ErrorMsg);
}

TEST_F(GameCtrlTest, DestructionFreesStoragesInputsAndStateManagerLink) {
  auto* ctrl = new GameCtrl();
  GameStateManager manager;
  ctrl->SetStateManager(&manager);
  Inventory inventory;
  inventory.AddItem(new ItemBase());
  // The storage takes a copy, so the local inventory still frees its own item at the end of the
  // test while the controller frees the copied one.
  ctrl->SaveInventoryStorage(3, &inventory);
  ctrl->AddInputCtrl(new InputCtrl(1), 1);
  EXPECT_EQ(ctrl->GetStateManager(), &manager);
  // The state manager dying first leaves the controller's pointer null.
  {
    GameStateManager shortLived;
    ctrl->SetStateManager(&shortLived);
  }
  EXPECT_EQ(ctrl->GetStateManager(), nullptr);
  delete ctrl;  // storages and input controllers freed: ASan reports leaks otherwise
  // The controller was pointed at shortLived in the block above, so the empty list shows that
  // changing the manager takes the link out of the former one's list.
  EXPECT_EQ(manager.GetPointerList().GetCount(), 0);
}

TEST_F(GameCtrlTest, GameInitAndInitViewRunInOrder) {
  WriteWholeFile("cfg/settings.cfg", "");  // the game constants, which the settings step reads
  RecordingCtrl ctrl;
  ctrl.GameInit(true);
  EXPECT_EQ(ctrl.calls, "LoadSettings InitGuiGraphics Loading(0) ");
  // Without the localisation database the lookup fails.
  EXPECT_TRUE(ctrl.loadingScreenText == u"DBError");
  ctrl.calls.clear();
  ctrl.InitView();
  // The progress report at 12 comes before the first loader, and the percentages rise to 98 before
  // the difficulty is set. Moving a loader to the other side of a report changes this string.
  EXPECT_EQ(ctrl.calls,
            "Loading(12) LoadKeys Loading(16) Loading(18) Loading(25) Loading(39) Loading(50) CreateGameGuis Loading(75) "
            "LoadItems Loading(98) SetDifficulty(1,0,1) ");
  EXPECT_TRUE(ctrl.GetWorld().graphicsInitialised);
  std::string log = ReadLog();
  size_t shaders = log.find("Shaders loaded\n"), view = log.find("View init\n"), gui = log.find("Gui field init\n"),
         treasure = log.find("Treasure list loaded\n");
  // One check for presence is enough. A missing text gives npos, the largest value, so once the
  // treasure line is known to be found, the chain of comparisons below fails if an earlier line is
  // missing.
  ASSERT_NE(treasure, std::string::npos);
  EXPECT_LT(shaders, view);
  EXPECT_LT(view, gui);
  EXPECT_LT(gui, treasure);
}

// A quit asked for while loading (the window closed, or a termination signal) ends the load
// at its next progress report: the orderly end of the program, through every loader.
TEST_F(GameCtrlTest, AQuitDuringLoadingEndsTheLoad) {
  WriteWholeFile("cfg/settings.cfg", "");
  // Round 0 sets the global flag directly, round 1 goes through the platform's request; both have
  // to end the load in the same way.
  for (int kind = 0; kind < 2; ++kind) {
    RecordingCtrl ctrl;
    if (kind == 0) g_QuitRequested = true;
    else platform::RequestQuit();
    try {
      ctrl.InitView();
      ADD_FAILURE() << "the load went on";
    } catch (const FinishProgramStruct& finish) {
      EXPECT_STREQ(finish.reason.CStr(), "WinMsg:Quit");
    }
    // The load stops at its first report: LoadKeys, the next step in the full sequence, is not
    // reached.
    EXPECT_EQ(ctrl.calls, "Loading(12) ") << kind;
    // Both kinds of request are withdrawn whichever one was made, because they are global and a
    // pending one would end the next round's load or the GameInit below.
    g_QuitRequested = false;
    platform::ClearQuitRequest();
  }
  // With the requests withdrawn, a new controller gets through its own progress report again.
  RecordingCtrl ctrl;
  ctrl.GameInit(true);
  EXPECT_EQ(ctrl.calls, "LoadSettings InitGuiGraphics Loading(0) ");
}

// The game and the level variables are two separate, empty, case-sensitive stacks; resetting
// the game state empties the game variables.
TEST_F(GameCtrlTest, GameAndLevelVariableStacks) {
  GameCtrl ctrl;
  VariableStack& game = ctrl.scriptVariablesGame.gameVariables;
  VariableStack& level = ctrl.levelVariables;
  EXPECT_STREQ(ctrl.scriptVariablesGame.GetClassName(), "ScriptVariablesGame");
  EXPECT_NE(&game, &level);
  EXPECT_EQ(game.GetCount(), 0);
  EXPECT_EQ(level.GetCount(), 0);
  EXPECT_TRUE(game.IsCaseSensitive());
  EXPECT_TRUE(level.IsCaseSensitive());

  // The name goes into one stack and is looked up in the other, in both directions, so a shared
  // table behind the two objects would show.
  ASSERT_NE(game.AddVariable("quest", kScriptInt, 0), nullptr);
  EXPECT_EQ(level.Find("quest"), nullptr);
  ASSERT_NE(level.AddVariable("door", kScriptInt, 0), nullptr);
  EXPECT_EQ(game.Find("door"), nullptr);

  ctrl.ResetGameState();
  EXPECT_EQ(game.GetCount(), 0);
  EXPECT_TRUE(game.IsCaseSensitive());
}

// The plain controller's answers when no subclass overrides a hook: factors are 1, the tests for
// special modes say no, and a container use gives -1.
TEST_F(GameCtrlTest, HookDefaults) {
  GameCtrl ctrl;
  EXPECT_FLOAT_EQ(ctrl.ApplyItemMightFunction(3.5f, "value_default", nullptr, nullptr), 3.5f);
  EXPECT_TRUE(ctrl.CanDoAction(5));
  EXPECT_EQ(ctrl.GetHeroActionState(), 1);
  EXPECT_FALSE(ctrl.IsSinglePlayerMode());
  EXPECT_EQ(ctrl.GetInteraction(nullptr), 0);
  EXPECT_EQ(ctrl.OnContainerUsed(nullptr, 0, 0, 0), -1);
  EXPECT_EQ(ctrl.LoadGame(0, 0, 0), 0);
  EXPECT_TRUE(ctrl.SaveGame(1, "a", 0, "b", 0, wString(u"text"), 0));
  EXPECT_FALSE(ctrl.IsJoiningNetworkGame(0));
  EXPECT_FALSE(ctrl.IsInputBlocked(0));
  EXPECT_FALSE(ctrl.IsBossFight());
  EXPECT_TRUE(ctrl.HandleWorldEvent(nullptr));
  EXPECT_FLOAT_EQ(ctrl.GetElementFactor(nullptr), 1.0f);
  EXPECT_FALSE(ctrl.IsMultiplayer());
  EXPECT_FALSE(ctrl.IsDedicatedServer());
  EXPECT_FALSE(ctrl.GetNetworkFlag());
  ctrl.networkStateFlag = 1;
  EXPECT_TRUE(ctrl.GetNetworkFlag());
  EXPECT_FLOAT_EQ(ctrl.GetDamageFactor(7), 1.0f);
  EXPECT_EQ(ctrl.GetMainCharacter(), nullptr);
  EXPECT_FALSE(ctrl.HasMainCharacter());
  EXPECT_FLOAT_EQ(ctrl.GetMonsterHealthFactor(), 1.0f);
  EXPECT_FLOAT_EQ(ctrl.GetMonsterDamageFactor(), 1.0f);
  // Starts away from zero, so the zeros below prove that the call clears the vector even though it
  // returns false.
  Vec2 scroll{5.0f, 5.0f};
  EXPECT_FALSE(ctrl.GetEdgeScroll(scroll));
  EXPECT_EQ(scroll.x, 0.0f);
  EXPECT_EQ(scroll.y, 0.0f);
  EXPECT_EQ(ctrl.IsModalGuiOpen(0), 0);  // no GUI root

  WorldEvent reenter;
  reenter.type = 9;
  EXPECT_TRUE(ctrl.IsReenterEvent(&reenter));
  reenter.type = 8;
  EXPECT_FALSE(ctrl.IsReenterEvent(&reenter));

  ctrl.AddGameTime(1.5f);
  ctrl.AddGameTime(0.25f);
  // Both steps and their sum are exact in binary, so 1.5 + 0.25 compares as 1.75 without rounding.
  EXPECT_DOUBLE_EQ(ctrl.GetGameClock(), 1.75);

  ctrl.guiTimeAccumulator = 4.0f;
  ctrl.mouseOverGui = true;
  ctrl.ClearTimedFlags();
  EXPECT_EQ(ctrl.guiTimeAccumulator, 0.0f);
  EXPECT_FALSE(ctrl.mouseOverGui);
}

TEST_F(GameCtrlTest, GameModeDecidesFreezingControlAndActing) {
  RecordingCtrl ctrl;
  // Read the rows as two independent rules. The game is frozen in mode 3, or when the pause
  // counter or the pause byte is set, unless it is multiplayer. Control is local in modes 0 and 2,
  // and pausing does not change that: mode 0 with the counter at 1 is frozen yet still local.
  struct Case {
    int mode;
    int pauseCounter;
    uint8_t pauseByte;
    bool multiplayer;
    bool frozen;
    bool localControl;
  } cases[] = {
      {0, 0, 0, false, false, true}, {1, 0, 0, false, false, false}, {2, 0, 0, false, false, true},
      {3, 0, 0, false, true, false}, {0, 1, 0, false, true, true},   {0, 0, 1, false, true, true},
      {3, 1, 1, true, false, false},  // a multiplayer game never freezes
  };
  for (const Case& c : cases) {
    ctrl.gameMode = c.mode;
    g_PauseCounter = c.pauseCounter;
    ctrl.pauseByte = c.pauseByte;
    ctrl.multiplayer = c.multiplayer;
    EXPECT_EQ(ctrl.IsGameFrozen(), c.frozen) << "mode " << c.mode;
    EXPECT_EQ(ctrl.IsLocalControl(), c.localControl) << "mode " << c.mode;
  }
  // The last row left 1 in this global. It also leaves pauseByte at 1 and multiplayer on in the
  // controller, and these stay so for the checks below.
  g_PauseCounter = 0;

  ctrl.gameMode = 1;
  // -1 stands for no request, so mode 1 survives the call. 0 is a real request and must not be
  // mistaken for none; after it is applied the field returns to -1.
  ctrl.pendingGameMode = -1;
  ctrl.ApplyPendingGameMode();
  EXPECT_EQ(ctrl.gameMode, 1);
  ctrl.pendingGameMode = 0;
  ctrl.ApplyPendingGameMode();
  EXPECT_EQ(ctrl.gameMode, 0);
  EXPECT_EQ(ctrl.pendingGameMode, -1);

  // Acting needs game mode 0, no blocking world and a hero that can act.
  EXPECT_FALSE(ctrl.CanPlayerAct());
  // Declared after ctrl and so destroyed before it; the controller's pointer to the hero is zeroed
  // at that point, as the next test shows.
  CreatureObj hero;
  ctrl.AttachMainCharacter(&hero);
  EXPECT_TRUE(hero.playerCharacter);
  EXPECT_TRUE(hero.name == u"Hero");
  EXPECT_TRUE(ctrl.CanPlayerAct());
  hero.cannotAct = true;
  EXPECT_FALSE(ctrl.CanPlayerAct());
  hero.cannotAct = false;
  ctrl.gameMode = 3;
  EXPECT_FALSE(ctrl.CanPlayerAct());
  ctrl.gameMode = 0;
  // The hero is handed out for an argument of 0 and withheld for 1.
  EXPECT_EQ(ctrl.GetMainCharacterUnless(0), &hero);
  EXPECT_EQ(ctrl.GetMainCharacterUnless(1), nullptr);
}

TEST_F(GameCtrlTest, MainCharacterPointerZeroesWhenTheHeroDies) {
  GameCtrl ctrl;
  {
    CreatureObj hero;
    ctrl.SetMainCharacter(&hero);
    EXPECT_TRUE(ctrl.HasMainCharacter());
  }
  EXPECT_FALSE(ctrl.HasMainCharacter());
}

TEST_F(GameCtrlTest, ClassMatchAndTargetsAndUse) {
  RecordingCtrl ctrl;
  ItemBase item;
  EXPECT_FLOAT_EQ(ctrl.GetClassMatchFactor(&item), 1.0f);  // no class mask
  // The item asks for bit 0x4. The hero's 0x6 contains that bit and gives 1; 0x1 shares no bit
  // with it and gives 0. An item whose mask is still unset fits even without a hero.
  item.requiresCharacterClass = 0x4;
  EXPECT_FLOAT_EQ(ctrl.GetClassMatchFactor(&item), 0.0f);  // no hero
  CreatureObj hero;
  hero.characterClass = 0x6;
  ctrl.SetMainCharacter(&hero);
  EXPECT_FLOAT_EQ(ctrl.GetClassMatchFactor(&item), 1.0f);
  hero.characterClass = 0x1;
  EXPECT_FLOAT_EQ(ctrl.GetClassMatchFactor(&item), 0.0f);

  // The best target lies ahead of the hero rather than merely near.
  hero.x = 1000.0f, hero.y = 1000.0f, hero.angle = 0.0f;
  // The hero stands at (1000, 1000) with angle 0, which looks along +x. The creature ahead is 300
  // away and the one behind only 200, so a choice by distance alone would take the wrong one.
  CreatureObj ahead, behind, farAway;
  ahead.x = 1300.0f, ahead.y = 1000.0f;
  behind.x = 800.0f, behind.y = 1000.0f;
  // This one lies in the same direction as the expected target but 2560 away, so direction alone
  // does not decide either.
  farAway.x = 1000.0f + 512.0f * 5, farAway.y = 1000.0f;
  // The nearest of all at a distance of 10, but a plain element, which GetTargetCreature must pass
  // over.
  WorldElem object(6);
  object.x = 1010.0f, object.y = 1000.0f;
  for (WorldElem* e : {static_cast<WorldElem*>(&hero), static_cast<WorldElem*>(&behind),
                       static_cast<WorldElem*>(&ahead), static_cast<WorldElem*>(&farAway), &object})
    ctrl.GetWorld().elements.Add(e);
  EXPECT_EQ(ctrl.GetTargetCreature(), &ahead);
  // The list holds addresses of local objects that are destroyed before ctrl, so it has to be
  // emptied while they are still alive.
  ctrl.GetWorld().elements.Clear();
  EXPECT_EQ(ctrl.GetTargetCreature(), nullptr);

  // Using a container element: type 0 becomes 5 and the container hook answers; riddles and
  // "none" inventories do not reach it.
  WorldElem chest(6);
  chest.inventory = new Inventory();  // the element owns it
  Inventory& inventory = *chest.inventory;
  inventory.kind = 0;
  EXPECT_EQ(ctrl.UseObject(&chest, 0, 0), 7);
  EXPECT_EQ(inventory.kind, 5);
  EXPECT_EQ(ctrl.lastUsed, &chest);
  // Forgets the first use, so a call of the hook for kinds 9 or 10 would show as a pointer that is
  // no longer null.
  ctrl.lastUsed = nullptr;
  for (int type : {9, 10}) {
    inventory.kind = type;
    EXPECT_EQ(ctrl.UseObject(&chest, 0, 0), 0);
    EXPECT_EQ(ctrl.lastUsed, nullptr);
  }
}

TEST_F(GameCtrlTest, DropTreasureFollowsTheType) {
  // Each override returns its new total, so the result of DropTreasure also tells which of the two
  // was called and how often.
  struct CountingCtrl : GameCtrl {
    int items = 0, boosts = 0;
    int DropTreasureItems(ItemBase*, float) override { return ++items; }
    int RunBoostScript(ItemBase*, float) override { return ++boosts; }
  } ctrl;
  ItemBase object;
  // A null object gives 0 and leaves both counters untouched; otherwise the next call could not
  // return 1.
  EXPECT_EQ(ctrl.DropTreasure(nullptr, 2, 1.0f), 0);
  EXPECT_EQ(ctrl.DropTreasure(&object, 2, 1.0f), 1);
  ctrl.DropTreasure(&object, 1, 1.0f);
  EXPECT_EQ(ctrl.boosts, 1);
  // Type 5 leads to neither hook: the sum stays at one item drop plus one boost.
  ctrl.DropTreasure(&object, 5, 1.0f);
  EXPECT_EQ(ctrl.items + ctrl.boosts, 2);

  // Type -1 lets the world's chances decide. The first chance leads to an item drop, which brings
  // the items to 2; the second is set further down and leads to the boost script.
  ctrl.GetWorld().firstDropChance = 2.0f;  // always above the draw
  ctrl.DropTreasure(&object, -1, 1.0f);
  EXPECT_EQ(ctrl.items, 2);
  // An object already marked as boosted drops nothing, even though the first chance is still
  // certain to succeed.
  object.boosted = true;
  ctrl.DropTreasure(&object, -1, 1.0f);
  EXPECT_EQ(ctrl.items, 2);
  object.boosted = false;
  // With the first chance at 0 the draw falls through to the second, so the boost count goes from
  // 1 to 2.
  ctrl.GetWorld().firstDropChance = 0.0f;
  ctrl.GetWorld().secondDropChance = 2.0f;
  ctrl.DropTreasure(&object, -1, 1.0f);
  EXPECT_EQ(ctrl.boosts, 2);
}

TEST_F(GameCtrlTest, InventoryNamesStopAt256) {
  GameCtrl ctrl;
  Inventory inventory;
  inventory.SetSlotCount(-1);  // room for all 300
  for (int i = 0; i < 300; ++i) {
    auto* item = new ItemBase();
    item->itemId.Format("item%i", i);
    inventory.AddItem(item);
  }
  WorldElem object(6);
  EXPECT_EQ(ctrl.CollectInventoryItemNames(&object), 0);
  object.inventory = &inventory;
  // Of the 300 items the first 256 are taken, so the last name kept is at index 255. The call
  // reports the number stored, not the number the inventory holds.
  EXPECT_EQ(ctrl.CollectInventoryItemNames(&object), 256);
  EXPECT_TRUE(ctrl.itemNames[255] == "item255");
  EXPECT_EQ(ctrl.CollectInventoryItemNames(nullptr), 0);
  object.inventory = nullptr;  // the list is the test's
}

TEST_F(GameCtrlTest, InputCtrlIndexAndGotoLevel) {
  RecordingCtrl ctrl;
  auto* player = new InputCtrl(1);
  auto* ai = new InputCtrl(3);
  ctrl.AddInputCtrl(player, 1);
  ctrl.AddInputCtrl(ai, 3);
  EXPECT_EQ(player->world, &ctrl.GetWorld());
  // The index follows the order in which the controllers were added, not the second argument of
  // AddInputCtrl: 1 and 3 there become 0 and 1 here.
  EXPECT_EQ(ctrl.GetInputCtrlIndex(player), 0);
  EXPECT_EQ(ctrl.GetInputCtrlIndex(ai), 1);
  // In a multiplayer game the player's controller is answered through the main index, so -1 comes
  // back although the controller is still registered.
  ctrl.mainInputIndex = -1;
  ctrl.multiplayer = true;
  EXPECT_EQ(ctrl.GetInputCtrlIndex(player), -1);
  // Frees both controllers; player and ai must not be used after this.
  ctrl.DeleteInputCtrls();
  EXPECT_EQ(ctrl.GetInputCtrlCount(), 0);

  // Stands in for the level change and notes what GotoLevel passes on, so no level has to be
  // loaded.
  struct LevelCtrl : GameCtrl {
    std::string args;
    CreatureObj hero;
    CreatureObj* ChangeLevel(const char* level, String folder, bool restore, int start, String startName, bool quiet,
                             bool noLoadingMusic, bool) override {
      args = std::string(level) + "|" + folder.CStr() + "|" + std::to_string(restore) + std::to_string(start) + "|" +
             startName.CStr() + "|" + std::to_string(quiet) + std::to_string(noLoadingMusic);
      return &hero;
    }
  } level;
  EXPECT_EQ(level.GotoLevel("levels/a.cfg", 4, "east"), &level.hero);
  // The parts are level, folder, restore with start, start name, and quiet with noLoadingMusic. So
  // "14" is restore on and start 4, and "01" is quiet off and no loading music; the folder is
  // empty.
  EXPECT_EQ(level.args, "levels/a.cfg||14|east|01");
  EXPECT_EQ(level.GetMainCharacter(), nullptr);  // network-state flag clear
  level.networkStateFlag = 1;
  level.GotoLevel("levels/a.cfg", 4, "east");
  EXPECT_EQ(level.GetMainCharacter(), &level.hero);
}

TEST_F(GameCtrlTest, SaveGameFolders) {
  GameCtrl ctrl;
  ctrl.SetProfileFolder("save\\Anna\\");
  struct Case {
    // -3 names the profile folder itself, -2 and -1 share the current game, 0 is the quick save.
    // Positive numbers are padded with a space to two characters, so 1 gives "save 1" and 42 gives
    // "save42".
    int type;
    const char* folder;
  } cases[] = {{-3, "save\\Anna\\"},         {-2, "save\\Anna\\current\\"}, {-1, "save\\Anna\\current\\"},
               {0, "save\\Anna\\quick\\"},   {1, "save\\Anna\\save 1\\"},   {42, "save\\Anna\\save42\\"}};
  for (const Case& c : cases) EXPECT_STREQ(ctrl.GetSaveGameDir(c.type).CStr(), c.folder) << c.type;
}

// --- small services -----------------------------------------------------------------------

TEST_F(GameCtrlTest, InventoryStoragesKeepCopies) {
  GameCtrl ctrl;
  Inventory inventory;
  inventory.kind = 3;
  auto* item = new ItemBase();
  item->name = "Sword";
  inventory.AddItem(item);
  ctrl.SaveInventoryStorage(0, &inventory);
  // Changed after saving: a storage that kept the pointer instead of a copy would give back the
  // new name.
  item->name = "Changed";
  Inventory loaded;
  ctrl.LoadInventoryStorage(0, &loaded);
  ASSERT_EQ(loaded.GetCount(), 1);
  EXPECT_TRUE(loaded.GetItem(0)->name == "Sword");
  EXPECT_NE(loaded.GetItem(0), item);
  EXPECT_EQ(loaded.kind, 3);

  // Saving null empties the storage. Loading it then replaces what the target held rather than
  // adding to it, so loaded goes from one item to none.
  ctrl.SaveInventoryStorage(0, nullptr);
  ctrl.LoadInventoryStorage(0, &loaded);
  EXPECT_EQ(loaded.GetCount(), 0);

  ctrl.SaveInventoryStorage(7, &inventory);
  ctrl.ClearInventoryStorages();
  EXPECT_EQ(ctrl.GetInventoryStorage(7).GetCount(), 0);
}

TEST_F(GameCtrlTest, GameSpeedSetsTheTimeScale) {
  GameCtrl ctrl;
  // Without a manager the speed is still remembered in the controller; once one is linked, the
  // next SetGameSpeed passes the value on as its time scale.
  ctrl.SetGameSpeed(0.5f);  // no state manager yet
  EXPECT_FLOAT_EQ(ctrl.GetGameSpeed(), 0.5f);
  GameStateManager manager;
  ctrl.SetStateManager(&manager);
  ctrl.SetGameSpeed(2.0f);
  EXPECT_DOUBLE_EQ(manager.GetTimeScaleValue(), 2.0);
}

TEST_F(GameCtrlTest, AngleDistanceTable) {
  struct Case {
    // a is the start, b the goal and c the length of a full turn. From 350 to 10 the plain
    // difference is -340; one turn added gives 20, in the positive direction. A start of 730
    // counts as 10, so the way to 5 is 5 in the negative direction.
    float a, b, c, distance, direction;
  } cases[] = {
      {350.0f, 10.0f, 360.0f, 20.0f, 1.0f},   {10.0f, 350.0f, 360.0f, 20.0f, -1.0f},
      {10.0f, 20.0f, 360.0f, 10.0f, 1.0f},    {20.0f, 10.0f, 360.0f, 10.0f, -1.0f},
      {-10.0f, 10.0f, 360.0f, 20.0f, 1.0f},   {730.0f, 5.0f, 360.0f, 5.0f, -1.0f},
  };
  for (const Case& c : cases) {
    float direction = 0.0f;
    EXPECT_NEAR(AngleDistance(&direction, c.a, c.b, c.c), c.distance, 1e-4) << c.a << " " << c.b;
    EXPECT_EQ(direction, c.direction) << c.a << " " << c.b;
  }
  // The direction may be left out with null, and a full turn of two pi makes the same function
  // work in radians.
  EXPECT_NEAR(AngleDistance(nullptr, 0.0f, 1.0f, 6.2831855f), 1.0f, 1e-5);
}

TEST_F(GameCtrlTest, VersionTextAndLookups) {
  ASSERT_TRUE(FormatVersionText());
  EXPECT_EQ(g_VersionText.CStr()[0], u'v');
  EXPECT_NE(WStrStr(g_VersionText.CStr(), u"."), nullptr);

  GameCtrl ctrl;
  // Nothing has been loaded into this controller, so the name lookups answer -1, which cannot be
  // taken for a valid index.
  EXPECT_EQ(ctrl.FindItemIndex("Sword"), -1);
  EXPECT_EQ(ctrl.FindWorldObjectIndex("Door"), -1);
  EXPECT_EQ(ctrl.FindWallEntryIndex("Wall"), -1);
  EXPECT_EQ(ctrl.CountLoadedEntries(), 0);
  ctrl.currentLevelName = "levels/one.cfg";
  EXPECT_TRUE(ctrl.GetLevelName() == "levels/one.cfg");
  EXPECT_FALSE(ctrl.IsConsoleOpen());
  // The stages are timed only while the debug information shows.
  ctrl.GetTextViewer(GameCtrl::kViewerDebugInfo).Show(0);
  EXPECT_EQ(ctrl.GetDebugInfoClock(), 0.0f);
  ctrl.GetTextViewer(GameCtrl::kViewerDebugInfo).Show(1);
  EXPECT_GT(ctrl.GetDebugInfoClock(), 0.0f);
}

TEST_F(GameCtrlTest, FriendlyFireNeedsTwoPlayerParties) {
  GameCtrl ctrl;
  ctrl.friendlyFire = 0.25f;
  CreatureObj a, b;
  // Both parties are set, so the configured factor applies. Party 0 on one side, or no second
  // creature at all, gives 0.
  a.party = 1, b.party = 2;
  EXPECT_FLOAT_EQ(ctrl.GetFriendlyFireFactor(&a, &b), 0.25f);
  b.party = 0;
  EXPECT_FLOAT_EQ(ctrl.GetFriendlyFireFactor(&a, &b), 0.0f);
  EXPECT_FLOAT_EQ(ctrl.GetFriendlyFireFactor(&a, nullptr), 0.0f);
}

TEST_F(GameCtrlTest, SubTitleLengthAsksTheRunningController) {
  struct SpeechCtrl : GameCtrl {
    // Returns 3.5 only for the right id with lengthOnly set, so the result below proves that
    // GetSubTitleLength hands on its id and asks for the length without playing.
    float PlaySpeech(const char* id, WorldElem*, bool lengthOnly) override {
      return lengthOnly && std::strcmp(id, "line7") == 0 ? 3.5f : -1.0f;
    }
  } ctrl;
  EXPECT_FLOAT_EQ(ctrl.GetSubTitleLength("line7"), 3.5f);
}

// --- messages and notifications -----------------------------------------------------------

TEST_F(GameCtrlTest, MessagesGoToTheWorld) {
  GameCtrl ctrl;
  ctrl.ShowMessage("Door opened");
  ASSERT_EQ(ctrl.GetWorld().logMessages.GetCount(), 1);
  EXPECT_TRUE(ctrl.GetWorld().logMessages.GetAt(0)->text == u"Door opened");
  // A plain message gets 2 seconds by default, while the object message below goes to a separate
  // list and takes its time from the caller.
  EXPECT_FLOAT_EQ(ctrl.GetWorld().logMessages.GetAt(0)->remaining, 2.0f);
  ctrl.ShowMessage("Door opened");  // no repeat check
  EXPECT_EQ(ctrl.GetWorld().logMessages.GetCount(), 2);

  // The arguments follow the format as in printf, except that %s takes a wide string here.
  ctrl.ShowObjectMessage(4.0f, u"%s has %d of %i (%.1f)", u"Anna", 3, 5, 0.5);
  ASSERT_EQ(ctrl.GetWorld().textMessages.GetCount(), 1);
  EXPECT_TRUE(ctrl.GetWorld().textMessages.GetAt(0)->shown == u"Anna has 3 of 5 (0.5)");
  EXPECT_FLOAT_EQ(ctrl.GetWorld().textMessages.GetAt(0)->seconds, 4.0f);
}

TEST_F(GameCtrlTest, NoManaNoticeIsListedOnceAndSoundsTwice) {
  GameCtrl ctrl;
  ctrl.ShowNoManaMessage();
  ctrl.ShowNoManaMessage();
  WorldCtrl& world = ctrl.GetWorld();
  // The notice checks for a repeat, unlike ShowMessage, so the second call adds no message; its
  // sound is queued all the same.
  ASSERT_EQ(world.logMessages.GetCount(), 1);
  // DBError is the text of a failed localisation lookup, as no database is loaded here; the notice
  // puts the part before it in front.
  EXPECT_TRUE(world.logMessages.GetAt(0)->text == u"|Cdc8765DBError");
  EXPECT_FLOAT_EQ(world.logMessages.GetAt(0)->remaining, 4.0f);
  EXPECT_EQ(QueuedSounds(world), (std::vector<std::string>{"NoMana", "NoMana"}));
}

TEST_F(GameCtrlTest, ErrorWindowShowsTheFirstQueuedText) {
  GameCtrl ctrl;
  ctrl.UpdateGuiElements();
  ctrl.PlayGuiErrorSound("first");
  ctrl.PlayGuiErrorSound("second");
  EXPECT_EQ(ctrl.GetErrorMessageCount(), 2);
  // Each text comes with the error sound.
  EXPECT_EQ(QueuedSounds(ctrl.GetWorld()), (std::vector<std::string>{"GuiError", "GuiError"}));
  ctrl.UpdateGuiElements();
  // A test subclass reads the window through the protected member.
  struct Peek : GameCtrl {
    static ErrorMsgGui& Window(GameCtrl& c) { return static_cast<Peek&>(c).errorMsgGui; }
  };
  ErrorMsgGui& window = Peek::Window(ctrl);
  EXPECT_TRUE(window.IsVisible());
  ASSERT_EQ(window.GetLineCount(), 1);
  EXPECT_TRUE(window.GetLine(0) == u"first");
  // Without a modal window closing the windows keeps the queue.
  ctrl.CloseGuis(0);
  // A text stays queued while the window shows it and is removed when the window is hidden, so the
  // count is still 2 with the first text on screen.
  EXPECT_EQ(ctrl.GetErrorMessageCount(), 2);
  // Enter closes the window and removes the text it showed; the next frame shows the next.
  window.OnChar(13, 0, 0);
  EXPECT_FALSE(window.IsVisible());
  EXPECT_EQ(ctrl.GetErrorMessageCount(), 1);
  ctrl.UpdateGuiElements();
  EXPECT_TRUE(window.IsVisible());
  ASSERT_EQ(window.GetLineCount(), 1);
  EXPECT_TRUE(window.GetLine(0) == u"second");
  // Hiding it otherwise (the Escape key) removes the second; the window stays hidden.
  window.Show(0);
  EXPECT_EQ(ctrl.GetErrorMessageCount(), 0);
  ctrl.UpdateGuiElements();
  EXPECT_FALSE(window.IsVisible());
}

// The error window and the general text panel wear the error window's frame and
// background; the other development panels have none.
TEST_F(GameCtrlTest, TheGeneralTextPanelWearsTheErrorWindowsFrame) {
  namespace fs = std::filesystem;
  // The pictures are looked up relative to the working directory, so they are copied there; the
  // folders must exist first because copy_file does not create them.
  fs::create_directories("graphics/gui_2/windows");
  for (const char* picture : {"sizeable_corner_72_72.png", "sizeable_bg_512_512.png"})
    fs::copy_file(fs::path(BRASK_BUILD_DATA_DIR) / "graphics/gui_2/windows" / picture,
                  fs::path("graphics/gui_2/windows") / picture, fs::copy_options::overwrite_existing);
  // Created before the controller and so destroyed after it, which keeps the device alive until
  // the controller has released its textures.
  OffscreenDevice device(64, 48, true);
  struct Peek : GameCtrl {
    ErrorMsgGui& ErrorWindow() { return errorMsgGui; }
  } ctrl;
  ctrl.CreateGameGuis();
  ctrl.AddDevelopmentWindows(nullptr);
  EXPECT_TRUE(ctrl.ErrorWindow().GetBackground().HasData());
  EXPECT_TRUE(ctrl.GetTextViewer(GameCtrl::kViewerGeneral).GetBackground().HasData());
  EXPECT_FALSE(ctrl.GetTextViewer(GameCtrl::kViewerVariables).GetBackground().HasData());
  // Any text panel made so: the frame, the panel colour at scale 1 and the close button at the
  // top right.
  RVM_GuiTextViewerScl panel;
  panel.SetSize(300, 200);
  // A colour other than the expected one, so the check below proves that SetupTextPanel sets it.
  panel.SetColour(0xFF000000u);
  GameCtrl::SetupTextPanel(panel);
  EXPECT_TRUE(panel.GetBackground().HasData());
  EXPECT_EQ(panel.GetColour(), 0xFFD7CEB4u);
  // The button's left edge is 22 in from the panel's right edge: 300 - 22 = 278. The position
  // depends on the width, so the size has to be set before SetupTextPanel.
  EXPECT_EQ(panel.GetCloseButton().GetPos().x, 278);
  EXPECT_EQ(panel.GetCloseButton().GetPos().y, 1);
  EXPECT_TRUE(panel.GetCloseButton().IsVisible());
  fs::remove_all("graphics");
}

TEST_F(GameCtrlTest, InformationBoxShowsTheOldestMessageAtItsFade) {
  struct Peek : GameCtrl {
    MessageBoxGui& Box() { return messageBoxGui; }
  } ctrl;
  ctrl.UpdateMessageBox();
  EXPECT_FALSE(ctrl.Box().IsVisible());
  ctrl.GetWorld().AddTextMessage(0.5f, u"first");
  ctrl.GetWorld().AddTextMessage(3.0f, u"second");
  ctrl.UpdateMessageBox();
  EXPECT_TRUE(ctrl.Box().IsVisible());
  ASSERT_EQ(ctrl.Box().GetLineCount(), 1);
  EXPECT_TRUE(ctrl.Box().GetLine(0) == u"first");
  // The opacity is the remaining time in seconds, so 0.5 seconds left gives 0.5.
  EXPECT_FLOAT_EQ(ctrl.Box().GetAlpha(), 0.5f);
  // The first runs out; the second shows at full opacity, its fade capped at 1.
  ctrl.GetWorld().UpdateTextMessages(0.6f);
  ctrl.UpdateMessageBox();
  ASSERT_EQ(ctrl.Box().GetLineCount(), 1);
  EXPECT_TRUE(ctrl.Box().GetLine(0) == u"second");
  EXPECT_FLOAT_EQ(ctrl.Box().GetAlpha(), 1.0f);
  // Longer than the second message's whole 3 seconds, so the list is empty and the box has to
  // hide.
  ctrl.GetWorld().UpdateTextMessages(3.1f);
  ctrl.UpdateMessageBox();
  EXPECT_FALSE(ctrl.Box().IsVisible());
}

TEST_F(GameCtrlTest, CountdownBar) {
  struct Peek : GameCtrl {
    BarGui& Bar() { return barGui; }
  } ctrl;
  ctrl.UpdateCountdownBar();
  EXPECT_FALSE(ctrl.Bar().IsVisible());
  ctrl.countdownTotal = 10.0f;
  // More time left than the total would give 1.5; the bar caps its fill at 1. The 2.5 set further
  // down gives 2.5 / 10 = 0.25.
  ctrl.countdownRemaining = 15.0f;
  ctrl.countdownKey = "DB:countdown";
  ctrl.UpdateCountdownBar();
  EXPECT_TRUE(ctrl.Bar().IsVisible());
  EXPECT_FLOAT_EQ(ctrl.Bar().GetFill(), 1.0f);
  ctrl.countdownRemaining = 2.5f;
  ctrl.UpdateCountdownBar();
  EXPECT_FLOAT_EQ(ctrl.Bar().GetFill(), 0.25f);
  // A total of 0 means that no countdown runs: the bar is hidden, so no fill has to be worked out
  // from a division by zero.
  ctrl.countdownTotal = 0.0f;
  ctrl.UpdateCountdownBar();
  EXPECT_FALSE(ctrl.Bar().IsVisible());
}

TEST_F(GameCtrlTest, SelectMenu) {
  struct Peek : GameCtrl {
    SelectMenu& Menu() { return selectMenu; }
  } ctrl;
  // Added before the menu is opened and gone afterwards: opening starts with an empty list, so a
  // script has to open the menu first and add its choices then.
  ctrl.AddToSelectMenu("old");
  ctrl.OpenSelectMenu(u"Choose");
  EXPECT_TRUE(ctrl.Menu().IsVisible());
  EXPECT_TRUE(ctrl.Menu().GetTitle() == u"Choose");
  EXPECT_EQ(ctrl.Menu().GetLineCount(), 0);
  // Outside a script no script waits.
  EXPECT_EQ(ctrl.Menu().scriptId, -1);
  // The percent sign must come through unchanged, which shows that the text is not used as a
  // format string.
  ctrl.AddToSelectMenu("100% sure");
  ASSERT_EQ(ctrl.Menu().GetLineCount(), 1);
  EXPECT_TRUE(ctrl.Menu().GetLine(0) == u"100% sure");
  EXPECT_EQ(ctrl.CloseSelectMenu(), 0);
  EXPECT_FALSE(ctrl.Menu().IsVisible());
  EXPECT_EQ(ctrl.Menu().GetLineCount(), 0);
}

TEST_F(GameCtrlTest, HeroScriptsAndLevelUp) {
  GameCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  ctrl.OnHeroLevelUp(3);  // no hero: nothing
  ctrl.RunHeroScript(5, "Heal();");
  EXPECT_EQ(QueuedScripts(world).size(), 0u);

  CreatureObj hero;
  // The hero is not registered in the world, so the test gives it an id. RunHeroScript queues a
  // call only when its id matches: 6 is ignored and 5 is taken.
  hero.objectId = 5;
  ctrl.SetMainCharacter(&hero);
  ctrl.RunHeroScript(6, "Heal();");
  EXPECT_EQ(QueuedScripts(world).size(), 0u);
  // Called from a running script of call flags 3: the queued call takes its flags.
  ScriptReaderGameEngine running;
  running.callFlags = 3;
  g_CurrentScriptReader = &running;
  ctrl.RunHeroScript(5, "Heal();");
  // Must be cleared before running goes out of scope, and before the level-up call below, which is
  // meant to be made outside any script.
  g_CurrentScriptReader = nullptr;
  ASSERT_EQ(QueuedScripts(world).size(), 1u);
  EXPECT_EQ(QueuedScripts(world)[0].callerId, -1);
  EXPECT_EQ(QueuedScripts(world)[0].callFlags, 3);

  ctrl.scriptObjects[1] = 42;
  ctrl.OnHeroLevelUp(7);  // no level-up script
  // The hero is refreshed on a level-up even when there is no script to queue.
  EXPECT_EQ(hero.refreshCount, 1);
  EXPECT_EQ(QueuedScripts(world).size(), 1u);
  ctrl.onHeroLevelUpScript = "LevelUp();";
  ctrl.xfire = true;
  ctrl.OnHeroLevelUp(8);
  ASSERT_EQ(QueuedScripts(world).size(), 2u);
  const QueuedScriptCall script = QueuedScripts(world)[1];
  EXPECT_EQ(script.name, "LevelUp();");
  EXPECT_EQ(script.callerId, 5);
  EXPECT_EQ(script.label, "OnHeroLevelUp");
  // With no script running there are no flags to take over, and the call gets 255 instead.
  EXPECT_EQ(script.callFlags, 255);
  // The new level travels as the call's first object. The controller's own entry, set to 42 above,
  // is back at its value afterwards, so a caller's script objects are not disturbed.
  EXPECT_EQ(script.obj1, 8);
  EXPECT_EQ(ctrl.scriptObjects[1], 42);
}

TEST_F(GameCtrlTest, ProfileLogMirror) {
  auto* ctrl = new GameCtrl();
  WriteLog("before the profile");
  ctrl->SetProfileFolder("profile\\");
  // The folder may be created after it was named, but it has to exist before the first line that
  // is to be mirrored.
  std::filesystem::create_directories("profile");
  WriteLog("mirrored line");
  delete ctrl;
  WriteLog("after the controller");
  std::string mirror = ReadWholeFile("profile/logfile.txt");
  EXPECT_NE(mirror.find("mirrored line\n"), std::string::npos);
  // The destructor writes this line while the mirror is still connected, so it reaches the
  // profile's log too; the line written after the delete does not.
  EXPECT_NE(mirror.find("GameDeinit\n"), std::string::npos);
  EXPECT_EQ(mirror.find("before the profile"), std::string::npos);
  EXPECT_EQ(mirror.find("after the controller"), std::string::npos);

  // With TestChar set nothing is mirrored; a folder that cannot be written drops the line.
  auto* test = new GameCtrl();
  test->testChar = 1;
  test->SetProfileFolder("testprofile\\");
  std::filesystem::create_directories("testprofile");
  WriteLog("not mirrored");
  // Switched off again, so that the missing folder alone explains why the next line is not
  // mirrored.
  test->testChar = 0;
  test->SetProfileFolder("missing\\folder\\");
  WriteLog("dropped");
  delete test;
  EXPECT_EQ(ReadWholeFile("testprofile/logfile.txt"), "");
  // Losing the mirror does not cost the line in the main log.
  EXPECT_NE(ReadLog().find("dropped\n"), std::string::npos);
}

// A revived creature stands up with full hit points and leaves its enemy; one without a
// controller goes to the controller of the index: to the main one as its selection and the
// main character, the hero before losing the player mark; to any other appended. A creature
// that still has a controller keeps it, and an index that names none leaves it without.
TEST(GameCtrlReviveTest, ARevivedCreatureStandsUpUnderTheControllerOfTheIndex) {
  enum To { kMain, kOther, kNone };
  const struct {
    const char* what;
    To to;
    bool keepsController;
  } cases[] = {
      {"to the main controller", kMain, false},
      {"to another controller", kOther, false},
      {"to an index without controller", kNone, false},
      {"a creature that kept its controller", kMain, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameCtrl ctrl;
    auto* main = new InputCtrl();
    auto* other = new InputCtrl();
    ctrl.AddInputCtrl(main, 1);
    ctrl.AddInputCtrl(other, 3);
    auto* hero = new CreatureObj();
    auto* fallen = new CreatureObj();
    auto* enemy = new CreatureObj();
    for (CreatureObj* creature : {hero, fallen, enemy}) ctrl.GetWorld().AddObj(creature, 1, false);
    ctrl.SetMainCharacter(hero);
    ASSERT_TRUE(hero->playerCharacter);
    other->AddElement(enemy);
    // The creature belongs to the other controller while the row's index names the main one, so a
    // wrong reassignment would show.
    if (c.keepsController) other->AddElement(fallen);
    fallen->SetLastEnemy(enemy);
    // The state of a dead creature is set by hand, without the game's own dying steps, so the
    // checks below depend on ReviveCreature alone.
    fallen->health = 0.0f;
    fallen->dead = 1;
    fallen->inactive = 1;
    // Two controllers are registered, so index 7 names none.
    const int index = c.to == kMain ? ctrl.mainInputIndex : c.to == kOther ? ctrl.secondaryInputIndex : 7;
    ctrl.ReviveCreature(fallen, index);
    EXPECT_FALSE(fallen->IsDead());
    EXPECT_EQ(fallen->inactive, 0);
    EXPECT_FLOAT_EQ(fallen->GetHealth(), fallen->GetMaxHealth(1));
    EXPECT_EQ(fallen->lastEnemy.Get(), nullptr);
    InputCtrl* expected = c.keepsController ? other : c.to == kMain ? main : c.to == kOther ? other : nullptr;
    EXPECT_EQ(fallen->controller, expected);
    const bool becomesHero = !c.keepsController && c.to == kMain;
    EXPECT_EQ(ctrl.GetMainCharacterMember(), becomesHero ? fallen : hero);
    EXPECT_EQ(fallen->playerCharacter, becomesHero);
    // The player mark is on exactly one of the two: it either moves to the revived creature or
    // stays with the hero.
    EXPECT_EQ(hero->playerCharacter, !becomesHero);
    if (becomesHero) {
      EXPECT_EQ(main->GetMainCreature(), fallen);
    }
  }
}

}  // namespace
