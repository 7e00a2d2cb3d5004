// The smaller services of the network node around the protocol: the game clock drawn towards
// the server's time, the position sender, the other players' characters, the chat list, the
// search for servers on the local network, the local address and the scripts' network
// functions.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/Time.h"
#include "core/Utf8.h"
#include "net/GameNetworkNode.h"
#include "platform/winsock/WinSock.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"

namespace {

// TakeServerAnnouncement takes a record of exactly this length and drops anything shorter or
// longer.
constexpr int32_t kAnnouncementBytes = 52;
// Size of the stack buffer in OnPacketsReceived. A longer record is never copied into it.
constexpr int32_t kLargestBroadcastRecord = 64;
constexpr uint8_t kAnnouncementTag[4] = {'G', 'S', 'I', 'o'};
constexpr double kTwoPi = 6.2831853;
constexpr double kDefaultConnectSeconds = 5.0;

}  // namespace

// --- time synchronisation ------------------------------------------------------------------

void GameNetworkNode::AddGameTime(float seconds) {
  // A negative serverTimeTarget means there is no target, and the clock just advances by the frame
  // time. With a target it also closes part of the gap in each call: at clock 10.0, target 10.5
  // and dt 0.02 the step is 0.01, so the clock becomes 10.03, the target 10.52 and the gap 0.49.
  const double dt = seconds;
  if (m_ConnectionState != eRunningGame || serverTimeTarget < 0.0) {
    gameClock += dt;
    return;
  }
  const double difference = serverTimeTarget - gameClock;
  const double distance = std::fabs(difference);
  // The correction is proportional to the gap, but with a floor of 0.1, without which a small gap
  // would shrink ever more slowly and never close. Up to a gap of one second the step is no larger
  // than dt, so a clock that is ahead slows down but does not run backwards.
  const double step = dt * std::max(distance, 0.1) * (difference < 0.0 ? -1.0 : 1.0);
  // Two cases jump straight to the target: a gap over one second, and a step that would overshoot.
  // With dt 0.02 the smallest step is 0.002, so a gap of 0.001 is closed at once. Such a jump can
  // set the clock back.
  if (distance > 1.0 || distance < std::fabs(step)) {
    gameClock = serverTimeTarget + dt;
    serverTimeTarget = -1.0;
  } else {
    gameClock += step + dt;
    // The server's clock runs on too, so the target advances by the same dt, or the clock would
    // chase a moment already past.
    serverTimeTarget += dt;
  }
}

// --- positions -----------------------------------------------------------------------------

bool GameNetworkNode::SendPositionIfMoved(WorldElem* element) {
  // Returns true only when a message was accepted for sending. A null element, a move within the
  // tolerances and a failed send all give false.
  if (!element) return false;
  WorldElem::SyncPlacement& sent = element->syncPlacement;
  // While the element moves towards a placement the server sent, its places on the way are the
  // server's, not news for it: sent back, they would stop the element short of the placement.
  // A place the element's own game gave it ends the smoothing and is news.
  if (sent.remaining > 0.0f) {
    // The comparison is exact: any difference from placedAt, however small, counts as a place
    // given by the element's own game.
    const Vec2 at = element->GetPos();
    if (at.x == sent.placedAt.x && at.y == sent.placedAt.y) return false;
    sent.remaining = 0.0f;
    sent.velocity = {};
  }
  const float dx = element->x - sent.target.x, dy = element->y - sent.target.y;
  // Takes the shorter way round: 0.1 and 6.2 differ by 6.1, but the turn is only about 0.183. The
  // formula expects both angles to lie within one full turn of each other.
  double turn = std::fabs(double(element->angle) - double(sent.targetAngle));
  turn = std::min(turn, kTwoPi - turn);
  // The comparison is with the last placement sent or received, not with the last frame, so a slow
  // creep adds up until it passes the tolerance and is sent.
  if (std::sqrt(dx * dx + dy * dy) <= posUpdateTolerance && turn <= angleUpdateTolerance) return false;
  NetMsg::PosUpdate message;
  message.obj = WorldCtrl::MakeObjIdentifier(element);
  message.x = element->x;
  message.y = element->y;
  message.packedAngle = PackFloat(element->angle);
  // Leaving before the stored target is updated keeps the difference alive, so the next call tries
  // again.
  if (!SendUnit(message)) return false;
  if (m_LogNetworkTraffic >= 2)
    WriteLog("NetSend: pos update: objID:%i pos:%i/%i", element->objectId, int(element->x), int(element->y));
  sent.target = {element->x, element->y};
  sent.targetAngle = element->angle;
  return true;
}

// --- players and chat ----------------------------------------------------------------------

void GameNetworkNode::AddPlayerInfo(CreatureObj* creature) {
  // Entries whose creature is gone are dropped first, even when the argument is null, so a call
  // with null only tidies the list.
  playerInfos.erase(std::remove_if(playerInfos.begin(), playerInfos.end(),
                                   [](const GameNetworkPlayerInfos& entry) { return !entry.creature.Get(); }),
                    playerInfos.end());
  if (!creature) return;
  // A creature is listed at most once.
  for (const GameNetworkPlayerInfos& entry : playerInfos)
    if (entry.creature.Get() == creature) return;
  GameNetworkPlayerInfos entry;
  entry.creature.Set(creature);
  playerInfos.push_back(std::move(entry));
}

// The name is checked twice: it must be a known world object, and what is made from it must be a
// creature. Only then does it enter the player list.
CreatureObj* GameNetworkNode::AddMultiplayerCharacter(const char* configId) {
  const char* name = configId ? configId : "";
  if (FindWorldObjectIndex(name) < 0) {
    Error("None-creature in AddMultiplayerCharacter: %s", name);
    return nullptr;
  }
  WorldElemGridBase* made =
      GetWorldObjectDef(name, nullptr, true, true, true, true, 0.0f, nullptr, 0.0f, nullptr, -1);
  auto* creature = made ? dynamic_cast<CreatureObj*>(made->AsElementBase()) : nullptr;
  if (!creature) {
    Error("None-creature in AddMultiplayerCharacter: %s", name);
    return nullptr;
  }
  AddPlayerInfo(creature);
  return creature;
}

// Notices share the list with chat and are told apart by their empty sender.
void GameNetworkNode::AddNetMessage(const wString& text) { AddChatMessage(text, wString()); }

void GameNetworkNode::AddChatMessage(const wString& text, const wString& sender) {
  ChatMessage entry;
  // The stamp is game time, which AddGameTime may set back, so times in the list need not rise.
  entry.time = gameClock;
  entry.text = text;
  entry.sender = sender;
  chatMessages.push_back(std::move(entry));
}

void GameNetworkNode::OnCreatureSetRotVal(CreatureObj* creature, float value) {
  if (!creature || m_ConnectionState != eRunningGame) return;
  NetMsg::CreatureSetRotVal message;
  message.creature = WorldCtrl::MakeObjIdentifier(creature);
  message.value = value;
  if (m_LogNetworkTraffic) WriteLog("NetSend: CreatureSetRotVal objID:%i", creature->objectId);
  SendUnit(message);
}

void GameNetworkNode::OnObjectEvent(CreatureObj* creature, int event, int value) {
  // The base class handles the event on every node. The message follows only from a client, for
  // its own main character while a player controls it.
  GameCtrl::OnObjectEvent(creature, event, value);
  if (!creature || IsDedicatedServer() || creature != GetMainCharacter() || !creature->controller ||
      !creature->controller->IsPlayerControlled())
    return;
  NetMsg::CreatureKilled message;
  message.creature = WorldCtrl::MakeObjIdentifier(creature);
  if (m_LogNetworkTraffic) WriteLog("NetSend: creature killed:%i", creature->objectId);
  SendUnit(message);
}

bool GameNetworkNode::SendChatMessage(const wString& text) {
  // Nothing is added to the local list here; lines get there through AddChatMessage, which the
  // receiving handler calls. Without a main character the sender keeps its default.
  NetMsg::ChatMessage message;
  message.text = text.CStr();
  if (CreatureObj* hero = GetMainCharacter()) message.sender = hero->GetDisplayName().CStr();
  if (m_LogNetworkTraffic) WriteLog("NetSend: chat msg: %s", WideToUtf8(text.CStr()).c_str());
  return SendUnit(message);
}

void GameNetworkNode::ReceiveNetworkData_ChatMessage(const NetMsg::ChatMessage& message) {
  if (m_LogNetworkTraffic)
    WriteLog("NetRec: chat msg from %s: %s", WideToUtf8(message.sender.c_str()).c_str(),
             WideToUtf8(message.text.c_str()).c_str());
  AddChatMessage(wString(message.text.c_str()), wString(message.sender.c_str()));
}

// --- the search for servers ----------------------------------------------------------------

bool GameNetworkNode::OpenBroadcastConnection() {
  // Can be called repeatedly: a live connection is kept, while a dead one is closed and its id
  // reset to -1 before another is opened.
  if (m_BroadcastConnection >= 0) {
    if (m_NetNode.IsConnected(m_BroadcastConnection, false)) return true;
    m_NetNode.CloseConnection(m_BroadcastConnection, false);
    m_BroadcastConnection = -1;
  }
  // Checked before the cast to 16 bits below, which would turn 65537 into port 1.
  if (networkBroadcastPortLocal < 1 || networkBroadcastPortLocal > 65535) return false;
  if (!m_NetNode.IsInitialized() && !StartNetworkNode()) return false;
  NetworkTarget target;
  target.protocol = kProtocolUdp;
  target.address = ResolveAddress(networkBroadcastIP.CStr());
  target.port = networkBroadcastPortRemote;
  m_BroadcastConnection = m_NetNode.StartClient(target, uint16_t(networkBroadcastPortLocal));
  return m_BroadcastConnection >= 0;
}

void GameNetworkNode::TakeServerAnnouncement(std::vector<GameServerInfoWithIP>& list, const uint8_t* record,
                                             int32_t n, uint32_t sender, double now) {
  // The length is tested first, so that neither the tag comparison nor the copy reads past the
  // record.
  if (n != kAnnouncementBytes || !record || std::memcmp(record, kAnnouncementTag, 4) != 0) return;
  GameServerInfoWithIP entry;
  std::memcpy(entry.info, record + 4, sizeof entry.info);
  entry.address = sender;
  entry.lastHeard = now;
  // An announcement names a port to join and carries a terminated name; anything else is no
  // server's.
  if (entry.Port() == 0 || std::memchr(entry.info + 4, 0, 32) == nullptr) return;
  // Address and port together identify a server, so two on one machine stay separate. A repeat
  // replaces the entry and renews lastHeard, and since this comes before the size limit, known
  // servers are refreshed even when the list is full.
  for (GameServerInfoWithIP& known : list) {
    if (known.address == sender && known.Port() == entry.Port()) {
      known = entry;
      return;
    }
  }
  // A flood of distinct senders must not grow the list without end.
  if (list.size() >= size_t(kMaxFoundServers)) return;
  list.push_back(entry);
}

void GameNetworkNode::AgeFoundServers(std::vector<GameServerInfoWithIP>& list, double now) {
  // An entry exactly as old as the lifetime stays; only an older one goes. A server therefore
  // remains listed only while it keeps announcing.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [now](const GameServerInfoWithIP& entry) {
                              return now - entry.lastHeard > kFoundServerLifetime;
                            }),
             list.end());
}

void GameNetworkNode::OnPacketsReceived() {
  // The dedicated server's broadcast connection only announces.
  if (IsDedicatedServer()) return;
  if (m_BroadcastConnection >= 0 && m_NetNode.IsInitialized()) {
    uint8_t record[kLargestBroadcastRecord];
    // Drains everything waiting in one call.
    for (;;) {
      uint32_t sender = 0;
      const int32_t waiting = m_NetNode.GetNumBytesWaiting(m_BroadcastConnection, &sender);
      if (waiting <= 0) break;
      if (waiting > kLargestBroadcastRecord || waiting < 4) {
        // The record must leave the queue even though it is not wanted, or the loop would meet it
        // again and never end.
        m_NetNode.ReadRecord(m_BroadcastConnection, nullptr);
        continue;
      }
      if (m_NetNode.ReadRecord(m_BroadcastConnection, record) != waiting) break;
      TakeServerAnnouncement(foundServers, record, waiting, sender, GetTimeSinceStart());
    }
  }
  // Runs without a broadcast connection too, so old entries still fade after the search has ended.
  AgeFoundServers(foundServers, GetTimeSinceStart());
}

String GameNetworkNode::GetLocalIPAddress() {
  std::vector<uint32_t> addresses;
  if (!platform::GetLocalHostAddresses(addresses)) return "0.0.0.0";
  std::string chosen;
  for (uint32_t address : addresses) {
    // Stops at the first address that is not the loopback one. If there is no other, the loopback
    // address remains as the answer.
    chosen = platform::inet_ntoa(address);
    if (chosen != "127.0.0.1") break;
  }
  return chosen.c_str();
}

// --- the scripts' network functions --------------------------------------------------------

bool GameNetworkNode::CallGameScriptFunction(ScriptArgument& result, const char* name, ScriptArgument* arguments,
                                             int count, uint8_t remote) {
  // A caller that gets false finds no stale type in the result. True means that the function was
  // handled, not that it succeeded.
  result.type = kScriptNoType;
  if (!name) return false;
  auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
  const bool server = IsDedicatedServer();
  // On a dedicated server the three client functions skip their branches and fall through to the
  // base class at the end.
  if (!server && is("ConnectToServer")) {
    if (count < 1 || !arguments || arguments[0].type != kScriptString) {
      ScriptError("Invalid arguments in function %s", name);
      return false;
    }
    int port = serverPort;
    if (count >= 2) port = arguments[1].GetInt();
    double limit = kDefaultConnectSeconds;
    if (count >= 3) limit = arguments[2].type == kScriptFloat ? arguments[2].floatValue : arguments[2].GetInt();
    // NaN, infinity and negative limits all become 0 before they reach the retry.
    if (!std::isfinite(limit) || limit < 0.0) limit = 0.0;
    bool connected = false;
    // A port out of range is no script error: no attempt is made and the script gets 0.
    if (port > 0 && port <= 65535)
      connected = ConnectToServerRetry(arguments[0].GetString(), uint16_t(port), false, nullptr, limit);
    result.SetInt(connected ? 1 : 0);
    return true;
  }
  if (!server && is("SetGameHost")) {
    SendUnit(NetMsg::SetHostingChar{});
    result.SetVoid();
    return true;
  }
  if (!server && is("DisconnectFromServer")) {
    Disconnect();
    result.SetVoid();
    return true;
  }
  if (is("GetNumPlayers")) {
    result.SetInt(HasMainCharacter() ? 1 : 0);
    return true;
  }
  if (is("ChatMessage")) {
    if (count < 1 || !arguments || arguments[0].type != kScriptString) {
      ScriptError("Invalid arguments in function %s", name);
      return false;
    }
    // The send result is dropped, so the script cannot tell whether the line went out.
    SendChatMessage(wString(arguments[0].GetString()));
    result.SetVoid();
    return true;
  }
  if (is("GetNetworkBytesSent")) {
    // A double holds whole numbers exactly up to 2^53, far beyond a 32-bit integer.
    result.SetDouble(double(m_NetNode.GetBytesSent()));
    return true;
  }
  if (is("GetNetworkBytesReceived")) {
    result.SetDouble(double(m_NetNode.GetBytesReceived()));
    return true;
  }
  return GameCtrl::CallGameScriptFunction(result, name, arguments, count, remote);
}
