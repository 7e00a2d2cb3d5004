#pragma once
// A client's network node for the tests: its packets go over an in-memory TCP connection 1,
// and it sends no dummy data.

#include "net/GameNetworkNode.h"
#include "tests/net/FakeLink.h"

class LinkedClientNode : public GameNetworkNode {
 public:
  LinkedClientNode() {
    SetLink(&link);
    link.Add(1);
    SetConnections(1, -1);
    networkDummyDataInterval = 0.0f;
  }

  FakeLink link;
};
