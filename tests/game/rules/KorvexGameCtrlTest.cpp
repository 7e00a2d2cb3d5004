// The game's controller and its states: the class chain and its publication, the state
// changes through the game's state manager, the frame of each state and the small
// operations of the game's controller.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PlainLogTest.h"
#include "RecordingSoundDevice.h"
#include "DemoGame.h"
#include "KeyboardWindow.h"
#include "SdlTestEvents.h"
#include "TestSupport.h"
#include "WorldTestSupport.h"
#include "core/Log.h"
#include "engine/gui/RVM_Input.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "game/control/GameConfig.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/KorvexGameStateManager.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

// One run's pair of objects, made by the program's factories; the start level is the demo's.
struct GameRun : DemoGameObjects {
  GameRun() : DemoGameObjects("levels\\village\\village.cfg") {}
};

class KorvexGameCtrlTest : public PlainLogTest {};

TEST_F(KorvexGameCtrlTest, ChainPublishesBothPointersAndClearsThem) {
  ASSERT_EQ(g_GameCtrl, nullptr);
  GameCtrl* created = CreateKorvexGameCtrl();
  auto* ctrl = dynamic_cast<KorvexGameCtrl*>(created);
  ASSERT_NE(ctrl, nullptr);
  EXPECT_NE(dynamic_cast<GameNetworkNode*>(created), nullptr);
  EXPECT_EQ(g_GameCtrl, created);
  EXPECT_EQ(g_KorvexGameCtrl.Get(), ctrl);
  EXPECT_STREQ(ctrl->GetClassName(), "KorvexGameCtrl");
  EXPECT_FLOAT_EQ(ctrl->loadingTextHeight, 0.93f);
  EXPECT_FLOAT_EQ(ctrl->loadingBarHeight, 0.9f);
  EXPECT_EQ(ctrl->loadingPercentOffset, 32);
  EXPECT_FALSE(ctrl->loadingScreenBackground);
  EXPECT_EQ(ctrl->compressSavegames, 1);
  EXPECT_FLOAT_EQ(ctrl->cameraPitch, 0.7853982f);
  delete created;  // through the engine's pointer, as the run does
  EXPECT_EQ(g_GameCtrl, nullptr);
  EXPECT_EQ(g_KorvexGameCtrl.Get(), nullptr);
  EXPECT_NE(ReadLog().find("GameDeinit\n"), std::string::npos);

  StateManager* manager = CreateKorvexGameStateManager();
  EXPECT_EQ(g_KorvexGameStateManager.Get(), manager);
  delete manager;
  EXPECT_EQ(g_KorvexGameStateManager.Get(), nullptr);
}

TEST_F(KorvexGameCtrlTest, StateEventsWithoutControllerDoNothing) {
  KorvexGameStateManager manager;
  manager.SetState(100);
  manager.Update(0.1);
  manager.Render();
  manager.OnSkippedTime(1.0);
  manager.OnDeactivate();
  manager.SetState(1);
  EXPECT_EQ(manager.GetState(), 1);
}

TEST_F(KorvexGameCtrlTest, GameStateCreatesPlayerAndAiControllers) {
  GameRun run;
  run.manager->SetState(100);
  ASSERT_EQ(run.ctrl->GetInputCtrlCount(), 2);
  EXPECT_EQ(run.ctrl->GetInputCtrl(0)->kind, 1);
  EXPECT_EQ(run.ctrl->GetInputCtrl(1)->kind, 3);
  EXPECT_NE(dynamic_cast<KorvexInputCtrl*>(run.ctrl->GetInputCtrl(0)), nullptr);
  EXPECT_EQ(run.ctrl->mainInputIndex, 0);
  EXPECT_EQ(run.ctrl->secondaryInputIndex, 1);
  EXPECT_TRUE(run.ctrl->GetNetworkFlag());  // a local game
  EXPECT_EQ(run.ctrl->miniMapSwitch, 1);
  // No character saved yet: a new game.
  EXPECT_EQ(run.ctrl->enteredSaveType, -2);

  // To the menu: the game state's controllers go, one AI controller comes, the menu level loads.
  run.manager->SetState(101);
  ASSERT_EQ(run.ctrl->GetInputCtrlCount(), 1);
  EXPECT_EQ(run.ctrl->GetInputCtrl(0)->kind, 3);
  EXPECT_FALSE(run.ctrl->GetNetworkFlag());
  EXPECT_EQ(run.ctrl->miniMapSwitch, 0);
  EXPECT_TRUE(run.ctrl->GetLevelName() == "levels/menu/menu.cfg");
  EXPECT_EQ(CountOf(ReadLog(), "Inputs created\n"), 2);

  // Quitting leaves the menu without entering anything.
  run.manager->SetState(1);
  EXPECT_EQ(run.ctrl->GetInputCtrlCount(), 0);
  EXPECT_EQ(run.manager->GetState(), 1);
}

TEST_F(KorvexGameCtrlTest, TestCharChoosesTheProfile) {
  struct Case {
    int testChar;
    const char* folder;
    const char16_t* name;
    int type;
  } cases[] = {{1, "save\\TestChar\\", u"TestChar", -1}, {2, "save\\Avatar\\", u"Avatar", -2}};
  for (const Case& c : cases) {
    GameRun run;
    run.ctrl->testChar = c.testChar;
    run.manager->SetState(100);
    EXPECT_STREQ(run.ctrl->GetProfileFolder().CStr(), c.folder);
    EXPECT_TRUE(run.ctrl->currentCharacterName == c.name);
    EXPECT_EQ(run.ctrl->enteredSaveType, c.type);
  }
  // TestChar 2 makes its folder below the start directory.
  EXPECT_TRUE(std::filesystem::is_directory("save/Avatar"));
  EXPECT_EQ(ReadLog().find("Can not create directory"), std::string::npos);
}

TEST_F(KorvexGameCtrlTest, TestCharSettingComesFromTheGameConfiguration) {
  const char config[] = "TestChar=1\r\nXFire=0\r\n";
  ASSERT_EQ(g_GameConfig.LoadFromMemory(int(sizeof config - 1), config), 0);
  WriteWholeFile("cfg/settings.cfg", "");  // the game constants, which the settings step reads
  GameRun run;
  run.ctrl->GameInit(true);
  EXPECT_EQ(run.ctrl->GetTestChar(), 1);
  g_GameConfig.Clear();
}

TEST_F(KorvexGameCtrlTest, UpdatesStepTheStateThatIsCurrent) {
  GameRun run;
  WorldCtrl& world = run.ctrl->GetWorld();
  run.manager->Update(0.1);  // no state yet
  EXPECT_EQ(world.updateCount, 0);
  run.manager->SetState(101);
  run.manager->Update(0.1);
  EXPECT_EQ(world.updateCount, 1);
  run.manager->SetState(100);
  run.manager->Update(0.1);
  EXPECT_EQ(world.updateCount, 2);
  // Entering the game started a new game: its clock began at 0.
  EXPECT_NEAR(run.ctrl->GetGameClock(), 0.1, 1e-6);
  run.manager->Render();

  // A frozen game with "NoPRShader" does nothing at all, not even the camera.
  run.ctrl->gameMode = 3;
  run.ctrl->noPRShader = true;
  run.ctrl->cameraPitch = 9.0f;
  run.manager->Update(0.1);
  EXPECT_EQ(world.updateCount, 2);
  EXPECT_FLOAT_EQ(run.ctrl->cameraPitch, 9.0f);

  // Frozen without it: the frame goes on (the world waits) and the skill roll-ups close.
  run.ctrl->noPRShader = false;
  run.manager->Update(0.1);
  EXPECT_LE(run.ctrl->cameraPitch, run.ctrl->maxCameraPitch);

  // Skipped time counts only in a network game.
  run.manager->OnSkippedTime(5.0);
  EXPECT_NEAR(run.ctrl->GetGameClock(), 0.1, 1e-6);
  // Losing the focus pauses the music and stops the world's sounds; the music goes on when
  // the focus comes back.
  RecordingSoundDevice device;
  InstallRecordingSoundDevice installed{device};
  run.ctrl->ChangeMusic("sounds\\music\\village.ogg", 0.0f, 0.0, 1.0f, true);
  const int stops = world.stopAllSoundsCount;
  run.manager->OnDeactivate();
  EXPECT_EQ(world.stopAllSoundsCount, stops + 1);
  EXPECT_EQ(device.paused, std::vector<int>{1});
  run.manager->OnActivate();
  EXPECT_EQ(device.unpaused, std::vector<int>{1});
  run.ctrl->StopMusicChannel(-1);
}

// With the debug step switch on the game stands still, but for a step of 0.1 s in a frame
// where the key N was hit (held on, it is hit once).
TEST_F(KorvexGameCtrlTest, DebugStepAdvancesTheGameOnlyOnN) {
  using namespace platform;
  KeyboardWindow keyboardWindow;
  ASSERT_NO_FATAL_FAILURE(keyboardWindow.Open("BraskStepTest", "step"));
  HWND window = keyboardWindow.window;
  RVM_InputKeyboard* keys = keyboardWindow.keyboard.get();
  {
    GameRun run;
    run.manager->SetState(100);
    run.ctrl->debugStep = true;
    const double start = run.ctrl->GetGameClock();
    // Without a keyboard nothing is hit either.
    run.manager->Update(0.05);
    EXPECT_NEAR(run.ctrl->GetGameClock(), start, 1e-9);
    g_Keyboard = keys;
    keys->Update(false);
    run.manager->Update(0.05);
    EXPECT_NEAR(run.ctrl->GetGameClock(), start, 1e-9);
    PushKey(window, SDL_SCANCODE_N, true);
    keys->Update(false);
    run.manager->Update(0.05);
    EXPECT_NEAR(run.ctrl->GetGameClock(), start + 0.1, 1e-6);
    keys->Update(false);  // still held: no new hit
    run.manager->Update(0.05);
    EXPECT_NEAR(run.ctrl->GetGameClock(), start + 0.1, 1e-6);
    run.ctrl->debugStep = false;
    run.manager->Update(0.05);
    EXPECT_NEAR(run.ctrl->GetGameClock(), start + 0.15, 1e-6);
  }
}

TEST_F(KorvexGameCtrlTest, CameraFollowsTheHero) {
  GameRun run;
  run.manager->SetState(100);
  CreatureObj_KX hero;
  hero.x = 100.0f, hero.y = 200.0f, hero.z = 30.0f;
  run.ctrl->SetMainCharacter(&hero);
  run.ctrl->cameraDistance = 700.0f;
  run.manager->Update(0.05);
  EXPECT_FLOAT_EQ(run.ctrl->cameraLookAt.x, 100.0f);
  EXPECT_FLOAT_EQ(run.ctrl->cameraLookAt.y, 200.0f);
  EXPECT_FLOAT_EQ(run.ctrl->GetCameraTargetDistance(), 700.0f);
  EXPECT_FLOAT_EQ(run.ctrl->GetCameraTargetPitch(), 0.7853982f);
}

TEST_F(KorvexGameCtrlTest, StateChangeRequests) {
  struct Case {
    int kind;
    int state;
  } cases[] = {{0, 1}, {1, 101}, {2, 100}, {-1, 100}};
  for (const Case& c : cases) {
    GameRun run;
    run.manager->SetState(100);
    run.ctrl->stateChangeKind = c.kind;
    run.manager->Update(0.05);
    EXPECT_EQ(run.manager->GetState(), c.state) << "kind " << c.kind;
    EXPECT_EQ(run.ctrl->stateChangeKind, -1);
  }
}

TEST_F(KorvexGameCtrlTest, ExpiredBonusesRecomputeTheirCreature) {
  GameRun run;
  CreatureObj_KX creature;
  auto& bonuses = run.ctrl->GetSpecialBonuses();
  SpecialBonusData bonus;
  bonus.creature = &creature;
  bonus.remainingTime = 0.5f;
  bonuses.Add(bonus);
  bonuses.Add(bonus);
  bonus.remainingTime = 5.0f;
  bonuses.Add(bonus);
  SpecialBonusData empty;
  empty.remainingTime = 0.1f;
  bonuses.Add(empty);
  run.ctrl->GameMove(1.0f);
  EXPECT_EQ(creature.refreshCount, 2);
  ASSERT_EQ(bonuses.GetCount(), 1);
  EXPECT_FLOAT_EQ(bonuses.GetAt(0)->remainingTime, 4.0f);
}

TEST_F(KorvexGameCtrlTest, SkillSlotsMoveTheirEntries) {
  GameRun run;
  SkillTreeEntry* fire = run.ctrl->GetSkillTree().Insert("Fire");
  SkillTreeEntry* ice = run.ctrl->GetSkillTree().Insert("Ice");
  run.ctrl->AssignSkillSlot(3, fire);
  run.ctrl->AssignSkillSlot(5, fire);
  EXPECT_EQ(run.ctrl->GetSkillShortcut(3), nullptr);
  EXPECT_EQ(run.ctrl->GetSkillShortcut(5), fire);
  EXPECT_EQ(fire->shortcutIndex, 5);
  run.ctrl->AssignSkillSlot(5, ice);
  EXPECT_EQ(fire->shortcutIndex, -1);
  EXPECT_EQ(ice->shortcutIndex, 5);
  run.ctrl->AssignSkillSlot(10, fire);  // beyond the range
  EXPECT_EQ(fire->shortcutIndex, -1);
  run.ctrl->AssignSkillDirectSlot(4, fire);
  EXPECT_EQ(fire->hotkeyIndex, 4);
  run.ctrl->AssignSkillDirectSlot(5, ice);
  EXPECT_EQ(ice->hotkeyIndex, -1);

  EXPECT_EQ(run.ctrl->FindSkillByName("fire"), fire);
  EXPECT_EQ(run.ctrl->FindSkillByName(""), nullptr);
  EXPECT_EQ(run.ctrl->FindSkillByName(nullptr), nullptr);
  ice->ownClass = true;
  ice->ID = 12;
  fire->NoSkill = true;
  fire->type = 2;
  EXPECT_EQ(run.ctrl->FindOwnSkillByID(12), ice);
  EXPECT_EQ(run.ctrl->FindOwnSkillByID(-1), nullptr);
  EXPECT_EQ(run.ctrl->FindPlaceholderSkill(2), fire);
  EXPECT_EQ(run.ctrl->FindPlaceholderSkill(3), nullptr);
}

TEST_F(KorvexGameCtrlTest, OverridesOfTheGame) {
  GameRun run;
  KorvexGameCtrl& ctrl = *run.ctrl;
  EXPECT_FALSE(ctrl.CanPlayerAct());  // no hero
  CreatureObj_KX hero;
  ctrl.SetMainCharacter(&hero);
  EXPECT_EQ(ctrl.GetMainCharacter(), &hero);
  EXPECT_TRUE(ctrl.CanPlayerAct());
  hero.dying = 1;
  EXPECT_FALSE(ctrl.CanPlayerAct());
  hero.dying = 0;
  ctrl.gameMode = 3;
  EXPECT_FALSE(ctrl.CanPlayerAct());
  EXPECT_FALSE(ctrl.IsSinglePlayerMode());
  ctrl.gameMode = 0;
  EXPECT_TRUE(ctrl.IsSinglePlayerMode());

  // Single player: no fellow player is ever dying.
  CreatureObj_KX other;
  other.dying = 1;
  EXPECT_FALSE(ctrl.IsDyingOtherCreature(&other));
  WorldElem door(6);
  EXPECT_FALSE(ctrl.IsObjectTargetable(&door));
  door.onUse = "Open();";
  EXPECT_TRUE(ctrl.IsObjectTargetable(&door));
  ItemBase item;
  WorldElem loot(6);
  loot.pickUp = 1;
  loot.itemRecord = &item;
  EXPECT_TRUE(ctrl.IsObjectTargetable(&loot));
  loot.itemRecord = nullptr;  // the record is the test's

  EXPECT_FLOAT_EQ(ctrl.GetDamageFactor(2), 0.0f);
  EXPECT_TRUE(ctrl.IsMainGuiClosed());

  ctrl.ShowNoManaMessage();
  EXPECT_EQ(ctrl.GetWorld().logMessages.GetCount(), 0);
  EXPECT_EQ(QueuedSounds(ctrl.GetWorld()), std::vector<std::string>{"NoMana"});
}

TEST_F(KorvexGameCtrlTest, EdgeScrollLooksTowardTheCursor) {
  GameRun run;
  KorvexGameCtrl& ctrl = *run.ctrl;
  Vec2 out;
  EXPECT_FALSE(ctrl.GetEdgeScroll(out));  // not in game
  run.manager->SetState(100);
  ctrl.screenWidth = 800, ctrl.screenHeight = 600;
  ctrl.mousePosition[0] = 200, ctrl.mousePosition[1] = 600;
  ctrl.SetLookAhead(Vec2{0.0f, 0.0f}, 10.0f, 20.0f, 30.0f, 40.0f);
  ASSERT_TRUE(ctrl.GetEdgeScroll(out));
  EXPECT_FLOAT_EQ(out.x, -0.5f * 10.0f);
  EXPECT_FLOAT_EQ(out.y, 1.0f * 40.0f);
  ctrl.gameMode = 1;  // no local control
  EXPECT_FALSE(ctrl.GetEdgeScroll(out));
}

TEST_F(KorvexGameCtrlTest, ItemsAndEquipment) {
  GameRun run;
  KorvexGameCtrl& ctrl = *run.ctrl;
  EXPECT_EQ(ctrl.GetHandItem(false), nullptr);
  auto* item = new ItemBase();
  ctrl.GetHand().AddItem(item);
  EXPECT_EQ(ctrl.GetHandItem(false), item);
  EXPECT_EQ(ctrl.GetHandItem(true), item);
  EXPECT_EQ(ctrl.GetHand().GetCount(), 0);
  delete item;

  EXPECT_TRUE(KorvexGameCtrl::SlotAcceptsKind(3, 3));
  EXPECT_TRUE(KorvexGameCtrl::SlotAcceptsKind(100, 3));
  EXPECT_TRUE(KorvexGameCtrl::SlotAcceptsKind(3, 100));
  EXPECT_FALSE(KorvexGameCtrl::SlotAcceptsKind(3, 4));

  CreatureObj creature;
  creature.level = 5;
  creature.characterClass = 0x2;
  ItemBase any;
  EXPECT_TRUE(KorvexGameCtrl::CanEquip(&creature, &any));
  ItemBase classed;
  classed.requiresCharacterClass = 0x1;
  EXPECT_FALSE(KorvexGameCtrl::CanEquip(&creature, &classed));
  ItemBase leveled;
  leveled.requiresLevel = 6;
  EXPECT_FALSE(KorvexGameCtrl::CanEquip(&creature, &leveled));
  WorldElem chest(6);
  EXPECT_TRUE(KorvexGameCtrl::CanEquip(&chest, &classed));
}

TEST_F(KorvexGameCtrlTest, EscapeIsBlockedOnlyByThePauseMenuWithoutAHero) {
  GameRun run;
  EXPECT_FALSE(run.ctrl->IsEscapeBlocked());
}

TEST_F(KorvexGameCtrlTest, MainLoopRunsFramesUntilQuit) {
  GameRun run;
  double now = 0.0;
  int frames = 0;
  StateManager::LoopServices services;
  services.clock = [&] { return now; };
  services.sleep = [&](uint32_t ms) { now += ms / 1000.0 + 0.001; };
  services.pumpMessages = [&](bool) {
    now += 0.02;
    if (++frames == 5) run.manager->SetState(1);
  };
  services.debuggerAttached = [] { return false; };
  run.manager->SetLoopServices(services);
  run.manager->SetState(101);
  EXPECT_EQ(run.manager->Run(), 0);
  EXPECT_EQ(run.ctrl->GetWorld().updateCount, 5);
  EXPECT_EQ(run.ctrl->GetInputCtrlCount(), 0);
}

// The game's level change: it needs the player's input controller; a level entered in a
// running game runs its onEnter script, and a script's "LoadLevel" changes the level in the
// next frame. The demo levels count their scripts' runs in iTmp[1] to iTmp[4].
TEST_F(KorvexGameCtrlTest, LevelChangesRunTheLevelScriptsOfTheGame) {
  GameRun run;
  std::string error;
  try {
    run.ctrl->ChangeLevel("levels\\village\\village.cfg", String(), false, 0, String(), false, false);
  } catch (const ErrorMsg& e) {
    error = e.message;
  }
  EXPECT_EQ(error, "Invalid input selected: 0");

  run.manager->SetState(100);
  const int32_t* counts = run.ctrl->GetScriptVariables().iTmp;
  ASSERT_NE(run.ctrl->GetMainCharacter(), nullptr);
  EXPECT_EQ(run.ctrl->GetLevelName(), "levels\\village\\village.cfg");
  EXPECT_EQ(counts[1], 1);  // onInit of the village
  EXPECT_EQ(counts[2], 1);  // onEnter of the village

  run.ctrl->RunMobScript("LoadLevel(\"levels\\\\cellar\\\\cellar.cfg\");");
  EXPECT_EQ(run.ctrl->GetLevelName(), "levels\\village\\village.cfg");  // queued only
  run.manager->Update(0.1);
  EXPECT_EQ(run.ctrl->GetLevelName(), "levels\\cellar\\cellar.cfg");
  EXPECT_EQ(counts[3], 1);
  EXPECT_EQ(counts[4], 1);
  EXPECT_NE(ReadLog().find("Level cellar.cfg loaded with hero at pos (250,250)"), std::string::npos) << ReadLog();

  // By the start position's world ID, back to the top of the stairs.
  run.ctrl->RunMobScript("LoadLevel(\"levels\\\\village\\\\village.cfg\", \"fromcellar\");");
  run.manager->Update(0.1);
  EXPECT_EQ(run.ctrl->GetLevelName(), "levels\\village\\village.cfg");
  EXPECT_EQ(counts[2], 2);
  EXPECT_NE(ReadLog().find("Level village.cfg loaded with hero at pos (2150,500)"), std::string::npos) << ReadLog();
  // A first argument that is no text is refused.
  run.ctrl->RunMobScript("LoadLevel(3);");
  EXPECT_NE(ReadLog().find("Invalid arguments in function LoadLevel"), std::string::npos) << ReadLog();
}

}  // namespace
