#pragma once
// A playing client's game for the relay tests: a network node in the running game on an
// in-memory TCP connection 1, its world a grid of cells x cells, all active. A test hands it
// the records the server wrote for it, and it reads them as a client reads its connection.

#include <cstdint>
#include <vector>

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
