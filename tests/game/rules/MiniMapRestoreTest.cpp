// The mini map of a level that comes back from its level state: after the way back from the
// cellar and after a quick load, the village's map shows every tile it showed when the level
// was fresh (the state brings back which tiles were explored; their picture must follow).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DemoGame.h"
#include "DemoTranscript.h"
#include "GameDevices.h"
#include "TestSupport.h"
#include "core/Log.h"

namespace {

constexpr uint32_t kSeed = 2026;
const char kVillage[] = "levels\\village\\village.cfg";
const char kToCellar[] = "LoadLevel(\"levels\\\\cellar\\\\cellar.cfg\");";
const char kToVillage[] = "LoadLevel(\"levels\\\\village\\\\village.cfg\", \"fromcellar\");";

// The test character's game, which saves into its profile's folders.
class TestCharCtrl : public KorvexGameCtrl {
 public:
  TestCharCtrl() { testChar = 2; }
};

// The tiles the map picture shows: those with a colour.
int DrawnTiles(WorldCtrl& world) {
  int drawn = 0;
  for (int row = 0; row < world.H; ++row)
    for (int col = 0; col < world.W; ++col) drawn += world.GetMapPixel(col, row) != 0;
  return drawn;
}

class MiniMapRestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    std::filesystem::remove_all("save");
    // The whole demo with its graphics: the map's colours are sampled from the floor textures.
    CopyDemoFolders(BRASK_BUILD_DATA_DIR, {"cfg", "graphics", "lang", "levels", "models", "shaders"});
    OpenDemoLocalisation();
  }
  void TearDown() override {
    CloseDemoLocalisation();
    std::filesystem::remove_all("save");
    g_LogTimeSuffix = true;
  }
};

TEST_F(MiniMapRestoreTest, TheVillageShowsItsWholeMapAfterTheCellarAndAfterAQuickLoad) {
  GameDevices devices("BraskMiniMapRestoreTest", 1024, 768);
  ASSERT_EQ(devices.error, "");
  TestCharCtrl* ctrl = new TestCharCtrl;
  DemoGame::startsAsProgram = true;
  DemoGame game(kVillage, kSeed, true, ctrl);
  DemoGame::startsAsProgram = false;
  auto steps = [&](int count) {
    for (int i = 0; i < count; ++i) game.Step(0.05f);
  };
  steps(2);
  WorldCtrl& world = game.World();
  const int fresh = DrawnTiles(world);
  ASSERT_GT(fresh, 0) << "the fresh village has no map";

  ctrl->RunMobScript(kToCellar);
  steps(1);
  ctrl->RunMobScript(kToVillage);
  steps(1);
  ASSERT_NE(std::string(ctrl->GetLevelName().CStr()).find("village"), std::string::npos);
  EXPECT_EQ(DrawnTiles(world), fresh) << "back from the cellar";

  ASSERT_EQ(ctrl->RunMobScript("return SaveGame(0);").intValue, 1) << ReadWholeFile("logfile.txt");
  ASSERT_EQ(ctrl->LoadGame(0, 0, 0), 1) << ReadWholeFile("logfile.txt");
  steps(1);
  EXPECT_EQ(DrawnTiles(world), fresh) << "after the quick load";
  EXPECT_EQ(ReadWholeFile("logfile.txt").find("Error"), std::string::npos) << ReadWholeFile("logfile.txt");
}

}  // namespace
