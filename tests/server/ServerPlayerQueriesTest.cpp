// The questions the shared game code asks the controller, answered by the dedicated server
// from its client list; and the script work it hands to the clients: a script for one
// player's client, the debug message, and the main character variable of several players.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerTestSupport.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/data/DifficultySettings.h"
#include "game/data/Item.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "net/GameMessages.h"
#include "net/GameNetworkNode.h"
#include "server/ServerConsole.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"

namespace {

// A client's game on an in-memory link, which reads what the server wrote for it.
class PlayerClient : public GameNetworkNode {
 public:
  PlayerClient() {
    SetLink(&link);
    link.Add(1);
    SetConnections(1, -1);
    world.ResetElementGrid(4, 4);
    world.ActivateAllCells();
    SetConnectionState(eRunningGame);
  }
  void Receive(const std::vector<uint8_t>& packet) {
    link.Receive(1, packet);
    ReceivePackets();
  }
  FakeLink link;
};

class ServerPlayerQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    ResetDifficultyFactors();
    server.World().SetScriptHost(&serverHost);
    server.World().ResetElementGrid(4, 4);
    server.World().ActivateAllCells();
  }
  void TearDown() override {
    server.World().SetScriptHost(nullptr);
    ResetDifficultyFactors();
    g_LogTimeSuffix = true;
  }
  // A client in the join state on connection tcp whose character (class bits, at x, y) is
  // entered in the world; returns the character.
  CreatureObj* AddPlayer(int32_t joinState, int32_t tcp, uint32_t classBits = 0, float x = 100.0f,
                         float y = 100.0f) {
    const int32_t client = server.AddClient(joinState, tcp);
    auto* character = new CreatureObj();
    server.World().AddObj(character, 0, false);
    character->characterClass = classBits;
    character->SetPos(x, y);
    server.GetClient(client)->Player.MainCharId = character->objectId;
    return character;
  }
  void RunOnServer(const std::string& code) { server.World().CallScript(code.c_str(), nullptr, 1, 0, "quests", 0, 255); }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }

  TestServer server;
  GameScriptHost serverHost{server};
};

TEST_F(ServerPlayerQueriesTest, MonsterHealthFollowsThePlayingClientsOnTheDifficultysCurve) {
  g_DifficultySettings.monsterHealth = 2.0f;
  const struct {
    int32_t playing;
    float factor;
  } cases[] = {{1, 2.0f}, {2, 3.0f}, {3, 4.0f}, {4, 5.0f}};
  int32_t added = 0;
  for (const auto& c : cases) {
    while (added < c.playing) AddPlayer(GameServer::kJoinInGame, 10 + added++);
    EXPECT_FLOAT_EQ(server.GetMonsterHealthFactor(), c.factor) << c.playing;
  }
  // A client still joining does not count.
  AddPlayer(GameServer::kJoinAddingCharacter, 20);
  EXPECT_FLOAT_EQ(server.GetMonsterHealthFactor(), 5.0f);
  // Without points the curve counts as absent: the factor alone.
  g_DifficultySettings.monsterHealthMultiplayerFunc.curve = {};
  EXPECT_FLOAT_EQ(server.GetMonsterHealthFactor(), 2.0f);
}

TEST_F(ServerPlayerQueriesTest, AnItemSuitsTheShareOfPlayingCharactersOfItsClass) {
  ItemBase item;
  item.requiresCharacterClass = 0x4;
  EXPECT_FLOAT_EQ(server.GetClassMatchFactor(&item), 0.0f);  // nobody plays
  AddPlayer(GameServer::kJoinInGame, 10, 0x4);
  AddPlayer(GameServer::kJoinAddingCharacter, 11, 0x4);  // still joining
  AddPlayer(GameServer::kJoinInGame, 12, 0x1);
  EXPECT_FLOAT_EQ(server.GetClassMatchFactor(&item), 0.5f);
  item.requiresCharacterClass = 0x5;
  EXPECT_FLOAT_EQ(server.GetClassMatchFactor(&item), 1.0f);
  item.requiresCharacterClass = 0;
  EXPECT_FLOAT_EQ(server.GetClassMatchFactor(&item), 1.0f);
}

TEST_F(ServerPlayerQueriesTest, APointIsWithinRangeNearAnyPlayersCharacter) {
  const float radius = server.World().GetViewRadius();
  AddPlayer(GameServer::kJoinLevelLoaded, 10, 0, 100.0f, 100.0f);
  // No client has reached join state 7: nothing is within range, even the character's spot.
  EXPECT_FALSE(server.IsWithinRange(100.0f, 100.0f, 1000.0f));
  AddPlayer(GameServer::kJoinChecksumsSent, 11, 0, 5000.0f, 100.0f);
  const struct {
    float x, y, range;
    bool within;
  } cases[] = {
      {100.0f + radius + 50.0f, 100.0f, 50.0f, true},    // at the edge of the first character's view
      {100.0f + radius + 50.0f, 100.0f, 49.0f, false},   // just beyond it
      {5000.0f, 100.0f + radius + 10.0f, 10.0f, true},   // near the second character
      {2500.0f, 3000.0f + radius, 100.0f, false},        // far from both
  };
  for (const auto& c : cases) EXPECT_EQ(server.IsWithinRange(c.x, c.y, c.range), c.within) << c.x << ", " << c.y;
}

TEST_F(ServerPlayerQueriesTest, TheMainCharacterVariableNamesThePlayingClientsCharacters) {
  RunOnServer("iTmp[0] = mc_ID;");
  EXPECT_EQ(server.GetScriptVariables().iTmp[0], 0);
  EXPECT_NE(Log().find("Tried to get mc_ID, but no main character exists"), std::string::npos) << Log();

  CreatureObj* first = AddPlayer(GameServer::kJoinInGame, 10);
  AddPlayer(GameServer::kJoinSyncRequestsClosed, 11);
  CreatureObj* third = AddPlayer(GameServer::kJoinInGame, 12);
  RunOnServer("iTmp[0] = mc_ID; iTmp[1] = mc_ID[0]; iTmp[2] = mc_ID[1]; iTmp[3] = mc_ID[2];");
  const int32_t* values = server.GetScriptVariables().iTmp;
  EXPECT_EQ(values[0], first->objectId);
  EXPECT_EQ(values[1], first->objectId);
  EXPECT_EQ(values[2], third->objectId);  // the second playing client in list order
  EXPECT_EQ(values[3], 0);                // fewer clients play
}

TEST_F(ServerPlayerQueriesTest, AScriptForOnePlayerReachesThatPlayersClientAlone) {
  PlayerClient client;
  GameScriptHost clientHost{client};
  client.GetWorld().SetScriptHost(&clientHost);
  CreatureObj* joining = AddPlayer(GameServer::kJoinConnected, 10);
  const std::string joiningId = std::to_string(joining->objectId);

  // While no client has reached join state 7 nothing is sent.
  RunOnServer("RunScriptAtClient(" + joiningId + ", 'iTmp[3] = 9;');");
  EXPECT_TRUE(server.Sent(10).empty());

  AddPlayer(GameServer::kJoinChecksumsSent, 11);
  auto* stranger = new CreatureObj();
  server.World().AddObj(stranger, 0, false);
  auto* item = new ItemObj();
  server.World().AddObj(item, 0, false);
  RunOnServer("obj[5] = 77; RunScriptAtClient(" + joiningId + ", 'iTmp[3] = obj[5];');");
  const std::vector<std::vector<uint8_t>> records = server.Sent(10);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(HeaderOf(records[0]).kind, NetMsg::Traits<NetMsg::RunScript>::kKind);
  EXPECT_TRUE(server.Sent(11).empty());
  // The joining client runs it with the sender's object variables.
  client.Receive(records[0]);
  EXPECT_EQ(client.GetScriptVariables().iTmp[3], 77) << ReadWholeFile("logfile.txt");

  // A creature of no client sends nothing and reports nothing; an id of nothing or of no
  // creature is reported with the running script's name.
  RunOnServer("RunScriptAtClient(" + std::to_string(stranger->objectId) + ", 'iTmp[3] = 1;');");
  RunOnServer("RunScriptAtClient(" + std::to_string(item->objectId) + ", 'iTmp[3] = 1;');");
  RunOnServer("RunScriptAtClient(4000, 'iTmp[3] = 1;');");
  EXPECT_TRUE(server.Sent(10).empty());
  EXPECT_TRUE(server.Sent(11).empty());
  const std::string log = Log();
  EXPECT_NE(log.find("GetObjSafe: invalid object: 4000"), std::string::npos) << log;
  size_t reports = 0;
  const std::string report = "Invalid main char ID in 'RunScriptAtClient' (*inline:RunScript:'quests',line:1*)";
  for (size_t at = log.find(report); at != std::string::npos; at = log.find(report, at + 1))
    ++reports;
  EXPECT_EQ(reports, 2u) << log;
  client.GetWorld().SetScriptHost(nullptr);
}

TEST_F(ServerPlayerQueriesTest, TheDebugMessageRunsAtTheClientsWhole) {
  AddPlayer(GameServer::kJoinChecksumsSent, 10);
  AddPlayer(GameServer::kJoinLevelLoaded, 11);
  const std::string text(2000, 'm');
  testing::internal::CaptureStdout();
  server.DebugMessage(text.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the server shows nothing itself
  const std::vector<std::vector<uint8_t>> records = server.Sent(10);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(HeaderOf(records[0]).kind, NetMsg::Traits<NetMsg::RunScriptFunction>::kKind);
  NetMsg::RunScriptFunction unit;
  ASSERT_TRUE(DecodeUnit(records[0].data() + kGamePacketHeaderSize, records[0].size() - kGamePacketHeaderSize, unit));
  EXPECT_EQ(unit.function, "DebugMessage");
  EXPECT_EQ(unit.runWhenLate, 1);
  ASSERT_EQ(unit.arguments.size(), 1u);
  EXPECT_EQ(unit.arguments[0].type, 3);
  EXPECT_EQ(unit.arguments[0].s, text);
  EXPECT_TRUE(server.Sent(11).empty());  // below join state 7
}

TEST_F(ServerPlayerQueriesTest, TheConsolePrintsAtMost1023CharactersOfAMessage) {
  const std::string text(1500, 'p');
  testing::internal::CaptureStdout();
  ServerPrint("%s", text.c_str());
  ServerPrintRaw("%s", "raw");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n" + text.substr(0, 1023) + "raw");
  EXPECT_NE(Log().find(text.substr(0, 1000)), std::string::npos);  // the log's line holds less
}

// The controller's error message goes to the server's console as it is.
TEST_F(ServerPlayerQueriesTest, TheErrorMessageIsPrintedOnTheConsole) {
  testing::internal::CaptureStdout();
  server.ShowErrorMessage("Not enough mana");
  server.PlayGuiErrorSound("Too heavy");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nNot enough mana\nToo heavy");
  EXPECT_NE(Log().find("Not enough mana"), std::string::npos);
}

}  // namespace
