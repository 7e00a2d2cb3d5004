// The server's connections over the real transport on 127.0.0.1: accepting a client with the
// accept record, losing it, reusing its index; and removing a client: its character, its
// input, and the end of the server when the host leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "ServerTestSupport.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/StateManager.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"

namespace {

// Runs the server's connection pass until done() holds, for at most five seconds.
bool PollUntil(TestServer& server, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + TimeLimit(std::chrono::seconds(5));
  while (std::chrono::steady_clock::now() < end) {
    server.ProcessConnectionEvents();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

struct Accept {
  uint16_t udpPort = 0xFFFF;
  uint32_t reason = 0xFFFFFFFF;
};

// The accept record the server sends first on the client's TCP connection.
bool ReadAccept(NetworkNode& client, int32_t id, Accept& out) {
  if (!client.WaitForRecord(id, 5000)) return false;
  uint8_t record[64];
  if (client.GetNumBytesWaiting(id) != 6 || client.ReadRecord(id, record) != 6) return false;
  out.udpPort = uint16_t(record[0] | record[1] << 8);
  out.reason = uint32_t(record[2]) | uint32_t(record[3]) << 8 | uint32_t(record[4]) << 16 | uint32_t(record[5]) << 24;
  return true;
}

int32_t Connect(NetworkNode& client, uint16_t port) {
  NetworkTargetByName target{kProtocolTcp, String("127.0.0.1"), port};
  return client.StartClientByName(target, 0);
}

// A server listening over TCP on a port of 127.0.0.1 that the system picks, and a client
// node; both are shut down at the end. Settings that must come before the start are made on
// server before Start().
struct Listening {
  TestServer server{true};
  NetworkNode client;
  uint16_t port = 0;
  ~Listening() {
    client.Shutdown();
    server.GetNetworkNode().Shutdown();
  }
  void Start(bool udp) {
    server.networkUseUDP = udp;
    ASSERT_TRUE(server.StartServer(0));
    port = server.GetNetworkNode().GetListeningPort();
    ASSERT_TRUE(client.Start());
  }
  // Starts both and connects the client once: the connection's id in id, read the accept
  // record into accept.
  void StartAndAccept(bool udp, int32_t& id, Accept& accept) {
    ASSERT_NO_FATAL_FAILURE(Start(udp));
    ASSERT_NO_FATAL_FAILURE(ConnectUntil(1, id));
    ASSERT_TRUE(ReadAccept(client, id, accept));
  }
  // Connects the client once more (the connection's id in id) and waits until the server
  // counts `clients` clients.
  void ConnectUntil(int clients, int32_t& id) {
    id = Connect(client, port);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(PollUntil(server, [&] { return server.GetClientCount() == clients; }));
  }
};

TEST(GameServerConnectionsTest, AcceptsAClientAndAnswersWithTheAcceptRecord) {
  for (bool udp : {false, true}) {
    SCOPED_TRACE(udp ? "UDP on" : "UDP off");
    Listening l;
    auto& server = l.server;
    auto& client = l.client;
    auto& port = l.port;
    server.SetDataPort(0);  // the system picks the UDP port of client 0
    ASSERT_NO_FATAL_FAILURE(l.Start(udp));
    EXPECT_TRUE(server.StartServer(0));  // already listening
    ASSERT_GT(port, 0);

    int32_t id = -1;
    ASSERT_NO_FATAL_FAILURE(l.ConnectUntil(1, id));
    const GameClientInfo* info = server.GetClient(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->JoinState, GameServer::kJoinConnected);
    EXPECT_EQ(server.FindClientOfConnection(info->TcpConnection), 0);
    EXPECT_EQ(info->Connection.address, String("127.0.0.1"));
    Accept accept;
    ASSERT_TRUE(ReadAccept(client, id, accept));
    EXPECT_EQ(accept.reason, 0u);
    if (udp) {
      ASSERT_GE(info->UdpConnection, 0);
      EXPECT_EQ(server.FindClientOfConnection(info->UdpConnection), 0);
      EXPECT_GT(accept.udpPort, 0);
    } else {
      EXPECT_EQ(info->UdpConnection, -1);
      EXPECT_EQ(accept.udpPort, 0);
    }
  }
}

TEST(GameServerConnectionsTest, ALostClientLeavesAndItsIndexIsReused) {
  ResetLog();
  g_LogTimeSuffix = false;
  Listening l;
  auto& server = l.server;
  auto& client = l.client;
  ASSERT_NO_FATAL_FAILURE(l.Start(false));
  int32_t first = -1, second = -1, third = -1;
  ASSERT_NO_FATAL_FAILURE(l.ConnectUntil(1, first));
  ASSERT_NO_FATAL_FAILURE(l.ConnectUntil(2, second));
  EXPECT_TRUE(server.IsClientValid(0));
  EXPECT_TRUE(server.IsClientValid(1));

  client.CloseConnection(first, true);
  ASSERT_TRUE(PollUntil(server, [&] { return server.GetClientCount() == 1; }));
  EXPECT_FALSE(server.IsClientValid(0));
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Client 0 disconnected"), std::string::npos);

  ASSERT_NO_FATAL_FAILURE(l.ConnectUntil(2, third));
  EXPECT_TRUE(server.IsClientValid(0));  // the lowest free index
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_NE(log.find("Client 0 connected (TCP:"), std::string::npos);
  EXPECT_NE(log.find("Client 1 connected (TCP:"), std::string::npos);
  g_LogTimeSuffix = true;
}

TEST(GameServerConnectionsTest, AFullServerRejectsTheConnection) {
  Listening l;
  auto& server = l.server;
  auto& client = l.client;
  auto& port = l.port;
  server.SetMaxPlayers(1);
  int32_t first = -1;
  Accept accept;
  ASSERT_NO_FATAL_FAILURE(l.StartAndAccept(false, first, accept));
  EXPECT_EQ(accept.reason, 0u);
  const int32_t second = Connect(client, port);
  ASSERT_GE(second, 0);
  ASSERT_TRUE(PollUntil(server, [&] { return client.GetNumBytesWaiting(second) > 0; }));
  ASSERT_TRUE(ReadAccept(client, second, accept));
  EXPECT_EQ(accept.udpPort, 0);
  EXPECT_EQ(accept.reason, 4u);
  EXPECT_EQ(server.GetClientCount(), 1);
}

TEST(GameServerConnectionsTest, RemovingAClientTakesItsCharacterAndInputAlong) {
  TestServer server;
  const int32_t leaving = server.AddClient(10, 10, 20);
  server.AddClient(10, 11);
  server.AddClient(5, 12);  // not in game: not told
  auto* hero = new CreatureObj();
  const int32_t heroId = server.World().AddObj(hero, 0, false);
  server.GetClient(leaving)->Player.MainCharId = heroId;
  auto* input = new InputCtrl();
  server.AddInputCtrl(input, 2);
  server.GetClient(leaving)->InputIndex = 0;
  EXPECT_EQ(server.FindClientOfObject(heroId), leaving);
  // A target left by an earlier sender does not decide who hears of the departure.
  server.SetSendTarget(2, 0);

  server.DisconnectClient(leaving, true);
  EXPECT_FALSE(server.IsClientValid(leaving));
  EXPECT_EQ(server.World().GetObjSafe(heroId, nullptr, false), nullptr);
  EXPECT_EQ(server.GetInputCtrlCount(), 0);
  EXPECT_EQ(server.link.Find(10)->closes, 1);
  EXPECT_EQ(server.link.Find(20)->closes, 1);
  const auto told = server.Sent(11);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(HeaderOf(told[0]).kind, 0x0A00);
  EXPECT_TRUE(server.Sent(12).empty());
  EXPECT_EQ(server.SendTargetClient(), 2);  // the earlier target is back
  // Empty and invalid slots are ignored.
  server.DisconnectClient(leaving, true);
  server.DisconnectClient(-1, true);
  server.DisconnectClient(99, false);
  EXPECT_EQ(server.GetClientCount(), 2);
}

// A client that stays connected without its player record, or stays after it was sent away,
// loses its slot after the silence limit; the limit counts from the pass that first saw the
// client in that state, and clients further in the join are never dropped for waiting.
TEST(GameServerConnectionsTest, ClientsSilentInAnEarlyJoinStateAreDroppedAfterTheLimit) {
  ResetLog();
  g_LogTimeSuffix = false;
  TestServer server;
  const int32_t mute = server.AddClient(GameServer::kJoinConnected, 10);
  const int32_t refused = server.AddClient(GameServer::kJoinConnected, 11);
  const int32_t loading = server.AddClient(GameServer::kJoinConnected, 12);
  const double limit = GameServer::kSilentClientSeconds;
  const double start = 100.0;
  server.DropSilentClients(start);
  // Later passes: the client's state at that time, and the clients still there after it.
  const struct {
    double at;
    int32_t refusedState, loadingState;
    bool muteThere, refusedThere;
  } passes[] = {
      {start + limit - 5.0, GameServer::kJoinSentAway, GameServer::kJoinLevelRequested, true, true},
      {start + limit - 0.5, GameServer::kJoinSentAway, GameServer::kJoinLevelRequested, true, true},
      {start + limit, GameServer::kJoinSentAway, GameServer::kJoinLevelRequested, false, true},
      {start + 2 * limit - 5.5, GameServer::kJoinSentAway, GameServer::kJoinLevelRequested, false, true},
      {start + 2 * limit - 5.0, GameServer::kJoinSentAway, GameServer::kJoinLevelRequested, false, false},
      {start + 10 * limit, GameServer::kJoinSentAway, GameServer::kJoinLevelRequested, false, false},
  };
  for (const auto& pass : passes) {
    SCOPED_TRACE(pass.at);
    if (GameClientInfo* c = server.GetClient(refused)) c->JoinState = pass.refusedState;
    server.GetClient(loading)->JoinState = pass.loadingState;
    server.DropSilentClients(pass.at);
    EXPECT_EQ(server.IsClientValid(mute), pass.muteThere);
    EXPECT_EQ(server.IsClientValid(refused), pass.refusedThere);
    EXPECT_TRUE(server.IsClientValid(loading));
  }
  // The dropped clients' connections are closed; the waiting one keeps its own.
  EXPECT_EQ(server.link.Find(10)->closes, 1);
  EXPECT_EQ(server.link.Find(11)->closes, 1);
  EXPECT_EQ(server.link.Find(12)->closes, 0);
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_NE(log.find("Client 0 dropped: silent in join state 2 for 15 seconds"), std::string::npos) << log;
  EXPECT_NE(log.find("Client 1 dropped: silent in join state 3 for 15 seconds"), std::string::npos) << log;
  g_LogTimeSuffix = true;
}

TEST(GameServerConnectionsTest, TheHostLeavingTellsEveryClientTheServerEnds) {
  TestServer server;
  const int32_t host = server.AddClient(10, 10);
  server.AddClient(10, 11);
  server.AddClient(3, 12);
  server.SetHost(host);
  server.DisconnectClient(host, false);
  for (int32_t connection : {11, 12}) {
    const auto records = server.Sent(connection);
    ASSERT_EQ(records.size(), 1u) << connection;
    EXPECT_EQ(HeaderOf(records[0]).kind, 0x4001);
    ASSERT_EQ(records[0].size(), 16u);
    EXPECT_EQ(records[0][12], 3);  // the reason: the server ends
  }
}

TEST(GameServerConnectionsTest, ClientQueries) {
  TestServer server;
  server.AddClient(2, 10);
  EXPECT_FALSE(server.AnyClientInGame());
  EXPECT_EQ(server.GetMainChar(), nullptr);
  server.AddClient(7, 11, 21);
  EXPECT_TRUE(server.AnyClientInGame());
  EXPECT_EQ(server.FindClientOfConnection(21), 1);
  EXPECT_EQ(server.FindClientOfConnection(11), 1);
  EXPECT_EQ(server.FindClientOfConnection(99), -1);
  EXPECT_EQ(server.FindClientOfConnection(-1), -1);
  EXPECT_EQ(server.FindClientOfObject(-1), -1);
  EXPECT_FALSE(server.IsClientValid(-1));
  EXPECT_FALSE(server.IsClientValid(2));

  // Main characters: only clients in game count, in list order.
  auto* a = new CreatureObj();
  auto* b = new CreatureObj();
  const int32_t aId = server.World().AddObj(a, 0, false), bId = server.World().AddObj(b, 0, false);
  server.AddClient(10, 12);
  server.AddClient(8, 13);
  server.AddClient(10, 14);
  server.GetClient(2)->Player.MainCharId = aId;
  server.GetClient(4)->Player.MainCharId = bId;
  EXPECT_EQ(server.GetMainChar(), a);
  EXPECT_EQ(server.GetMainCharOfClient(0), a);
  EXPECT_EQ(server.GetMainCharOfClient(1), b);
  EXPECT_EQ(server.GetMainCharOfClient(2), nullptr);
  EXPECT_EQ(server.GetClientObject(4), b);
  server.GetClient(2)->Player.MainCharId = 5000;  // names nothing
  EXPECT_EQ(server.GetMainChar(), b);
}

TEST(GameServerConnectionsTest, TheHostsLostConnectionEndsTheServer) {
  StateManager manager;
  Listening l;
  auto& server = l.server;
  auto& client = l.client;
  manager.SetState(StateManager::kStateGame);
  server.SetStateManager(&manager);
  ASSERT_NO_FATAL_FAILURE(l.Start(false));
  int32_t host = -1, other = -1;
  ASSERT_NO_FATAL_FAILURE(l.ConnectUntil(1, host));
  ASSERT_NO_FATAL_FAILURE(l.ConnectUntil(2, other));
  Accept accept;
  ASSERT_TRUE(ReadAccept(client, host, accept));
  ASSERT_TRUE(ReadAccept(client, other, accept));
  server.SetHost(0);

  client.CloseConnection(host, true);
  ASSERT_TRUE(PollUntil(server, [&] { return server.GetClientCount() == 1; }));
  // The server waits for the other client to leave on the notice before it ends.
  EXPECT_EQ(manager.GetState(), StateManager::kStateGame);
  ASSERT_TRUE(client.WaitForRecord(other, 5000));
  uint8_t record[64];
  ASSERT_EQ(client.ReadRecord(other, record), 16);
  const GamePacketHeader h = GamePacketHeader::Decode(record);
  EXPECT_EQ(h.kind, 0x4001);
  EXPECT_EQ(record[12], 3);  // the server ends
  client.CloseConnection(other, true);
  ASSERT_TRUE(PollUntil(server, [&] { return server.GetClientCount() == 0; }));
  EXPECT_EQ(manager.GetState(), StateManager::kStateQuit);
  server.SetStateManager(nullptr);
}

TEST(GameServerConnectionsTest, TheUdpConnectionLeadsToThePortTheClientConnectedFrom) {
  Listening l;
  auto& server = l.server;
  auto& client = l.client;
  server.SetDataPort(0);
  int32_t tcp = -1;
  Accept accept;
  ASSERT_NO_FATAL_FAILURE(l.StartAndAccept(true, tcp, accept));
  ASSERT_EQ(accept.reason, 0u);
  ASSERT_GT(accept.udpPort, 0);
  // The client's UDP socket uses the local port of its TCP connection, towards the port the
  // accept record named.
  NetworkConnectionInfo info;
  ASSERT_TRUE(client.GetConnectionInfo(tcp, info));
  const uint16_t clientPort = info.sendLocalPort ? info.sendLocalPort : info.receiveLocalPort;
  NetworkTargetByName target{kProtocolUdp, String("127.0.0.1"), accept.udpPort};
  const int32_t udp = client.StartClientByName(target, clientPort);
  ASSERT_GE(udp, 0);

  server.SetSendTarget(0, 0);
  NetMsg::TimeSync sync;
  sync.serverTime = 4.0;
  ASSERT_TRUE(server.SendUnit(sync, 1, true));
  ASSERT_TRUE(client.WaitForRecord(udp, 5000));
  uint8_t record[64];
  ASSERT_EQ(client.ReadRecord(udp, record), 20);
  EXPECT_EQ(GamePacketHeader::Decode(record).kind, 0x2800);
  EXPECT_EQ(client.GetNumBytesWaiting(tcp), 0);  // nothing of it over TCP
}

TEST(GameServerConnectionsTest, AClientWhoseUdpConnectionFailsIsAnsweredAndKeepsNoRecord) {
  ResetLog();
  g_LogTimeSuffix = false;
  // Another socket holds the UDP port the server would open for client 0.
  NetworkNode holder;
  ASSERT_TRUE(holder.Start());
  NetworkTargetByName somewhere{kProtocolUdp, String("127.0.0.1"), 9};
  const int32_t held = holder.StartClientByName(somewhere, 0);
  ASSERT_GE(held, 0);
  NetworkConnectionInfo heldInfo;
  ASSERT_TRUE(holder.GetConnectionInfo(held, heldInfo));
  ASSERT_GT(heldInfo.sendLocalPort, 0);

  Listening l;
  auto& server = l.server;
  auto& client = l.client;
  auto& port = l.port;
  server.SetDataPort(heldInfo.sendLocalPort);
  ASSERT_NO_FATAL_FAILURE(l.Start(true));
  const int32_t tcp = Connect(client, port);
  ASSERT_GE(tcp, 0);
  ASSERT_TRUE(PollUntil(server, [&] { return client.GetNumBytesWaiting(tcp) > 0; }));
  Accept accept;
  ASSERT_TRUE(ReadAccept(client, tcp, accept));
  EXPECT_EQ(accept.udpPort, 0);
  EXPECT_EQ(accept.reason, 4u);
  EXPECT_EQ(server.GetClientCount(), 0);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Failed to create UDP socket for client 0"), std::string::npos);
  holder.Shutdown();
  g_LogTimeSuffix = true;
}

TEST(GameServerConnectionsTest, PacketsAreReadFromTheCurrentClientsConnection) {
  TestServer server;
  server.AddClient(10, 10, 20);
  server.AddClient(10, 11);
  struct Case {
    bool useUdp;
    int32_t client, channel, connection;
  } cases[] = {
      {true, 0, 1, 20}, {true, 0, 0, 10}, {true, 1, 1, -1},  // no UDP: nothing is read on channel 1
      {false, 0, 1, 10}, {true, 5, 0, -1}, {true, -1, 1, -1},
  };
  for (const Case& c : cases) {
    server.networkUseUDP = c.useUdp;
    server.SetCurrentClient(c.client);
    server.SelectClientReceiveChannel(c.channel);
    EXPECT_EQ(server.ReceiveConnection(), c.connection) << c.useUdp << " " << c.client << " " << c.channel;
  }
}

}  // namespace

namespace {

// A peer whose packet breaks the protocol loses its connection: its client record goes with
// it, and the next peer, which the transport may give the same connection id, is a client
// of its own.
TEST(GameServerConnectionsTest, AClientThatBreaksTheProtocolLeavesAndTheNextPeerIsNew) {
  ResetLog();
  g_LogTimeSuffix = false;
  Listening l;
  auto& server = l.server;
  auto& first = l.client;
  auto& port = l.port;
  int32_t id = -1;
  Accept accept;
  ASSERT_NO_FATAL_FAILURE(l.StartAndAccept(false, id, accept));
  const uint8_t badMagic[12] = {0x34, 0x12, 0, 0x0B, 1, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(first.WritePartial(id, badMagic, 12) && first.CommitRecord(id));
  ASSERT_TRUE(PollUntil(server, [&] {
    server.ReceivePackets();
    return server.GetClientCount() == 0;
  }));
  NetworkNode second;
  ASSERT_TRUE(second.Start());
  const int32_t next = Connect(second, port);
  ASSERT_GE(next, 0);
  ASSERT_TRUE(PollUntil(server, [&] { return server.GetClientCount() == 1; }));
  ASSERT_TRUE(ReadAccept(second, next, accept));
  EXPECT_EQ(accept.reason, 0u);
  // The new peer has the first slot again, on its own connection.
  const GameClientInfo* info = server.GetClient(0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(server.FindClientOfConnection(info->TcpConnection), 0);
  EXPECT_TRUE(server.GetNetworkNode().IsConnected(info->TcpConnection, true));
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_NE(log.find("Invalid network packet 0x0B00 received (TCP): magic"), std::string::npos) << log;
  EXPECT_NE(log.find("Client 0 disconnected"), std::string::npos) << log;
  second.Shutdown();
  g_LogTimeSuffix = true;
}

}  // namespace
