#pragma once
// A playing client's game for the relay tests: a network node in the running game on an
// in-memory TCP connection 1, its world a grid of cells x cells, all active. A test hands it
// the records the server wrote for it, and it reads them as a client reads its connection.
// ScriptRelayFixture holds the server and such a client, each with the game's script binding.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ServerTestSupport.h"
#include "core/Log.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "net/GameNetworkNode.h"
#include "tests/net/FakeLink.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

class RelayTestClient : public GameNetworkNode {
 public:
  explicit RelayTestClient(int cells = 4) {
    SetLink(&link);
    link.Add(1);
    SetConnections(1, -1);
    // No keep-alive records among what the client writes.
    networkDummyDataInterval = 0.0f;
    world.ResetElementGrid(cells, cells);
    world.ActivateAllCells();
    SetConnectionState(eRunningGame);
  }
  void Receive(const std::vector<uint8_t>& packet) {
    link.Receive(1, packet);
    ReceivePackets();
  }
  WorldCtrl& World() { return world; }
  // A creature under the same id and tag as the server's.
  CreatureObj* Mirror(const CreatureObj& original) {
    auto* creature = new CreatureObj();
    const int id = world.AddObj(creature, 0, false);
    if (id != original.objectId) world.MoveObjToID(false, id, original.objectId);
    creature->MyRnd = original.MyRnd;
    creature->SetPos(original.x, original.y);
    return creature;
  }

  FakeLink link;
};

// The server and a playing client of a relay test with their script hosts: the test's SetUp
// builds the worlds, sets the hosts and adds the clients; TearDown takes the hosts off again.
class ScriptRelayFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    server.World().SetScriptHost(nullptr);
    client.World().SetScriptHost(nullptr);
    g_LogTimeSuffix = true;
  }
  // Hands every packet the server wrote for the playing client to the client.
  int Deliver() {
    const std::vector<std::vector<uint8_t>> records = server.Sent(10);
    for (const std::vector<uint8_t>& record : records) client.Receive(record);
    return int(records.size());
  }

  TestServer server;
  GameScriptHost serverHost{server};
  RelayTestClient client;
  GameScriptHost clientHost{client};
};
