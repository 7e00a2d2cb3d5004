// The transport's receiving side over a real loopback TCP connection: a listening node takes
// the input as the byte stream of a peer (the HELO handshake, then frames), and the game
// thread drains what it accepts. Every input must end with the connection gone: refused at
// the handshake, dropped for a bad frame, or lost when the peer closes.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "net/NetworkNode.h"
#include "platform/winsock/WinSock.h"

namespace {

using Clock = std::chrono::steady_clock;
// A connection that has not ended by then is a hang of the transport.
constexpr auto kEndLimit = std::chrono::seconds(5);

NetworkNode& Server() {
  static NetworkNode* server = [] {
    auto* node = new NetworkNode;  // lives as long as the process
    node->SetHandshakeTimeout(1000);
    if (!node->Start(0)) {
      std::fprintf(stderr, "cannot listen on the loopback\n");
      std::abort();
    }
    return node;
  }();
  return *server;
}

// Takes events and drains the records of the connections they name.
void ServeGame(NetworkNode& server, std::set<int32_t>& open) {
  server.Poll();
  NetworkEvent event;
  while (server.GetEvent(event)) {
    if (event.type == kEventReceiveStarted) open.insert(event.connectionID);
    if (event.type == kEventConnectionLost) open.erase(event.connectionID);
  }
  std::vector<uint8_t> record;
  for (int32_t id : open) {
    int32_t n;
    while ((n = server.GetNumBytesWaiting(id)) > 0) {
      record.resize(static_cast<size_t>(n));
      server.ReadRecord(id, record.data());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  NetworkNode& server = Server();
  std::set<int32_t> open;

  platform::SOCKET peer = platform::CreateSocket(platform::kSocketTcp);
  platform::SockAddrIn address;
  address.address = platform::inet_addr("127.0.0.1");
  address.port = platform::HostToNet16(server.GetListeningPort());
  if (platform::connect(peer, address, 2000) != 0) {
    platform::closesocket(peer);
    return 0;
  }
  const auto end = Clock::now() + kEndLimit;
  // Send everything (the game thread drains meanwhile, so a full queue cannot stall us),
  // then close the sending side.
  size_t sent = 0;
  bool broken = false;
  while (sent < size && !broken && Clock::now() < end) {
    ServeGame(server, open);
    if (platform::WaitSocket(peer, true, 1) <= 0) continue;
    int r = platform::send(peer, data + sent, static_cast<int>(size - sent));
    if (r > 0) sent += static_cast<size_t>(r);
    else if (platform::WSAGetLastError() != platform::WSAEWOULDBLOCK) broken = true;
  }
  platform::shutdown(peer, platform::SD_SEND);
  // The server ends the connection in every case; then our side sees it closed.
  bool closed = false;
  uint8_t buffer[256];
  while (Clock::now() < end) {
    ServeGame(server, open);
    if (platform::WaitSocket(peer, false, 1) <= 0) continue;
    int r = platform::recv(peer, buffer, sizeof buffer);
    if (r == 0 || (r < 0 && platform::WSAGetLastError() != platform::WSAEWOULDBLOCK)) {
      closed = true;
      break;
    }
  }
  platform::closesocket(peer);
  while (closed && !open.empty() && Clock::now() < end) {
    ServeGame(server, open);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  if (!closed || !open.empty()) {
    std::fprintf(stderr, "the transport did not end the connection within the limit\n");
    std::abort();
  }
  // Tears down what the input's connection left (a refused handshake, a lost connection):
  // their threads are joined and their memory freed before the leak check looks.
  server.Poll();
  return 0;
}
