// The server's announcement on the local network, received on the loopback network's
// broadcast address.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "TransportTestServer.h"
#include "core/Time.h"
#include "net/NetworkFifoHeader.h"

namespace {

// A UDP socket on a port of the system's choice that waits a short time for each datagram.
class Listener {
 public:
  Listener() {
    s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof(address);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    timeval wait{0, 500000};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  }
  ~Listener() { close(s); }
  // The record of the next datagram, behind the transport's frame header; empty when none
  // came in the wait, "bad frame" for a datagram that is not one whole data frame.
  std::string Receive() {
    uint8_t buffer[2048];
    ssize_t n = recv(s, buffer, sizeof(buffer), 0);
    if (n <= 0) return {};
    if (n < kNetworkHeaderSize) return "bad frame";
    const ParsedFifoHeader header = ParseFifoHeader(buffer);
    if (!header.checkValid || header.type != kFrameData || header.length != n - kNetworkHeaderSize)
      return "bad frame";
    return std::string(reinterpret_cast<const char*>(buffer) + kNetworkHeaderSize, size_t(header.length));
  }
  int port = 0;

 private:
  int s = -1;
};

class BroadcastServer : public TransportTestServer {
 public:
  using GameServer::m_LastBroadcastTime;
  // Opens the broadcast connection from a port of the system's choice to the listener.
  bool OpenTo(int port) {
    networkBroadcastIP = "127.255.255.255";
    m_BroadcastPortRemote = port;
    m_BroadcastPortLocal = Listener().port;  // a free local port, given back at once
    if (!GetNetworkNode().Start(0)) return false;
    const bool open = OpenBroadcastConnection();
    if (!open) ADD_FAILURE() << GetNetworkNode().GetLastErrorText().CStr();
    return open;
  }
};

std::string Datagram(const char* name, uint16_t maxPlayers) {
  std::string datagram = "GSIo";
  std::string info(48, '\0');
  std::memcpy(info.data() + 4, name, std::strlen(name));
  info[46] = char(maxPlayers & 0xFF);
  info[47] = char(maxPlayers >> 8);
  return datagram + info;
}

}  // namespace

TEST(ServerBroadcast, SendsTheServerInfoRecordAsOneDatagram) {
  Listener listener;
  ASSERT_GT(listener.port, 0);
  BroadcastServer server;
  server.SetServerName("Arena");
  server.SetMaxPlayers(8);
  ASSERT_TRUE(server.OpenTo(listener.port));
  server.SendBroadcastInfo();
  EXPECT_EQ(listener.Receive(), Datagram("Arena", 8));
  // Opening again replaces the connection.
  ASSERT_TRUE(server.OpenBroadcastConnection());
  server.SendBroadcastInfo();
  EXPECT_EQ(listener.Receive(), Datagram("Arena", 8));
  EXPECT_EQ(listener.Receive(), "");
}

TEST(ServerBroadcast, TheFrameSendsOnceTheIntervalHasPassedWithOrWithoutClients) {
  Listener listener;
  BroadcastServer server;
  server.SetServerName("Dedicated");
  ASSERT_TRUE(server.OpenTo(listener.port));

  // Interval 0: never, however long ago the last one left.
  server.m_LastBroadcastTime = GetTimeSinceStart() - 1000.0;
  server.GameMove(0.1f);
  EXPECT_EQ(listener.Receive(), "");

  server.BroadcastInfoInterval = 100.0f;
  server.GameMove(0.1f);
  EXPECT_EQ(listener.Receive(), Datagram("Dedicated", 0xFFFF));
  // The next frame is within the interval again.
  server.GameMove(0.1f);
  EXPECT_EQ(listener.Receive(), "");
}
