// The client's side of joining a server: connecting over loopback, the connection states
// driven by the server's messages, the object checksum comparison and the join's sync
// accounting, over an in-memory connection whose sent packets the tests read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "core/Log.h"
#include "net/GameNetworkNode.h"
#include "platform/winsock/WinSock.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "tests/net/FakeLink.h"
#include "tests/net/LinkedClientNode.h"
#include "tests/net/TestNode.h"
#include "tests/net/UdpPorts.h"

namespace {

using Clock = std::chrono::steady_clock;

// A client node over an in-memory TCP connection 1.
class JoinNode : public LinkedClientNode {
 public:
  // The kinds of the packets committed on connection 1, with their unit counts.
  std::vector<std::pair<uint16_t, int32_t>> SentKinds() {
    std::vector<std::pair<uint16_t, int32_t>> kinds;
    for (const auto& record : link.connections[1].committed) {
      GamePacketHeader h = GamePacketHeader::Decode(record.data());
      kinds.emplace_back(h.kind, h.count);
    }
    link.connections[1].committed.clear();
    return kinds;
  }
  void Receive(const std::vector<uint8_t>& packet) {
    link.Receive(1, packet);
    ReceivePackets();
  }
  using GameNetworkNode::GetLoadLevelRequest;
};


NetMsg::ObjectChecksums Checksum(int32_t id, int16_t type = kElemGeneric) {
  NetMsg::ObjectChecksums c;
  c.obj.id = id;
  c.obj.MyRnd = 1000 + id;
  c.obj.type = type;
  return c;
}

constexpr uint16_t kPlayerInfo = 0x0300, kLevelLoaded = 0x0500, kSyncRequest = 0x1000,
                   kSyncRequests = 0x1001, kSyncFinished = 0x1200, kHostingChar = 0x0701;

TEST(ClientJoinTest, StateNamesAndConnectErrorTexts) {
  struct Case {
    int32_t reason;
    const char* text;
  };
  const Case cases[] = {{2, "DB:net_wrong_version"}, {3, "DB:net_host_left_game"}, {4, "DB:net_max_players"},
                        {5, "DB:net_timeout"},       {6, "DB:net_udp_failed"},
                        {9, "Server rejected connection for an unknown reason: 9"}};
  for (const Case& c : cases) EXPECT_STREQ(GameNetworkNode::ShowConnectError(c.reason).CStr(), c.text) << c.reason;

  JoinNode node;
  struct Name {
    int32_t state;
    const char* name;
  };
  const Name names[] = {{0, "eDisconnected"}, {1, "eConnected"},      {5, "eLevelLoadedReported"},
                        {6, "eSyncRequested: 0"}, {7, "eSyncing: 0"}, {8, "eSynced"},
                        {10, "eRunningGame"},     {9, "unknown: 9"}};
  for (const Name& n : names) {
    node.SetConnectionState(n.state);
    EXPECT_STREQ(node.GetConnectionStateName().CStr(), n.name);
  }
}

TEST(ClientJoinTest, AnswersOfTheControllerFollowTheState) {
  JoinNode node;
  node.SetConnectionState(0);
  EXPECT_FALSE(node.IsMultiplayer());
  EXPECT_TRUE(node.CanDoAction(0));
  EXPECT_TRUE(node.IsLocalControl());
  node.SetConnectionState(3);
  EXPECT_TRUE(node.IsMultiplayer());
  EXPECT_TRUE(node.IsJoiningNetworkGame(0));
  EXPECT_FALSE(node.IsLocalControl());
  EXPECT_FALSE(node.CanDoAction(0));
  EXPECT_FALSE(node.CanDoAction(0xFF));  // counts as 0
  EXPECT_TRUE(node.CanDoAction(1));
  node.SetConnectionState(10);
  EXPECT_FALSE(node.IsJoiningNetworkGame(0));
  EXPECT_TRUE(node.IsLocalControl());
}

TEST(ClientJoinTest, JoinSequenceWithALevelEqualToTheServers) {
  g_LogTimeSuffix = false;
  JoinNode node;
  node.logNetworkTraffic = 1;
  node.SetLogNetworkTraffic(1);
  node.playerConfigId = "Warrior";
  node.playerName = u"Ann";
  node.SetConnectionState(GameNetworkNode::eConnected);

  node.NetworkUpdate();
  EXPECT_EQ(node.GetConnectionState(), GameNetworkNode::ePlayerInfoSent);
  auto sent = node.SentKinds();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, kPlayerInfo);

  NetMsg::LoadLevelRequest load;
  load.levelPath = "levels/village.lvl";
  load.seed = 77;
  load.gameTime = 123.5;
  load.difficulty = 2;
  node.Receive(PacketOf(std::vector{load}));
  EXPECT_EQ(node.GetConnectionState(), GameNetworkNode::eLoadingLevel);
  EXPECT_EQ(node.GetLoadLevelRequest().seed, 77);
  EXPECT_EQ(node.GetLoadLevelRequest().levelPath, "levels/village.lvl");

  // The frame update has loaded the level.
  node.SetConnectionState(GameNetworkNode::eLevelLoaded);
  node.NetworkUpdate();
  EXPECT_EQ(node.GetConnectionState(), GameNetworkNode::eLevelLoadedReported);
  sent = node.SentKinds();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, kLevelLoaded);

  // No checksums, no elements: nothing to request; the sync ends in the same call.
  node.Receive(MakePacket(0x0F01, 1, 1, {0}));
  EXPECT_EQ(node.GetConnectionState(), GameNetworkNode::eSynced);
  sent = node.SentKinds();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, kSyncRequests);
  EXPECT_EQ(sent[1].first, kSyncFinished);
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_NE(log.find("NetRec: level load levels/village.lvl"), std::string::npos);
  EXPECT_NE(log.find("NetSend: 0 obj syncs requested"), std::string::npos);
  EXPECT_NE(log.find("Net: level synced"), std::string::npos);
  g_LogTimeSuffix = true;
}

TEST(ClientJoinTest, AnUnsafeLevelPathEndsTheConnection) {
  JoinNode node;
  node.SetConnectionState(GameNetworkNode::ePlayerInfoSent);
  NetMsg::LoadLevelRequest load;
  load.levelPath = "../../etc/passwd";
  node.Receive(PacketOf(std::vector{load}));
  EXPECT_EQ(node.GetConnectionState(), GameNetworkNode::ePlayerInfoSent);
  EXPECT_FALSE(node.link.connections[1].open);
}

TEST(ClientJoinTest, MissingElementsAreRequestedAndCountedOnlyWhenAnswered) {
  JoinNode node;
  node.SetConnectionState(GameNetworkNode::eLevelLoadedReported);
  node.Receive(PacketOf(std::vector{Checksum(40), Checksum(41), Checksum(42), Checksum(43)}));
  ASSERT_EQ(node.GetReceivedChecksums().size(), 4u);
  node.Receive(MakePacket(0x0F01, 1, 1, {0}));
  EXPECT_EQ(node.GetConnectionState(), GameNetworkNode::eSyncRequested);
  EXPECT_EQ(node.GetSyncsRequested(), 4);
  EXPECT_EQ(node.GetSyncsToReceive(), 4);
  auto sent = node.SentKinds();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], std::make_pair(kSyncRequest, 4));  // stacked in one packet
  EXPECT_EQ(sent[1].first, kSyncRequests);

  auto notExisting = [](int32_t id) {
    NetMsg::ObjNotExisting n;
    n.obj = Checksum(id).obj;
    return n;
  };
  // An answer nobody asked for, and the same answer twice, change nothing.
  node.Receive(PacketOf(std::vector{notExisting(99)}));
  EXPECT_EQ(node.GetSyncsToReceive(), 4);
  node.Receive(PacketOf(std::vector{notExisting(40), notExisting(40), notExisting(41), notExisting(42)}));
  EXPECT_EQ(node.GetSyncsToReceive(), 1);
  EXPECT_FLOAT_EQ(node.GetJoinProgress(), 0.75f);
  EXPECT_EQ(node.GetConnectionState(), GameNetworkNode::eSyncRequested);
  EXPECT_TRUE(node.SentKinds().empty());

  node.Receive(PacketOf(std::vector{notExisting(43)}));
  EXPECT_EQ(node.GetSyncsToReceive(), 0);
  EXPECT_EQ(node.GetConnectionState(), GameNetworkNode::eSynced);
  sent = node.SentKinds();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, kSyncFinished);
}

TEST(ClientJoinTest, TheMainCharacterArrivesAndTheDeferredPacketsFollow) {
  JoinNode node;
  CreatureObj* hero = new CreatureObj();
  node.GetWorld().AddObj(hero, 0, false);
  node.SetMainCharacter(hero);
  node.SetConnectionState(GameNetworkNode::eSynced);
  NetMsg::ChatMessage chat;
  chat.text = u"hello";
  node.Receive(PacketOf(std::vector{chat}));
  EXPECT_TRUE(node.chatMessages.empty());  // held back while joining

  NetMsg::SetMainChar message;
  message.pos.obj.id = 300;
  message.pos.x = 64.0f;
  message.pos.y = 96.0f;
  message.pos.packedAngle = PackFloat(1.0f);
  message.tag = 555;
  node.Receive(PacketOf(std::vector{message}));
  EXPECT_EQ(node.GetConnectionState(), GameNetworkNode::eRunningGame);
  EXPECT_EQ(hero->objectId, 300);
  EXPECT_EQ(node.GetWorld().GetObj(300), hero);
  EXPECT_EQ(hero->MyRnd, 555);
  EXPECT_FLOAT_EQ(hero->x, 64.0f);
  EXPECT_FLOAT_EQ(hero->angle, 1.0f);
  EXPECT_FALSE(node.SendPositionIfMoved(hero));  // the server knows where it is
  ASSERT_EQ(node.chatMessages.size(), 1u);
  EXPECT_EQ(std::u16string(node.chatMessages[0].text.CStr()), u"hello");
}

// The server names a player's character after the player; the client's own copy takes that
// name too, so its chat lines go out under the player's name, not the character kind's.
TEST(ClientJoinTest, TheMainCharacterTakesThePlayersNameForItsChatLines) {
  JoinNode node;
  CreatureObj* hero = new CreatureObj();
  hero->SetName(wString(u"Hero"));
  node.GetWorld().AddObj(hero, 0, false);
  node.SetMainCharacter(hero);
  node.playerName = wString(u"Hana");
  node.SetConnectionState(GameNetworkNode::eSynced);
  NetMsg::SetMainChar message;
  message.pos.obj.id = 300;
  node.Receive(PacketOf(std::vector{message}));
  EXPECT_EQ(std::u16string(hero->GetDisplayName().CStr()), u"Hana");

  node.SentKinds();
  ASSERT_TRUE(node.SendChatMessage(wString(u"Ready?")));
  ASSERT_FALSE(node.link.connections[1].committed.empty());
  // The line as another client reads it.
  JoinNode other;
  other.SetConnectionState(GameNetworkNode::eRunningGame);
  other.Receive(node.link.connections[1].committed.back());
  ASSERT_EQ(other.chatMessages.size(), 1u);
  EXPECT_EQ(std::u16string(other.chatMessages[0].sender.CStr()), u"Hana");
  EXPECT_EQ(std::u16string(other.chatMessages[0].text.CStr()), u"Ready?");
}

TEST(ClientJoinTest, DisconnectRequestAndOldServersEndTheGame) {
  struct Case {
    std::vector<uint8_t> packet;
    int32_t stateAfter;
  };
  NetMsg::DisconnectRequest full;
  full.reason = 4;
  NetMsg::ServerInfo old, current;
  old.version = 0xFF;
  current.version = 0x100;
  current.maxFrameRate = 20.0f;
  const Case cases[] = {
      {PacketOf(std::vector{full}), 0},
      {PacketOf(std::vector{old}), 0},
      {PacketOf(std::vector{current}), GameNetworkNode::eRunningGame},
  };
  for (const Case& c : cases) {
    JoinNode node;
    node.SetConnectionState(GameNetworkNode::eRunningGame);
    node.Receive(c.packet);
    EXPECT_EQ(node.GetConnectionState(), c.stateAfter);
    EXPECT_EQ(node.GetTcpConnection(), c.stateAfter ? 1 : -1);
  }
  JoinNode node;
  node.SetConnectionState(GameNetworkNode::eRunningGame);
  node.Receive(PacketOf(std::vector{current}));
  EXPECT_EQ(node.serverMaxFrameRate, 20.0f);
}

// A server on loopback that answers each TCP connection with the accept record; with udp it
// first opens a UDP connection to the port the client's TCP connection came from, as the
// dedicated server does, and names its own port in the record.
class AcceptingServer {
 public:
  explicit AcceptingServer(uint32_t reason, bool udp = false) : reason(reason), udp(udp) {
    ok = node.Start(0);
    port = node.GetListeningPort();
    worker = std::thread([this] { Serve(); });
  }
  ~AcceptingServer() {
    stop = true;
    worker.join();
    node.Shutdown();
  }
  void Serve() {
    const auto end = Clock::now() + TimeLimit(std::chrono::seconds(10));
    while (!stop && Clock::now() < end) {
      NetworkEvent e;
      while (node.GetEvent(e)) {
        NetworkConnectionInfo info;
        if (e.type != kEventSendStarted || !node.GetConnectionInfo(e.connectionID, info) ||
            info.protocol != kProtocolTcp)
          continue;
        uint16_t udpPort = 0;
        if (udp) {
          udpConnection = node.StartClientByName({kProtocolUdp, info.address, info.sendRemotePort}, 0);
          NetworkConnectionInfo udpInfo;
          if (udpConnection >= 0 && node.GetConnectionInfo(udpConnection, udpInfo)) udpPort = udpInfo.sendLocalPort;
        }
        const uint8_t record[6] = {uint8_t(udpPort), uint8_t(udpPort >> 8), uint8_t(reason), uint8_t(reason >> 8), 0, 0};
        node.WritePartial(e.connectionID, record, 6);
        node.CommitRecord(e.connectionID);
        ++accepted;
      }
      if (udpConnection >= 0 && node.GetNumBytesWaiting(udpConnection) > 0) {
        udpBytes = node.GetNumBytesWaiting(udpConnection);
        node.ReadRecord(udpConnection, nullptr);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  NetworkNode node;
  uint32_t reason;
  bool udp;
  bool ok = false;
  uint16_t port = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> accepted{0};
  std::atomic<int32_t> udpConnection{-1};
  std::atomic<int32_t> udpBytes{0};
  std::thread worker;
};

TEST(ClientJoinTest, JoinsWithAUdpConnectionThatTheServerHears) {
  AcceptingServer server(0, true);
  ASSERT_TRUE(server.ok);
  GameNetworkNode client;
  client.networkDummyDataInterval = 0.0f;
  ASSERT_TRUE(client.networkUseUDP);
  ASSERT_TRUE(client.StartNetworkNode());
  int32_t reason = -1;
  ASSERT_TRUE(client.ConnectToServerRetry("127.0.0.1", server.port, false, &reason, 3.0));
  EXPECT_GE(client.GetUdpConnection(), 0);
  // The opening datagram (a keep-alive of 8 bytes behind the packet header) reaches the server.
  const auto end = Clock::now() + TimeLimit(std::chrono::seconds(3));
  while (server.udpBytes.load() == 0 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(server.udpBytes.load(), kGamePacketHeaderSize + 8);
  client.Disconnect();
}

// Starts the client's node for a join over TCP alone that sends no dummy data.
void StartQuietTcpClient(GameNetworkNode& client) {
  client.networkUseUDP = false;
  client.networkDummyDataInterval = 0.0f;
  ASSERT_TRUE(client.StartNetworkNode());
}

TEST(ClientJoinTest, ConnectsOverLoopbackAndKnowsItsServerAgain) {
  AcceptingServer server(0);
  ASSERT_TRUE(server.ok);
  GameNetworkNode client;
  int32_t reason = -1;
  ASSERT_NO_FATAL_FAILURE(StartQuietTcpClient(client));
  ASSERT_TRUE(client.ConnectToServerRetry("127.0.0.1", server.port, true, &reason, 3.0));
  EXPECT_EQ(reason, 0);
  EXPECT_EQ(client.GetConnectionState(), GameNetworkNode::eConnected);
  EXPECT_GE(client.GetTcpConnection(), 0);
  EXPECT_EQ(client.GetUdpConnection(), -1);
  EXPECT_EQ(client.GetCurrentSendPacketHeader().kind, 0);  // the hosting flag went out flushed
  const int32_t tcp = client.GetTcpConnection();
  // The same address text and port: the connection stays.
  ASSERT_TRUE(client.ConnectToServerRetry("127.0.0.1", server.port, false, &reason, 3.0));
  EXPECT_EQ(client.GetTcpConnection(), tcp);
  EXPECT_EQ(server.accepted.load(), 1);
  client.Disconnect();
  EXPECT_EQ(client.GetConnectionState(), 0);
  EXPECT_EQ(client.GetTcpConnection(), -1);
  (void)kHostingChar;
}

TEST(ClientJoinTest, AFullServerEndsTheJoinAtOnceWithItsReason) {
  AcceptingServer server(GameNetworkNode::kReasonMaxPlayers);
  ASSERT_TRUE(server.ok);
  GameNetworkNode client;
  client.networkUseUDP = false;
  ASSERT_TRUE(client.StartNetworkNode());
  int32_t reason = -1;
  // The retry window is far longer than any machine needs for one refused connection: a client
  // that waits it out instead of ending at the refusal is caught without timing the refusal.
  constexpr double kRetryWindow = 600.0;
  const auto start = Clock::now();
  EXPECT_FALSE(client.ConnectToServerRetry("127.0.0.1", server.port, false, &reason, kRetryWindow));
  EXPECT_LT(Clock::now() - start, std::chrono::duration<double>(kRetryWindow / 2));
  EXPECT_EQ(server.accepted.load(), 1);
  EXPECT_EQ(reason, GameNetworkNode::kReasonMaxPlayers);
  EXPECT_STREQ(GameNetworkNode::ShowConnectError(reason).CStr(), "DB:net_max_players");
  EXPECT_EQ(client.GetConnectionState(), 0);
}

// Polls the client's connection events until its state is 0 or the time is up.
bool PollUntilDisconnected(GameNetworkNode& client) {
  const auto end = Clock::now() + TimeLimit(std::chrono::seconds(3));
  while (Clock::now() < end) {
    client.PollNetwork();
    if (client.GetConnectionState() == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(ClientJoinTest, ALostUdpConnectionAloneEndsTheGameButOtherLossesDoNot) {
  AcceptingServer server(0);
  ASSERT_TRUE(server.ok);
  GameNetworkNode client;
  int32_t reason = -1;
  ASSERT_NO_FATAL_FAILURE(StartQuietTcpClient(client));
  ASSERT_TRUE(client.ConnectToServerRetry("127.0.0.1", server.port, false, &reason, 3.0));
  NetworkNode& transport = client.GetNetworkNode();
  // Two UDP peers of the client; a peer's disconnect frame ends the client's connection to it.
  NetworkNode peer;
  ASSERT_TRUE(peer.Start());
  int32_t udp = -1, udpPeer = -1, stranger = -1, strangerPeer = -1;
  ASSERT_TRUE(StartUdpPair(transport, peer, udp, udpPeer));
  ASSERT_TRUE(StartUdpPair(transport, peer, stranger, strangerPeer));
  // Both ends receive before a disconnect frame can be heard.
  auto waitForReceivers = [](NetworkNode& node, int32_t a, int32_t b) {
    bool seenA = false, seenB = false;
    const auto end = Clock::now() + TimeLimit(std::chrono::seconds(3));
    while (Clock::now() < end && !(seenA && seenB)) {
      NetworkEvent e;
      while (node.GetEvent(e)) {
        if (e.type != kEventReceiveStarted) continue;
        seenA = seenA || e.connectionID == a;
        seenB = seenB || e.connectionID == b;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return seenA && seenB;
  };
  ASSERT_TRUE(waitForReceivers(transport, udp, stranger));
  ASSERT_TRUE(waitForReceivers(peer, udpPeer, strangerPeer));
  client.SetConnections(client.GetTcpConnection(), udp);
  client.SetConnectionState(GameNetworkNode::eRunningGame);

  // A connection that is not the game's (one given up while connecting, say) is no loss.
  peer.CloseConnection(strangerPeer, true);
  // The close is heard within milliseconds; the bound is for a machine under heavy load.
  const auto end = Clock::now() + TimeLimit(std::chrono::seconds(15));
  while (Clock::now() < end && transport.IsConnected(stranger, false)) {
    client.PollNetwork();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  client.PollNetwork();
  EXPECT_FALSE(transport.IsConnected(stranger, false));
  EXPECT_EQ(client.GetConnectionState(), GameNetworkNode::eRunningGame);

  peer.CloseConnection(udpPeer, true);
  EXPECT_TRUE(PollUntilDisconnected(client));
  EXPECT_EQ(client.GetTcpConnection(), -1);
  EXPECT_EQ(client.GetUdpConnection(), -1);
  peer.Shutdown();
}

TEST(ClientJoinTest, ALevelTheClientCannotLoadEndsTheJoin) {
  WriteEmptyAnimationCycles();
  JoinNode node;
  node.SetConnectionState(GameNetworkNode::ePlayerInfoSent);
  NetMsg::LoadLevelRequest load;
  load.levelPath = "levels/nowhere.cfg";
  node.Receive(PacketOf(std::vector{load}));
  ASSERT_EQ(node.GetConnectionState(), GameNetworkNode::eLoadingLevel);
  node.GameMove(0.02f);
  EXPECT_EQ(node.GetConnectionState(), 0);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Can not load the server's level levels/nowhere.cfg"),
            std::string::npos);
}

TEST(ClientJoinTest, NoServerEndsInTheTimeout) {
  // A port nobody listens on: every attempt fails until the limit.
  NetworkNode probe;
  ASSERT_TRUE(probe.Start(0));
  const uint16_t port = probe.GetListeningPort();
  probe.Shutdown();
  GameNetworkNode client;
  client.networkUseUDP = false;
  ASSERT_TRUE(client.StartNetworkNode());
  int32_t reason = -1;
  EXPECT_FALSE(client.ConnectToServerRetry("127.0.0.1", port, false, &reason, 0.3));
  EXPECT_EQ(reason, GameNetworkNode::kReasonTimeout);
}

}  // namespace
