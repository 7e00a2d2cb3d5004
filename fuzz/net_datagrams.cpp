// The transport's UDP receiving side: every input is a run of datagrams that raw sockets of
// ours send to a fresh UDP connection of a node on the loopback, while the game thread drains
// events and records. The connection is either connected to the first raw socket (the
// kernel lets only that one through, and a bad datagram ends the connection) or in datagram
// mode, made by a broadcast target: it takes datagrams from any sender and drops a bad one
// alone. Every input ends with our end marker delivered as a record of its own, or with a
// connected connection reported lost.
//
// Input: parts cut at "\n#--\n" lines. The first names the mode: "broadcast..." for datagram
// mode, anything else a connected connection. Each further part is one datagram: its first
// byte names the sender, the rest is what is sent. '2' and 'b' send from the second raw
// socket (127.0.0.2), anything else from the first; with 'a' and 'b' bytes 8-9 are set to the
// check over bytes 0-7, so that a header changed by the fuzzer still passes it.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "net/NetworkFifoHeader.h"
#include "net/NetworkNode.h"
#include "platform/winsock/WinSock.h"

namespace {

using Clock = std::chrono::steady_clock;
// An input that has not ended by then is a hang of the transport.
constexpr auto kEndLimit = std::chrono::seconds(5);
// The end marker goes out again after this long, in case the kernel dropped it.
constexpr auto kResendAfter = std::chrono::seconds(1);
constexpr size_t kMaxDatagrams = 64;
// A record can still miss at most 65524 bytes (the longest the receive queue takes). After a
// datagram of the largest UDP payload over IPv4, sent as an ignored frame, it has ended or
// misses fewer bytes than the marker's datagram holds, so the marker begins a frame of its own.
constexpr int32_t kFlushSize = 65507;
constexpr int32_t kReceiveQueueSize = 0x10000;

const uint32_t kLoopback = platform::inet_addr("127.0.0.1");
// The second raw socket's address: another host to a broadcast connection.
const uint32_t kOtherHost = platform::inet_addr("127.0.0.2");
// Ends in 255, so the node makes a broadcast connection: unconnected, in datagram mode.
const uint32_t kLoopbackBroadcast = platform::inet_addr("127.0.0.255");

void Fail(const char* text) {
  std::fprintf(stderr, "%s\n", text);
  std::abort();
}

struct Peers {
  NetworkNode node;
  platform::SOCKET senders[2] = {platform::INVALID_SOCKET, platform::INVALID_SOCKET};
  uint16_t senderPort = 0;  // of the first sender, the one a connected connection is connected to
  // A frame of the ignored type that fills the largest datagram; then the end marker, a data
  // frame whose payload carries the number of the input.
  std::vector<uint8_t> flush, marker, markerRecord;
  uint64_t inputs = 0;
};

Peers& GetPeers() {
  static Peers* peers = [] {
    auto* p = new Peers;  // lives as long as the process
    p->node.SetBufferSizes(kReceiveQueueSize, kReceiveQueueSize);
    if (!p->node.Start()) Fail("cannot start the node");
    const uint32_t addresses[2] = {kLoopback, kOtherHost};
    for (int i = 0; i < 2; ++i) {
      platform::SOCKET& s = p->senders[i];
      s = platform::CreateSocket(platform::kSocketUdp);
      if (s == platform::INVALID_SOCKET || platform::bind(s, addresses[i], 0) != 0)
        Fail("cannot open a UDP socket on the loopback");
    }
    p->senderPort = platform::GetLocalPort(p->senders[0]);
    int32_t counter = 0;
    p->flush.assign(size_t(kFlushSize), 0);
    MakeFifoHeader(p->flush.data(), kFrameIgnored, counter, 0);
    return p;
  }();
  return *peers;
}

// A port no socket holds at the moment, for the broadcast connection to bind.
uint16_t FreeUdpPort() {
  platform::SOCKET s = platform::CreateSocket(platform::kSocketUdp);
  uint16_t port = platform::bind(s, 0) == 0 ? platform::GetLocalPort(s) : 0;
  platform::closesocket(s);
  return port;
}

void SendDatagram(platform::SOCKET s, const void* data, size_t size, const platform::SockAddrIn& to) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (platform::sendto(s, data, int(size), to) >= 0 || platform::WSAGetLastError() != platform::WSAEWOULDBLOCK) return;
    platform::WaitSocket(s, true, 10);
  }
}

void SendEnd(Peers& peers, const platform::SockAddrIn& to) {
  SendDatagram(peers.senders[0], peers.flush.data(), peers.flush.size(), to);
  SendDatagram(peers.senders[0], peers.marker.data(), peers.marker.size(), to);
}

// This input's end marker, which no earlier input can have sent.
void NewMarker(Peers& peers) {
  static const char kText[] = "end mark";
  ++peers.inputs;
  peers.markerRecord.assign(kText, kText + 8);
  for (int i = 0; i < 8; ++i) peers.markerRecord.push_back(uint8_t(peers.inputs >> (8 * i)));
  peers.marker.assign(size_t(kNetworkHeaderSize), 0);
  int32_t counter = 0;
  MakeFifoHeader(peers.marker.data(), kFrameData, counter, int32_t(peers.markerRecord.size()));
  peers.marker.insert(peers.marker.end(), peers.markerRecord.begin(), peers.markerRecord.end());
}

// A new UDP connection to the first sender; its id and the local port it receives on.
int32_t OpenConnection(Peers& peers, bool broadcast, uint16_t& localPort) {
  NetworkTarget target;
  target.protocol = kProtocolUdp;
  target.port = peers.senderPort;
  if (!broadcast) {
    target.address = kLoopback;
    int32_t id = peers.node.StartClient(target, 0);
    NetworkConnectionInfo info;
    if (id >= 0 && peers.node.GetConnectionInfo(id, info)) localPort = info.receiveLocalPort;
    return id;
  }
  // Another process may take the free port before the node binds it: then try another.
  target.address = kLoopbackBroadcast;
  for (int attempt = 0; attempt < 10; ++attempt) {
    localPort = FreeUdpPort();
    int32_t id = localPort != 0 ? peers.node.StartClient(target, localPort) : -1;
    if (id >= 0) return id;
  }
  return -1;
}

// Takes events and drains the connection's records like the game thread; true once the end
// marker has come or the connection is lost.
bool ServeGame(Peers& peers, int32_t id, bool& lost) {
  NetworkEvent event;
  while (peers.node.GetEvent(event))
    if (event.type == kEventConnectionLost && event.connectionID == id) lost = true;
  if (lost) return true;
  std::vector<uint8_t> record;
  for (;;) {
    uint32_t sender = 0;
    int32_t n = peers.node.GetNumBytesWaiting(id, &sender);
    if (n <= 0) return false;
    // Every datagram came from one of our two hosts, and the queue holds no record it cannot take.
    if (sender != kLoopback && sender != kOtherHost) Fail("a record names a sender that sent nothing");
    if (n > kReceiveQueueSize - 12) Fail("a record is longer than the receive queue may hold");
    record.resize(size_t(n));
    if (peers.node.ReadRecord(id, record.data()) != n) Fail("a record reads shorter than announced");
    if (record == peers.markerRecord) return true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  Peers& peers = GetPeers();
  std::vector<std::string> parts = fuzz::SplitParts(data, size, kMaxDatagrams + 1);
  const bool broadcast = parts[0].rfind("broadcast", 0) == 0;

  NewMarker(peers);
  // The events of the previous input's connection.
  NetworkEvent event;
  while (peers.node.GetEvent(event)) {
  }
  uint16_t localPort = 0;
  int32_t id = OpenConnection(peers, broadcast, localPort);
  if (id < 0 || localPort == 0) Fail("cannot open a UDP connection on the loopback");
  platform::SockAddrIn to;
  to.address = kLoopback;
  to.port = platform::HostToNet16(localPort);

  for (size_t i = 1; i < parts.size(); ++i) {
    std::string datagram = parts[i];
    char how = datagram.empty() ? '1' : datagram[0];
    if (!datagram.empty()) datagram.erase(0, 1);
    if ((how == 'a' || how == 'b') && datagram.size() >= size_t(kNetworkHeaderSize)) {
      auto* header = reinterpret_cast<uint8_t*>(datagram.data());
      uint16_t check = ComputeFifoHeaderCheck(header);
      header[8] = uint8_t(check);
      header[9] = uint8_t(check >> 8);
    }
    platform::SOCKET from = how == '2' || how == 'b' ? peers.senders[1] : peers.senders[0];
    SendDatagram(from, datagram.data(), datagram.size(), to);
  }
  SendEnd(peers, to);

  const auto end = Clock::now() + kEndLimit;
  auto resend = Clock::now() + kResendAfter;
  bool lost = false, ended = false;
  while (Clock::now() < end) {
    ended = ServeGame(peers, id, lost);
    if (ended) break;
    if (Clock::now() >= resend) {
      SendEnd(peers, to);
      resend += kResendAfter;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  if (!ended) Fail("the UDP connection neither delivered the end marker nor ended within the limit");
  if (lost && broadcast) Fail("a datagram ended a broadcast connection");
  // Joins the connection's threads and frees it before the leak check looks.
  if (!lost) peers.node.CloseConnection(id, false);
  peers.node.Poll();
  return 0;
}
