// The LAN broadcast of the server's information.
#include <cstring>

#include "platform/winsock/WinSock.h"
#include "server/GameServer.h"

namespace {

// The broadcast datagram: the magic, then the 48-byte server-info record.
constexpr uint8_t kBroadcastMagic[4] = {'G', 'S', 'I', 'o'};
constexpr int32_t kBroadcastBytes = 52;
// The name field of the server-info record: 31 characters and the terminator.
constexpr size_t kNameOffset = 4;
constexpr int32_t kNameLength = 31;
constexpr uint32_t kBroadcastAddress = 0xFFFFFFFFu;

}  // namespace

bool GameServer::OpenBroadcastConnection() {
  if (m_BroadcastConnection >= 0) m_NetNode.CloseConnection(m_BroadcastConnection, true);
  m_BroadcastConnection = -1;
  if (m_BroadcastPortLocal <= 0) return false;

  // A dotted address, else a host name, else every host of the network.
  uint32_t address = platform::inet_addr(networkBroadcastIP.CStr());
  if (address == platform::INADDR_NONE_VALUE && !platform::ResolveHostName(networkBroadcastIP.CStr(), &address))
    address = kBroadcastAddress;
  NetworkTarget target;
  target.protocol = kProtocolUdp;
  target.address = address;
  target.port = uint16_t(m_BroadcastPortRemote);
  m_BroadcastConnection = m_NetNode.StartClient(target, uint16_t(m_BroadcastPortLocal));
  return m_BroadcastConnection >= 0;
}

void GameServer::SendBroadcastInfo() {
  if (m_BroadcastConnection < 0) return;
  uint8_t datagram[kBroadcastBytes];
  std::memcpy(datagram, kBroadcastMagic, sizeof(kBroadcastMagic));
  const std::array<uint8_t, 48> info = FillServerInfo();
  std::memcpy(datagram + sizeof(kBroadcastMagic), info.data(), info.size());
  // The send result is not looked at: a datagram that cannot go out is simply lost.
  if (m_NetNode.WritePartial(m_BroadcastConnection, datagram, kBroadcastBytes))
    m_NetNode.CommitRecord(m_BroadcastConnection);
}

void GameServer::SetServerName(String name) {
  int32_t n = name.GetLength();
  if (n > kNameLength) n = kNameLength;
  if (n > 0) std::memcpy(m_ServerInfo.data() + kNameOffset, name.CStr(), size_t(n));
  m_ServerInfo[kNameOffset + size_t(n)] = 0;
}
