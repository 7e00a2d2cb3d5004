// The per-frame updates to the clients in game: positions, animation cycles, creature actions
// and the time. What each client was last sent is kept by the server, per client index, so
// that every client gets its own updates however many play.
#include "server/GameServer.h"

#include <algorithm>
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
// The bytes a position unit costs in a packet that stacks it, and in one of its own.
constexpr float kStackedPositionBytes = GameServer::kPositionUnitBytes,
                kLonePositionBytes = GameServer::kPacketHeaderBytes + GameServer::kPositionUnitBytes;
// The bytes of a pass of n animation units to one client: a packet of 12 header bytes with
// the first 16 units of 12 bytes, then a packet of its own for every further unit.
constexpr float kAnicycleUnitBytes = 12.0f, kPacketHeaderBytes = GameServer::kPacketHeaderBytes;
float AnicyclePassBytes(int32_t units, int32_t perPacket) {
  if (units <= 0) return 0.0f;
  const int32_t alone = std::max(0, units - perPacket);
  return kPacketHeaderBytes * float(1 + alone) + kAnicycleUnitBytes * float(units);
}
// The most units such a pass takes within the given bytes.
size_t AnicycleUnitsWithin(float bytes, int32_t perPacket) {
  const float first = AnicyclePassBytes(perPacket, perPacket);
  if (bytes < first) return size_t(std::max(0.0f, (bytes - kPacketHeaderBytes) / kAnicycleUnitBytes));
  return size_t(perPacket) + size_t((bytes - first) / (kPacketHeaderBytes + kAnicycleUnitBytes));
}
// A client's position updates, when more are due than its share takes: the distance from its
// hero ranks them (the players' characters among themselves, the other elements among
// themselves), and every frame an element waits since its last update to that client
// shortens its rank by a 64th. The client's own character ranks first.
constexpr float kWaitFramesPerRank = 64.0f;
// An element the client was never sent ranks as one that waited this long.
constexpr uint32_t kNeverSentWait = 4096;
// A monster's animation changes go out at most every this many frames, more seldom the
// farther it is from the nearest hero in game (within half a view radius, one; two; beyond):
// a crowd pressing on a hero starts and stops walking every few frames, and a change undone
// within the wait is not sent at all. A change that only alters the speed of its cycles waits
// at least the middle time; the cycles every client is sent go out at once.
constexpr uint32_t kAnicycleWaitFrames[3] = {4, 12, 24};

float FloorDistance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Where FloorDistance (a, b) lies against a limit: most elements of a pass lie far beyond the
// range of a client or stand still, and for them the squares tell without the root.
LengthAgainst CompareFloorDistance(Vec2 a, Vec2 b, double limit) { return CompareLength(a - b, limit); }

// Whether b lies within reach of a, its radius added: FloorDistance (a, b) - reach - radius
// below 0. Well within or beyond (a radius not below 0) the squares tell; the distance itself
// is taken near the edge.
bool WithinReach(Vec2 a, Vec2 b, float reach, float radius) {
  const LengthAgainst side =
      radius >= 0.0f ? CompareFloorDistance(a, b, double(reach) + double(radius)) : LengthAgainst::kUnsure;
  if (side != LengthAgainst::kUnsure) return side == LengthAgainst::kShorter;
  return FloorDistance(a, b) - reach - radius < 0.0f;
}

// Whether the element moved or turned beyond the tolerances since what a client was sent.
template <class LastSent>
bool HasMovedSince(Vec2 pos, float angle, const LastSent& last, float posTolerance, float angleTolerance) {
  const LengthAgainst moved = CompareFloorDistance(pos, {last.x, last.y}, double(posTolerance));
  if (moved == LengthAgainst::kLonger) return true;
  if (moved == LengthAgainst::kUnsure && FloorDistance(pos, {last.x, last.y}) > posTolerance) return true;
  const float a = std::fabs(angle - last.angle);
  return std::fmin(a, kTwoPi - a) > angleTolerance;
}
template <class LastSent>
bool HasMovedSince(const WorldElem& element, const LastSent& last, float posTolerance, float angleTolerance) {
  return HasMovedSince(element.GetPos(), element.GetAngle(), last, posTolerance, angleTolerance);
}

// Whether an element is near enough to a hero at `hero` for its animation changes (and a
// monster's health) to be told: within 1.3 view radii and its size, a player's within 2.
bool WithinAnicycleRange(Vec2 hero, const WorldElem& element, float viewRadius) {
  const float factor = element.IsPlayer() ? kAnicyclePlayerFactor : kAnicycleFactor;
  return WithinReach(hero, element.GetPos(), viewRadius * factor, element.GetRadius());
}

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
  SendHealthUpdates();
  if (GetFrameCounter() % kPruneInterval == 0) PruneUpdateState();
}

void GameServer::SendPositionUpdates() {
  bool gathered = false;
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n) {
    if (m_Clients.GetAt(n)->JoinState < kJoinInGame) continue;
    if (!gathered) GatherPositionElements();
    gathered = true;
    SendPositionUpdatesFrom(m_Clients.GetIdAt(n));
  }
}

void GameServer::GatherPositionElements() {
  m_PositionElements.clear();
  // An element other than a player's character is considered on its own frames only: on the
  // others it is not gathered at all.
  const uint32_t everyNth = PosUpdateEveryNthFrame >= 1 ? uint32_t(PosUpdateEveryNthFrame) : 1u;
  const uint32_t frame = GetFrameCounter();
  const int32_t cells = world.cellsAcross * world.cellsDown;
  for (int32_t cell = 0; cell < cells && size_t(cell) < world.gridCells.size(); ++cell) {
    if (size_t(cell) >= world.cellActiveFlags.size() || !world.cellActiveFlags[size_t(cell)]) continue;
    const auto& list = world.gridCells[size_t(cell)].elements;
    for (int k = 0; k < list.GetCount(); ++k) {
      WorldElemGridBase* entry = list.GetAt(k);
      if (!entry) break;
      WorldElem* element = entry->AsWorldElem();
      if (!element || element->netSync == 0) continue;
      const uint32_t objectId = uint32_t(element->objectId);
      const bool onFrame = (objectId + frame) % everyNth == 0;
      const bool player = element->IsPlayer();
      if (!player && !onFrame) continue;
      m_PositionElements.push_back(
          {element, element->GetPos(), element->GetAngle(), element->GetRadius(), objectId, player, onFrame});
    }
  }
}

float& GameServer::PositionBudget(int32_t client) {
  const size_t index = size_t(std::max(client, 0));
  if (m_PositionBudget.size() <= index) {
    m_PositionBudget.resize(index + 1, kPositionBytesPerSecond * kPositionBurstSeconds);
    m_PlayerPositionBudget.resize(index + 1, kPositionBytesPerSecond * kPlayersShare * kPositionBurstSeconds);
  }
  return m_PositionBudget[index];
}

float& GameServer::PlayerPositionBudget(int32_t client) {
  PositionBudget(client);
  return m_PlayerPositionBudget[size_t(std::max(client, 0))];
}

void GameServer::ResetPositionBudget(int32_t client) {
  PositionBudget(client) = kPositionBytesPerSecond * kPositionBurstSeconds;
  PlayerPositionBudget(client) = kPositionBytesPerSecond * kPlayersShare * kPositionBurstSeconds;
}

void GameServer::TakePositionBytes(int32_t client, float bytes, bool player) {
  PositionBudget(client) -= bytes;
  if (player) PlayerPositionBudget(client) -= bytes;
}

void GameServer::RefillPositionBudgets(float seconds) {
  if (!(seconds > 0.0f)) return;
  for (size_t n = 0; n < m_PositionBudget.size(); ++n) {
    const float gain = seconds * kPositionBytesPerSecond;
    m_PositionBudget[n] = std::min(m_PositionBudget[n] + gain, kPositionBytesPerSecond * kPositionBurstSeconds);
    m_PlayerPositionBudget[n] = std::min(m_PlayerPositionBudget[n] + gain * kPlayersShare,
                                         kPositionBytesPerSecond * kPlayersShare * kPositionBurstSeconds);
  }
  m_AnicycleBudget =
      std::min(m_AnicycleBudget + seconds * kAnicycleBytesPerSecond, kAnicycleBytesPerSecond * kAnicycleBurstSeconds);
}

void GameServer::SendPositionUpdatesToClient(int32_t client) {
  GatherPositionElements();
  SendPositionUpdatesFrom(client);
}

void GameServer::SendPositionUpdatesFrom(int32_t client) {
  CreatureObj* main = GetClientObject(client);
  if (!main) return;
  SetSendTarget(client, kJoinInGame);
  const Vec2 mainPos = main->GetPos();
  const float viewRadius = world.GetViewRadius();
  // The candidates of the grid walk whose move or turn is due, in walk order.
  std::vector<PositionCandidate>& due = m_PositionCandidates;
  due.clear();
  const uint32_t frame = GetFrameCounter();
  static const std::vector<LastSentPosition> kNoneSent;
  const std::vector<LastSentPosition>& sent =
      size_t(client) < m_LastSentPositions.size() ? m_LastSentPositions[size_t(client)] : kNoneSent;
  for (const PositionElement& e : m_PositionElements) {
    const float factor = e.player ? (e.onFrame ? kPlayerOnFrameFactor : kPlayerFactor) : kElementFactor;
    if (!WithinReach(mainPos, e.pos, viewRadius * factor, e.radius)) continue;
    const LastSentPosition* last = FindLastSentPositionIn(sent, e.element, int32_t(e.objectId));
    if (last && !HasMovedSince(e.pos, e.angle, *last, posUpdateTolerance, angleUpdateTolerance)) continue;
    const float d = FloorDistance(mainPos, e.pos);
    const uint32_t waited = last ? frame - last->frame : kNeverSentWait;
    const float rank = d / (1.0f + float(waited) / kWaitFramesPerRank);
    due.push_back({e.element, rank, int32_t(due.size()), e.player});
  }
  // More due than the client's share takes: the best ranked players' characters within their
  // part of the share, then the best ranked of the rest within what is left, in walk order.
  float& budget = PositionBudget(client);
  const float players = std::min(budget, PlayerPositionBudget(client));
  auto byRank = [](const PositionCandidate& a, const PositionCandidate& b) { return a.rank < b.rank; };
  const auto others = std::stable_partition(due.begin(), due.end(), [](const PositionCandidate& c) { return c.player; });
  size_t playersKept = size_t(others - due.begin());
  const size_t playersAffordable = size_t(std::max(0.0f, players) / kStackedPositionBytes);
  if (playersKept > playersAffordable) {
    std::nth_element(due.begin(), due.begin() + std::ptrdiff_t(playersAffordable), others, byRank);
    playersKept = playersAffordable;
  }
  const float left = budget - float(playersKept) * kStackedPositionBytes;
  const size_t othersAffordable = size_t(std::max(0.0f, left) / kStackedPositionBytes);
  size_t othersKept = size_t(due.end() - others);
  if (othersKept > othersAffordable) {
    std::nth_element(others, others + std::ptrdiff_t(othersAffordable), due.end(), byRank);
    othersKept = othersAffordable;
  }
  due.erase(std::move(others, others + std::ptrdiff_t(othersKept), due.begin() + std::ptrdiff_t(playersKept)),
            due.end());
  std::sort(due.begin(), due.end(),
            [](const PositionCandidate& a, const PositionCandidate& b) { return a.order < b.order; });
  int32_t count = 0;
  for (const PositionCandidate& candidate : due) {
    if (!SendPositionIfMoved(candidate.element, client)) continue;
    TakePositionBytes(client, count == 0 || count >= m_PosUpdatesPerPacket ? kLonePositionBytes : kStackedPositionBytes,
                      candidate.player);
    // The count goes on after the flush: from then on every update closes its packet.
    if (++count >= m_PosUpdatesPerPacket) FlushPacket();
  }
  FlushPacket();
}

const GameServer::LastSentPosition* GameServer::FindLastSentPosition(const WorldElem* element, int32_t client) const {
  if (!element || client < 0 || m_LastSentPositions.size() <= size_t(client)) return nullptr;
  return FindLastSentPositionIn(m_LastSentPositions[size_t(client)], element, element->objectId);
}

const GameServer::LastSentPosition* GameServer::FindLastSentPositionIn(const std::vector<LastSentPosition>& sent,
                                                                       const WorldElem* element, int32_t objectId) {
  if (objectId < 0 || sent.size() <= size_t(objectId)) return nullptr;
  const LastSentPosition& last = sent[size_t(objectId)];
  return last.element == element ? &last : nullptr;
}

bool GameServer::IsPositionUpdateDue(const WorldElem* element, int32_t client) const {
  if (!element || client < 0) return false;
  const LastSentPosition* last = FindLastSentPosition(element, client);
  return !last || HasMovedSince(*element, *last, posUpdateTolerance, angleUpdateTolerance);
}

void GameServer::NotePositionKnown(const WorldElem* element, int32_t client, float x, float y, float angle) {
  if (!element || client < 0 || element->objectId < 0) return;
  if (m_LastSentPositions.size() <= size_t(client)) m_LastSentPositions.resize(size_t(client) + 1);
  auto& sent = m_LastSentPositions[size_t(client)];
  if (sent.size() <= size_t(element->objectId)) sent.resize(size_t(element->objectId) + 1);
  sent[size_t(element->objectId)] = {element, x, y, angle, GetFrameCounter()};
}

bool GameServer::SendPositionIfMoved(WorldElem* element, int32_t client) {
  if (!element || client < 0) return false;
  const Vec2 pos = element->GetPos();
  const float angle = element->GetAngle();
  if (!IsPositionUpdateDue(element, client)) return false;
  NetMsg::PosUpdate unit;
  unit.obj = WorldCtrl::MakeObjIdentifier(element);
  unit.x = pos.x;
  unit.y = pos.y;
  unit.packedAngle = PackFloat(angle);
  if (!SendUnit(unit)) return false;
  NotePositionKnown(element, client, pos.x, pos.y, angle);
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
  const LastSentAnicycle* last = FindLastSentAnicycle(creature);
  return !last || !(last->states[player] == state);
}

const GameServer::LastSentAnicycle* GameServer::FindLastSentAnicycle(const WorldElem* creature) const {
  if (!creature || creature->objectId < 0 || m_LastSentAnicycles.size() <= size_t(creature->objectId)) return nullptr;
  const LastSentAnicycle& last = m_LastSentAnicycles[size_t(creature->objectId)];
  return last.element == creature ? &last : nullptr;
}

void GameServer::SendAnicycleUpdates() {
  SetSendTarget(-1, kJoinInGame);
  // The changed creatures of the element table, in its order.
  struct Changed {
    CreatureObj* creature;
    NetMsg::AnicycleUpdate unit;
    AnicycleState states[2];
    bool sent;
    // Smaller first when more are due than the share takes; below 0 for the changes that
    // always go (players' characters, the cycles every client is sent).
    float rank;
    int32_t order;
  };
  std::vector<Changed> changed;
  std::vector<Vec2> heroes;
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n)
    if (m_Clients.GetAt(n)->JoinState >= kJoinInGame)
      if (CreatureObj* main = GetClientObject(m_Clients.GetIdAt(n))) heroes.push_back(main->GetPos());
  const float viewRadius = world.GetViewRadius();
  for (int n = 0; n < world.GetElementCount(); ++n) {
    WorldElem* element = world.GetElementByOrder(n);
    if (!element || element->GetType() != kElemCreature) continue;
    auto* creature = static_cast<CreatureObj*>(element);
    Changed c{creature, {}, {}, false, -1.0f, 0};
    const bool changed0 = MakeAnicycleState(creature, 0, c.states[0]);
    const bool changed1 = MakeAnicycleState(creature, 1, c.states[1]);
    if (!changed0 && !changed1) continue;
    const LastSentAnicycle* last = FindLastSentAnicycle(creature);
    const bool known = last != nullptr;
    const bool always = creature->IsPlayer() || IsCycleSentToAll(c.states[0].cycle) ||
                        IsCycleSentToAll(c.states[1].cycle);
    float nearest = 9e9f;
    if (!always) {
      for (const Vec2& hero : heroes) nearest = std::min(nearest, FloorDistance(hero, creature->GetPos()));
      const uint32_t waited = known ? GetFrameCounter() - last->frame : kNeverSentWait;
      c.rank = nearest / (1.0f + float(waited) / kWaitFramesPerRank);
    }
    if (!always && known) {
      const int band = nearest < 0.5f * viewRadius ? 0 : nearest < viewRadius ? 1 : 2;
      uint32_t wait = kAnicycleWaitFrames[band];
      if (last->states[0].cycle == c.states[0].cycle && last->states[1].cycle == c.states[1].cycle)
        wait = std::max(wait, kAnicycleWaitFrames[1]);
      if (GetFrameCounter() - last->frame < wait) continue;
    }
    c.unit.creatureId = creature->objectId;
    c.unit.moveCycle = c.states[0].cycle;
    c.unit.moveValue = c.states[0].value;
    c.unit.actionCycle = c.states[1].cycle;
    c.unit.actionValue = c.states[1].value;
    c.order = int32_t(changed.size());
    changed.push_back(c);
  }
  if (changed.empty()) {
    FlushPacket();
    return;
  }
  // More due than the share takes: those that always go and the best ranked, in table order.
  const size_t affordable = AnicycleUnitsWithin(m_AnicycleBudget, std::max(m_StateUpdatesPerPacket, 1));
  if (changed.size() > affordable) {
    std::nth_element(changed.begin(), changed.begin() + std::ptrdiff_t(affordable), changed.end(),
                     [](const Changed& a, const Changed& b) { return a.rank < b.rank; });
    const auto kept = std::partition(changed.begin() + std::ptrdiff_t(affordable), changed.end(),
                                     [](const Changed& c) { return c.rank < 0.0f; });
    changed.erase(kept, changed.end());
    std::sort(changed.begin(), changed.end(), [](const Changed& a, const Changed& b) { return a.order < b.order; });
  }
  int32_t mostSent = 0;
  // Each client in game is sent the changes near its hero (and the cycles every client is
  // sent) in one run of packets, rather than a packet of its own for every creature.
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n) {
    if (m_Clients.GetAt(n)->JoinState < kJoinInGame) continue;
    const int32_t client = m_Clients.GetIdAt(n);
    CreatureObj* main = GetClientObject(client);
    if (!main) continue;
    const Vec2 mainPos = main->GetPos();
    SetSendTarget(client, kJoinInGame);
    int32_t count = 0;
    for (Changed& c : changed) {
      const bool toAll = IsCycleSentToAll(c.unit.moveCycle) || IsCycleSentToAll(c.unit.actionCycle);
      if (!toAll && !WithinAnicycleRange(mainPos, *c.creature, viewRadius)) continue;
      if (!SendUnit(c.unit, 1, false)) continue;
      c.sent = true;
      if (++count >= m_StateUpdatesPerPacket) FlushPacket();
    }
    FlushPacket();
    mostSent = std::max(mostSent, count);
  }
  m_AnicycleBudget -= AnicyclePassBytes(mostSent, std::max(m_StateUpdatesPerPacket, 1));
  for (const Changed& c : changed) {
    if (!c.sent) continue;
    if (m_LogNetworkTraffic >= 2)
      WriteLog("NetSend: anicycle update: objID:%i move:%i action:%i", c.unit.creatureId, c.unit.moveCycle,
               c.unit.actionCycle);
    const size_t id = size_t(std::max(c.creature->objectId, 0));
    if (m_LastSentAnicycles.size() <= id) m_LastSentAnicycles.resize(id + 1);
    LastSentAnicycle& last = m_LastSentAnicycles[id];
    last.element = c.creature;
    last.states[0] = c.states[0];
    last.states[1] = c.states[1];
    last.frame = GetFrameCounter();
  }
  FlushPacket();
}

bool GameServer::SendAnicycleUpdate(const NetMsg::AnicycleUpdate& unit, bool overUdp) {
  WorldElem* element = world.GetObjSafe(unit.creatureId, nullptr, false);
  if (!element) return false;
  const float viewRadius = world.GetViewRadius();
  const bool toAll = IsCycleSentToAll(unit.moveCycle) || IsCycleSentToAll(unit.actionCycle);
  bool result = false;
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n) {
    if (m_Clients.GetAt(n)->JoinState < kJoinInGame) continue;
    const int32_t client = m_Clients.GetIdAt(n);
    CreatureObj* main = GetClientObject(client);
    if (!main) continue;
    if (!toAll && !WithinAnicycleRange(main->GetPos(), *element, viewRadius)) continue;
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

void GameServer::SendHealthUpdates() {
  const float viewRadius = world.GetViewRadius();
  for (int32_t n = 0; n < m_Clients.GetCount(); ++n) {
    const int32_t client = m_Clients.GetIdAt(n);
    const int32_t state = m_Clients.GetAt(n)->JoinState;
    if (state < kJoinChecksumsSent || m_DueHealth.size() <= size_t(client)) continue;
    auto& due = m_DueHealth[size_t(client)];
    if (due.empty()) continue;
    // A client still joining has no hero yet: it is told every change.
    const CreatureObj* main = state >= kJoinInGame ? GetClientObject(client) : nullptr;
    SetSendTarget(client, kJoinChecksumsSent);
    int32_t count = 0;
    for (auto it = due.begin(); it != due.end();) {
      WorldElem* element = world.GetObjSafe(it->first, nullptr, false);
      if (element != it->second || !element || element->GetType() != kElemCreature || IsSyncPending(element)) {
        // Gone, or its whole data is on its way to the clients.
        it = due.erase(it);
        continue;
      }
      auto* creature = static_cast<CreatureObj*>(element);
      if (main && !creature->IsPlayer() && !WithinAnicycleRange(main->GetPos(), *creature, viewRadius)) {
        ++it;
        continue;
      }
      if (!NetSendSetHealth(creature, creature->GetHealth())) break;
      it = due.erase(it);
      if (++count >= m_StateUpdatesPerPacket) {
        FlushPacket();
        count = 0;
      }
    }
    FlushPacket();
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
    for (size_t id = 0; id < sent.size(); ++id)
      if (sent[id].element && gone(int32_t(id), sent[id].element)) sent[id] = LastSentPosition{};
  for (size_t id = 0; id < m_LastSentAnicycles.size(); ++id)
    if (m_LastSentAnicycles[id].element && gone(int32_t(id), m_LastSentAnicycles[id].element))
      m_LastSentAnicycles[id] = LastSentAnicycle{};
  std::erase_if(m_ReportedActions, [&](const auto& entry) { return gone(entry.first, entry.second.element); });
}
