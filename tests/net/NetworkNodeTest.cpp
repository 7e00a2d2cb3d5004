#include "net/NetworkNode.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "AlteredHelo.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "platform/winsock/WinSock.h"
#include "tests/net/UdpPorts.h"

namespace {

using Clock = std::chrono::steady_clock;
const uint32_t kLoopback = platform::inet_addr("127.0.0.1");

std::vector<uint8_t> Pattern(int32_t n, uint8_t seed) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) v[size_t(i)] = uint8_t(seed + i * 13 + i / 251);
  return v;
}

// Reads events until one of the type arrives (its id), or -1 after the time limit. Other
// events are collected into seen when given.
int32_t WaitForEvent(NetworkNode& node, int32_t type, std::vector<NetworkEvent>* seen = nullptr, int timeoutMs = 5000) {
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    NetworkEvent e;
    while (node.GetEvent(e)) {
      if (seen) seen->push_back(e);
      if (e.type == type) return e.connectionID;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return -1;
}

bool Send(NetworkNode& node, int32_t selector, const std::vector<uint8_t>& data) {
  return node.WritePartial(selector, data.data(), int32_t(data.size())) && node.CommitRecord(selector);
}

// The next record of the connection, waiting for it at most the time limit.
std::vector<uint8_t> Receive(NetworkNode& node, int32_t id, int timeoutMs = 5000) {
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    int32_t n = node.GetNumBytesWaiting(id);
    if (n > 0) {
      std::vector<uint8_t> data(static_cast<size_t>(n));
      EXPECT_EQ(node.ReadRecord(id, data.data()), n);
      return data;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return {};
}

NetworkTarget Loopback(uint16_t port, uint32_t protocol = kProtocolTcp) {
  NetworkTarget t;
  t.protocol = protocol;
  t.address = kLoopback;
  t.port = port;
  return t;
}

// A hand-driven peer: a raw TCP socket that speaks the frames itself (or not).
class RawPeer {
 public:
  explicit RawPeer(uint16_t port) {
    s = platform::CreateSocket(platform::kSocketTcp);
    platform::SockAddrIn peer;
    peer.address = kLoopback;
    peer.port = platform::HostToNet16(port);
    connected = platform::connect(s, peer, 2000) == 0;
  }
  ~RawPeer() { Close(); }
  void Close() {
    if (s != platform::INVALID_SOCKET) platform::closesocket(s);
    s = platform::INVALID_SOCKET;
  }
  void SendBytes(const void* data, int32_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    auto end = Clock::now() + TimeLimit(std::chrono::seconds(5));
    while (n > 0 && Clock::now() < end) {
      if (platform::WaitSocket(s, true, 100) <= 0) continue;
      int r = platform::send(s, p, n);
      if (r > 0) {
        p += r;
        n -= r;
      } else if (platform::WSAGetLastError() != platform::WSAEWOULDBLOCK) {
        return;
      }
    }
  }
  void SendHelo() {
    uint8_t frame[kHeloFrameSize];
    MakeHeloFrame(frame, counter, 0, false);
    SendBytes(frame, kHeloFrameSize);
  }
  void SendFrame(int32_t type, const std::vector<uint8_t>& payload, int32_t length) {
    uint8_t header[12] = {};
    MakeFifoHeader(header, type, counter, length);
    SendBytes(header, 12);
    if (!payload.empty()) SendBytes(payload.data(), int32_t(payload.size()));
  }
  // The records as data frames one after another, numbered on from the peer's counter: bytes
  // to send in whatever pieces a test wants.
  std::vector<uint8_t> DataFrames(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> stream;
    for (const auto& record : records) {
      uint8_t header[12] = {};
      MakeFifoHeader(header, kFrameData, counter, int32_t(record.size()));
      stream.insert(stream.end(), header, header + 12);
      stream.insert(stream.end(), record.begin(), record.end());
    }
    return stream;
  }
  // True when the other side has closed (recv gives 0 or a reset) within the time.
  bool SeesClose(int timeoutMs = 5000) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t buffer[4096];
    while (Clock::now() < end) {
      if (platform::WaitSocket(s, false, 50) <= 0) continue;
      int r = platform::recv(s, buffer, sizeof buffer);
      if (r == 0) return true;
      if (r < 0 && platform::WSAGetLastError() != platform::WSAEWOULDBLOCK) return true;
    }
    return false;
  }

  // The next n bytes of the stream; fewer when the time is up or the other side closed.
  std::vector<uint8_t> ReadBytes(int32_t n, int timeoutMs = 5000) {
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    int32_t held = 0;
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (held < n && Clock::now() < end) {
      if (platform::WaitSocket(s, false, 50) <= 0) continue;
      int r = platform::recv(s, bytes.data() + held, n - held);
      if (r == 0 || (r < 0 && platform::WSAGetLastError() != platform::WSAEWOULDBLOCK)) break;
      if (r > 0) held += r;
    }
    bytes.resize(size_t(held));
    return bytes;
  }

  platform::SOCKET s = platform::INVALID_SOCKET;
  bool connected = false;
  int32_t counter = 0;
};

// Greets the server as a new peer: the connection's id once the server starts sending to it,
// -1 when it does not.
int32_t Greet(NetworkNode& server, RawPeer& peer) {
  peer.SendHelo();
  return WaitForEvent(server, kEventSendStarted);
}

// A node started on a free port with a raw peer connected that has greeted it, the connection
// id. A test sets the node up, then calls ASSERT_NO_FATAL_FAILURE(ConnectPeer()).
class NetworkNodePeerTest : public ::testing::Test {
 protected:
  // With noDelay the peer's small writes leave at once.
  void ConnectPeer(bool noDelay = false) {
    ASSERT_TRUE(server.Start(0));
    rawPeer.emplace(server.GetListeningPort());
    if (noDelay) platform::SetNoDelay(rawPeer->s, true);
    id = Greet(server, *rawPeer);
    ASSERT_GE(id, 0);
  }

  NetworkNode server;
  std::optional<RawPeer> rawPeer;
  int32_t id = -1;
};

struct ServerAndClient {
  NetworkNode server, client;
  int32_t serverId = -1, clientId = -1;

  bool Connect() {
    if (!server.Start(0) || !client.Start()) return false;
    clientId = client.StartClient(Loopback(server.GetListeningPort()), 0);
    if (clientId < 0) return false;
    serverId = WaitForEvent(server, kEventSendStarted);
    return serverId >= 0 && server.IsConnected(serverId, true) && client.IsConnected(clientId, true);
  }
};

TEST(NetworkNode, TcpExchangeAndClose) {
  ServerAndClient pair;
  ASSERT_TRUE(pair.Connect());
  NetworkConnectionInfo info;
  ASSERT_TRUE(pair.server.GetConnectionInfo(pair.serverId, info));
  EXPECT_EQ(info.protocol, kProtocolTcp);
  EXPECT_STREQ(info.address.CStr(), "127.0.0.1");
  EXPECT_EQ(info.port, 0);  // the client announced no listening port
  EXPECT_EQ(info.sendLocalPort, pair.server.GetListeningPort());

  // A write to a full queue is refused, not waited for, and the queue may still hold the
  // record before, which its peer has read already (the send thread frees the room once the
  // socket's write returns): each write here waits for room first.
  auto sendWhenRoom = [](NetworkNode& node, int32_t id, const std::vector<uint8_t>& data) {
    node.WaitForSendRoom(id, int32_t(data.size()), 5000);
    return Send(node, id, data);
  };
  // Records below, at and above the packet size (split into several writes), up to the
  // largest frame the default receive queue takes.
  const int32_t sizes[] = {1, 100, 4084, 4085, 5000, 65524};
  for (int32_t n : sizes) {
    std::vector<uint8_t> data = Pattern(n, uint8_t(n));
    ASSERT_TRUE(sendWhenRoom(pair.client, pair.clientId, data)) << n;
    EXPECT_EQ(Receive(pair.server, pair.serverId), data) << n;
    ASSERT_TRUE(sendWhenRoom(pair.server, pair.serverId, data)) << n;
    EXPECT_EQ(Receive(pair.client, pair.clientId), data) << n;
  }
  EXPECT_GT(pair.client.GetBytesSent(), 0u);
  EXPECT_EQ(pair.client.GetBytesSent(), pair.server.GetBytesReceived());

  // A partly read record stays readable from its start.
  ASSERT_TRUE(sendWhenRoom(pair.client, pair.clientId, Pattern(10, 1)));
  auto end = Clock::now() + TimeLimit(std::chrono::seconds(5));
  while (pair.server.GetNumBytesWaiting(pair.serverId) == 0 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  uint8_t part[4];
  EXPECT_EQ(pair.server.ReadPartial(pair.serverId, part, 4), 4);
  EXPECT_EQ(pair.server.ReadPartial(pair.serverId, part, 7), -1);
  pair.server.ResetReadPosition(pair.serverId);
  EXPECT_EQ(Receive(pair.server, pair.serverId), Pattern(10, 1));

  // The game closing a connection itself gets no loss event; the peer does.
  pair.client.CloseConnection(pair.clientId, true);
  EXPECT_FALSE(pair.client.IsConnected(pair.clientId, false));
  EXPECT_EQ(WaitForEvent(pair.server, kEventConnectionLost), pair.serverId);
  EXPECT_FALSE(pair.server.IsConnected(pair.serverId, false));
  EXPECT_EQ(pair.server.ReadRecord(pair.serverId, nullptr), -1);
  NetworkEvent e;
  while (pair.client.GetEvent(e)) EXPECT_NE(e.type, kEventConnectionLost);
}

// A loss the game has not read yet keeps its id taken, even when the game closes the
// connection itself in the meantime: a new connection gets another id, so that the loss the
// game reads later names no connection that is up.
TEST(NetworkNode, AnUnreadLossKeepsItsIdFromTheNextConnection) {
  for (bool closedByTheGame : {false, true}) {
    SCOPED_TRACE(closedByTheGame ? "closed by the game before the loss is read" : "loss left unread");
    ServerAndClient pair;
    ASSERT_TRUE(pair.Connect());
    pair.client.CloseConnection(pair.clientId, true);
    // The polls of the game's other calls carry out the close of the loss.
    auto end = Clock::now() + TimeLimit(std::chrono::seconds(5));
    while (pair.server.IsConnected(pair.serverId, false) && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(pair.server.IsConnected(pair.serverId, false));
    if (closedByTheGame) pair.server.CloseConnection(pair.serverId, true);
    NetworkNode second;
    ASSERT_TRUE(second.Start());
    const int32_t secondId = second.StartClient(Loopback(pair.server.GetListeningPort()), 0);
    ASSERT_GE(secondId, 0);
    // The server has taken the new connection (under the old id, or the one after it).
    const int32_t after = pair.serverId + 1;
    end = Clock::now() + TimeLimit(std::chrono::seconds(5));
    while (!pair.server.IsConnected(pair.serverId, true) && !pair.server.IsConnected(after, true) &&
           Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(pair.server.IsConnected(pair.serverId, true));
    EXPECT_TRUE(pair.server.IsConnected(after, true));
    std::vector<NetworkEvent> seen;
    const int32_t next = WaitForEvent(pair.server, kEventSendStarted, &seen);
    ASSERT_GE(next, 0);
    EXPECT_NE(next, pair.serverId);
    EXPECT_TRUE(pair.server.IsConnected(next, true));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().type, kEventConnectionLost);
    EXPECT_EQ(seen.front().connectionID, pair.serverId);
    // Once read, the loss frees its id for the connection after.
    NetworkNode third;
    ASSERT_TRUE(third.Start());
    ASSERT_GE(third.StartClient(Loopback(pair.server.GetListeningPort()), 0), 0);
    EXPECT_EQ(WaitForEvent(pair.server, kEventSendStarted), pair.serverId);
  }
}

TEST(NetworkNode, SelectorsAddressOneAllOrAllButOne) {
  NetworkNode server;
  ASSERT_TRUE(server.Start(0));
  NetworkNode clients[3];
  int32_t serverIds[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(clients[i].Start());
    ASSERT_GE(clients[i].StartClient(Loopback(server.GetListeningPort()), 0), 0);
    serverIds[i] = WaitForEvent(server, kEventSendStarted);
    ASSERT_GE(serverIds[i], 0);
  }
  ASSERT_TRUE(Send(server, serverIds[1] | NetworkNode::kAllButFlag, Pattern(8, 1)));
  ASSERT_TRUE(Send(server, NetworkNode::kAllConnections, Pattern(8, 2)));
  for (int i = 0; i < 3; ++i) {
    if (i != 1) {
      EXPECT_EQ(Receive(clients[i], 0), Pattern(8, 1)) << i;
    }
    EXPECT_EQ(Receive(clients[i], 0), Pattern(8, 2)) << i;
  }
  EXPECT_FALSE(server.HasRoom(77, 1));
  EXPECT_FALSE(server.CommitRecord(77));
  EXPECT_EQ(server.GetNumBytesWaiting(77), -1);
}

TEST(NetworkNode, UdpExchangeJoinsSplitRecords) {
  NetworkNode a, b;
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  int32_t idA, idB;
  uint16_t portA, portB;
  ASSERT_TRUE(StartUdpPair(a, b, idA, idB, &portA, &portB));
  EXPECT_EQ(WaitForEvent(a, kEventReceiveStarted), idA);
  // 3000 bytes leave as datagrams of 2048 and 964 bytes and arrive as one record.
  const int32_t sizes[] = {1, 2036, 3000, 20000};
  for (int32_t n : sizes) {
    ASSERT_TRUE(Send(a, idA, Pattern(n, uint8_t(n))));
    EXPECT_EQ(Receive(b, idB), Pattern(n, uint8_t(n))) << n;
    ASSERT_TRUE(Send(b, idB, Pattern(n, 3)));
    EXPECT_EQ(Receive(a, idA), Pattern(n, 3)) << n;
  }
  NetworkConnectionInfo info;
  ASSERT_TRUE(a.GetConnectionInfo(idA, info));
  EXPECT_EQ(info.protocol, kProtocolUdp);
  EXPECT_EQ(info.sendLocalPort, portA);
  EXPECT_EQ(info.sendRemotePort, portB);
  // A disconnect frame ends a connected UDP connection at the peer.
  a.CloseConnection(idA, true);
  EXPECT_EQ(WaitForEvent(b, kEventConnectionLost), idB);
}

// A close asked for at once after the start still sends its disconnect frame: the send
// thread may not have run yet, and the frame must not depend on when it is scheduled.
TEST(NetworkNode, ADisconnectRightAfterTheStartReachesThePeer) {
  NetworkNode a, b;
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  for (int round = 0; round < 40; ++round) {
    int32_t idA, idB;
    ASSERT_TRUE(StartUdpPair(b, a, idB, idA));
    a.CloseConnection(idA, true);
    ASSERT_EQ(WaitForEvent(b, kEventConnectionLost, nullptr, 2000), idB) << "round " << round;
    NetworkEvent e;
    while (a.GetEvent(e)) {
    }
  }
}

TEST(NetworkNode, HandshakeOfASilentPeerStallsNobodyAndTimesOut) {
  NetworkNode server;
  server.SetHandshakeTimeout(300);
  ASSERT_TRUE(server.Start(0));
  RawPeer silent(server.GetListeningPort());
  ASSERT_TRUE(silent.connected);
  NetworkNode client;
  ASSERT_TRUE(client.Start());
  ASSERT_GE(client.StartClient(Loopback(server.GetListeningPort()), 0), 0);
  std::vector<NetworkEvent> seen;
  int32_t id = WaitForEvent(server, kEventSendStarted, &seen);
  EXPECT_GE(id, 0);
  EXPECT_TRUE(silent.SeesClose());
  // The warning names the peer that did not answer.
  const size_t warning = ReadLog().find("Warning:NetworkNode: WSA Error: Error 10060: peer 127.0.0.1:");
  ASSERT_NE(warning, std::string::npos) << ReadLog();
  const std::string line = ReadLog().substr(warning, ReadLog().find('\n', warning) - warning);
  EXPECT_NE(line.find(" (TCP) did not answer: A connection attempt failed"), std::string::npos) << line;
  // The message's sentence carries no carriage return of its own into the line.
  EXPECT_EQ(line.find('\r'), std::string::npos) << line;
  EXPECT_NE(line.find("failed to respond.(Time:"), std::string::npos) << line;
  // Only the good client produced events.
  for (const NetworkEvent& e : seen) EXPECT_EQ(e.connectionID, id);
}

// A connect to a peer that never answers: a listening socket whose queue (backlog 0) one
// connection already fills, so the kernel drops the next SYN and the connect runs out of time.
TEST(NetworkNode, AConnectToAPeerThatNeverAnswersNamesThePeer) {
  platform::SOCKET listener = platform::CreateSocket(platform::kSocketTcp);
  ASSERT_NE(listener, platform::INVALID_SOCKET);
  ASSERT_EQ(platform::bind(listener, kLoopback, 0), 0);
  ASSERT_EQ(platform::listen(listener, 0), 0);
  const uint16_t port = uint16_t(platform::GetLocalPort(listener));
  RawPeer filler(port);
  ASSERT_TRUE(filler.connected);
  NetworkNode client;
  client.SetConnectTimeout(300);
  ASSERT_TRUE(client.Start());
  EXPECT_LT(client.StartClient(Loopback(port), 0), 0);
  const std::string expected = "Warning:NetworkNode: WSA Error: Error 10060: peer 127.0.0.1:" + std::to_string(port) +
                               " (TCP) did not answer: A connection attempt failed";
  EXPECT_NE(ReadLog().find(expected), std::string::npos) << ReadLog();
  platform::closesocket(listener);
}

TEST(NetworkNode, LongHandshakeLimitDoesNotDelayOthers) {
  // With a limit far beyond the test's own waits, the good client can only be accepted in
  // time when the silent peer's handshake holds nothing up.
  NetworkNode server;
  server.SetHandshakeTimeout(60000);
  ASSERT_TRUE(server.Start(0));
  RawPeer silent[3] = {RawPeer(server.GetListeningPort()), RawPeer(server.GetListeningPort()), RawPeer(server.GetListeningPort())};
  NetworkNode client;
  ASSERT_TRUE(client.Start());
  int32_t clientId = client.StartClient(Loopback(server.GetListeningPort()), 0);
  ASSERT_GE(clientId, 0);
  int32_t id = WaitForEvent(server, kEventSendStarted);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(Send(client, clientId, Pattern(50, 5)));
  EXPECT_EQ(Receive(server, id), Pattern(50, 5));
  // Shutting down ends the pending handshakes as well.
  server.Shutdown();
  for (RawPeer& p : silent) EXPECT_TRUE(p.SeesClose());
}

TEST(NetworkNode, BadHandshakesAreRefused) {
  struct Case {
    const char* name;
    int32_t type;
    const char* letters;
    uint16_t version;
    const char* warning;
  };
  const Case cases[] = {
      {"wrong letters", kFrameHelo, "HELP", 0x0100, "Warning:NetworkNode: Invalid authentication packet received"},
      {"wrong type", kFrameData, "HELO", 0x0100, "Warning:NetworkNode: Invalid authentication packet received"},
      {"newer version", kFrameHelo, "HELO", 0x0101, "Warning:NetworkNode: Unknown protocol version: 101"},
  };
  NetworkNode server;
  ASSERT_TRUE(server.Start(0));
  for (const Case& c : cases) {
    RawPeer peer(server.GetListeningPort());
    ASSERT_TRUE(peer.connected);
    uint8_t frame[kHeloFrameSize];
    MakeAlteredHeloFrame(frame, 0, c.type, c.letters, c.version);
    peer.SendBytes(frame, kHeloFrameSize);
    EXPECT_TRUE(peer.SeesClose()) << c.name;
    EXPECT_NE(ReadLog().find(c.warning), std::string::npos) << c.name;
  }
  NetworkEvent e;
  EXPECT_FALSE(server.GetEvent(e));
  // An accepted older version works.
  RawPeer older(server.GetListeningPort());
  uint8_t frame[kHeloFrameSize];
  MakeHeloFrame(frame, older.counter, 0, false);
  frame[16] = 0xFF;
  frame[17] = 0x00;
  older.SendBytes(frame, kHeloFrameSize);
  EXPECT_GE(WaitForEvent(server, kEventSendStarted), 0);
}

// The threads of this process (Linux lists one entry a thread).
size_t ThreadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// A refused handshake's connection stays the node's: once its peer sees the close, the next
// Poll has joined its thread and freed it, and a shutdown leaves nothing of the node running.
TEST(NetworkNode, RefusedHandshakesAreJoinedAndFreedByTheNode) {
  // The malformed HELO a peer once sent: a bad check word and "HE" for "HELO".
  const uint8_t helo[kHeloFrameSize] = {0x11, 0, 0, 0, 0x0a, 0, 0, 0, 0x1c, 0xb8, 0, 0, 'H', 'E'};
  const size_t before = ThreadCount();
  NetworkNode server;
  ASSERT_TRUE(server.Start(0));
  const size_t listening = ThreadCount();
  ASSERT_EQ(listening, before + 1);
  std::vector<std::unique_ptr<RawPeer>> peers;
  for (int i = 0; i < 8; ++i) {
    peers.push_back(std::make_unique<RawPeer>(server.GetListeningPort()));
    ASSERT_TRUE(peers.back()->connected);
    peers.back()->SendBytes(helo, kHeloFrameSize);
  }
  for (auto& peer : peers) EXPECT_TRUE(peer->SeesClose());
  server.Poll();
  EXPECT_LE(ThreadCount(), listening);
  NetworkEvent e;
  EXPECT_FALSE(server.GetEvent(e));
  // A refusal racing the shutdown: the node joins it as well.
  RawPeer late(server.GetListeningPort());
  ASSERT_TRUE(late.connected);
  late.SendBytes(helo, kHeloFrameSize);
  server.Shutdown();
  EXPECT_LE(ThreadCount(), before);
  EXPECT_NE(ReadLog().find("Warning:NetworkNode: Invalid authentication packet received"), std::string::npos);
}

TEST_F(NetworkNodePeerTest, IgnoredAndMisplacedFramesLeaveDataIntact) {
  ASSERT_NO_FATAL_FAILURE(ConnectPeer());
  RawPeer& peer = *rawPeer;
  peer.SendFrame(kFrameData, Pattern(30, 1), 30);
  peer.SendFrame(kFrameIgnored, {}, 0);
  peer.SendHelo();  // misplaced
  peer.SendFrame(kFrameData, {}, 0);  // carries no record
  peer.SendFrame(kFrameData, Pattern(7, 2), 7);
  EXPECT_EQ(Receive(server, id), Pattern(30, 1));
  EXPECT_EQ(Receive(server, id), Pattern(7, 2));
  EXPECT_TRUE(server.IsConnected(id, true));
  EXPECT_NE(ReadLog().find("Warning:NetworkNode: Misplaced authentication received"), std::string::npos);
}

TEST(NetworkNode, GarbageClosesOnlyTheOffendingConnection) {
  struct Case {
    const char* name;
    int32_t type, length;
    bool breakCheck;
    const char* warning;
  };
  const Case cases[] = {
      {"broken check", kFrameData, 8, true, "Invalid data received: Header type: 2, conID:"},
      {"unknown type", 7, 0, false, "Unknown data type in header: 7"},
      {"type 0", 0, 0, false, "Unknown data type in header: 0"},
      {"negative length", kFrameData, -5, false, "Invalid data received: Header type: 2, conID:"},
      {"longer than the queue", kFrameData, 0x10000 - 11, false, "Invalid data received: Header type: 2, conID:"},
  };
  ServerAndClient pair;
  ASSERT_TRUE(pair.Connect());
  for (const Case& c : cases) {
    RawPeer peer(pair.server.GetListeningPort());
    peer.SendHelo();
    int32_t id = WaitForEvent(pair.server, kEventSendStarted);
    ASSERT_GE(id, 0) << c.name;
    uint8_t header[12] = {};
    MakeFifoHeader(header, c.type, peer.counter, c.length);
    if (c.breakCheck) header[8] ^= 0x55;
    peer.SendBytes(header, 12);
    std::vector<uint8_t> junk = Pattern(64, 9);
    peer.SendBytes(junk.data(), 64);
    EXPECT_EQ(WaitForEvent(pair.server, kEventConnectionLost), id) << c.name;
    EXPECT_TRUE(peer.SeesClose()) << c.name;
    EXPECT_NE(ReadLog().find(c.warning), std::string::npos) << c.name;
    // The well-behaved client is not disturbed.
    ASSERT_TRUE(Send(pair.client, pair.clientId, Pattern(100, 4)));
    EXPECT_EQ(Receive(pair.server, pair.serverId), Pattern(100, 4)) << c.name;
  }
}

TEST(NetworkNode, EveryLossIsReportedEvenBeyondTheQueueSize) {
  // 70 peers give 140 start events and 70 losses, far more than the 85 records the event
  // queue starts with; the game reads none of them until all peers are gone. The tables
  // grow past their first 64 entries on the way.
  constexpr int kPeers = 70;
  NetworkNode server;
  ASSERT_TRUE(server.Start(0));
  std::vector<std::unique_ptr<RawPeer>> peers;
  // One peer after the other (the listen backlog is small); IsConnected reads no event.
  auto end = Clock::now() + TimeLimit(std::chrono::seconds(10));
  for (int i = 0; i < kPeers; ++i) {
    peers.push_back(std::make_unique<RawPeer>(server.GetListeningPort()));
    peers.back()->SendHelo();
    while (!server.IsConnected(i, true) && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(server.IsConnected(kPeers - 1, true));
  for (auto& p : peers) p->Close();
  int losses = 0, starts = 0;
  end = Clock::now() + TimeLimit(std::chrono::seconds(10));
  while (losses < kPeers && Clock::now() < end) {
    NetworkEvent e;
    while (server.GetEvent(e)) {
      if (e.type == kEventConnectionLost) {
        ++losses;
        EXPECT_FALSE(server.IsConnected(e.connectionID, false));
      } else {
        ++starts;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(losses, kPeers);
  EXPECT_EQ(starts, 2 * kPeers);
}

TEST_F(NetworkNodePeerTest, PeerThatStopsDrainingIsDisconnected) {
  server.SetSendTimeout(300);
  ASSERT_NO_FATAL_FAILURE(ConnectPeer());
  RawPeer& peer = *rawPeer;
  std::vector<uint8_t> record = Pattern(8000, 1);
  // The game thread writes only while there is room and never waits on the peer; the loss
  // comes once the socket has taken nothing for the send time-out.
  int32_t lost = -1;
  auto end = Clock::now() + TimeLimit(std::chrono::seconds(20));
  while (lost < 0 && Clock::now() < end) {
    while (server.HasRoom(id, int32_t(record.size()))) ASSERT_TRUE(Send(server, id, record));
    NetworkEvent e;
    while (server.GetEvent(e))
      if (e.type == kEventConnectionLost) lost = e.connectionID;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(lost, id);
  EXPECT_FALSE(server.IsConnected(id, false));
  EXPECT_TRUE(peer.SeesClose());
}

TEST(NetworkNode, BroadcastConnectionsTakeDatagramsFromAnyone) {
  uint16_t portA = FreeUdpPort(), portB = FreeUdpPort();
  NetworkNode b;
  ASSERT_TRUE(b.Start());
  int32_t id = b.StartClient(Loopback(portA, kProtocolUdp), portB);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(b.EnableBroadcast(id));
  platform::SOCKET raw = platform::CreateSocket(platform::kSocketUdp);
  ASSERT_EQ(platform::bind(raw, portA), 0);
  platform::SockAddrIn to;
  to.address = kLoopback;
  to.port = platform::HostToNet16(portB);
  int32_t counter = 0;
  auto datagram = [&](int32_t type, const std::vector<uint8_t>& payload, bool breakCheck, int32_t length = -1) {
    std::vector<uint8_t> d(12 + payload.size());
    MakeFifoHeader(d.data(), type, counter, length >= 0 ? length : int32_t(payload.size()));
    if (breakCheck) d[8] ^= 1;
    if (!payload.empty()) std::memcpy(d.data() + 12, payload.data(), payload.size());
    platform::sendto(raw, d.data(), int32_t(d.size()), to);
  };
  // A disconnect frame and garbage are dropped alone on a broadcast connection.
  datagram(kFrameDisconnect, {}, false);
  datagram(kFrameData, Pattern(9, 1), true);
  // The first 2036 bytes of a 3000-byte record, whose last 964 are lost: the next datagram,
  // longer than what is missing, begins a frame of its own.
  datagram(kFrameData, Pattern(2036, 7), false, 3000);
  datagram(kFrameData, Pattern(1000, 8), false);
  datagram(kFrameData, Pattern(9, 2), false);
  EXPECT_EQ(Receive(b, id), Pattern(1000, 8));
  auto end = Clock::now() + TimeLimit(std::chrono::seconds(5));
  while (b.GetNumBytesWaiting(id) == 0 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  uint32_t sender = 0;
  EXPECT_EQ(b.GetNumBytesWaiting(id, &sender), 9);
  EXPECT_EQ(sender, kLoopback);
  uint8_t part[3];
  EXPECT_EQ(b.ReadPartial(id, part, 3), 3);
  EXPECT_EQ(b.GetNumBytesWaiting(id, &sender), 9);  // the partly read record stays where it was
  uint8_t rest[6];
  EXPECT_EQ(b.ReadPartial(id, rest, 6), 6);
  EXPECT_EQ(rest[0], Pattern(9, 2)[3]);
  EXPECT_TRUE(b.IsConnected(id, true));
  platform::closesocket(raw);
}

// On a broadcast connection the rest of a record comes only from the host that began it: a
// datagram of another host that would complete it begins a frame of its own, and each record
// names its sender.
TEST(NetworkNode, BroadcastRecordsAreCompletedOnlyByTheirOwnSender) {
  uint16_t portB = FreeUdpPort();
  NetworkNode b;
  ASSERT_TRUE(b.Start());
  int32_t id = b.StartClient({kProtocolUdp, platform::inet_addr("127.0.0.255"), FreeUdpPort()}, portB);
  ASSERT_GE(id, 0);
  const uint32_t otherAddress = platform::inet_addr("127.0.0.2");
  platform::SOCKET first = platform::CreateSocket(platform::kSocketUdp);
  platform::SOCKET other = platform::CreateSocket(platform::kSocketUdp);
  ASSERT_EQ(platform::bind(first, kLoopback, 0), 0);
  ASSERT_EQ(platform::bind(other, otherAddress, 0), 0);
  platform::SockAddrIn to;
  to.address = kLoopback;
  to.port = platform::HostToNet16(portB);
  int32_t counter = 0;
  auto send = [&](platform::SOCKET from, const std::vector<uint8_t>& payload, int32_t length) {
    std::vector<uint8_t> d(12 + payload.size());
    MakeFifoHeader(d.data(), kFrameData, counter, length);
    std::memcpy(d.data() + 12, payload.data(), payload.size());
    platform::sendto(from, d.data(), int32_t(d.size()), to);
  };
  send(first, Pattern(2036, 3), 3000);  // 964 bytes still to come from the first host
  send(other, Pattern(9, 4), 9);
  send(first, Pattern(5, 5), 5);
  for (auto [length, from, seed] : {std::tuple{9, otherAddress, 4}, std::tuple{5, kLoopback, 5}}) {
    auto end = Clock::now() + TimeLimit(std::chrono::seconds(5));
    while (b.GetNumBytesWaiting(id) == 0 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    uint32_t sender = 0;
    EXPECT_EQ(b.GetNumBytesWaiting(id, &sender), length);
    EXPECT_EQ(sender, from);
    EXPECT_EQ(Receive(b, id), Pattern(length, uint8_t(seed)));
  }
  EXPECT_TRUE(b.IsConnected(id, true));
  platform::closesocket(other);
  platform::closesocket(first);
}

TEST(NetworkNode, SettingsAndErrors) {
  NetworkNode node;
  node.SetPacketSize(10);
  EXPECT_EQ(node.GetPacketSize(), 32);
  node.SetPacketSize(33);
  EXPECT_EQ(node.GetPacketSize(), 33);
  ASSERT_TRUE(node.Start());
  node.SetPacketSizeUDP(100);
  EXPECT_EQ(node.GetLastErrorCode(), 99999);
  EXPECT_STREQ(node.GetLastErrorText().CStr(), "SetPacketSizeUDP() must be called before starting the NetworkNode");
  EXPECT_EQ(node.GetPacketSizeUDP(), 100);
  // TCP to a broadcast address is refused; a refused connect reports a WinSock error.
  NetworkTarget broadcast{kProtocolTcp, platform::inet_addr("10.0.0.255"), 80};
  EXPECT_EQ(node.StartClient(broadcast, 0), -1);
  uint16_t closedPort = FreeUdpPort();
  EXPECT_EQ(node.StartClient(Loopback(closedPort), 0), -1);
  EXPECT_EQ(node.GetLastErrorCode(), platform::WSAECONNREFUSED);
  // The peer that refused is named.
  const std::string refused =
      "Error 10061: peer 127.0.0.1:" + std::to_string(closedPort) + " (TCP): No connection could be made";
  const std::string text = node.GetLastErrorText().CStr();
  EXPECT_NE(text.find(refused), std::string::npos) << text;
  NetworkTargetByName byName;
  byName.protocol = kProtocolTcp;
  byName.host = "localhost";
  byName.port = closedPort;
  EXPECT_EQ(node.StartClientByName(byName, 0), -1);
}

TEST(NetworkNode, TrafficLogsForLowIds) {
  ServerAndClient pair;
  pair.client.SetTrafficLog(3, "client");
  ASSERT_TRUE(pair.Connect());
  ASSERT_TRUE(Send(pair.client, pair.clientId, Pattern(5, 1)));
  ASSERT_TRUE(Send(pair.server, pair.serverId, Pattern(6, 2)));
  EXPECT_EQ(Receive(pair.client, pair.clientId), Pattern(6, 2));
  pair.client.CloseTrafficLogs();
  std::vector<uint8_t> out = Pattern(5, 1), in = Pattern(6, 2);
  EXPECT_EQ(ReadWholeFile("client_out0.log"), std::string(out.begin(), out.end()));
  EXPECT_EQ(ReadWholeFile("client_in0.log"), std::string(in.begin(), in.end()));
}

// --- many records queued at once ------------------------------------------------------------

// Sizes around the copy limit of a gathered write, the packet size, and large records.
const int32_t kMixedSizes[] = {1, 18, 511, 512, 513, 4084, 4085, 16384, 3, 256, 9000, 12, 700};

int32_t MixedSize(int i) { return kMixedSizes[size_t(i) % (sizeof kMixedSizes / sizeof kMixedSizes[0])]; }

// Records written as fast as the send queue takes them, far more than fit at once, arrive
// complete and in their order, in both directions.
TEST(NetworkNode, ManyQueuedRecordsOfMixedSizesArriveCompleteAndInOrder) {
  ServerAndClient pair;
  ASSERT_TRUE(pair.Connect());
  constexpr int kRecords = 400;
  for (bool fromClient : {true, false}) {
    NetworkNode& from = fromClient ? pair.client : pair.server;
    NetworkNode& to = fromClient ? pair.server : pair.client;
    const int32_t fromId = fromClient ? pair.clientId : pair.serverId, toId = fromClient ? pair.serverId : pair.clientId;
    int written = 0, read = 0, mismatches = 0;
    std::vector<uint8_t> in(20000);
    auto readWaiting = [&] {
      for (int32_t n; (n = to.ReadRecord(toId, in.data())) > 0; ++read) {
        std::vector<uint8_t> expected = Pattern(MixedSize(read), uint8_t(read));
        if (n != int32_t(expected.size()) || std::memcmp(in.data(), expected.data(), expected.size()) != 0) ++mismatches;
      }
    };
    auto end = Clock::now() + TimeLimit(std::chrono::seconds(20));
    while (read < kRecords && Clock::now() < end) {
      // Everything there is room for goes in at once, then what has arrived is read.
      for (; written < kRecords && from.HasRoom(fromId, MixedSize(written)); ++written)
        ASSERT_TRUE(Send(from, fromId, Pattern(MixedSize(written), uint8_t(written))));
      readWaiting();
      if (read < written) to.WaitForRecord(toId, 100);
      else if (written < kRecords) from.WaitForSendRoom(fromId, MixedSize(written), 100);
    }
    EXPECT_EQ(read, kRecords) << fromClient;
    EXPECT_EQ(mismatches, 0) << fromClient;
  }
  EXPECT_EQ(pair.client.GetBytesSent(), pair.server.GetBytesReceived());
  EXPECT_EQ(pair.server.GetBytesSent(), pair.client.GetBytesReceived());
}

// The losses a connection sees before the test window closes (it stays open a while after
// the first, so that a second would be seen).
int CountLosses(NetworkNode& node, int32_t id) {
  int losses = 0;
  auto end = Clock::now() + TimeLimit(std::chrono::seconds(5));
  bool seen = false;
  while (Clock::now() < end) {
    NetworkEvent e;
    while (node.GetEvent(e))
      if (e.type == kEventConnectionLost && e.connectionID == id) ++losses;
    if (losses > 0 && !seen) {
      seen = true;
      end = Clock::now() + std::chrono::milliseconds(300);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return losses;
}

// A writer thread that queues records as long as they fit and otherwise waits for room,
// towards a peer with a small receive buffer: the socket is the bottleneck, so the writer
// waits whenever the send thread starts on a write, and the send thread copies the records
// into its staging buffer and frees their room before it writes. Record sizes around the
// staging buffer's size (a frame that just fills it, one byte more, one larger than it) and
// around the copy limit, many rounds of them, and queues of the default size and larger, so
// that records larger than the staging buffer come at the head of a write as well as behind
// smaller ones, and records wrap around the queue's end. Every record arrives whole, in order
// and as one frame; with a peer that stops reading mid-stream and closes, what it read is a
// whole prefix of the stream, the loss is reported once and the writer's wait ends.
TEST(NetworkNode, RecordsOfAWriterWaitingForRoomArriveWholeAndInOrder) {
  struct Case {
    int32_t queueBytes;
    std::vector<int32_t> sizes;
    int records;
    int32_t readBeforeClose;  // 0: the peer reads the whole stream
  };
  const int32_t kFillsStaging = 65536 - kNetworkHeaderSize;
  const Case cases[] = {
      {0x10000, {1000, 1000, 1000, 1000, 1000, 4096, 1000, 60000, 1, 600}, 300, 0},
      {0x40000, {100000, 1000, 1000, 5, 200000, 1000, 70000, 65525, 1000, 131072}, 60, 0},
      {0x10000, {512, 513, 30000, 7, 20011, 4096, 40000, 1, 65000, 511}, 1500, 0},
      {0x40000, {kFillsStaging, 1000, kFillsStaging + 1, kFillsStaging, 3, 65536, 70000, 513, kFillsStaging - 1, 150000, 12, 99991},
       400, 0},
      {0x40000, {kFillsStaging + 1, 200000, 512, kFillsStaging, 40000, 30000}, 200, 3 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "queue " << c.queueBytes << ", first size " << c.sizes[0]);
    NetworkNode server;
    server.SetBufferSizes(c.queueBytes, c.queueBytes);
    ASSERT_TRUE(server.Start(0));
    RawPeer peer(server.GetListeningPort());
    // A small receive buffer, so that the socket is full long before the stream is out.
    int receiveBuffer = 16384;
    ASSERT_EQ(::setsockopt(peer.s, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer), 0);
    int32_t id = Greet(server, peer);
    ASSERT_GE(id, 0);
    auto size = [&](int i) { return c.sizes[size_t(i) % c.sizes.size()]; };
    // The records are made beforehand (a few contents per size), so that the writer is quick
    // to queue again once it has room.
    const int kinds = int(c.sizes.size()) * 5;
    std::vector<std::vector<uint8_t>> contents;
    for (int k = 0; k < kinds; ++k) contents.push_back(Pattern(size(k), uint8_t(k)));
    auto content = [&](int i) -> const std::vector<uint8_t>& { return contents[size_t(i % kinds)]; };
    int64_t total = 0;
    for (int i = 0; i < c.records; ++i) total += kNetworkHeaderSize + size(i);
    // The writer's waits are shorter than the half second after which a waiting thread looks
    // at the queue again by itself, so that a wait ends in time only when the send thread
    // frees room and wakes it: a send thread that holds back while the writer waits has
    // the writer's waits run out.
    int queued = 0, runOut = 0;
    std::thread writer([&] {
      for (int i = 0; i < c.records; ++i) {
        const std::vector<uint8_t>& record = content(i);
        while (!Send(server, id, record)) {
          if (server.WaitForSendRoom(id, size(i), 400)) continue;
          if (!server.IsConnected(id, true)) return;
          ++runOut;
        }
        queued = i + 1;
      }
    });
    const int64_t wanted = c.readBeforeClose > 0 ? c.readBeforeClose : total;
    std::vector<uint8_t> stream;
    while (int64_t(stream.size()) < wanted) {
      // A stream that makes no progress for seconds has stalled. The peer reads slower than
      // the writer queues, so that the send thread's writes wait for the socket.
      std::vector<uint8_t> piece = peer.ReadBytes(int32_t(std::min<int64_t>(16384, wanted - int64_t(stream.size()))), 5000);
      if (piece.empty()) break;
      stream.insert(stream.end(), piece.begin(), piece.end());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    peer.Close();  // with data unread: a reset (and a writer stalled by a stream that stopped ends)
    writer.join();
    ASSERT_EQ(int64_t(stream.size()), wanted);
    size_t at = 0;
    int mismatches = 0, whole = 0;
    for (int i = 0; i < c.records && at + kNetworkHeaderSize <= stream.size(); ++i) {
      ParsedFifoHeader header = ParseFifoHeader(stream.data() + at);
      ASSERT_TRUE(header.checkValid && header.type == kFrameData && header.length == size(i)) << "record " << i;
      EXPECT_EQ(header.sequence, i + 1) << "record " << i;
      at += kNetworkHeaderSize;
      size_t n = std::min(size_t(size(i)), stream.size() - at);
      if (std::memcmp(stream.data() + at, content(i).data(), n) != 0) ++mismatches;
      at += n;
      if (n == size_t(size(i))) ++whole;
    }
    EXPECT_EQ(mismatches, 0);
    if (c.readBeforeClose == 0) {
      EXPECT_EQ(whole, c.records);
      // A machine under load may hold the peer or the send thread up once in a while.
      EXPECT_LE(runOut, 2);
    } else {
      EXPECT_LT(queued, c.records);  // the writer stopped once the connection was lost
      EXPECT_FALSE(server.IsConnected(id, false));
      EXPECT_EQ(CountLosses(server, id), 1);
      EXPECT_FALSE(server.WaitForSendRoom(id, 1, 10));
    }
  }
}

// Records queued together go out as one data frame each, with consecutive sequence numbers
// and valid checks, whatever the writes that carried them.
// The upload limit's pauses, recorded instead of slept. The first pause of held length holds
// the send thread until the test has queued the records that are to be gathered together.
struct PauseRecorder {
  static inline std::mutex mutex;
  static inline std::condition_variable released;
  static inline std::vector<uint32_t> pauses;
  static inline uint32_t held = 0;
  static inline bool release = false;
  static void Pause(uint32_t milliseconds) {
    std::unique_lock lock(mutex);
    pauses.push_back(milliseconds);
    if (milliseconds != held) return;
    held = 0;
    released.wait(lock, [] { return release; });
  }
  static size_t Count() {
    std::lock_guard lock(mutex);
    return pauses.size();
  }
};

TEST_F(NetworkNodePeerTest, AnUploadLimitPausesAfterEveryFrameOfAGatheredWrite) {
  server.SetMaxUpload(1000.0f);
  server.SetRatePause(PauseRecorder::Pause);
  ASSERT_NO_FATAL_FAILURE(ConnectPeer());
  RawPeer& peer = *rawPeer;
  // Frames of 500 bytes (488 and the header) at 1,000 bytes a second: half a second each.
  constexpr int32_t kPayload = 488, kFrame = kPayload + kNetworkHeaderSize;
  size_t first;
  {
    std::lock_guard lock(PauseRecorder::mutex);
    first = PauseRecorder::pauses.size();
    PauseRecorder::held = 500;
    PauseRecorder::release = false;
  }
  ASSERT_TRUE(Send(server, id, Pattern(kPayload, 0)));
  for (int i = 0; i < 5000 && PauseRecorder::Count() == first; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(PauseRecorder::Count(), first + 1);
  // Three records queued while the send thread waits out the first frame leave in one batch.
  for (uint8_t i = 1; i <= 3; ++i) ASSERT_TRUE(Send(server, id, Pattern(kPayload, i)));
  {
    std::lock_guard lock(PauseRecorder::mutex);
    PauseRecorder::release = true;
  }
  PauseRecorder::released.notify_all();
  EXPECT_EQ(int32_t(peer.ReadBytes(4 * kFrame).size()), 4 * kFrame);
  const auto halfSeconds = [first] {
    std::lock_guard lock(PauseRecorder::mutex);
    return std::count(PauseRecorder::pauses.begin() + long(first), PauseRecorder::pauses.end(), 500u);
  };
  for (int i = 0; i < 5000 && halfSeconds() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // One pause of half a second after each frame; none for the three together.
  std::lock_guard lock(PauseRecorder::mutex);
  const auto begin = PauseRecorder::pauses.begin() + long(first), end = PauseRecorder::pauses.end();
  EXPECT_EQ(std::count(begin, end, 500u), 4);
  EXPECT_TRUE(std::none_of(begin, end, [](uint32_t p) { return p > 500; }));
}

// Datagrams to a port where nobody listens come back as port-unreachable answers, which the
// socket reports on later sends and receives: they are no error of the connection.
TEST(NetworkNode, AUdpPeerThatIsNotListeningGivesNoErrors) {
  ResetLog();
  WriteLog("udp");  // the first line after the reset starts the log afresh
  NetworkNode node;
  ASSERT_TRUE(node.Start());
  int32_t id = -1;
  for (int attempt = 0; attempt < 20 && id < 0; ++attempt) {
    const uint16_t own = FreeUdpPort(), peer = FreeUdpPort();
    if (own != peer) id = node.StartClient({kProtocolUdp, kLoopback, peer}, own);
  }
  ASSERT_GE(id, 0);
  std::vector<NetworkEvent> seen;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(Send(node, id, Pattern(40, uint8_t(i))));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  EXPECT_EQ(WaitForEvent(node, kEventConnectionLost, &seen, 200), -1);
  EXPECT_EQ(ReadLog().find("WSA Error"), std::string::npos) << ReadLog();
  EXPECT_TRUE(node.IsConnected(id, true));
}

TEST_F(NetworkNodePeerTest, QueuedRecordsLeaveAsOneFrameEach) {
  ASSERT_NO_FATAL_FAILURE(ConnectPeer());
  RawPeer& peer = *rawPeer;
  constexpr int kRecords = 60;
  int32_t total = 0;
  for (int i = 0; i < kRecords; ++i) {
    int32_t n = MixedSize(i) % 2000 + 1;  // all of them fit the send queue together
    ASSERT_TRUE(Send(server, id, Pattern(n, uint8_t(i)))) << i;
    total += kNetworkHeaderSize + n;
  }
  std::vector<uint8_t> stream = peer.ReadBytes(total);
  ASSERT_EQ(int32_t(stream.size()), total);
  size_t at = 0;
  for (int i = 0; i < kRecords; ++i) {
    ParsedFifoHeader header = ParseFifoHeader(stream.data() + at);
    int32_t n = MixedSize(i) % 2000 + 1;
    EXPECT_TRUE(header.checkValid) << i;
    EXPECT_EQ(header.type, kFrameData) << i;
    EXPECT_EQ(header.sequence, i + 1) << i;
    ASSERT_EQ(header.length, n) << i;
    at += kNetworkHeaderSize;
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + long(at), stream.begin() + long(at) + n), Pattern(n, uint8_t(i))) << i;
    at += size_t(n);
  }
}

// Frames whose headers and payloads come in pieces across many reads, and several frames in
// one read, become the same records.
TEST_F(NetworkNodePeerTest, RecordsSplitAcrossReadsArriveWhole) {
  ASSERT_NO_FATAL_FAILURE(ConnectPeer(true));
  RawPeer& peer = *rawPeer;
  const std::vector<std::vector<uint8_t>> records = {Pattern(30, 1), Pattern(5, 2), Pattern(20000, 3), Pattern(100, 4), Pattern(4097, 5)};
  const std::vector<uint8_t> stream = peer.DataFrames(records);
  // Pieces of 1, 7, 11 and 1000 bytes in turn, each given time to be read on its own.
  const int32_t pieces[] = {1, 7, 11, 1000};
  size_t at = 0;
  for (int i = 0; at < stream.size(); ++i) {
    int32_t n = std::min<int32_t>(pieces[i % 4], int32_t(stream.size() - at));
    peer.SendBytes(stream.data() + at, n);
    at += size_t(n);
    if (i < 40 || i % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (const auto& r : records) EXPECT_EQ(Receive(server, id), r) << r.size();
  EXPECT_TRUE(server.IsConnected(id, true));
  // All of it again in one write.
  const std::vector<uint8_t> again = peer.DataFrames(records);
  peer.SendBytes(again.data(), int32_t(again.size()));
  for (const auto& r : records) EXPECT_EQ(Receive(server, id), r) << r.size();
}

// Bytes that come while the receive thread waits for room in a full receive queue, after a
// read that took all there was, are read at once when it goes on and become the next records.
TEST_F(NetworkNodePeerTest, BytesThatCameWhileTheReceiveQueueWasFullArriveWhole) {
  server.SetBufferSizes(0x10000, 8192);  // holds one of the two records written together
  ASSERT_NO_FATAL_FAILURE(ConnectPeer(true));
  RawPeer& peer = *rawPeer;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    // Two records the queue does not hold together, in one write: the second waits for room.
    std::vector<uint8_t> first = Pattern(5000, uint8_t(round)), second = Pattern(4000 + round, uint8_t(round + 1));
    const std::vector<uint8_t> two = peer.DataFrames({first, second});
    peer.SendBytes(two.data(), int32_t(two.size()));
    ASSERT_TRUE(server.WaitForRecord(id, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Meanwhile more records are in the socket, one of them cut after its header.
    std::vector<uint8_t> third = Pattern(700, uint8_t(round + 2)), fourth = Pattern(3, uint8_t(round + 3));
    peer.SendFrame(kFrameData, third, 700);
    uint8_t header[12] = {};
    MakeFifoHeader(header, kFrameData, peer.counter, 3);
    peer.SendBytes(header, 12);
    EXPECT_EQ(Receive(server, id), first);
    EXPECT_EQ(Receive(server, id), second);
    EXPECT_EQ(Receive(server, id), third);
    peer.SendBytes(fourth.data(), 3);
    EXPECT_EQ(Receive(server, id), fourth);
  }
  EXPECT_TRUE(server.IsConnected(id, true));
}

// A peer that closes in the middle of a frame: the records before it arrive, the cut record
// never does, and the loss is reported once.
TEST_F(NetworkNodePeerTest, PeerClosingMidFrameIsReportedOnce) {
  ASSERT_NO_FATAL_FAILURE(ConnectPeer());
  RawPeer& peer = *rawPeer;
  peer.SendFrame(kFrameData, Pattern(300, 1), 300);
  peer.SendFrame(kFrameData, Pattern(5000, 2), 5000);
  EXPECT_EQ(Receive(server, id), Pattern(300, 1));
  EXPECT_EQ(Receive(server, id), Pattern(5000, 2));
  uint8_t header[12] = {};
  MakeFifoHeader(header, kFrameData, peer.counter, 10000);
  peer.SendBytes(header, 12);
  std::vector<uint8_t> part = Pattern(3000, 3);
  peer.SendBytes(part.data(), 3000);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  peer.Close();
  EXPECT_FALSE(server.WaitForRecord(id, 5000));  // the connection ends, no record comes
  EXPECT_EQ(CountLosses(server, id), 1);
  EXPECT_FALSE(server.IsConnected(id, false));
}

// A peer that closes while a batch of records is on its way to it: the loss is reported once
// and the send thread ends; nothing more is written.
TEST_F(NetworkNodePeerTest, PeerClosingMidBatchIsReportedOnce) {
  ASSERT_NO_FATAL_FAILURE(ConnectPeer());
  RawPeer& peer = *rawPeer;
  for (int i = 0; server.HasRoom(id, 4000); ++i) ASSERT_TRUE(Send(server, id, Pattern(4000, uint8_t(i))));
  EXPECT_EQ(peer.ReadBytes(1000).size(), 1000u);
  peer.Close();  // with data unread: a reset
  // Queue on until the send side notices.
  auto end = Clock::now() + TimeLimit(std::chrono::seconds(5));
  while (server.IsConnected(id, true) && Clock::now() < end) {
    if (server.HasRoom(id, 4000)) Send(server, id, Pattern(4000, 9));
    server.WaitForSendRoom(id, 4000, 20);
  }
  EXPECT_FALSE(server.IsConnected(id, false));
  EXPECT_EQ(CountLosses(server, id), 1);
  EXPECT_FALSE(server.WaitForSendRoom(id, 1, 10));
  EXPECT_FALSE(Send(server, id, Pattern(10, 1)));
}

TEST(NetworkNode, WaitsForRecordsAndRoom) {
  ServerAndClient pair;
  ASSERT_TRUE(pair.Connect());
  EXPECT_FALSE(pair.server.WaitForRecord(77, 10));
  EXPECT_FALSE(pair.client.WaitForSendRoom(77, 1, 10));
  EXPECT_FALSE(pair.server.WaitForRecord(pair.serverId, 20));  // nothing sent
  EXPECT_TRUE(pair.client.WaitForSendRoom(pair.clientId, 1000, 20));
  EXPECT_FALSE(pair.client.WaitForSendRoom(pair.clientId, 0x10000, 20));  // more than the queue holds
  ASSERT_TRUE(Send(pair.client, pair.clientId, Pattern(40, 1)));
  EXPECT_TRUE(pair.server.WaitForRecord(pair.serverId, 5000));
  EXPECT_EQ(Receive(pair.server, pair.serverId), Pattern(40, 1));
  // A record sent while the reader waits wakes it.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Send(pair.server, pair.serverId, Pattern(8, 2));
  });
  EXPECT_TRUE(pair.client.WaitForRecord(pair.clientId, 5000));
  later.join();
  EXPECT_EQ(Receive(pair.client, pair.clientId), Pattern(8, 2));
  // A lost connection ends the wait.
  pair.client.CloseConnection(pair.clientId, true);
  EXPECT_FALSE(pair.server.WaitForRecord(pair.serverId, 5000));
}

}  // namespace
