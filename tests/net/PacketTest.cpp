#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/Error.h"
#include "TestSupport.h"
#include "tests/net/TestNode.h"

using namespace NetMsg;

namespace {

GamePacketHeader HeaderOf(const std::vector<uint8_t>& record) { return GamePacketHeader::Decode(record.data()); }

PosUpdate Pos(int32_t id) {
  PosUpdate p;
  p.obj = {id, 0};
  return p;
}

std::vector<uint8_t> Packet(const auto& message, int32_t count = 1) {
  using T = Traits<std::decay_t<decltype(message)>>;
  std::vector<uint8_t> unit = EncodeUnit(message), units;
  for (int32_t i = 0; i < count; ++i) units.insert(units.end(), unit.begin(), unit.end());
  return MakePacket(T::kKind, count, static_cast<int32_t>(unit.size()), units);
}

std::vector<uint16_t> HandledKinds(const TestNode& node) {
  std::vector<uint16_t> kinds;
  for (const auto& h : node.handled) kinds.push_back(h.first);
  return kinds;
}

}  // namespace

TEST(GamePacketSend, UnitsOfOneKindStackUntilAnotherKindOrChannel) {
  TestNode node;
  node.Connect(true);
  ASSERT_TRUE(node.SendUnit(Pos(1)));
  ASSERT_TRUE(node.SendUnit(Pos(2)));
  ASSERT_TRUE(node.FlushPacket());
  auto& udp = node.link.connections[2].committed;
  ASSERT_EQ(udp.size(), 1u);
  EXPECT_EQ(HeaderOf(udp[0]).count, 2);
  EXPECT_EQ(HeaderOf(udp[0]).bytesPerUnit, 18);
  EXPECT_EQ(udp[0].size(), 12u + 36u);

  // A chat line between two positions closes the first packet.
  udp.clear();
  ASSERT_TRUE(node.SendUnit(Pos(1)));
  ASSERT_TRUE(node.SendUnit(ChatMessage{u"a", u"b"}));
  ASSERT_TRUE(node.SendUnit(Pos(2)));
  ASSERT_TRUE(node.FlushPacket());
  EXPECT_EQ(udp.size(), 2u);
  ASSERT_EQ(node.link.connections[1].committed.size(), 1u);
  EXPECT_EQ(HeaderOf(node.link.connections[1].committed[0]).kind, 0x0200);

  // Without a UDP connection each position unit travels in a TCP packet of its own.
  TestNode tcpOnly;
  tcpOnly.Connect(false);
  ASSERT_TRUE(tcpOnly.SendUnit(Pos(1)));
  ASSERT_TRUE(tcpOnly.SendUnit(Pos(2)));
  ASSERT_TRUE(tcpOnly.FlushPacket());
  auto& tcp = tcpOnly.link.connections[1].committed;
  ASSERT_EQ(tcp.size(), 2u);
  EXPECT_EQ(HeaderOf(tcp[0]).count, 1);
  EXPECT_EQ(HeaderOf(tcp[1]).count, 1);
}

TEST(GamePacketSend, StackLimit) {
  TestNode node;
  node.Connect(false);
  node.SetStackLimit(65536, 0.5);
  EXPECT_EQ(node.GetStackLimit(), 32768);
  for (int i = 0; i < 2731; ++i) ASSERT_TRUE(node.SendUnit(SetHealth{{i, 0}, 1.0f}));
  ASSERT_TRUE(node.FlushPacket());
  auto& tcp = node.link.connections[1].committed;
  ASSERT_EQ(tcp.size(), 2u);
  EXPECT_EQ(HeaderOf(tcp[0]).count, 2730);
  EXPECT_EQ(HeaderOf(tcp[1]).count, 1);
  node.SetStackLimit(3, 0.5);
  EXPECT_EQ(node.GetStackLimit(), 2);
}

TEST(GamePacketSend, VariableUnitsFlushAndConsistency) {
  TestNode node;
  node.Connect(false);
  auto& tcp = node.link.connections[1].committed;

  // Nothing open: nothing written.
  EXPECT_TRUE(node.FlushPacket());
  EXPECT_TRUE(tcp.empty());

  // A variable-size unit gets a packet of its own whose header carries its size.
  CreatureCurAction action{3, "attack"};
  ASSERT_TRUE(node.SendUnit(action));
  ASSERT_TRUE(node.SendUnit(action));
  ASSERT_TRUE(node.FlushPacket());
  ASSERT_EQ(tcp.size(), 2u);
  EXPECT_EQ(HeaderOf(tcp[0]).count, 1);
  EXPECT_EQ(HeaderOf(tcp[0]).bytesPerUnit, static_cast<int32_t>(EncodeUnit(action).size()));
  EXPECT_EQ(node.GetCurrentSendPacketHeader().kind, 0);
  EXPECT_EQ(node.GetCurrentSendPacketHeader().bytesPerUnit, -1);

  // SendString writes a counted string into the open packet.
  tcp.clear();
  ASSERT_TRUE(node.BeginPacket(-1, 0, 0x4400));
  int32_t id = 3;
  ASSERT_TRUE(node.WriteData(&id, 4, false));
  ASSERT_TRUE(node.SendString("attack"));
  ASSERT_TRUE(node.FlushPacket());
  ASSERT_EQ(tcp.size(), 1u);
  EXPECT_EQ(tcp[0], Packet(action));

  // A fixed-size writer that writes fewer bytes than announced.
  ASSERT_TRUE(node.BeginPacket(18, 0, 0x0100));
  ASSERT_TRUE(node.WriteData("0123456789", 10, false));
  try {
    node.FlushPacket();
    FAIL() << "no error";
  } catch (const ErrorMsg& e) {
    EXPECT_STREQ(e.className, "GameNetworkNode");
    EXPECT_EQ(std::string(e.message),
              "Internal error: m_CurrentSendPacketHeader.BytesPerUnit != m_PartialSend, data ID:256");
  }
}

TEST(GamePacketSend, UnitLargerThanTheQueueDisconnects) {
  TestNode node;
  node.Connect(false);
  node.link.connections[1].sendCapacity = 20;
  try {
    node.SendUnit(CreatureCurAction{1, "a very long action name"});
    FAIL() << "no error";
  } catch (const ErrorMsg& e) {
    EXPECT_EQ(std::string(e.message), "Internal error: send buffer overflow");
  }
  EXPECT_EQ(node.disconnects, 1);
  // A closed connection makes the write fail without waiting.
  node.FlushPacket();
  node.link.connections[1].open = false;
  EXPECT_FALSE(node.SendUnit(CreatureCurAction{1, "a very long action name"}));
}

TEST(GamePacketSend, AQueueEmptiedAfterAFailedWriteTakesTheUnit) {
  // The queue is full when the unit is written, and the send thread empties it before the
  // writer asks whether anything is pending: the unit fits now and must not be an overflow.
  TestNode node;
  node.Connect(false);
  FakeLink::Connection& tcp = node.link.connections[1];
  tcp.sendCapacity = 40;
  ASSERT_TRUE(node.SendUnit(CreatureCurAction{1, "first"}));
  ASSERT_TRUE(node.FlushPacket());
  tcp.drainOnPendingCheck = true;
  EXPECT_TRUE(node.SendUnit(CreatureCurAction{1, "second action"}));
  EXPECT_EQ(node.disconnects, 0);
}

TEST(GamePacketReceive, JoinDefersAndReplaysAfterSetMainChar) {
  TestNode node;
  node.Connect(true);
  node.state = 6;
  node.link.Receive(1, Packet(ChatMessage{u"x", u"over tcp"}));
  node.link.Receive(2, Packet(ChatMessage{u"x", u"over udp"}));
  node.link.Receive(2, Packet(Pos(4)));
  node.link.Receive(1, Packet(ObjectSync{{0, {1, 2, 4}, {}}}));
  node.link.Receive(1, Packet(LevelInitSync{{0, {1, 2, 4}, {}}}));
  node.ReceivePackets();
  // Only the join-time sync is handled; TCP packets wait, UDP packets are lost.
  EXPECT_EQ(HandledKinds(node), (std::vector<uint16_t>{0x1101}));
  EXPECT_GT(node.GetDeferredBytes(), 0);

  // A position over UDP in state 7 is dropped too.
  node.state = 7;
  node.link.Receive(2, Packet(Pos(5)));
  node.ReceivePackets();
  EXPECT_EQ(node.handled.size(), 1u);
  node.link.Receive(1, Packet(SetMainChar{Pos(3), 0}));
  node.ReceivePackets();
  EXPECT_EQ(HandledKinds(node), (std::vector<uint16_t>{0x1101, 0x0700, 0x0200, 0x1100}));
  EXPECT_EQ(node.GetDeferredBytes(), 0);
  ChatMessage chat;
  ASSERT_TRUE(DecodeUnit(node.handled[2].second.data(), node.handled[2].second.size(), chat));
  EXPECT_EQ(chat.text, u"over tcp");
  EXPECT_TRUE(node.link.connections[1].received.empty());
  EXPECT_TRUE(node.link.connections[2].received.empty());
}

TEST(GamePacketReceive, FiftyLevelInitSyncsPerCall) {
  TestNode node;
  node.Connect(true);
  for (int i = 0; i < 60; ++i) node.link.Receive(1, Packet(LevelInitSync{{0, {i, 0, 4}, {}}}));
  node.link.Receive(2, Packet(TimeSync{1.0}));
  node.ReceivePackets();
  EXPECT_EQ(node.handled.size(), 50u);
  node.ReceivePackets();
  EXPECT_EQ(node.handled.size(), 61u);
  // TCP before UDP.
  EXPECT_EQ(node.handled.back().first, 0x2800);
}

TEST(GamePacketReceive, InvalidMagicIsWrittenOnceAndDropsTheConnection) {
  GamePacketIO::s_WriteInvalidPacket = true;
  std::vector<uint8_t> bad = Packet(TimeSync{2.0});
  bad[0] = 0xC1;
  for (int round = 0; round < 2; ++round) {
    TestNode node;
    node.Connect(false);
    std::vector<uint8_t> packet = bad;
    packet[12] = static_cast<uint8_t>(round);
    node.link.Receive(1, packet);
    node.ReceivePackets();
    EXPECT_TRUE(node.handled.empty());
    EXPECT_FALSE(node.link.connections[1].open);
    // Only the first invalid packet of the run is kept.
    std::vector<uint8_t> first = bad;
    first[12] = 0;
    EXPECT_EQ(ReadWholeFile("invalid_packet.dat"), std::string(first.begin(), first.end()));
  }
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Warning:GameNetworkNode: Invalid network packet received (TCP)"),
            std::string::npos);
}

TEST(GamePacketReceive, ShortRecordsAreDroppedAndBadHeadersDropTheConnection) {
  // A record shorter than the header is dropped with a warning; the packet behind it is read.
  TestNode node;
  node.Connect(true);
  node.link.Receive(2, {1, 2, 3, 4, 5});
  node.link.Receive(2, Packet(TimeSync{3.0}));
  node.ReceivePackets();
  EXPECT_EQ(HandledKinds(node), (std::vector<uint16_t>{0x2800}));
  EXPECT_TRUE(node.link.connections[2].open);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("_ReceivePartial with header failed (UDP): 5"), std::string::npos);

  // Count and unit size must account for the record exactly.
  struct Case {
    const char* name;
    int32_t count, bytesPerUnit;
    size_t unitBytes;
  };
  const Case cases[] = {
      {"count above the record", 3, 18, 36},  {"count below the record", 1, 18, 36},
      {"negative count", -1, 18, 0},          {"negative unit size", 2, -18, 0},
      {"huge unit size", 1, 0x7FFFFFFF, 18},  {"count times size wraps", 0x40000000, 4, 0},
      {"kind 0", 1, 18, 18},
  };
  for (const Case& c : cases) {
    TestNode target;
    target.Connect(false);
    std::vector<uint8_t> packet = MakePacket(std::strcmp(c.name, "kind 0") ? 0x0100 : 0, c.count, c.bytesPerUnit,
                                             std::vector<uint8_t>(c.unitBytes, 0));
    target.link.Receive(1, packet);
    target.link.Receive(1, Packet(TimeSync{1.0}));
    target.ReceivePackets();
    EXPECT_TRUE(target.handled.empty()) << c.name;
    EXPECT_FALSE(target.link.connections[1].open) << c.name;
  }
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Invalid network packet size received (TCP)"), std::string::npos);
}

TEST(GamePacketReceive, PiecewiseReadsAndRewind) {
  // A handler of its own reads a unit piecewise, then finishes it with a whole-unit read.
  class PiecewiseNode : public TestNode {
   public:
    void DispatchPacket() override {
      int32_t id = 0;
      char name[3] = {};
      int32_t length = 0;
      ok = ReceivePacket(4, &id) && ReceivePacket(4, &length) && !ReceivePacket(100, name) && ReceivePacket(2, name);
      std::vector<uint8_t> rest(64);
      units = ReceivePacket(rest.data(), static_cast<int32_t>(rest.size()), 1);
      RewindPacket();
      int32_t again = 0;
      rewound = ReceivePacket(4, &again) && again == id;
      readId = id;
      text = name;
    }
    bool ok = false, rewound = false;
    int32_t units = 0, readId = 0;
    std::string text;
  } node;
  node.Connect(false);
  node.link.Receive(1, Packet(CreatureCurAction{42, "abc"}));
  node.ReceivePackets();
  EXPECT_TRUE(node.ok);
  EXPECT_EQ(node.readId, 42);
  EXPECT_EQ(node.text, "ab");
  EXPECT_EQ(node.units, 1);
  EXPECT_TRUE(node.rewound);
}

namespace {

// A packet node with the dedicated server's check of each record before it is committed.
class ServerSideNode : public TestNode {
 protected:
  bool IsPacketDedicatedServer() override { return true; }
};

// The message of the error a flush raised, empty when none.
std::string FlushError(GamePacketIO& node) {
  try {
    node.FlushPacket();
  } catch (const ErrorMsg& e) {
    return e.message;
  }
  return "";
}

}  // namespace

TEST(GamePacketSend, TheServerCommitsOnlyRecordsThatBeginWithAPacketHeader) {
  const std::string failed = "Internal error - _ValidateCurrentPacket failed!";
  struct Case {
    const char* what;
    uint16_t kind;
    int32_t keepPending;  // bytes of the record left before the flush, -1 all
    bool closed;          // the connection is gone before the flush
    bool refused;
  };
  const Case cases[] = {
      {"lowest kind", 0x0100, -1, false, false},
      {"highest kind", 0xFFFE, -1, false, false},
      {"kind below the range", 0x00FF, -1, false, true},
      {"kind 0xFFFF", 0xFFFF, -1, false, true},
      {"record shorter than a header", 0x0100, 5, false, true},
      {"short record of a closed connection", 0x0100, 5, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerSideNode node;
    node.Connect(false);
    FakeLink::Connection& tcp = node.link.connections[1];
    ASSERT_TRUE(node.BeginPacket(4, 0, c.kind));
    ASSERT_TRUE(node.WriteData("abcd", 4, false));
    if (c.keepPending >= 0) tcp.pending.resize(size_t(c.keepPending));
    tcp.open = !c.closed;
    EXPECT_EQ(FlushError(node), c.refused ? failed : "");
    if (c.refused) {
      EXPECT_TRUE(tcp.committed.empty());
    } else if (!c.closed) {
      ASSERT_EQ(tcp.committed.size(), 1u);
      EXPECT_EQ(HeaderOf(tcp.committed[0]).kind, c.kind);
    }
    // The client build commits the same record unchecked.
    TestNode client;
    client.Connect(false);
    ASSERT_TRUE(client.BeginPacket(4, 0, c.kind));
    ASSERT_TRUE(client.WriteData("abcd", 4, false));
    if (c.keepPending >= 0) client.link.connections[1].pending.resize(size_t(c.keepPending));
    EXPECT_EQ(FlushError(client), "");
  }
  // Without a send connection there is nothing to check.
  ServerSideNode idle;
  EXPECT_FALSE(idle.ValidateCurrentPacket());
}
