// The server's connections: listening, accepting clients, losing them, and finding a client
// by its connection or its character.
#include "server/GameServer.h"

#include <cmath>
#include <vector>

#include "core/Log.h"
#include "core/Time.h"
#include "game/control/StateManager.h"
#include "game/data/DifficultySettings.h"
#include "game/data/Item.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"

namespace {
// Reasons of the accept record and of DisconnectRequest.
constexpr uint32_t kAcceptOk = 0, kAcceptServerFull = 4;
constexpr int32_t kReasonServerEnds = 3;

// The first transport record on a new client's TCP connection: u16 UDP port, u32 reason.
bool SendAcceptRecord(GamePacketLink* link, int32_t connection, uint16_t udpPort, uint32_t reason) {
  if (!link) return false;
  uint8_t record[6];
  // Both fields go out low byte first, whatever the byte order of the host: port 5003 (0x138B)
  // becomes 8B 13, and reason 4 becomes 04 00 00 00.
  record[0] = uint8_t(udpPort);
  record[1] = uint8_t(udpPort >> 8);
  for (int i = 0; i < 4; ++i) record[2 + i] = uint8_t(reason >> (8 * i));
  return link->WritePartial(connection, record, 6) && link->CommitRecord(connection);
}
}  // namespace

// A repeated call on a running server returns at once and leaves the sync requests, step depth and
// send target untouched. The result of OpenBroadcastConnection is not used, since it also returns
// false when no local broadcast port is set; success is judged by the node's last error code
// instead.
bool GameServer::StartServer(int32_t port) {
  if (m_NetNode.IsInitialized() && m_NetNode.IsServer()) return true;
  if (!m_NetNode.Start(port)) Warning("m_NetNode.Start() failed");
  OpenBroadcastConnection();
  m_SyncRequests.Clear();
  m_GameStepDepth = 0;
  m_CurrentClient = -1;
  m_SendTargetMinState = 1;
  if (m_NetNode.GetLastErrorCode() != 0) {
    Warning("Winsock error: %s", m_NetNode.GetLastErrorText().CStr());
    return false;
  }
  return true;
}

// One pass runs in a fixed order: queued drops, silent clients, network events, then the check
// whether an ending server may quit.
void GameServer::ProcessConnectionEvents() {
  // Clients whose queues ran full since the last pass leave first, so that their slots are
  // free for the connections accepted below.
  std::vector<int32_t> dropped;
  // The queue is swapped out before the loop because DisconnectClient erases from m_ClientsToDrop.
  // A client queued while this loop runs waits for the next pass.
  dropped.swap(m_ClientsToDrop);
  for (int32_t client : dropped) {
    // A client queued twice is handled once: the first round deletes its record and the second
    // finds the id no longer valid.
    if (!IsClientValid(client)) continue;
    RemoveClientObjects(client);
    ResetClientUpdateState(client);
    // This step comes last because it deletes the client's record. The same three calls, in the
    // same order, remove a client wherever this file drops one for silence, a full queue or a lost
    // connection.
    DisconnectClient(client, true);
  }
  DropSilentClients(GetTimeSinceStart());
  m_NetNode.Poll();
  NetworkEvent event;
  while (m_NetNode.GetEvent(event)) {
    const int32_t id = event.connectionID;
    if (event.type == kEventConnectionLost) {
      // The broadcast connection belongs to no client, so it is handled before the client search.
      // Setting it to -1 makes SendBroadcastInfo return early until the connection is opened
      // again.
      if (id >= 0 && id == m_BroadcastConnection) {
        m_BroadcastConnection = -1;
        WriteLog("Broadcast connection lost");
        continue;
      }
      const int32_t client = FindClientOfConnection(id);
      // A later loss event for the second connection of a client already removed ends here, as no
      // record holds that id any more.
      if (client < 0) continue;
      GameClientInfo* info = GetClient(client);
      // The other connection of the client is closed too, so that its socket and threads go
      // with the client; it is closed only while it still leads to the client's address.
      const int32_t other = info->TcpConnection == id ? info->UdpConnection : info->TcpConnection;
      const uint32_t otherProtocol = info->TcpConnection == id ? kProtocolUdp : kProtocolTcp;
      NetworkConnectionInfo otherInfo;
      if (other >= 0 && m_NetNode.GetConnectionInfo(other, otherInfo) && otherInfo.protocol == otherProtocol &&
          otherInfo.address == info->Connection.address)
        m_NetNode.CloseConnection(other, true);
      RemoveClientObjects(client);
      ResetClientUpdateState(client);
      // False, because one connection is already lost and the other was dealt with just above.
      DisconnectClient(client, false);
      WriteLog("Client %i disconnected", client);
      continue;
    }
    if (event.type != kEventSendStarted) continue;
    NetworkConnectionInfo connection;
    // Only a TCP connection becomes a new client. The UDP connection opened below for a client
    // would otherwise be able to count as another one.
    if (!m_NetNode.IsConnected(id, true) || !m_NetNode.IsConnected(id, false) ||
        !m_NetNode.GetConnectionInfo(id, connection) || connection.protocol != kProtocolTcp)
      continue;
    // An ending server takes nobody new.
    if (m_Clients.GetCount() >= GetMaxPlayers() || m_EndingSince >= 0.0) {
      SendAcceptRecord(m_Link, id, 0, kAcceptServerFull);
      WriteLog("Client on TCP connection %i rejected", id);
      continue;
    }
    const int32_t client = m_Clients.Add();
    GameClientInfo* info = GetClient(client);
    if (!info) continue;
    info->Connection = connection;
    info->TcpConnection = id;
    info->JoinState = kJoinConnected;
    // The tables of sent positions and due health are indexed by client id, so anything left under
    // this id is cleared before the client starts.
    ResetClientUpdateState(client);
    if (!networkUseUDP) {
      info->UdpConnection = -1;
      // Port 0 in an accepted record goes with a game played over TCP alone.
      SendAcceptRecord(m_Link, id, 0, kAcceptOk);
    } else {
      NetworkTargetByName target;
      target.protocol = kProtocolUdp;
      target.host = connection.address;
      // The client's UDP socket is bound to the port its TCP connection came from.
      target.port = connection.sendRemotePort ? connection.sendRemotePort : connection.receiveRemotePort;
      // Each client id gets its own local port: with a data port of 5000, client 3 uses 5003. The
      // sum is cut to 16 bits.
      const uint16_t localPort = uint16_t(uint32_t(m_DataPort) + uint32_t(client));
      info->UdpConnection = m_NetNode.StartClientByName(target, localPort);
      NetworkConnectionInfo udp;
      if (info->UdpConnection < 0) {
        WriteLog("Failed to create UDP socket for client %i", client);
        // The client is told at once that it cannot play here instead of waiting for an
        // answer that never comes; it keeps no record.
        SendAcceptRecord(m_Link, id, 0, kAcceptServerFull);
      } else {
        // The port is read back from the connection rather than taken from localPort, so the
        // client is told what the socket reports.
        const uint16_t udpPort = m_NetNode.GetConnectionInfo(info->UdpConnection, udp) ? udp.sendLocalPort : 0;
        SendAcceptRecord(m_Link, id, udpPort, kAcceptOk);
      }
    }
    WriteLog("Client %i connected (TCP:%i, UDP:%i)", client, info->TcpConnection, info->UdpConnection);
    // The record is deleted only now because the log line above still reads it. Without UDP an id
    // of -1 is normal, hence the second condition. The TCP connection is left open here, with the
    // refusal just written to it.
    if (info->UdpConnection < 0 && networkUseUDP) DisconnectClient(client, false);
  }
  EndWhenClientsHaveLeft();
}

// The wait is timed from the pass that first sees a join state, so each change of state restarts
// it. A client first seen as kJoinConnected at 100 s is dropped on the first pass at or after 100
// + kSilentClientSeconds. States other than the two waiting ones have no limit.
void GameServer::DropSilentClients(double now) {
  std::vector<int32_t> silent;
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n) {
    GameClientInfo* info = m_Clients.GetAt(n);
    if (info->JoinState != info->WatchedJoinState) {
      info->WatchedJoinState = info->JoinState;
      info->WatchedSince = now;
      continue;
    }
    const bool waiting = info->JoinState == kJoinConnected || info->JoinState == kJoinSentAway;
    if (waiting && now - info->WatchedSince >= kSilentClientSeconds) silent.push_back(m_Clients.GetIdAt(n));
  }
  // Removal has its own loop because deleting records during the walk above would shift or
  // invalidate the positions it counts through.
  for (int32_t client : silent) {
    WriteLog("Client %i dropped: silent in join state %i for %i seconds", client, GetClient(client)->JoinState,
             int(kSilentClientSeconds));
    RemoveClientObjects(client);
    ResetClientUpdateState(client);
    DisconnectClient(client, true);
  }
}

void GameServer::DisconnectClient(int32_t client, bool closeConnections) {
  GameClientInfo* info = GetClient(client);
  if (!info) return;
  for (size_t i = 0; i < m_ClientsToDrop.size(); ++i)
    if (m_ClientsToDrop[i] == client) m_ClientsToDrop.erase(m_ClientsToDrop.begin() + ptrdiff_t(i));
  if (closeConnections && m_Link) {
    m_Link->CloseConnection(info->TcpConnection, true);
    if (info->UdpConnection >= 0) m_Link->CloseConnection(info->UdpConnection, true);
  }
  // Both values are copied out because info must not be used once m_Clients.Delete has run.
  const int32_t mainCharId = info->Player.MainCharId;
  const int32_t inputIndex = info->InputIndex;
  if (inputIndex >= 0) DeleteInputCtrl(inputIndex);
  // A packet still open for the leaving client goes out to the others first.
  FlushPacket();
  m_Clients.Delete(client);
  if (mainCharId >= 0) {
    // The character may already be gone from the world; then there is nothing to delete and no
    // notice is sent.
    if (WorldElem* element = world.GetObjSafe(mainCharId, nullptr, false)) {
      NetMsg::DeleteObject notice;
      // The identifier is built from the element, so it has to be taken before DelObj.
      notice.obj = WorldCtrl::MakeTypedObjIdentifier(element);
      notice.mode = 1;
      world.DelObj(mainCharId, true);
      // Every client in game learns that the character has gone, whatever target was set.
      const int32_t target = m_SendTargetClient, minState = m_SendTargetMinState;
      SetSendTarget(-1, kJoinChecksumsSent);
      SendUnit(notice);
      SetSendTarget(target, minState);
    }
  }
  if (client == m_HostClient) {
    m_HostClient = -1;
    WriteLog("The hosting player's client %i has left: the server ends", client);
    Shutdown();
  }
}

void GameServer::DisconnectIfNetworkGame(int32_t connection) {
  if (!IsDedicatedServer()) {
    GameNetworkNode::PacketDisconnectIfNetworkGame();
    return;
  }
  // A connection that leads to no client is ignored.
  const int32_t client = FindClientOfConnection(connection);
  if (client >= 0) DisconnectClient(client, true);
}

// Calling this again repeats the notice but keeps the first m_EndingSince, so the grace period is
// not extended. With no clients left it asks for the quit state at once.
void GameServer::Shutdown() {
  SendDisconnectRequest(-1, kReasonServerEnds);
  FlushPacket();
  // The server ends when the clients have left (each leaves on the notice) or the grace is
  // over: ended at once, it would close their connections with the notice still unread.
  if (m_EndingSince < 0.0) m_EndingSince = GetTimeSinceStart();
  EndWhenClientsHaveLeft();
}

// Runs on every connection pass as well as from Shutdown, which is how the end of the grace period
// is noticed when clients stay.
void GameServer::EndWhenClientsHaveLeft() {
  if (m_EndingSince < 0.0) return;
  if (m_Clients.GetCount() > 0 && GetTimeSinceStart() - m_EndingSince < kEndingGraceSeconds) return;
  if (StateManager* manager = GetStateManager()) manager->SetState(StateManager::kStateQuit);
}

int32_t GameServer::FindClientOfConnection(int32_t connection) const {
  // Clients without UDP hold -1 as their UdpConnection, so a search for -1 would match the first
  // of them.
  if (connection < 0) return -1;
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n) {
    const GameClientInfo* info = m_Clients.GetAt(n);
    if (info->TcpConnection == connection || info->UdpConnection == connection) return m_Clients.GetIdAt(n);
  }
  return -1;
}

int32_t GameServer::FindClientOfObject(int32_t objectId) const {
  if (objectId < 0) return -1;
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n)
    if (m_Clients.GetAt(n)->Player.MainCharId == objectId) return m_Clients.GetIdAt(n);
  return -1;
}

CreatureObj* GameServer::GetClientObject(int32_t client) {
  const GameClientInfo* info = GetClient(client);
  if (!info || info->Player.MainCharId < 0) return nullptr;
  WorldElem* element = world.GetObjSafe(info->Player.MainCharId, nullptr, true);
  // The type is checked before the cast, so an id that now leads to something other than a
  // creature gives null.
  return element && element->IsCreature() ? static_cast<CreatureObj*>(element) : nullptr;
}

// On a dedicated server this is the first client in list order that is in game and whose character
// can be found, so the answer can change as clients come and go.
CreatureObj* GameServer::GetMainChar() {
  if (!IsDedicatedServer()) return GameNetworkNode::GetMainCharacter();
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n) {
    const GameClientInfo* info = m_Clients.GetAt(n);
    if (info->JoinState < kJoinInGame || info->Player.MainCharId < 0) continue;
    WorldElem* element = world.GetObjSafe(info->Player.MainCharId, "GameServer::GetMainChar", true);
    if (element && element->IsCreature()) return static_cast<CreatureObj*>(element);
  }
  return nullptr;
}

// Here n counts only clients in game and is not a client id. If positions 0 and 2 are in game and
// position 1 is still joining, n = 1 gives the client at position 2. The result is null when that
// client has no creature.
CreatureObj* GameServer::GetMainCharOfClient(int32_t n) {
  if (n < 0 || n >= m_Clients.GetCount()) return nullptr;
  for (int32_t position = 0, playing = 0; position < m_Clients.GetCount(); ++position) {
    if (m_Clients.GetAt(position)->JoinState < kJoinInGame) continue;
    if (playing++ == n) return GetClientObject(m_Clients.GetIdAt(position));
  }
  return nullptr;
}

bool GameServer::IsWithinRange(float x, float y, float range) {
  if (CountClientsFrom(kJoinChecksumsSent) == 0) return false;
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n) {
    const CreatureObj* character = GetClientObject(m_Clients.GetIdAt(n));
    if (!character) continue;
    const Vec2 at = character->GetPos();
    // The view radius widens the range: at distance 130 with a view radius of 100, the point is
    // within a range of 30.
    if (std::hypot(x - at.x, y - at.y) - world.GetViewRadius() <= range) return true;
  }
  return false;
}

// An empty curve leaves the plain difficulty value. Otherwise the two multiply: a curve value of
// 1.5 for the current player count and a monsterHealth of 2 give 3.
float GameServer::GetMonsterHealthFactor() {
  const GameFunction& curve = g_DifficultySettings.monsterHealthMultiplayerFunc;
  if (curve.curve.GetKeyCount() == 0) return g_DifficultySettings.monsterHealth;
  return curve.Evaluate(float(CountClientsInGame())) * g_DifficultySettings.monsterHealth;
}

// The share of players in game whose class fits the item: one of four gives 0.25. One shared class
// bit is enough. A player without a character still counts in the divisor, and an item without a
// class requirement always gives 1.
float GameServer::GetClassMatchFactor(const ItemBase* item) {
  if (!item || item->requiresCharacterClass == 0) return 1.0f;
  const int32_t players = CountClientsInGame();
  if (players == 0) return 0.0f;
  int32_t suited = 0;
  for (int32_t i = 0; i < players; ++i) {
    const CreatureObj* character = GetMainCharOfClient(i);
    if (character && (character->characterClass & item->requiresCharacterClass) != 0) ++suited;
  }
  return float(suited) / float(players);
}

int GameServer::GetInputCtrlIndex(InputCtrl* controller) {
  if (!IsDedicatedServer()) return GameNetworkNode::GetInputCtrlIndex(controller);
  if (controller && controller->IsPlayerControlled())
    for (int32_t n = 0; n < m_Clients.GetCount(); ++n) {
      const int32_t index = m_Clients.GetAt(n)->InputIndex;
      if (index >= 0 && inputCtrls.GetSlot(index) == controller) return index;
    }
  // Null, controllers not run by a player and those matching no client all share this index.
  return secondaryInputIndex;
}

void GameServer::ResetClientUpdateState(int32_t client) {
  if (client < 0) return;
  // The tables may be shorter than the client id, so each is checked. Only the entry's contents
  // are cleared, which keeps the other clients at their indexes.
  if (size_t(client) < m_LastSentPositions.size()) m_LastSentPositions[size_t(client)].clear();
  ResetPositionBudget(client);
  if (size_t(client) < m_DueHealth.size()) m_DueHealth[size_t(client)].clear();
}

// Chooses the connection of m_CurrentClient to read from, so that client must be set first.
// Channel 1 means UDP only when UDP is in use; any other request falls back to TCP as channel 0.
void GameServer::SelectClientReceiveChannel(int32_t channel) {
  m_ReceiveChannel = (channel == 1 && networkUseUDP) ? 1 : 0;
  const GameClientInfo* info = GetClient(m_CurrentClient);
  if (!info) {
    m_ReceiveConnection = -1;
    return;
  }
  m_ReceiveConnection = m_ReceiveChannel == 1 ? info->UdpConnection : info->TcpConnection;
}
