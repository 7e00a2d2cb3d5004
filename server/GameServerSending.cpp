// Sending to clients: the send target (one client, all, all but one, each with a lowest join
// state) and the packet layer's writes fanned out to every addressed connection. One open
// packet serves every addressed client: its bytes go into each connection's pending record
// and closing it commits the record on each. A client whose send queue has no room is
// dropped, never waited for, so one client that stops reading cannot stall the others.
#include "server/GameServer.h"

#include "core/Log.h"

namespace {
constexpr int32_t kAllButFlag = int32_t(0x80000000u);
}  // namespace

void GameServer::SetSendTarget(int32_t target, int32_t minState) {
  FlushPacket();
  m_SendTargetClient = target;
  m_SendTargetMinState = minState;
}

bool GameServer::IsSendTarget(int32_t position) const {
  if (position < 0 || position >= m_Clients.GetCount()) return false;
  const int32_t client = m_Clients.GetIdAt(position);
  if (m_SendTargetClient < 0 && m_SendTargetClient != -1 && client == (m_SendTargetClient & ~kAllButFlag))
    return false;
  return m_Clients.GetAt(position)->JoinState >= m_SendTargetMinState;
}

int32_t GameServer::GetClientSendConnection(int32_t client, int32_t channel) const {
  const GameClientInfo* info = m_Clients.GetSlot(client);
  if (!info) return -1;
  if (channel == 1 && networkUseUDP && info->UdpConnection >= 0) return info->UdpConnection;
  return info->TcpConnection;
}

void GameServer::SelectSendConnection(int32_t client) {
  if (IsClientValid(client)) m_SendConnection = GetClientSendConnection(client, m_SendChannel);
}

// The channel asked for is kept as it is, so that units of one kind and channel stack into one
// packet whether or not UDP is on; each client's connection applies the UDP switch.
void GameServer::SelectSendChannel(int32_t channel) { m_SendChannel = channel == 1 ? 1 : 0; }

void GameServer::CollectSendTargets(std::vector<PacketTarget>& out) const {
  out.clear();
  if (m_SendTargetClient >= 0) {
    // One client by index: its join state is not asked.
    if (IsClientValid(m_SendTargetClient) && !IsClientDropped(m_SendTargetClient))
      out.push_back({m_SendTargetClient, GetClientSendConnection(m_SendTargetClient, m_SendChannel)});
    return;
  }
  for (int32_t position = 0; position < m_Clients.GetCount(); ++position) {
    if (!IsSendTarget(position)) continue;
    const int32_t client = m_Clients.GetIdAt(position);
    if (!IsClientDropped(client)) out.push_back({client, GetClientSendConnection(client, m_SendChannel)});
  }
}

bool GameServer::WriteData(const void* data, int32_t n, bool flush) {
  if (!m_PacketTargetsFixed) {
    CollectSendTargets(m_PacketTargets);
    m_PacketTargetsFixed = true;
  }
  // A target of one client that is gone has nobody to write to: the write fails.
  bool result = m_SendTargetClient < 0 || !m_PacketTargets.empty();
  for (const PacketTarget& target : m_PacketTargets) {
    if (IsClientDropped(target.client)) {
      result = result && MayMissPacket(target);
      continue;
    }
    m_SendConnection = target.connection;
    if (m_Link && m_Link->WritePartial(target.connection, data, n)) continue;
    // A queue without room on a live connection belongs to a client that does not read.
    if (m_Link && m_Link->IsConnected(target.connection, true)) DropSlowClient(target.client);
    result = result && MayMissPacket(target);
  }
  m_PartialSend += n;
  if (flush) return FlushPacket() && result;
  return result;
}

bool GameServer::HasSendRoom(int32_t n) {
  if (!m_Link) return false;
  // Before the packet's first write its targets are collected afresh into a list kept for
  // this test (no allocation per unit).
  if (!m_PacketTargetsFixed) CollectSendTargets(m_RoomTestTargets);
  const std::vector<PacketTarget>& targets = m_PacketTargetsFixed ? m_PacketTargets : m_RoomTestTargets;
  if (m_SendTargetClient >= 0 && targets.empty()) return false;
  for (const PacketTarget& target : targets) {
    if (IsClientDropped(target.client)) continue;
    if (!m_Link->HasRoom(target.connection, n + kGamePacketHeaderSize)) return false;
  }
  return true;
}

bool GameServer::FlushPacket() {
  GamePacketHeader& h = m_CurrentSendPacketHeader;
  if (h.kind == 0) {
    m_PacketTargets.clear();
    m_PacketTargetsFixed = false;
    return true;
  }
  // The packet's bytes are checked against a client that still takes them; clients dropped
  // or gone while it was written have parts of it that nobody reads.
  m_SendConnection = -1;
  for (const PacketTarget& target : m_PacketTargets) {
    if (IsClientDropped(target.client) || !m_Link || !m_Link->IsConnected(target.connection, true)) continue;
    m_SendConnection = target.connection;
    break;
  }
  CheckPartialSend();
  bool result = m_SendTargetClient < 0 || !m_PacketTargets.empty();
  uint8_t header[kGamePacketHeaderSize];
  h.Encode(header);
  for (const PacketTarget& target : m_PacketTargets) {
    if (IsClientDropped(target.client) || !m_Link) {
      result = result && MayMissPacket(target);
      continue;
    }
    if (h.count > 0) m_Link->SetPendingHeader(target.connection, header);
    // A packet to one client is checked before it is committed (ValidateCurrentPacket).
    if (m_SendTargetClient >= 0) {
      m_SendConnection = target.connection;
      ValidateCurrentPacket();
    }
    if (!m_Link->CommitRecord(target.connection)) result = result && MayMissPacket(target);
  }
  h.SetIdle();
  m_PartialSend = 0;
  m_PacketTargets.clear();
  m_PacketTargetsFixed = false;
  return result;
}

// A packet to several clients goes on for the others when one of them is dropped or its
// connection is lost while it is written: its writer then completes the packet, where a
// failed write would leave the others a header without its unit. Only a packet to that one
// client fails.
bool GameServer::MayMissPacket(const PacketTarget& target) const {
  if (m_SendTargetClient >= 0) return false;
  return IsClientDropped(target.client) || !m_Link || !m_Link->IsConnected(target.connection, true);
}

void GameServer::DropSlowClient(int32_t client) {
  if (!IsClientValid(client) || IsClientDropped(client)) return;
  m_ClientsToDrop.push_back(client);
  WriteLog("Client %i dropped: its send queue is full", client);
}

bool GameServer::IsClientDropped(int32_t client) const {
  for (int32_t dropped : m_ClientsToDrop)
    if (dropped == client) return true;
  return false;
}
