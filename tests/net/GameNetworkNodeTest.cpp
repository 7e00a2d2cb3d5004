#include "net/GameNetworkNode.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

// The game's network node is the controller in the chain and the controller's packet layer
// over its own transport; without a connection it keeps the single-player behaviour.
TEST(GameNetworkNodeTest, IsTheControllersPacketLayerOverItsTransport) {
  {
    GameNetworkNode node;
    EXPECT_EQ(g_GameCtrl, &node);
    EXPECT_NE(node.GetLink(), nullptr);
    EXPECT_FALSE(node.GetNetworkNode().IsInitialized());
    EXPECT_EQ(node.GetConnectionState(), 0);  // no network game

    node.ReceivePackets();  // no connection: nothing arrives
    node.Disconnect();      // no connection: nothing happens
    EXPECT_EQ(g_GameCtrl, &node);
  }
  EXPECT_EQ(g_GameCtrl, nullptr);
}

TEST(GameNetworkNodeTest, ReceivesFromAServerOverLoopback) {
  NetworkNode server;
  ASSERT_TRUE(server.Start(0));
  int32_t port = server.GetListeningPort();
  ASSERT_GT(port, 0);

  GameNetworkNode client;
  ASSERT_TRUE(client.GetNetworkNode().Start());
  NetworkTargetByName target{kProtocolTcp, String("127.0.0.1"), static_cast<uint16_t>(port)};
  int32_t id = client.GetNetworkNode().StartClientByName(target, 0);
  ASSERT_GE(id, 0);
  client.SetConnections(id, -1);
  client.ReceivePackets();  // connected but nothing sent yet: nothing is dispatched
  client.Disconnect();
  server.Shutdown();
}
