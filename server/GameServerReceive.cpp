// Receiving client messages: every packet of every client, checked against the sender's join
// state and rights, handled and relayed.
//
// A client is trusted with nothing but its own character: join kinds are taken only in the
// join state that expects them, game-play kinds only from a client in game (join state 10)
// and only for the sender's own main character (its position, movement, actions, equipment,
// death, level and pick-ups). Units that fail the test are dropped with a warning and never
// relayed. Script text from a client is never run.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "game/data/Item.h"
#include "server/GameServer.h"
#include "world/control/WorldCtrl.h"
#include "world/control/WorldEvent.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/objects/ItemObj.h"

namespace {

template <class M>
constexpr uint16_t KindOf() {
  return NetMsg::Traits<M>::kKind;
}

// Sends the units as one stacked packet to the target and flushes; the units were decoded
// and checked before, so what goes out is what the server accepted.
template <class M>
bool SendUnitsTo(GameServer& server, const std::vector<M>& units, int32_t target, int32_t minState) {
  if (units.empty()) return true;
  server.SetSendTarget(target, minState);
  bool sent = true;
  for (const M& unit : units) sent = server.SendUnit(unit, 0, false) && sent;
  return server.FlushPacket() && sent;
}

CreatureObj* AsCreature(WorldElem* element) { return dynamic_cast<CreatureObj*>(element); }

// The action type that runs a named action entry.
constexpr int32_t kActionEntry = 6;

// How far beyond their own sizes an item may lie from its picker, or a used object from its
// user: the character's position reaches the server a few frames late, so the reach is
// generous; a pick-up or a use across the level is not.
constexpr float kReach = 256.0f;

bool IsWithinReach(WorldElem* actor, WorldElem* object) {
  const Vec2 at = actor->GetPos();
  return object->IsPointInReach(at.x, at.y, actor->GetRadiusForHits() + kReach);
}

// What the server reads of one client in one frame, at least one packet: a client that sends
// more waits for the next frame (its queue, then its connection fill up), so that neither the
// frame nor the other clients, who are sent what it sends, wait for it.
constexpr int32_t kMaxPacketsPerClientFrame = 64;
constexpr int64_t kMaxBytesPerClientFrame = 16384;

// Positions and parameters from a client are numbers; a unit with anything else is dropped.
bool AllFinite(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

// ---------------------------------------------------------------- the sender's rights

bool GameServer::IsSenderInGame(const char* kindName) {
  const GameClientInfo* client = GetClient(m_CurrentClient);
  if (client && client->JoinState >= kJoinInGame) return true;
  Warning("%s from client %i dropped: the client is not in game (join state %i)", kindName, m_CurrentClient,
          client ? client->JoinState : -1);
  return false;
}

bool GameServer::IsHostingPlayersClient(int32_t client) {
  const GameClientInfo* info = GetClient(client);
  return info && m_NetNode.IsInitialized() && m_NetNode.IsPeerInProcessGroup(info->TcpConnection);
}

bool GameServer::IsSenderCharacter(int32_t objectId) {
  const GameClientInfo* client = GetClient(m_CurrentClient);
  return client && objectId >= 0 && client->Player.MainCharId == objectId;
}

// ---------------------------------------------------------------- chat

double GameServer::GetChatShare() const {
  const int32_t listeners = std::max(CountClientsFrom(kJoinLevelLoaded), 1);
  return std::max(double(networkMaxUpload), 0.0) / 2.0 / listeners;
}

void GameServer::RefillChatBudgets(double seconds) {
  const double paid = GetChatShare() * std::max(seconds, 0.0);
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n) {
    GameClientInfo* client = m_Clients.GetAt(n);
    client->ChatBytesOwed = std::max(client->ChatBytesOwed - paid, 0.0);
  }
}

bool GameServer::TakeChatLine(const NetMsg::ChatMessage& line, int32_t bytes) {
  GameClientInfo* client = GetClient(m_CurrentClient);
  if (!client) return false;
  if (line.sender.size() > size_t(kMaxChatSenderChars) || line.text.size() > size_t(kMaxChatChars)) {
    Warning("ChatMessage from client %i dropped: longer than a chat line", m_CurrentClient);
    return false;
  }
  if (client->ChatBytesOwed + bytes > GetChatShare()) {
    Warning("ChatMessage from client %i dropped: beyond its share of the upload", m_CurrentClient);
    return false;
  }
  client->ChatBytesOwed += bytes;
  return true;
}

// ---------------------------------------------------------------- game-wide requests

bool GameServer::TakeGameWideRequest(const char* kindName) {
  GameClientInfo* client = GetClient(m_CurrentClient);
  if (!client) return false;
  if (client->GameWideRequestWait > 0.0) {
    if (!client->GameWideRequestDropWarned)
      Warning("%s from client %i dropped: more than one game-wide request in %g s", kindName, m_CurrentClient,
              kGameWideRequestSeconds);
    client->GameWideRequestDropWarned = true;
    return false;
  }
  client->GameWideRequestWait = kGameWideRequestSeconds;
  client->GameWideRequestDropWarned = false;
  return true;
}

void GameServer::CountDownGameWideRequests(double seconds) {
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n) {
    GameClientInfo* client = m_Clients.GetAt(n);
    client->GameWideRequestWait = std::max(client->GameWideRequestWait - std::max(seconds, 0.0), 0.0);
  }
}

// ---------------------------------------------------------------- the receive loop

void GameServer::ReceivePackets() {
  // The server's own connection ids stand in for the sender's while its packets are read.
  const int32_t ownTcp = m_TcpConnection, ownUdp = m_UdpConnection;
  for (int32_t i = 0; i < m_Clients.GetCount(); ++i) {
    const int32_t index = m_Clients.GetIdAt(i);
    m_CurrentClient = index;
    int32_t packets = 0;
    int64_t bytes = 0;
    for (; packets < kMaxPacketsPerClientFrame && bytes < kMaxBytesPerClientFrame; ++packets) {
      // A handler may have removed or dropped the client.
      GameClientInfo* client = GetClient(index);
      if (!client || IsClientDropped(index)) break;
      m_TcpConnection = client->TcpConnection;
      m_UdpConnection = client->UdpConnection;
      if (!ReceivePacketHeader(nullptr, 0) && !ReceivePacketHeader(nullptr, 1)) break;
      bytes += kGamePacketHeaderSize + int64_t(m_ReceivedHeader.count) * m_ReceivedHeader.bytesPerUnit;
      DispatchPacket();
      FinishPacket();
    }
  }
  m_TcpConnection = ownTcp;
  m_UdpConnection = ownUdp;
  m_ReceiveConnection = ownTcp;
  m_ReceiveChannel = 0;
  SendRelayedPositions();
}

void GameServer::RejectPacket(const char* why) {
  const int32_t closed = m_ReceiveConnection;
  GamePacketIO::RejectPacket(why);
  GameClientInfo* client = GetClient(m_CurrentClient);
  if (!client || closed < 0 || (client->TcpConnection != closed && client->UdpConnection != closed)) return;
  // The transport gives the closed id to the next peer that connects: the client forgets it
  // at once, so that nothing of the next peer is read or sent as this client's, and leaves
  // at the next connection pass with its other connection.
  if (client->TcpConnection == closed) client->TcpConnection = -1;
  if (client->UdpConnection == closed) client->UdpConnection = -1;
  if (!IsClientDropped(m_CurrentClient)) m_ClientsToDrop.push_back(m_CurrentClient);
  WriteLog("Client %i disconnected", m_CurrentClient);
}

bool GameServer::RelayPacket(bool rewind) {
  const GamePacketHeader header = m_ReceivedHeader;
  std::vector<uint8_t> unit(static_cast<size_t>(std::max(header.bytesPerUnit, 0)));
  const int32_t units = m_UnitsLeft;
  bool relayed = true;
  for (int32_t n = 0; n < units; ++n) {
    if (!BeginPacket(header.bytesPerUnit, 0, header.kind)) {
      relayed = false;
      break;
    }
    const bool read = rewind ? ReceivePacket(header.bytesPerUnit, unit.data())
                             : ReceivePacket(unit.data(), header.bytesPerUnit, 1) == 1;
    if (rewind) {
      // The byte form leaves the unit open: step past it by hand.
      m_UnitBytesRead = 0;
      --m_UnitsLeft;
    }
    if (!read) {
      relayed = false;
      break;
    }
    WriteData(unit.data(), header.bytesPerUnit, false);
  }
  if (rewind) RewindPacket();
  return FlushPacket() && relayed;
}

// ---------------------------------------------------------------- the dispatcher

void GameServer::DispatchPacket() {
  const uint16_t kind = m_ReceivedHeader.kind;
  GameClientInfo* client = GetClient(m_CurrentClient);
  if (!client) return;
  const GameMessageInfo* info = FindGameMessageInfo(kind);
  // Kinds a client never sends are dropped like unknown ones.
  if (!info || info->direction == kToClient) {
    if (m_LogNetworkTraffic) WriteLog("Unknown packet received");
    return;
  }
  if (!IsValidUnitSize(*info, m_ReceivedHeader.bytesPerUnit)) {
    RejectPacket("unit size");
    return;
  }
  // A join kind outside the state that expects it, or a kind the client may not send yet.
  const auto refuse = [&] {
    Warning("%s from client %i dropped: not expected in join state %i", info->name, m_CurrentClient,
            client->JoinState);
  };
  const auto joinKindIn = [&](int32_t state) {
    if (client->JoinState == state) return true;
    refuse();
    return false;
  };

  switch (kind) {
    // --- join kinds, each only in the state that expects it ---
    case KindOf<NetMsg::PlayerInfo>():
      if (!joinKindIn(kJoinConnected)) return;
      CheckClientVersion(m_CurrentClient);
      RemoveClientObjects(m_CurrentClient);
      return;
    case KindOf<NetMsg::LevelLoaded>():
      if (joinKindIn(kJoinLevelRequested)) HandleJoinData(m_CurrentClient);
      return;
    case KindOf<NetMsg::LevelInitSyncRequests>():
      if (joinKindIn(kJoinChecksumsSent)) ReceiveLevelInitSyncRequests(m_CurrentClient);
      return;
    case KindOf<NetMsg::SyncFinished>():
      if (joinKindIn(kJoinSyncRequestsClosed)) ReceiveSyncFinished(m_CurrentClient);
      return;
    case KindOf<NetMsg::SyncRequest>():
      // Requests follow the checksums, which may take more than one frame to write.
      if (client->JoinState < kJoinLevelLoaded) {
        refuse();
        return;
      }
      ReceiveUnits<NetMsg::SyncRequest>(
          [this](const NetMsg::SyncRequest& request) { ReceiveSyncRequest(m_CurrentClient, request); });
      return;
    case KindOf<NetMsg::SetHostingChar>():
      // The hosting player's game says so right after its connection, before its player
      // record. Only that game's client hosts, and only once: any other peer could otherwise
      // end the server for everyone by leaving.
      if (!joinKindIn(kJoinConnected)) return;
      if (m_HostClient >= 0) {
        Warning("SetHostingChar from client %i dropped: client %i hosts the game", m_CurrentClient, m_HostClient);
        return;
      }
      if (!IsHostingPlayersClient(m_CurrentClient)) {
        Warning("SetHostingChar from client %i dropped: not the client of the game that started the server",
                m_CurrentClient);
        return;
      }
      m_HostClient = m_CurrentClient;
      WriteLog("Client %i hosts the game", m_CurrentClient);
      return;
    case KindOf<NetMsg::Dummy>():
      // The datagram that opens a client's UDP path comes at any point of its join; on TCP a
      // client keeps its connection alive with it once it has played (also while it loads a
      // level that the game changed to), never before its player record.
      if (m_ReceiveChannel != 1 && client->JoinState < kJoinPlayerAccepted) refuse();
      return;
    case KindOf<NetMsg::ChatMessage>():
      if (client->JoinState < kJoinLevelLoaded) {
        refuse();
        return;
      }
      {
        // Decoded first: only a well-formed chat line within its bounds and the sender's
        // share of the upload is passed on.
        bool take = true;
        const int32_t bytes = kGamePacketHeaderSize + m_ReceivedHeader.count * m_ReceivedHeader.bytesPerUnit;
        if (!ReceiveUnits<NetMsg::ChatMessage>(
                [&](const NetMsg::ChatMessage& line) { take = take && TakeChatLine(line, bytes); }))
          return;
        if (!take) return;
      }
      RewindPacket();
      FlushPacket();
      SetSendTarget(-1, kJoinLevelLoaded);
      RelayPacket(false);
      return;
    default:
      break;
  }

  // --- game-play kinds: only from a client in game ---
  if (!IsSenderInGame(info->name)) return;
  switch (kind) {
    case KindOf<NetMsg::PosUpdate>(): ReceivePosUpdate(); return;
    case KindOf<NetMsg::CreatureSetMovement>(): ReceiveSetMovement(); return;
    case KindOf<NetMsg::CreatureSetRotVal>(): ReceiveSetRotVal(); return;
    case KindOf<NetMsg::ObjectAction>(): ReceiveObjectAction(); return;
    case KindOf<NetMsg::WorldEvent>():
      ReceiveUnits<NetMsg::WorldEvent>([this](const NetMsg::WorldEvent& event) { OnWorldEvent(event); });
      return;
    case KindOf<NetMsg::SetEquipment>(): ReceiveSetEquipment(); return;
    case KindOf<NetMsg::DropItem>(): ReceiveDropItem(); return;
    case KindOf<NetMsg::UseObject>(): ReceiveUseObject(); return;
    case KindOf<NetMsg::RunScript>():
      // Script text from a client is never run on the server.
      Warning("RunScript from client %i refused: the server runs no client script", m_CurrentClient);
      return;
    case KindOf<NetMsg::CreatureSetAction>(): ReceiveSetAction(); return;
    case KindOf<NetMsg::HealthState>(): ReceiveHealthState(); return;
    case KindOf<NetMsg::CreatureKilled>(): ReceiveCreatureKilled(); return;
    case KindOf<NetMsg::DialogAnswered>(): ReceiveDialogAnswer(); return;
    case KindOf<NetMsg::ReviveCreature>(): ReceiveReviveCreature(); return;
    case KindOf<NetMsg::CharLevelChange>(): ReceiveCharLevelChange(); return;
    case KindOf<NetMsg::LoadCheckpoint>():
      if (TakeGameWideRequest(info->name)) ReceiveLoadCheckpoint();
      return;
    case KindOf<NetMsg::RestartLevel>():
      // The death window's request: nothing for the server to do.
      return;
    default:
      if (m_LogNetworkTraffic) WriteLog("Unknown packet received");
      return;
  }
}

// ---------------------------------------------------------------- the handlers

namespace {

// Collects the units of the open packet whose element is the sender's own character; the
// others are dropped with a warning naming the kind.
template <class M, class IdOf, class Valid>
bool CollectOwnUnits(GameServer& server, std::vector<M>& units, IdOf idOf, Valid valid) {
  return server.ReceiveUnits<M>([&](const M& unit) {
    const int32_t id = idOf(unit);
    if (!server.IsSenderCharacter(id)) {
      server.Warning("%s for object %i dropped: not the sender's character", M::kName, id);
    } else if (!valid(unit)) {
      server.Warning("%s for object %i dropped: a value that is no number", M::kName, id);
    } else {
      units.push_back(unit);
    }
  });
}
template <class M, class IdOf>
bool CollectOwnUnits(GameServer& server, std::vector<M>& units, IdOf idOf) {
  return CollectOwnUnits(server, units, idOf, [](const M&) { return true; });
}

}  // namespace

void GameServer::ReceivePosUpdate() {
  std::vector<NetMsg::PosUpdate> units;
  if (!CollectOwnUnits(
          *this, units, [](const NetMsg::PosUpdate& u) { return u.obj.id; },
          [](const NetMsg::PosUpdate& u) { return AllFinite({u.x, u.y}); }))
    return;
  const bool relay = IsDedicatedServer();
  for (const NetMsg::PosUpdate& unit : units) {
    WorldElem* element = world.GetObjByIdentifier(unit.obj);
    if (relay) {
      // A later report of the same character in the frame replaces the earlier one: only
      // the latest place is relayed.
      auto same = std::find_if(m_RelayedPositions.begin(), m_RelayedPositions.end(),
                               [&](const RelayedPosition& r) { return r.unit.obj.id == unit.obj.id; });
      if (same != m_RelayedPositions.end()) m_RelayedPositions.erase(same);
      m_RelayedPositions.push_back({m_CurrentClient, unit});
    }
    if (!element) continue;
    // Placed at once, without blending: the sender moved it there.
    element->SetPos(unit.x, unit.y);
    element->SetAngle(UnpackFloat(unit.packedAngle));
    // The sender knows its character there: the position pass sends it nothing of it until
    // the character moves on from there (the server places it as sent).
    const Vec2 at = element->GetPos();
    NotePositionKnown(element, m_CurrentClient, at.x, at.y, element->GetAngle());
  }
}

void GameServer::SendRelayedPositions() {
  if (m_RelayedPositions.empty()) return;
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n) {
    const int32_t state = m_Clients.GetAt(n)->JoinState;
    if (state < kJoinLevelLoaded || state >= kJoinInGame) continue;
    const int32_t client = m_Clients.GetIdAt(n);
    SetSendTarget(client, kJoinLevelLoaded);
    int32_t units = 0;
    for (const RelayedPosition& relayed : m_RelayedPositions) {
      if (relayed.sender == client || !SendUnit(relayed.unit, 0, false)) continue;
      ++units;
      // The client was told the place: the position pass sends it again only after a move.
      if (WorldElem* element = world.GetObjByIdentifier(relayed.unit.obj))
        NotePositionKnown(element, client, relayed.unit.x, relayed.unit.y, UnpackFloat(relayed.unit.packedAngle));
    }
    FlushPacket();
    if (units > 0) TakePositionBytes(client, kPacketHeaderBytes + kPositionUnitBytes * float(units), true);
  }
  m_RelayedPositions.clear();
}

void GameServer::ReceiveSetMovement() {
  std::vector<NetMsg::CreatureSetMovement> units;
  if (!CollectOwnUnits(
          *this, units, [](const NetMsg::CreatureSetMovement& u) { return u.creatureId; },
          [](const NetMsg::CreatureSetMovement& u) {
            return AllFinite({u.floatParam, u.VectorX(), u.VectorY()});
          }))
    return;
  for (const NetMsg::CreatureSetMovement& unit : units) {
    CreatureObj* creature = AsCreature(world.GetObjSafe(unit.creatureId, nullptr, true));
    if (m_LogNetworkTraffic >= 2) WriteLog("NetRec: SetMovement: obj:%i, movement:%i", unit.creatureId, unit.movementId);
    if (!creature) continue;
    WorldElem* target = unit.target.id >= 0 ? world.GetObjByIdentifier(unit.target) : nullptr;
    // The movement as the client's game set it: code, angle, target, priority and vector.
    creature->SetMovement(unit.movementId, unit.floatParam, target, unit.state, 0.0f, nullptr, nullptr, unit.VectorX(),
                          unit.VectorY());
  }
}

void GameServer::ReceiveSetRotVal() {
  std::vector<NetMsg::CreatureSetRotVal> units;
  if (!CollectOwnUnits(
          *this, units, [](const NetMsg::CreatureSetRotVal& u) { return u.creature.id; },
          [](const NetMsg::CreatureSetRotVal& u) { return AllFinite({u.value}); }))
    return;
  for (const NetMsg::CreatureSetRotVal& unit : units)
    if (CreatureObj* creature = AsCreature(world.GetObjByIdentifier(unit.creature))) creature->SetRotationValue(unit.value);
}

void GameServer::ReceiveObjectAction() {
  std::vector<NetMsg::ObjectAction> units;
  if (!CollectOwnUnits(
          *this, units, [](const NetMsg::ObjectAction& u) { return u.objectId; },
          [](const NetMsg::ObjectAction& u) { return AllFinite({u.param}); }))
    return;
  for (const NetMsg::ObjectAction& unit : units) {
    if (m_LogNetworkTraffic)
      WriteLog("NetRec: ObjectAction: obj:%i, action:%i, param:%i", unit.objectId, unit.code,
               int(std::clamp(unit.param, -2e9f, 2e9f)));
    if (WorldElem* element = world.GetObjSafe(unit.objectId, nullptr, true)) OnObjectAction(element, unit.code, unit.param);
  }
}

void GameServer::ReceiveSetEquipment() {
  std::vector<NetMsg::SetEquipment> units;
  if (!CollectOwnUnits(*this, units, [](const NetMsg::SetEquipment& u) { return u.creature.id; })) return;
  if (IsDedicatedServer()) SendUnitsTo(*this, units, AllClientsBut(m_CurrentClient), kJoinChecksumsSent);
  for (const NetMsg::SetEquipment& unit : units) ReceiveNetworkData_SetEquipment(unit);
}

void GameServer::ReceiveDropItem() {
  std::vector<NetMsg::DropItem> units;
  if (!CollectOwnUnits(*this, units, [](const NetMsg::DropItem& u) { return u.owner.id; })) return;
  for (const NetMsg::DropItem& unit : units) {
    WorldElem* owner = world.GetObjByIdentifier(unit.owner);
    if (!owner) {
      Warning("Network game out of sync. Invalid DropItem received");
      continue;
    }
    // The image is the item format version and the item's record; a record that does not
    // read completely creates nothing.
    ItemBase* item = NewItem();
    if (!item) continue;
    File image;
    image.SetThrowOnError(false);
    bool loaded = false;
    try {
      loaded = image.CreateInMemory(int32_t(unit.itemImage.size()) + 16) &&
               image.Write(unit.itemImage.data(), int32_t(unit.itemImage.size())) && image.Seek(0) &&
               image.ReadVersion() && item->Load(image, -1, 0);
    } catch (const ErrorMsg&) {
      loaded = false;
    }
    image.Close();
    if (!loaded) {
      Warning("Invalid DropItem received from client %i: the item image cannot be read", m_CurrentClient);
      DeleteItem(item);
      continue;
    }
    // Only items of the game's configuration are created.
    if (!GetItemDef(item->itemId.CStr(), false)) {
      Warning("Invalid DropItem received from client %i: unknown item '%s'", m_CurrentClient, item->itemId.CStr());
      DeleteItem(item);
      continue;
    }
    // The world's notification of the new element tells every client, the sender included.
    SetSendTarget(-1, kJoinChecksumsSent);
    DropItem(item, nullptr, owner, 0.0f, 0.0f, 0.5f);
    FlushPacket();
  }
}

void GameServer::ReceiveUseObject() {
  std::vector<NetMsg::UseObject> units;
  // The user is the sender's character or none (-1); a use on another's behalf is dropped.
  if (!ReceiveUnits<NetMsg::UseObject>([&](const NetMsg::UseObject& unit) {
        if (unit.user.id < 0 || IsSenderCharacter(unit.user.id)) units.push_back(unit);
        else Warning("UseObject by object %i dropped: not the sender's character", unit.user.id);
      }))
    return;
  for (NetMsg::UseObject unit : units) {
    if (m_LogNetworkTraffic) WriteLog("NetRec: UseObject %i", unit.object.id);
    WorldElemBase* used = world.GetObjByTypedIdentifier(unit.object);
    auto* object = dynamic_cast<WorldElem*>(used);
    if (!object) continue;
    WorldElem* user = unit.user.id >= 0 ? world.GetObjByIdentifier(unit.user) : nullptr;
    if (unit.user.id >= 0 && !user) continue;
    if (user && !IsWithinReach(user, object)) {
      Warning("UseObject of object %i dropped: out of the user's reach", unit.object.id);
      continue;
    }
    // An object that needs a key opens only through its key test, for a user who may carry
    // the key: a client can neither leave the test out nor use the object without a user.
    if (auto* item = dynamic_cast<ItemObj*>(object); item && item->neededKey > 0) {
      if (unit.user.id < 0) {
        Warning("UseObject of object %i dropped: it needs a key and no user was named", unit.object.id);
        continue;
      }
      unit.flag = 1;
    }
    // The engine's use, not the server's own, which would announce the use a second time.
    BeginGameStep();
    GameNetworkNode::UseObject(object, unit.user.id, unit.flag);
    EndGameStep();
    // Every client, the sender included, performs the use itself.
    SendUnitsTo(*this, std::vector<NetMsg::UseObject>{unit}, -1, kJoinChecksumsSent);
    if (m_LogNetworkTraffic) WriteLog("NetSend: UseObject %i", unit.object.id);
  }
}

void GameServer::ReceiveSetAction() {
  std::vector<NetMsg::CreatureSetAction> units;
  if (!CollectOwnUnits(
          *this, units, [](const NetMsg::CreatureSetAction& u) { return u.creatureId; },
          [](const NetMsg::CreatureSetAction& u) { return AllFinite({u.floatParam}); }))
    return;
  for (const NetMsg::CreatureSetAction& unit : units) {
    if (m_LogNetworkTraffic)
      WriteLog("NetRec: SetAction: obj:%i, action:%i (%s)", unit.creatureId, unit.actionId, unit.actionName.c_str());
    PerformCreatureAction(unit);
  }
}

void GameServer::ReceiveHealthState() {
  std::vector<NetMsg::HealthState> units;
  if (!CollectOwnUnits(*this, units, [](const NetMsg::HealthState& u) { return u.creature.id; })) return;
  SendUnitsTo(*this, units, AllClientsBut(m_CurrentClient), kJoinInGame);
}

void GameServer::ReceiveCreatureKilled() {
  std::vector<NetMsg::CreatureKilled> units;
  if (!CollectOwnUnits(*this, units, [](const NetMsg::CreatureKilled& u) { return u.creature.id; })) return;
  // The others learn of the death before the server kills the creature.
  SendUnitsTo(*this, units, AllClientsBut(m_CurrentClient), kJoinChecksumsSent);
  for (const NetMsg::CreatureKilled& unit : units) {
    // A creature dies once: a repeated message runs no second death.
    if (CreatureObj* creature = AsCreature(world.GetObjByIdentifier(unit.creature)); creature && !creature->IsDead()) {
      if (std::fabs(creature->GetHealth()) > 0.5f) OnCreatureHealthChanged(creature, 0.0f);
      creature->health = 0.0f;
      creature->Die();
    }
    if (m_LogNetworkTraffic) WriteLog("NetRec: creature killed:%i", unit.creature.id);
  }
}

void GameServer::ReceiveReviveCreature() {
  std::vector<CreatureObj*> revived;
  // A client revives its own fallen character, or a fallen fellow player's character that its
  // own living character stands beside; never another creature, and never one that lives.
  // The character goes back to its owner's input controller.
  if (!ReceiveUnits<NetMsg::ReviveCreature>([&](const NetMsg::ReviveCreature& unit) {
        const int32_t id = unit.creature.id;
        const int32_t owner = IsSenderCharacter(id) ? m_CurrentClient : FindClientOfObject(id);
        CreatureObj* creature = owner >= 0 ? AsCreature(world.GetObjByIdentifier(unit.creature)) : nullptr;
        if (!creature) {
          Warning("ReviveCreature for object %i dropped: no player's character", id);
          return;
        }
        if (!creature->IsDead() && !creature->IsDying()) {
          Warning("ReviveCreature for object %i dropped: the character lives", id);
          return;
        }
        if (owner != m_CurrentClient) {
          CreatureObj* own = GetClientObject(m_CurrentClient);
          if (!own || own->IsDead() || own->IsDying() || !IsWithinReach(own, creature)) {
            Warning("ReviveCreature for object %i dropped: the sender's character is not beside it", id);
            return;
          }
        }
        if (m_LogNetworkTraffic) WriteLog("NetRec: revive creature:%i", id);
        revived.push_back(creature);
      }))
    return;
  // The revive tells every client in game, so that the owner's game and the others see the
  // character stand up.
  for (CreatureObj* creature : revived) {
    const GameClientInfo* owner = GetClient(FindClientOfObject(creature->objectId));
    if (owner && owner->InputIndex >= 0) ReviveCreature(creature, owner->InputIndex);
  }
}

void GameServer::ReceiveCharLevelChange() {
  std::vector<NetMsg::CharLevelChange> units;
  if (!CollectOwnUnits(*this, units, [](const NetMsg::CharLevelChange& u) { return u.creature.id; })) return;
  SendUnitsTo(*this, units, AllClientsBut(m_CurrentClient), kJoinInGame);
  for (const NetMsg::CharLevelChange& unit : units) ReceiveNetworkData_CharLevelChange(unit);
}

bool GameServer::ReceiveDialogAnswer() {
  NetMsg::DialogAnswered answer;
  if (!ReceiveLastUnit(answer)) return false;
  if (m_LogNetworkTraffic) WriteLog("NetRec: dialog answered %i", answer.answer);
  return true;
}

bool GameServer::ReceiveLoadCheckpoint() {
  NetMsg::LoadCheckpoint checkpoint;
  if (!ReceiveLastUnit(checkpoint)) return false;
  if (m_LogNetworkTraffic) WriteLog("NetRec: load checkpoint:%i", checkpoint.checkpoint);
  return true;
}

// ---------------------------------------------------------------- the game-control hooks

void GameServer::OnWorldEvent(const NetMsg::WorldEvent& event) {
  if (event.type != WorldEvent::kPickup) return;
  WireReader r(event.data.data(), event.data.size());
  PickupEventRecord record;
  if (!r.Obj(record.picker) || !r.Obj(record.element)) {
    Warning("Invalid pick-up event of %i bytes", int(event.data.size()));
    return;
  }
  const bool hasAmount = r.I32(record.amount);
  if (!IsSenderCharacter(record.picker.id)) {
    Warning("Pick-up by object %i dropped: not the sender's character", record.picker.id);
    return;
  }
  WorldElem* picker = world.GetObjByIdentifier(record.picker);
  WorldElem* element = world.GetObjByIdentifier(record.element);
  if (!picker || !element || !element->itemRecord) return;
  if (!IsWithinReach(picker, element)) {
    Warning("Pick-up of object %i dropped: out of the picker's reach", record.element.id);
    return;
  }
  // The amount is 1 to the stack count: a client can neither take more than lies there nor
  // raise the stack with a negative amount.
  const int32_t stack = element->itemRecord->count;
  if (!hasAmount) record.amount = stack;
  record.amount = std::clamp(record.amount, 1, std::max(stack, 1));
  ProcessPickupEvent(record, false);
  NetMsg::WorldEvent out;
  out.type = WorldEvent::kPickup;
  WireWriter w(out.data);
  w.Obj(record.picker);
  w.Obj(record.element);
  w.I32(record.amount);
  SendUnitsTo(*this, std::vector<NetMsg::WorldEvent>{out}, -1, kJoinChecksumsSent);
}

bool GameServer::PickUpItem(CreatureObj* creature, WorldElem* element) {
  if (!IsDedicatedServer()) return GameNetworkNode::PickUpItem(creature, element);
  // The owning client picks the item up; the server hears of it by its world event.
  if (!creature || creature->GetType() != kElemCreature) return false;
  return SendPickUp(creature, element);
}

void GameServer::ReviveCreature(CreatureObj* creature, int revivePoint) {
  GameNetworkNode::ReviveCreature(creature, revivePoint);
  if (!creature) return;
  NetMsg::ReviveCreature message;
  message.creature = WorldCtrl::MakeObjIdentifier(creature);
  message.controlType = creature->controller ? creature->controller->GetKind() : 0;
  SendUnitsTo(*this, std::vector<NetMsg::ReviveCreature>{message}, -1, kJoinInGame);
}

void GameServer::PerformCreatureAction(const NetMsg::CreatureSetAction& action) {
  WorldElem* element = world.GetObjSafe(action.creatureId, nullptr, true);
  CreatureObj* creature = AsCreature(element);
  if (!creature) return;
  // An action entry must be one the server knows; an unknown name from a client is refused
  // here instead of ending the server in the creature's action code.
  if (action.actionId == kActionEntry && !world.GetActionEntry(action.actionName.c_str(), false)) {
    Warning("Action entry '%s' for object %i refused: no such entry", action.actionName.c_str(), action.creatureId);
    return;
  }
  WorldElem* target = action.target.id >= 0 ? world.GetObjByIdentifier(action.target) : nullptr;
  creature->DoAction(action.actionId, action.actionName.c_str(), target, action.intParam, action.floatParam);
  if (creature->IsPlayer()) creature->SetLastEnemy(target);
}

void GameServer::OnObjectAction(WorldElem* object, int32_t action, float parameter) {
  (void)object;
  (void)action;
  (void)parameter;
}
