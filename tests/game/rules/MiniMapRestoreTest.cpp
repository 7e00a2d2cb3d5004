// The mini map of a level that comes back from its level state: after the way back from the
// cellar and after a quick load, the village's map shows every tile it showed when the level
// was fresh (the state brings back which tiles were explored; their picture must follow).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DemoGame.h"
#include "DemoTranscript.h"
#include "GameDevices.h"
#include "PlainLogTest.h"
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

// The map as text: '#' for a tile in the default wall colour.
std::string WallLines(WorldCtrl& world) {
  const uint32_t wallColour = 0xFF3732C8u;
  std::string lines;
  for (int row = 0; row < world.H; ++row) {
    for (int col = 0; col < world.W; ++col) lines += world.GetMapPixel(col, row) == wallColour ? '#' : '.';
    lines += '\n';
  }
  return lines;
}

// A level that does not switch the wall lines off has its walls on the map: the village's
// houses and fence as lines in the default wall colour, the walls attached to the doors left
// out.
void ExpectVillageWalls(WorldCtrl& world) {
  EXPECT_EQ(world.drawWallsToMiniMap, 1);
  // The house in the south-west (tiles 2 to 5 by 10 to 13, its door side on column 2 left
  // open), the one in the north-east (its door side on row 5 left open) and the fence.
  EXPECT_EQ(WallLines(world),
            "........................\n"
            "........................\n"
            "................####....\n"
            "................#..#....\n"
            "................#..#....\n"
            "................#..#....\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "..####..................\n"
            ".....#............#####.\n"
            ".....#................#.\n"
            "..####................#.\n"
            "......................#.\n"
            "......................#.\n");
}

class MiniMapRestoreTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    std::filesystem::remove_all("save");
    // The whole demo with its graphics: the map's colours are sampled from the floor textures.
    CopyDemoFolders(BRASK_BUILD_DATA_DIR, {"cfg", "graphics", "lang", "levels", "models", "shaders"});
    OpenDemoLocalisation();
  }
  void TearDown() override {
    CloseDemoLocalisation();
    std::filesystem::remove_all("save");
    PlainLogTest::TearDown();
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
  ExpectVillageWalls(world);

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
  ExpectVillageWalls(world);
  EXPECT_EQ(ReadWholeFile("logfile.txt").find("Error"), std::string::npos) << ReadWholeFile("logfile.txt");
}

}  // namespace
