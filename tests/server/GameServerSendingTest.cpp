// The server's send path: which clients a target addresses, the connection each client's copy
// travels, the room test, and the dropping of a client that does not read.
#include <gtest/gtest.h>

#include <set>

#include "ServerTestSupport.h"

namespace {

constexpr int32_t kAllBut = int32_t(0x80000000u);

NetMsg::DisconnectRequest Request(int32_t reason) {
  NetMsg::DisconnectRequest m;
  m.reason = reason;
  return m;
}

struct TargetCase {
  const char* name;
  std::vector<int32_t> states;  // join state of clients 0, 1, ...
  int32_t target, minState;
  std::set<int32_t> reached;
};

TEST(GameServerSendingTest, TargetsReachTheClientsTheyName) {
  const TargetCase cases[] = {
      {"all in game", {10, 7, 10}, -1, 10, {0, 2}},
      {"all but client 2", {7, 10, 7, 3}, 2 | kAllBut, 7, {0, 1}},
      {"all but client 0, lowest state 1", {1, 2, 10}, 0 | kAllBut, 1, {1, 2}},
      {"one client whatever its state", {10, 1}, 1, 10, {1}},
      {"nobody in game", {2, 5}, -1, 10, {}},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    for (size_t i = 0; i < c.states.size(); ++i) server.AddClient(c.states[i], int32_t(10 + i));
    server.SetSendTarget(c.target, c.minState);
    ASSERT_TRUE(server.SendUnit(Request(7), 0, true));
    std::vector<uint8_t> first;
    for (size_t i = 0; i < c.states.size(); ++i) {
      auto records = server.Sent(int32_t(10 + i));
      if (!c.reached.count(int32_t(i))) {
        EXPECT_TRUE(records.empty()) << "client " << i;
        continue;
      }
      ASSERT_EQ(records.size(), 1u) << "client " << i;
      // Every addressed client receives the same bytes, header included.
      if (first.empty()) first = records[0];
      EXPECT_EQ(records[0], first);
      EXPECT_EQ(HeaderOf(records[0]).kind, 0x4001);
      EXPECT_EQ(HeaderOf(records[0]).count, 1);
    }
  }
}

TEST(GameServerSendingTest, ChannelOneUsesEachClientsUdpWhenItHasOne) {
  struct Case {
    bool useUdp;
    int32_t expectedConnectionOfClient0;
  } cases[] = {{true, 20}, {false, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.useUdp);
    TestServer server;
    server.networkUseUDP = c.useUdp;
    server.AddClient(10, 10, 20);  // with UDP
    server.AddClient(10, 11);      // without
    server.SetSendTarget(-1, 10);
    NetMsg::TimeSync sync;
    sync.serverTime = 3.5;
    ASSERT_TRUE(server.SendUnit(sync, 1, true));
    const auto tcp0 = server.Sent(10), udp0 = server.Sent(20), tcp1 = server.Sent(11);
    EXPECT_EQ((c.useUdp ? udp0 : tcp0).size(), 1u);
    EXPECT_TRUE((c.useUdp ? tcp0 : udp0).empty());
    ASSERT_EQ(tcp1.size(), 1u);
    EXPECT_EQ(tcp1[0], c.useUdp ? udp0[0] : tcp0[0]);
  }
  // Channel 0 always takes the TCP connection.
  TestServer server;
  server.AddClient(10, 10, 20);
  server.SetSendTarget(0, 10);
  ASSERT_TRUE(server.SendUnit(Request(1), 0, true));
  EXPECT_EQ(server.Sent(10).size(), 1u);
  EXPECT_TRUE(server.Sent(20).empty());
}

TEST(GameServerSendingTest, RoomIsAskedOfEveryAddressedConnection) {
  TestServer server;
  server.AddClient(10, 10);
  server.AddClient(10, 11);
  server.AddClient(3, 12);
  server.link.Find(10)->sendCapacity = 28;
  server.link.Find(12)->sendCapacity = 0;  // not addressed: its room does not count
  server.SetSendTarget(-1, 10);
  EXPECT_TRUE(server.HasSendRoom(16));  // 16 + 12 header bytes
  server.link.Find(10)->sendCapacity = 27;
  EXPECT_FALSE(server.HasSendRoom(16));
  server.SetSendTarget(1, 10);
  EXPECT_TRUE(server.HasSendRoom(16));
  // Without clients every-client room is there; a missing single client has none.
  TestServer empty;
  empty.SetSendTarget(-1, 10);
  EXPECT_TRUE(empty.HasSendRoom(16));
  empty.SetSendTarget(4, 10);
  EXPECT_FALSE(empty.HasSendRoom(16));
}

TEST(GameServerSendingTest, UnitsForTwoTargetsLeaveAsTwoPackets) {
  TestServer server;
  server.AddClient(10, 10);
  server.AddClient(10, 11);
  NetMsg::PosUpdate pos;
  pos.x = 1.0f;
  server.SetSendTarget(0, 10);
  ASSERT_TRUE(server.SendUnit(pos));
  ASSERT_TRUE(server.SendUnit(pos));  // stacks behind the first
  server.SetSendTarget(-1, 10);
  ASSERT_TRUE(server.SendUnit(pos));
  server.FlushPacket();
  const auto to0 = server.Sent(10), to1 = server.Sent(11);
  ASSERT_EQ(to0.size(), 2u);
  EXPECT_EQ(HeaderOf(to0[0]).count, 2);
  EXPECT_EQ(to0[0].size(), 12u + 2 * 18);
  EXPECT_EQ(HeaderOf(to0[1]).count, 1);
  ASSERT_EQ(to1.size(), 1u);
  EXPECT_EQ(to1[0], to0[1]);
}

TEST(GameServerSendingTest, AClientReachingTheStateMidPacketGetsNoneOfIt) {
  TestServer server;
  server.AddClient(10, 10);
  const int32_t late = server.AddClient(9, 11);
  server.SetSendTarget(-1, 10);
  NetMsg::PosUpdate pos;
  ASSERT_TRUE(server.SendUnit(pos));
  server.GetClient(late)->JoinState = 10;  // while the packet is open
  ASSERT_TRUE(server.SendUnit(pos));
  ASSERT_TRUE(server.FlushPacket());
  const auto to0 = server.Sent(10);
  ASSERT_EQ(to0.size(), 1u);
  EXPECT_EQ(HeaderOf(to0[0]).count, 2);
  EXPECT_TRUE(server.Sent(11).empty());
  EXPECT_TRUE(server.link.Find(11)->pending.empty());
  // The next packet reaches it.
  ASSERT_TRUE(server.SendUnit(pos, 1, true));
  EXPECT_EQ(server.Sent(11).size(), 1u);
}

TEST(GameServerSendingTest, AClientThatDoesNotReadIsDroppedNotWaitedFor) {
  TestServer server;
  server.AddClient(10, 10);
  const int32_t slow = server.AddClient(10, 11, 21);
  server.AddClient(10, 12);
  server.link.Find(11)->sendCapacity = 40;
  server.SetSendTarget(-1, 10);
  NetMsg::ChatMessage chat;
  chat.text = std::u16string(64, u'x');  // more than the slow client's queue holds
  // The packet goes on for the others: the write to everyone succeeds.
  EXPECT_TRUE(server.SendUnit(chat));
  EXPECT_TRUE(server.IsClientDropped(slow));
  // The others got the packet; the dropped client is addressed no more.
  EXPECT_EQ(server.Sent(10).size(), 1u);
  EXPECT_EQ(server.Sent(12).size(), 1u);
  EXPECT_TRUE(server.SendUnit(Request(1), 0, true));
  EXPECT_EQ(server.Sent(10).size(), 1u);
  EXPECT_TRUE(server.Sent(11).empty());
  // The next connection pass removes it and closes both its connections.
  server.ProcessConnectionEvents();
  EXPECT_FALSE(server.IsClientValid(slow));
  EXPECT_FALSE(server.IsClientDropped(slow));
  EXPECT_EQ(server.link.Find(11)->closes, 1);
  EXPECT_EQ(server.link.Find(21)->closes, 1);
  EXPECT_EQ(server.GetClientCount(), 2);
}

// A client that is dropped, or whose connection is lost, while a packet to several clients is
// written: the others still get the whole packet (a header without its unit would make them
// end their connection), and the server reports no internal error.
TEST(GameServerSendingTest, AClientLostMidPacketLeavesTheOthersAWholePacket) {
  struct Case {
    const char* name;
    bool lost;              // the connection of client 1 is gone, not yet noticed
    int64_t slowCapacity;   // else the room of its queue
    int32_t target;
    bool sent;
  };
  const Case cases[] = {
      {"a connection lost before the packet", true, 0, -1, true},
      {"a queue too small for the header", false, 5, -1, true},
      {"a queue too small for the unit", false, 14, -1, true},
      {"all but client 2, client 1 lost", true, 0, 2 | kAllBut, true},
      // A packet to that client alone fails, again without an internal error.
      {"the one client lost", true, 0, 1, false},
      {"the one client's queue too small", false, 5, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    server.AddClient(10, 10);
    const int32_t weak = server.AddClient(10, 11);
    server.AddClient(10, 12);
    if (c.lost) server.link.Find(11)->open = false;
    else server.link.Find(11)->sendCapacity = c.slowCapacity;
    server.SetSendTarget(c.target, 10);
    NetMsg::CreatureKilled killed;
    killed.creature = {7, 3};
    bool sent = false;
    EXPECT_NO_THROW(sent = server.SendUnit(killed, 0, true));
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(server.IsClientDropped(weak), !c.lost);
    for (int32_t connection : {10, 12}) {
      const auto records = server.Sent(connection);
      const bool addressed = c.target == -1 || (c.target == (2 | kAllBut) && connection == 10);
      if (!addressed) {
        EXPECT_TRUE(records.empty()) << connection;
        continue;
      }
      ASSERT_EQ(records.size(), 1u) << connection;
      ASSERT_EQ(records[0].size(), size_t(kGamePacketHeaderSize + 8)) << connection;
      EXPECT_EQ(HeaderOf(records[0]).kind, 0x2300);
      EXPECT_EQ(HeaderOf(records[0]).count, 1);
      EXPECT_EQ(HeaderOf(records[0]).bytesPerUnit, 8);
    }
    EXPECT_TRUE(server.Sent(11).empty());
  }
}

TEST(GameServerSendingTest, WritesToNobodySucceedAndToAMissingClientFail) {
  TestServer server;
  server.AddClient(2, 10);
  server.SetSendTarget(-1, 10);
  EXPECT_TRUE(server.SendUnit(Request(1), 0, true));
  EXPECT_EQ(server.GetCurrentSendPacketHeader().kind, 0);
  server.SetSendTarget(5, 10);
  EXPECT_FALSE(server.SendUnit(Request(1), 0, true));
  EXPECT_TRUE(server.Sent(10).empty());
  EXPECT_TRUE(server.link.Find(10)->pending.empty());
}

TEST(GameServerSendingTest, SetSendTargetClosesTheOpenPacketFirst) {
  TestServer server;
  server.AddClient(10, 10);
  server.SetSendTarget(0, 10);
  NetMsg::PosUpdate pos;
  ASSERT_TRUE(server.SendUnit(pos));
  EXPECT_TRUE(server.Sent(10).empty());
  server.SetSendTarget(-1, 7);
  EXPECT_EQ(server.Sent(10).size(), 1u);
  EXPECT_EQ(server.SendTargetClient(), -1);
  EXPECT_EQ(server.SendTargetMinState(), 7);
}

}  // namespace
