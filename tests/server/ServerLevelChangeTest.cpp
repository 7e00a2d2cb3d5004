// The server's level change on the demo levels: the players' characters are carried into the
// new level as records, as the clients sent them when they joined.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TransportTestServer.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "net/GameMessages.h"
#include "world/creatures/CreatureObj.h"

namespace {

// The server with what the game's view set-up loads: the levels' creatures find their actions
// and strategies.
class LevelServer : public TransportTestServer {
 public:
  LevelServer() {
    LoadActions();
    LoadStrategies();
  }
};

class ServerLevelChangeTest : public ::testing::Test {
 protected:
  // The log and the demo levels are set up afresh for each test, and the "current" folder is
  // removed so that nothing left there by an earlier run is picked up. The time suffix is a global
  // switch, so TearDown has to turn it on again for later tests.
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    std::filesystem::remove_all("current");
  }
  void TearDown() override { g_LogTimeSuffix = true; }
};

// Walks the ids 0 to 4095 upwards, so the result is in id order and a creature with a higher id is
// not found. IsObj comes first so that GetObj is asked only for ids in use.
std::vector<CreatureObj*> Creatures(WorldCtrl& world) {
  std::vector<CreatureObj*> found;
  for (int id = 0; id < 4096; ++id)
    if (auto* creature = world.IsObj(id) ? dynamic_cast<CreatureObj*>(world.GetObj(id)) : nullptr)
      found.push_back(creature);
  return found;
}

// Gives the bytes expected in a client's CharacterData: the version first, then the creature's own
// save. Leaving out the version would shift every byte of the comparison.
std::string Record(CreatureObj& creature) {
  File file;
  file.CreateInMemory(4096);
  file.WriteVersion(kNetImageVersion);
  creature.Save(file, true);
  std::string bytes(reinterpret_cast<const char*>(file.GetBuffer()), size_t(file.GetCurrentSize()));
  file.Close();
  return bytes;
}

// A file without a buffer counts as empty, so a client that carries no character compares equal to
// "".
std::string Contents(File& file) {
  if (!file.GetBuffer()) return {};
  return std::string(reinterpret_cast<const char*>(file.GetBuffer()), size_t(file.GetCurrentSize()));
}

}  // namespace

TEST_F(ServerLevelChangeTest, CarriesEveryPlayersCharacterIntoTheNewLevelAsItsRecord) {
  LevelServer server;
  // No client exists yet, so this first change only fills the world with creatures to hand out as
  // characters.
  server.ChangeLevel("levels\\village\\village.cfg", String(), false, 0, String(), true, true);
  const std::vector<CreatureObj*> creatures = Creatures(server.GetWorld());
  ASSERT_GE(creatures.size(), 2u);

  // Two clients in game with characters, one still joining without one, and one whose
  // character has gone from the world.
  const int32_t first = server.AddClient(GameServer::kJoinInGame);
  const int32_t second = server.AddClient(GameServer::kJoinInGame);
  const int32_t joining = server.AddClient(GameServer::kJoinLevelLoaded);
  const int32_t stale = server.AddClient(GameServer::kJoinInGame);
  server.GetClient(first)->Player.MainCharId = creatures[0]->objectId;
  server.GetClient(second)->Player.MainCharId = creatures[1]->objectId;
  server.GetClient(stale)->Player.MainCharId = 4000;
  // Both records are taken before the next level change, while the village's creatures are still
  // there to be saved.
  const std::string firstRecord = Record(*creatures[0]);
  const std::string secondRecord = Record(*creatures[1]);
  // With equal records, a mix-up of the two clients would go unnoticed below.
  ASSERT_NE(firstRecord, secondRecord);

  server.ChangeLevel("levels\\cellar\\cellar.cfg", String(), false, 0, String(), true, true);

  EXPECT_EQ(Contents(server.GetClient(first)->Player.CharacterData), firstRecord);
  EXPECT_EQ(Contents(server.GetClient(second)->Player.CharacterData), secondRecord);
  // Pins the version's two bytes themselves, since the comparisons above use the same constant on
  // the expected side.
  EXPECT_EQ(firstRecord.substr(0, 2), std::string("\x13\x01", 2));
  EXPECT_EQ(Contents(server.GetClient(joining)->Player.CharacterData), "");
  EXPECT_EQ(Contents(server.GetClient(stale)->Player.CharacterData), "");
  for (int32_t client : {first, second, joining, stale}) EXPECT_EQ(server.GetClient(client)->Player.MainCharId, -1);

  ASSERT_NE(server.GetStartPosition(), nullptr);
  EXPECT_EQ(server.GetStartPosition()->worldID, "start");
  const std::string log = ReadWholeFile("logfile.txt");
  // Each search starts where the previous line was found, so the lines must appear in this order:
  // the missing character 4000 is reported after loading begins and before the VSD file is loaded.
  size_t at = 0;
  for (const char* line : {"Loading Level levels\\cellar\\cellar.cfg ...", "GetObjSafe: invalid object: 4000",
                           "VSD file 'levels\\cellar\\cellar.vsd' loaded", "done"}) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << " in\n" << log;
  }
}

TEST_F(ServerLevelChangeTest, TheWorldIsActiveAroundTheViewCentreOnlyInAScriptedSequence) {
  struct ViewServer : LevelServer {
    using GameCtrl::cameraLookAt;
    using GameCtrl::gameMode;
  };
  ViewServer server;
  server.ChangeLevel("levels\\village\\village.cfg", String(), false, 0, String(), true, true);
  WorldCtrl& world = server.GetWorld();
  auto activeCells = [&] {
    int count = 0;
    for (int column = 0; column < 256; ++column)
      for (int row = 0; row < 256; ++row) count += world.IsCellActive(column, row) ? 1 : 0;
    return count;
  };
  server.cameraLookAt = Vec3{700.0f, 700.0f, 0.0f};
  // Starts with active cells, so the zero below can only come from UpdateActiveArea.
  world.ActivateAllCells();
  ASSERT_GT(activeCells(), 0);

  // No players and no scripted sequence: nothing of the world is active.
  server.gameMode = 0;
  server.UpdateActiveArea();
  EXPECT_EQ(activeCells(), 0);

  server.gameMode = 1;
  server.UpdateActiveArea();
  EXPECT_TRUE(world.IsCellActive(1, 1));
  // Kept before SetActiveArea replaces the area; the final check compares the number of cells, not
  // which ones they are.
  const int around = activeCells();
  EXPECT_GT(around, 0);
  // The same as the single-player view's area around that point.
  world.SetActiveArea(700.0f, 700.0f);
  EXPECT_EQ(activeCells(), around);
}
