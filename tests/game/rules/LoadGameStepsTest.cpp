// What a load does before and around reading the save: the camera goes back to its start, the
// item in the hand and an interactive scene end; a load that is refused changes none of the
// play; the first level's save, which keeps no level state, gives its character to the hero
// that plays; any other save takes its hero, where it stood, from the level state.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DemoGame.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSeed = 2026;

class LoadGameStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    fs::remove_all("save 1");
    fs::remove_all("save 5");
    fs::remove_all("save 7");
    fs::remove_all("current");
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    CopyDemoItems(BRASK_BUILD_DATA_DIR);
  }
  void TearDown() override {
    fs::remove_all("save 1");
    fs::remove_all("save 5");
    fs::remove_all("current");
  }
};

bool Save(KorvexGameCtrl* ctrl, int type) { return ctrl->SaveGame(type, nullptr, -1, nullptr, 0, wString(), 0); }

// The play a load ends: the camera turned and zoomed, a sword in the hand, an interactive scene.
void DisturbThePlay(KorvexGameCtrl* ctrl) {
  ctrl->cameraYaw = 2.0f;
  ctrl->cameraPitch = 0.2f;
  ctrl->cameraDistance = 123.0f;
  ctrl->SetCameraTarget(0.0f, 0.0f, 0.0f, 150.0f, 0.3f, 1.5f);
  ctrl->SnapCameraToTarget();
  ctrl->TakeItemIntoHand(ctrl->CreateItemByName(String("itm_sword"), false), 0, nullptr);
  ctrl->gameMode = 1;
}

TEST_F(LoadGameStepsTest, ALoadEndsThePlayInProgress) {
  DemoGame game("levels\\cellar\\cellar.cfg", kSeed, true);
  KorvexGameCtrl* ctrl = game.ctrl;
  LoadHeroSkills(ctrl);
  ASSERT_TRUE(Save(ctrl, 5));
  DisturbThePlay(ctrl);
  ASSERT_EQ(ctrl->GetHand().GetCount(), 1);

  ASSERT_EQ(ctrl->LoadGame(5, 0, 0), 1);
  const float pitch = ctrl->engineSettings.startPitch, zoom = ctrl->engineSettings.cameraHeightLimit;
  EXPECT_FLOAT_EQ(ctrl->cameraYaw, ctrl->startYaw);
  EXPECT_FLOAT_EQ(ctrl->cameraPitch, pitch);
  EXPECT_FLOAT_EQ(ctrl->cameraDistance, zoom);
  EXPECT_FLOAT_EQ(ctrl->GetCameraTargetPitch(), pitch);
  EXPECT_FLOAT_EQ(ctrl->GetCameraPitch(), pitch);
  EXPECT_FLOAT_EQ(ctrl->GetCameraTargetDistance(), zoom);
  EXPECT_FLOAT_EQ(ctrl->GetCameraDistance(), zoom);
  EXPECT_EQ(ctrl->GetHand().GetCount(), 0);
  EXPECT_EQ(ctrl->gameMode, 0);
}

// A load that cannot take place leaves the hand, the scene and the hero as they were: a
// numbered save without its character file answers 0, a character folder without one is the
// controller's error, and a damaged game.sv is refused.
TEST_F(LoadGameStepsTest, ARefusedLoadLeavesThePlay) {
  DemoGame game("levels\\cellar\\cellar.cfg", kSeed, true);
  KorvexGameCtrl* ctrl = game.ctrl;
  LoadHeroSkills(ctrl);
  ASSERT_TRUE(Save(ctrl, 5));
  std::string damaged = ReadWholeFile("save 5/game.sv");
  damaged.resize(damaged.size() - 3);
  WriteWholeFile("save 5/game.sv", damaged);
  struct Case {
    int type;
    const char* error;  // the controller's error, "" for none
  } cases[] = {{7, ""}, {-3, "Error loading from ''"}, {5, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    DisturbThePlay(ctrl);
    CreatureObj* hero = game.Hero();
    hero->x += 5.0f;
    const float x = hero->x;
    int result = -1;
    EXPECT_EQ(ErrorOf([&] { result = ctrl->LoadGame(c.type, 0, 0); }), c.error);
    if (!*c.error) {
      EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(ctrl->GetHand().GetCount(), 1);
    EXPECT_EQ(ctrl->gameMode, 1);
    EXPECT_EQ(game.Hero(), hero);
    EXPECT_FLOAT_EQ(hero->x, x);
    ctrl->ClearItemDrag();
  }
}

// The first level's save keeps no level state: the hero that plays stays and takes the
// save's character. A save of the running game brings back the hero where it was saved,
// however the hero of the game before stood.
TEST_F(LoadGameStepsTest, TheFirstLevelsSaveKeepsThePlayingHero) {
  DemoGame game("levels\\cellar\\cellar.cfg", kSeed, true);
  KorvexGameCtrl* ctrl = game.ctrl;
  LoadHeroSkills(ctrl);
  auto* hero = dynamic_cast<CreatureObj_KX*>(game.Hero());
  ASSERT_NE(hero, nullptr);
  hero->skillPoints = 6;
  hero->SetPos(400.0f, 300.0f);
  ASSERT_TRUE(ctrl->SaveGame(1, "FIRST_GAME_LEVEL", -1, nullptr, 0, wString(), 0));
  ASSERT_TRUE(Save(ctrl, 5));
  hero->skillPoints = 0;

  ASSERT_EQ(ctrl->LoadGame(1, 0, 0), 1);
  EXPECT_EQ(game.Hero(), hero);
  EXPECT_EQ(hero->skillPoints, 6);
  EXPECT_TRUE(ctrl->GetWorld().IsObj(hero->objectId));

  hero->SetPos(600.0f, 500.0f);
  ASSERT_EQ(ctrl->LoadGame(5, 0, 0), 1);
  CreatureObj* loaded = game.Hero();
  ASSERT_NE(loaded, nullptr);
  EXPECT_FLOAT_EQ(loaded->x, 400.0f);
  EXPECT_FLOAT_EQ(loaded->y, 300.0f);
  EXPECT_TRUE(ctrl->GetWorld().IsObj(loaded->objectId));
}

// The global scripts start afresh with the loaded game, their functions there to call.
TEST_F(LoadGameStepsTest, TheGlobalScriptsStartAfresh) {
  DemoGame game("levels\\cellar\\cellar.cfg", kSeed, true);
  KorvexGameCtrl* ctrl = game.ctrl;
  LoadHeroSkills(ctrl);
  WriteWholeFile("count.c", "int counter = 0;\nint Count() { counter = counter + 1; return counter; }\n");
  ctrl->gameConstants.initScript.Add("count.c");
  ctrl->LoadGlobalScripts();
  EXPECT_EQ(ctrl->RunMobScript("return Count();").intValue, 1);
  EXPECT_EQ(ctrl->RunMobScript("return Count();").intValue, 2);
  ASSERT_TRUE(Save(ctrl, 5));
  ASSERT_EQ(ctrl->LoadGame(5, 0, 0), 1);
  EXPECT_EQ(ctrl->RunMobScript("return Count();").intValue, 1);
  ctrl->gameConstants.initScript.Clear();
}

// A saved log entry of an item that the game no longer defines is left out with a warning;
// the first unseen entry stays the entry it was.
TEST_F(LoadGameStepsTest, AMissionLogItemTheGameLacksIsLeftOut) {
  struct LogCtrl : KorvexGameCtrl {
    MissionLogGui& Log() { return missionLogGui; }
  };
  auto* ctrl = new LogCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", kSeed, true, ctrl);
  LoadHeroSkills(ctrl);
  MissionLogGui& log = ctrl->Log();
  log.FillPage(2, "itm_ruby");
  log.FillPage(1, "find_the_ruby");
  log.Show(true);
  log.Show(false);
  {
    // An entry of an item that the game had when the log took it: the log takes it outside a
    // game, where no controller judges its items.
    GameCtrl* const running = g_GameCtrl;
    g_GameCtrl = nullptr;
    log.FillPage(2, "itm_gone");
    g_GameCtrl = running;
  }
  log.FillPage(0, "news");
  log.Show(true);
  log.Show(false);
  log.FillPage(0, "late news");
  ASSERT_EQ(log.GetNewEntryIndex(), 4);
  ASSERT_TRUE(Save(ctrl, 5));
  log.Clear();

  ResetLog();
  ASSERT_EQ(ctrl->LoadGame(5, 0, 0), 1);
  const std::string text = ReadWholeFile("logfile.txt");
  EXPECT_NE(text.find("Mission log item 'itm_gone' in savegame not found"), std::string::npos) << text;
  ASSERT_EQ(log.GetEntries().size(), 4u);
  EXPECT_STREQ(log.GetEntries()[0].key.CStr(), "itm_ruby");
  EXPECT_STREQ(log.GetEntries()[2].key.CStr(), "news");
  EXPECT_EQ(log.GetNewEntryIndex(), 3);
}

}  // namespace
