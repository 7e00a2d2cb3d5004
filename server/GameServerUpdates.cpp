// The per-frame updates to the clients in game: positions, animation cycles, creature actions
// and the time. What each client was last sent is kept by the server, per client index, so
// that every client gets its own updates however many play.
#include "server/GameServer.h"

#include <cmath>

#include "core/Log.h"
#include "world/creatures/CreatureObj.h"

namespace {
constexpr float kTwoPi = 6.2831853f;
// Distance factors of the view radius within which an element's update goes to a client.
constexpr float kPlayerOnFrameFactor = 99999.0f, kPlayerFactor = 7.0f, kElementFactor = 1.5f;
constexpr float kAnicyclePlayerFactor = 2.0f, kAnicycleFactor = 1.3f;
// Frames between passes that forget the update state of elements that left the world.
constexpr uint32_t kPruneInterval = 256;

float FloorDistance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Cycles whose change every client in game is sent, however far away the creature is.
bool IsCycleSentToAll(int16_t cycle) {
  if (cycle < 0) return false;
  const int32_t id = AnicycleId(cycle);
  return id == 129 || (id >= 448 && id <= 450);
}
}  // namespace

void GameServer::NetworkUpdate() {
  SendPositionUpdates();
  SendAnicycleUpdates();
  SendCreatureActions();
  if (GetFrameCounter() % kPruneInterval == 0) PruneUpdateState();
}

void GameServer::SendPositionUpdates() {
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n)
    if (m_Clients.GetAt(n)->JoinState >= kJoinInGame) SendPositionUpdatesToClient(m_Clients.GetIdAt(n));
}

void GameServer::SendPositionUpdatesToClient(int32_t client) {
  CreatureObj* main = GetClientObject(client);
  if (!main) return;
  SetSendTarget(client, kJoinInGame);
  const Vec2 mainPos = main->GetPos();
  const float viewRadius = world.GetViewRadius();
  const uint32_t everyNth = PosUpdateEveryNthFrame >= 1 ? uint32_t(PosUpdateEveryNthFrame) : 1u;
  int32_t count = 0;
  const int32_t cells = world.cellsAcross * world.cellsDown;
  for (int32_t cell = 0; cell < cells && size_t(cell) < world.gridCells.size(); ++cell) {
    if (size_t(cell) >= world.cellActiveFlags.size() || !world.cellActiveFlags[size_t(cell)]) continue;
    const auto& list = world.gridCells[size_t(cell)].elements;
    for (int k = 0; k < list.GetCount(); ++k) {
      WorldElemGridBase* entry = list.GetAt(k);
      if (!entry) break;
      auto* element = dynamic_cast<WorldElem*>(entry);
      if (!element || element->netSync == 0) continue;
      const bool onFrame = (uint32_t(element->objectId) + GetFrameCounter()) % everyNth == 0;
      float factor;
      if (element->IsPlayer()) {
        factor = onFrame ? kPlayerOnFrameFactor : kPlayerFactor;
      } else {
        if (!onFrame) continue;
        factor = kElementFactor;
      }
      const float d = FloorDistance(mainPos, element->GetPos());
      if (!(d - viewRadius * factor - element->GetRadius() < 0.0f)) continue;
      if (!SendPositionIfMoved(element, client)) continue;
      // The count goes on after the flush: from then on every update closes its packet.
      if (++count >= m_PosUpdatesPerPacket) FlushPacket();
    }
  }
  FlushPacket();
}

bool GameServer::SendPositionIfMoved(WorldElem* element, int32_t client) {
  if (!element || client < 0) return false;
  if (m_LastSentPositions.size() <= size_t(client)) m_LastSentPositions.resize(size_t(client) + 1);
  auto& sent = m_LastSentPositions[size_t(client)];
  const Vec2 pos = element->GetPos();
  const float angle = element->GetAngle();
  auto it = sent.find(element->objectId);
  const bool known = it != sent.end() && it->second.element == element;
  if (known) {
    const LastSentPosition& last = it->second;
    const bool moved = FloorDistance(pos, {last.x, last.y}) > posUpdateTolerance;
    const float a = std::fabs(angle - last.angle);
    const bool turned = std::fmin(a, kTwoPi - a) > angleUpdateTolerance;
    if (!moved && !turned) return false;
  }
  NetMsg::PosUpdate unit;
  unit.obj = WorldCtrl::MakeObjIdentifier(element);
  unit.x = pos.x;
  unit.y = pos.y;
  unit.packedAngle = PackFloat(angle);
  if (!SendUnit(unit)) return false;
  sent[element->objectId] = {element, pos.x, pos.y, angle};
  return true;
}

bool GameServer::MakeAnicycleState(CreatureObj* creature, int player, AnicycleState& state) {
  if (!creature || player < 0 || player > 1) return false;
  AC_FadeProperties& cycles = creature->fadeChannels[player];
  const int32_t next = cycles.GetCurrentRow();
  if (next < -2 || next > kMaxAnicycleId) {
    // A broken player is reported and sent as stopped; the server goes on.
    cycles.Warning("Internal Error: invalid NextCycleID: %i", next);
    state = {-1, PackFloat(1.0f)};
    return false;
  }
  state.cycle = MakeAnicycle(next, cycles.GetReverse());
  state.value = PackFloat(cycles.GetSpeedFactor());
  auto it = m_LastSentAnicycles.find(creature->objectId);
  if (it == m_LastSentAnicycles.end() || it->second.element != creature) return true;
  return !(it->second.states[player] == state);
}

void GameServer::SendAnicycleUpdates() {
  SetSendTarget(-1, kJoinInGame);
  int32_t count = 0;
  for (int n = 0; n < world.GetElementCount(); ++n) {
    WorldElem* element = world.GetElementByOrder(n);
    if (!element || element->GetType() != kElemCreature) continue;
    auto* creature = static_cast<CreatureObj*>(element);
    AnicycleState states[2];
    const bool changed0 = MakeAnicycleState(creature, 0, states[0]);
    const bool changed1 = MakeAnicycleState(creature, 1, states[1]);
    if (!changed0 && !changed1) continue;
    NetMsg::AnicycleUpdate unit;
    unit.creatureId = creature->objectId;
    unit.moveCycle = states[0].cycle;
    unit.moveValue = states[0].value;
    unit.actionCycle = states[1].cycle;
    unit.actionValue = states[1].value;
    if (!SendAnicycleUpdate(unit, true)) continue;
    LastSentAnicycle& sent = m_LastSentAnicycles[creature->objectId];
    sent.element = creature;
    sent.states[0] = states[0];
    sent.states[1] = states[1];
    if (++count >= m_StateUpdatesPerPacket) FlushPacket();
  }
  FlushPacket();
}

bool GameServer::SendAnicycleUpdate(const NetMsg::AnicycleUpdate& unit, bool overUdp) {
  WorldElem* element = world.GetObjSafe(unit.creatureId, nullptr, false);
  if (!element) return false;
  const Vec2 p = element->GetPos();
  const float factor = element->IsPlayer() ? kAnicyclePlayerFactor : kAnicycleFactor;
  const float viewRadius = world.GetViewRadius();
  const bool toAll = IsCycleSentToAll(unit.moveCycle) || IsCycleSentToAll(unit.actionCycle);
  bool result = false;
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n) {
    if (m_Clients.GetAt(n)->JoinState < kJoinInGame) continue;
    const int32_t client = m_Clients.GetIdAt(n);
    CreatureObj* main = GetClientObject(client);
    if (!main) continue;
    const float d = FloorDistance(main->GetPos(), p);
    if (!toAll && !(d - viewRadius * factor - element->GetRadius() < 0.0f)) continue;
    SetSendTarget(client, kJoinInGame);
    const int32_t channel = overUdp ? 1 : 0;
    result = SendUnit(unit, channel, false) || result;
  }
  if (result && m_LogNetworkTraffic >= 2)
    WriteLog("NetSend: anicycle update: objID:%i move:%i action:%i", unit.creatureId, unit.moveCycle,
             unit.actionCycle);
  return result;
}

void GameServer::SendCreatureActions() {
  SetSendTarget(-1, kJoinInGame);
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n) {
    if (m_Clients.GetAt(n)->JoinState < kJoinInGame) continue;
    CreatureObj* main = GetClientObject(m_Clients.GetIdAt(n));
    if (!main) continue;
    const ActionEntry* action = main->GetCurrentActionEntry();
    auto it = m_ReportedActions.find(main->objectId);
    const bool known = it != m_ReportedActions.end() && it->second.element == main;
    if (known && it->second.action == action) continue;
    NetMsg::CreatureCurAction unit;
    unit.creatureId = main->objectId;
    if (action) unit.action = action->name.CStr();
    if (!SendUnit(unit, 0, true)) continue;
    m_ReportedActions[main->objectId] = {main, action};
    if (m_LogNetworkTraffic)
      WriteLog("NetSend: creature %i cur action:%s", unit.creatureId, unit.action.c_str());
  }
}

void GameServer::SendTimeSync() {
  SetSendTarget(-1, kJoinInGame);
  NetMsg::TimeSync unit;
  unit.serverTime = GetGameClock();
  SendUnit(unit, 1, true);
  if (m_LogNetworkTraffic >= 2) WriteLog("NetSend: TimeSync:%.2f", unit.serverTime);
}

void GameServer::CountDownTimeSync(float seconds) {
  m_TimeSyncCountdown -= seconds;
  if (m_TimeSyncCountdown < 0.0f) {
    SendTimeSync();
    m_TimeSyncCountdown = TimeSyncInterval;
  }
}

void GameServer::PruneUpdateState() {
  auto gone = [this](int32_t id, const WorldElem* element) { return world.GetObjSafe(id, nullptr, false) != element; };
  for (auto& sent : m_LastSentPositions)
    std::erase_if(sent, [&](const auto& entry) { return gone(entry.first, entry.second.element); });
  std::erase_if(m_LastSentAnicycles, [&](const auto& entry) { return gone(entry.first, entry.second.element); });
  std::erase_if(m_ReportedActions, [&](const auto& entry) { return gone(entry.first, entry.second.element); });
}
