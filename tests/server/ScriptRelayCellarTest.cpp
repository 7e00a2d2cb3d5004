// Script calls whose effects the players must see: a script on the server in the demo cellar
// calls functions of the engine's tables, the server passes each call on to its clients as a
// script function with the element as owner, and a client carrying the same element does the
// same to it in its own world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JoinTestServer.h"
#include "RelayTestClient.h"
#include "core/Log.h"
#include "net/GameNetworkNode.h"
#include "tests/net/FakeLink.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

// A playing client for the server to address, and the cellar's first monster.
CreatureObj* PlayingClientAndMonster(JoinTestServer& server) {
  server.AddClient(GameServer::kJoinInGame);
  return FindMonster(server.GetWorld());
}

class CellarScriptRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
  }
};

TEST_F(CellarScriptRelayTest, ARelayedCallsEffectReachesTheClientsWorld) {
  ServerOnDemoLevel level;
  JoinTestServer& server = *level.server;
  WorldCtrl& world = server.GetWorld();
  CreatureObj* rat = PlayingClientAndMonster(server);
  ASSERT_NE(rat, nullptr);
  const std::string r = std::to_string(rat->objectId);
  // One relayed function of each family; "SetHealth" is not relayed.
  world.CallScript(("SetParty(" + r + ", 5); SetHeight(" + r + ", 30); SetObjectOpacity(" + r +
                    ", 0.25); SetImmortal(" + r + ", 1); SetHealth(" + r + ", 3);")
                       .c_str(),
                   nullptr, 1, 0, "relay", 0, 255);
  ASSERT_EQ(rat->party, 5) << ReadWholeFile("logfile.txt");
  std::vector<std::string> names;
  for (const NetMsg::RunScriptFunction& call : server.Sent<NetMsg::RunScriptFunction>(-1)) {
    names.push_back(call.function);
    EXPECT_EQ(call.owner, WorldCtrl::MakeTypedObjIdentifier(rat)) << call.function;
    EXPECT_EQ(call.runWhenLate, 1) << call.function;
    EXPECT_EQ(call.arguments.size(), 2u) << call.function;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"SetParty", "SetHeight", "SetObjectOpacity", "SetImmortal"}));
  for (const JoinTestServer::Packet& p : server.packets) {
    if (p.header.kind == NetMsg::Traits<NetMsg::RunScriptFunction>::kKind) {
      EXPECT_EQ(p.minState, GameServer::kJoinChecksumsSent);
    }
  }

  // The client takes the packets as they were sent.
  GameCtrl* serverCtrl = g_GameCtrl;
  {
    RelayTestClient client(8);
    CreatureObj* mirror = client.Mirror(*rat);
    ASSERT_EQ(mirror->objectId, rat->objectId);
    for (const JoinTestServer::Packet& p : server.packets)
      if (p.header.kind == NetMsg::Traits<NetMsg::RunScriptFunction>::kKind) client.Receive(p.bytes);
    EXPECT_EQ(mirror->party, 5);
    EXPECT_FLOAT_EQ(mirror->z, 30.0f);
    EXPECT_FLOAT_EQ(mirror->alpha, 0.25f);
    EXPECT_EQ(mirror->immortal, 1);
    EXPECT_NE(mirror->health, 3.0f);
    EXPECT_EQ(ReadWholeFile("logfile.txt").find("RunScriptFunction SetParty failed"), std::string::npos);
  }
  g_GameCtrl = serverCtrl;
}

// A script that the server runs for a client (call flags with bit 0) is not passed back to
// the clients.
TEST_F(CellarScriptRelayTest, ACallFromAForwardedScriptIsNotRelayedAgain) {
  ServerOnDemoLevel level;
  JoinTestServer& server = *level.server;
  WorldCtrl& world = server.GetWorld();
  CreatureObj* rat = PlayingClientAndMonster(server);
  ASSERT_NE(rat, nullptr);
  world.CallScript(("SetParty(" + std::to_string(rat->objectId) + ", 6);").c_str(), nullptr, 1, 0, "relay", 0, 1);
  EXPECT_EQ(rat->party, 6);
  EXPECT_TRUE(server.Sent<NetMsg::RunScriptFunction>(-1).empty());
}

// On the server a player's character is not killed by a script: the kill goes on to the
// clients, who kill their own characters.
TEST_F(CellarScriptRelayTest, AScriptedKillOfAPlayersCharacterIsLeftToItsClient) {
  // The server as the program runs it (the test server opens no network of its own).
  struct DedicatedServer : JoinTestServer {
    bool IsDedicatedServer() override { return true; }
  };
  auto* dedicated = new DedicatedServer;
  DemoGame game("levels\\cellar\\cellar.cfg", 7, false, dedicated);
  JoinTestServer& server = *dedicated;
  WorldCtrl& world = server.GetWorld();
  CreatureObj* rat = PlayingClientAndMonster(server);
  ASSERT_NE(rat, nullptr);
  auto* player = new CreatureObj();
  world.AddObj(player, 0, false);
  player->playerCharacter = true;
  player->SetPos(250.0f, 300.0f);
  world.CallScript(("Kill(" + std::to_string(player->objectId) + "); Kill(" + std::to_string(rat->objectId) + ");").c_str(),
                   nullptr, 1, 0, "relay", 0, 255);
  world.ProcessWorldEventQueue();
  EXPECT_FALSE(player->IsDead());
  EXPECT_TRUE(rat->IsDead());
  const std::vector<NetMsg::RunScriptFunction> calls = server.Sent<NetMsg::RunScriptFunction>(-1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "Kill");
  EXPECT_EQ(calls[0].owner, WorldCtrl::MakeTypedObjIdentifier(player));
}

}  // namespace
