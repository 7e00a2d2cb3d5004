#pragma once
// A dedicated server's protocol layer for the tests: clients are entered directly with the
// join state and connections a test needs, and its packets go to an in-memory link.

#include <vector>

#include "server/GameServer.h"
#include "tests/net/FakeLink.h"

class TestServer : public GameServer {
 public:
  // With realTransport the packets go to the server's own transport, as in the program.
  // It announces nothing on the network, so that servers of tests running side by side do not
  // compete for the broadcast port.
  explicit TestServer(bool realTransport = false) {
    SetLink(realTransport ? static_cast<GamePacketLink*>(&m_NetLink) : &link);
    m_BroadcastPortLocal = 0;
  }
  std::array<uint8_t, 48> FillServerInfo() override { return {}; }
  bool IsDedicatedServer() override { return true; }

  // A client in the lowest free slot with TCP connection tcp and, when udp is 0 or more, that
  // UDP connection; both are opened on the link. Returns the client index.
  int32_t AddClient(int32_t joinState, int32_t tcp, int32_t udp = -1) {
    const int32_t client = m_Clients.Add();
    GameClientInfo* info = GetClient(client);
    info->JoinState = joinState;
    info->TcpConnection = tcp;
    info->UdpConnection = udp;
    link.Add(tcp);
    if (udp >= 0) link.Add(udp);
    return client;
  }
  // The committed records of a connection, taken off the link.
  std::vector<std::vector<uint8_t>> Sent(int32_t connection) {
    std::vector<std::vector<uint8_t>> records;
    if (FakeLink::Connection* c = link.Find(connection)) {
      records.assign(c->committed.begin(), c->committed.end());
      c->committed.clear();
    }
    return records;
  }
  int32_t SendTargetClient() const { return m_SendTargetClient; }
  int32_t SendTargetMinState() const { return m_SendTargetMinState; }
  void SetHost(int32_t client) { m_HostClient = client; }
  void SetDataPort(int32_t port) { m_DataPort = port; }
  WorldCtrl& World() { return world; }
  int32_t ReceiveConnection() const { return m_ReceiveConnection; }

  FakeLink link;
};

// The header fields of a packet record.
inline GamePacketHeader HeaderOf(const std::vector<uint8_t>& record) {
  if (record.size() < kGamePacketHeaderSize) return {};
  return GamePacketHeader::Decode(record.data());
}
