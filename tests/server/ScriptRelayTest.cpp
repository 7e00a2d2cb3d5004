// Script calls with a shared effect: a script on the dedicated server calls a relayed engine
// function, the server sends the call to its playing clients, and a client's world shows the
// same effect once it has read the packets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RelayTestClient.h"
#include "ServerTestSupport.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "net/GameMessages.h"
#include "net/GameNetworkNode.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

class ScriptRelayTest : public ScriptRelayFixture {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    server.World().SetScriptHost(&serverHost);
    server.World().ResetElementGrid(4, 4);
    server.World().ActivateAllCells();
    client.World().SetScriptHost(&clientHost);
    playing = server.AddClient(GameServer::kJoinChecksumsSent, 10);
    joining = server.AddClient(GameServer::kJoinLevelLoaded, 11);
    // The same creature in both worlds: the same id and tag.
    serverOrc = AddCreature(server.World());
    clientOrc = AddCreature(client.World());
    ASSERT_EQ(serverOrc->objectId, clientOrc->objectId);
  }
  static CreatureObj* AddCreature(WorldCtrl& world) {
    auto* creature = new CreatureObj();
    world.AddObj(creature, 0, false);
    creature->MyRnd = 4711;
    creature->SetPos(200.0f, 200.0f);
    return creature;
  }
  void RunOnServer(const std::string& code) {
    server.World().CallScript(code.c_str(), nullptr, 1, 0, "relay", 0, 255);
  }

  int32_t playing = -1, joining = -1;
  CreatureObj *serverOrc = nullptr, *clientOrc = nullptr;
};

TEST_F(ScriptRelayTest, AnItemInfluenceGivenOnTheServerReachesTheClientsCreature) {
  const std::string id = std::to_string(serverOrc->objectId);
  RunOnServer("AddItemInfluence(" + id + ", 'ring', 30);");
  ASSERT_EQ(serverOrc->influences.GetCount(), 1);
  EXPECT_EQ(clientOrc->influences.GetCount(), 0);
  // One packet for the playing client, none for the one still joining.
  EXPECT_EQ(Deliver(), 1);
  EXPECT_TRUE(server.Sent(11).empty());
  ASSERT_EQ(clientOrc->influences.GetCount(), 1) << ReadWholeFile("logfile.txt");
  EXPECT_EQ(clientOrc->influences.GetAt(0)->kind, kInfluenceItem);
  EXPECT_FLOAT_EQ(clientOrc->influences.GetAt(0)->data.duration, 30.0f);
  // The client does not relay what it was sent.
  EXPECT_TRUE(client.link.connections[1].committed.empty());
}

TEST_F(ScriptRelayTest, CallsThatAreNotRelayedStayOnTheServer) {
  const std::string id = std::to_string(serverOrc->objectId);
  // A creature function without a relay, and a refused call of a relayed one.
  RunOnServer("AddInfluence(" + id + ", 'slow', 1, 5); AddItemInfluence(" + id + ", 'ring');");
  EXPECT_EQ(serverOrc->influences.GetCount(), 1);
  EXPECT_EQ(Deliver(), 0);
  EXPECT_EQ(clientOrc->influences.GetCount(), 0);
  // A script marked as forwarded already (call flag bit 0) is not forwarded again.
  server.World().CallScript(("AddItemInfluence(" + id + ", 'ring', 30);").c_str(), nullptr, 1, 0, "relay", 0, 1);
  EXPECT_EQ(serverOrc->influences.GetCount(), 2);
  EXPECT_EQ(Deliver(), 0);
}

}  // namespace

namespace {

// Relayed calls of the use, hook, variable and sound families: with the element as owner or
// with none, each reaches the client's world.
TEST_F(ScriptRelayTest, UseValuesHooksAndGameVariablesReachTheClient) {
  const std::string id = std::to_string(serverOrc->objectId);
  RunOnServer("SetUses(" + id + ", 4); SetPickUp(" + id + ", 1); SetOnUse(" + id +
              ", 'LogToFile(1);'); SetObjectSound(" + id + ", 5, 'Wind'); NewGameVariable('gold', 'int');");
  EXPECT_EQ(serverOrc->uses, 4);
  EXPECT_EQ(clientOrc->uses, -1);
  EXPECT_GE(Deliver(), 1);
  EXPECT_EQ(clientOrc->uses, 4) << ReadWholeFile("logfile.txt");
  EXPECT_EQ(clientOrc->pickUp, 1);
  EXPECT_STREQ(clientOrc->onUse.CStr(), "LogToFile(1);");
  EXPECT_STREQ(clientOrc->sounds[5].CStr(), "Wind");
  EXPECT_NE(client.GetScriptVariables().gameVariables.Find("gold"), nullptr);
}

}  // namespace

namespace {

// "RunScriptAtClient" on the server: the code goes to the one client that plays the named
// main character, even while it still joins, once some client is in the game; a creature no
// client plays gets nothing, and an id that names no creature is warned about.
TEST_F(ScriptRelayTest, ScriptsAtAClientGoToTheClientOfThatMainCharacter) {
  CreatureObj* joiningHero = AddCreature(server.World());
  server.GetClient(joining)->Player.MainCharId = joiningHero->objectId;
  server.GetClient(playing)->Player.MainCharId = serverOrc->objectId;
  CreatureObj* nobodys = AddCreature(server.World());
  RunOnServer("RunScriptAtClient(" + std::to_string(joiningHero->objectId) + ", \"iTmp[3] = 5;\");");
  EXPECT_TRUE(server.Sent(10).empty());
  const std::vector<std::vector<uint8_t>> sent = server.Sent(11);
  ASSERT_EQ(sent.size(), 1u) << ReadWholeFile("logfile.txt");
  for (const std::vector<uint8_t>& record : sent) client.Receive(record);
  EXPECT_EQ(client.GetScriptVariables().iTmp[3], 5) << ReadWholeFile("logfile.txt");

  RunOnServer("RunScriptAtClient(" + std::to_string(nobodys->objectId) + ", \"iTmp[3] = 6;\");");
  EXPECT_TRUE(server.Sent(10).empty());
  EXPECT_TRUE(server.Sent(11).empty());
  EXPECT_EQ(ReadWholeFile("logfile.txt").find("Invalid main char ID"), std::string::npos);
  RunOnServer("RunScriptAtClient(9999, \"iTmp[3] = 7;\");");
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Invalid main char ID in 'RunScriptAtClient' ("), std::string::npos)
      << ReadWholeFile("logfile.txt");
  EXPECT_TRUE(server.Sent(10).empty());
  EXPECT_TRUE(server.Sent(11).empty());

  // No client in the game yet: nothing goes out.
  server.GetClient(playing)->JoinState = GameServer::kJoinLevelLoaded;
  RunOnServer("RunScriptAtClient(" + std::to_string(joiningHero->objectId) + ", \"iTmp[3] = 8;\");");
  EXPECT_TRUE(server.Sent(11).empty());
}

}  // namespace
