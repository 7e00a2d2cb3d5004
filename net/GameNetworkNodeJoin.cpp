// The client's connection to a server: connecting, the join's states from the first record to
// the running game, the per-frame network work of the controller and the end of the
// connection. The server's side of the same sequence is the dedicated server's.
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/Random.h"
#include "core/Time.h"
#include "core/Utf8.h"
#include "game/control/StateManager.h"
#include "net/GameNetworkNode.h"
#include "platform/win32/Timing.h"
#include "platform/winsock/WinSock.h"
#include "world/creatures/CreatureObj.h"

namespace {

// The server's answer to a new TCP connection: u16 UDP port, u32 reason.
constexpr int32_t kAcceptRecordBytes = 6;
constexpr uint32_t kConnectWaitMs = 10;
constexpr uint32_t kJoinFrameSleepMs = 40;
// Least number of seconds between two health reports to the server.
constexpr double kHealthSendInterval = 0.5;
constexpr float kMessageSeconds = 3.0f;

// The time of the last keep-alive, shared by every node of the process.
double s_LastKeepAliveTime = 0.0;

String Formatted(const char* format, int32_t value) {
  String text;
  text.Format(format, value);
  return text;
}

}  // namespace

// --- the controller's questions ------------------------------------------------------------

bool GameNetworkNode::IsMultiplayer() { return m_ConnectionState >= eConnected; }

// True from eConnected up to, but not including, eRunningGame. The argument plays no part.
bool GameNetworkNode::IsJoiningNetworkGame(int) {
  return m_ConnectionState >= eConnected && m_ConnectionState < eRunningGame;
}

// With 10 syncs requested and 3 still awaited the result is 0.7. The early return also prevents a
// division by zero.
float GameNetworkNode::GetJoinProgress() const {
  if (m_NumberOfObjSyncsRequested <= 0) return 0.0f;
  return 1.0f - float(m_NumberOfObjSyncsToReceive) / float(m_NumberOfObjSyncsRequested);
}

// The player has no control during a join; afterwards the engine's controller decides.
bool GameNetworkNode::IsLocalControl() {
  if (IsJoiningNetworkGame(0)) return false;
  return GameCtrl::IsLocalControl();
}

// Bit 0 marks an action that is allowed in a network game too: 3 passes, while 2 passes only in
// single-player. 0xFF has that bit set but is treated as having no flags, so it is refused in a
// network game.
bool GameNetworkNode::CanDoAction(int action) {
  const int flag = action == 0xFF ? 0 : action;
  if (flag & 1) return true;
  return !IsMultiplayer();
}

bool GameNetworkNode::HasMainCharacter() { return GetMainCharacter() != nullptr; }

// Disconnect writes the field directly, so an override of this method is not told of the return to
// eDisconnected.
void GameNetworkNode::SetConnectionState(int32_t state) { m_ConnectionState = state; }

void GameNetworkNode::DisconnectIfNetworkGame() {
  if (IsMultiplayer()) Disconnect();
}

// PollNetwork calls this after Disconnect, so an override finds the state and the connections
// already cleared.
void GameNetworkNode::OnConnectionLost() {
  ShowNetMessage("DB:net_connection_lost", kMessageSeconds);
  m_LastSentHealth = -1;
}

// Forgetting the last sent health makes NetworkUpdate report it again after someone joins, even if
// it has not changed.
void GameNetworkNode::OnPlayerJoined(CreatureObj*) { m_LastSentHealth = -1; }

void GameNetworkNode::OnPlayerLeft(CreatureObj*) {}

void GameNetworkNode::ShowNetMessage(const String& text, float seconds) {
  world.AddTextMessage(seconds, wString(text.CStr()));
}

// Known reasons give a text key, anything else a plain sentence with the number in it. kReasonNone
// has no case of its own and also ends in the default.
String GameNetworkNode::ShowConnectError(int32_t reason) {
  switch (reason) {
    case kReasonWrongVersion:
      return "DB:net_wrong_version";
    case kReasonHostLeft:
      return "DB:net_host_left_game";
    case kReasonMaxPlayers:
      return "DB:net_max_players";
    case kReasonTimeout:
      return "DB:net_timeout";
    case kReasonUdpFailed:
      return "DB:net_udp_failed";
    default:
      return Formatted("Server rejected connection for an unknown reason: %i", reason);
  }
}

String GameNetworkNode::GetConnectionStateName() const {
  switch (m_ConnectionState) {
    case eDisconnected:
      return "eDisconnected";
    case eConnected:
      return "eConnected";
    case ePlayerInfoSent:
      return "ePlayerInfoSent";
    case eLoadingLevel:
      return "eLoadingLevel";
    case eLevelLoaded:
      return "eLevelLoaded";
    case eLevelLoadedReported:
      return "eLevelLoadedReported";
    case eSyncRequested:
      return Formatted("eSyncRequested: %i", m_NumberOfObjSyncsToReceive);
    case eSyncing:
      return Formatted("eSyncing: %i", m_NumberOfObjSyncsToReceive);
    case eSynced:
      return "eSynced";
    case eRunningGame:
      return "eRunningGame";
    default:
      return Formatted("unknown: %i", m_ConnectionState);
  }
}

// --- the transport -------------------------------------------------------------------------

bool GameNetworkNode::StartNetworkNode() {
  // The dedicated server starts its transport listening when it starts serving.
  if (IsDedicatedServer()) return true;
  if (!m_NetNode.IsInitialized()) {
    if (!m_NetNode.Start()) Warning("m_NetNode.Start() failed");
  }
  // Checked for a transport that was already running too, so an error it still holds makes this
  // return false.
  if (m_NetNode.GetLastErrorCode() != 0) {
    Warning("Winsock error: %s", m_NetNode.GetLastErrorText().CStr());
    return false;
  }
  return true;
}

uint32_t GameNetworkNode::ResolveAddress(const char* text) {
  if (!text) return 0xFFFFFFFFu;
  const uint32_t dotted = platform::inet_addr(text);
  if (dotted != platform::INADDR_NONE_VALUE) return dotted;
  uint32_t resolved = 0;
  if (platform::ResolveHostName(text, &resolved)) return resolved;
  return 0xFFFFFFFFu;
}

// Opens TCP, waits for the accept record, then opens UDP to the port named in it. The new
// connections are handed to the packet layer only at the end, so each earlier failure closes what
// it opened itself. The connection state is not raised here; ConnectToServerRetry does that.
bool GameNetworkNode::ConnectToServer(const char* address, uint16_t port, double timeLimit, int32_t* reason) {
  if (reason) *reason = kReasonNone;
  if (!address) return false;
  if (m_ConnectionState >= eConnected) {
    NetworkConnectionInfo info;
    // An existing connection is kept only if its address text and port match and UDP is there when
    // wanted. The address is compared as text, so a host name matches only if the transport
    // reports that same text. Otherwise the old connection is ended before a new one starts.
    if (m_TcpConnection >= 0 && m_NetNode.GetConnectionInfo(m_TcpConnection, info) &&
        std::strcmp(info.address.CStr(), address) == 0 && info.port == port &&
        (!networkUseUDP || m_UdpConnection >= 0))
      return true;
    Disconnect();
  }
  if (!m_NetNode.IsInitialized() && !StartNetworkNode()) return false;

  NetworkTarget target;
  target.protocol = kProtocolTcp;
  target.address = ResolveAddress(address);
  target.port = port;
  const int32_t tcp = m_NetNode.StartClient(target, networkDataPort);
  if (tcp < 0) {
    Warning("ConnectToServer failed: %s", m_NetNode.GetLastErrorText().CStr());
    return false;
  }

  // The server's accept record is the first record of the connection.
  const double start = GetTimeSinceStart();
  uint8_t record[kAcceptRecordBytes] = {};
  for (;;) {
    const int32_t waiting = m_NetNode.GetNumBytesWaiting(tcp);
    if (waiting < 0) return false;  // the connection is gone already
    // The record is read only when exactly six bytes are waiting; with none yet, the loop goes on
    // until the time limit.
    if (waiting == kAcceptRecordBytes) {
      if (m_NetNode.ReadRecord(tcp, record) != kAcceptRecordBytes) {
        m_NetNode.CloseConnection(tcp, true);
        return false;
      }
      break;
    }
    // The limit is tested after looking for the record, so even a limit of 0, which the retry loop
    // can pass, gets one look.
    if (GetTimeSinceStart() - start >= timeLimit) {
      m_NetNode.CloseConnection(tcp, true);
      return false;
    }
    platform::Sleep(kConnectWaitMs);
  }
  // Low byte first: the bytes 0x31, 0x1A give 0x1A31, port 6705.
  const uint16_t udpPort = uint16_t(record[0] | (record[1] << 8));
  // Each byte is widened to uint32_t before shifting, because a top byte of 0x80 or more shifted
  // by 24 would not fit a signed int.
  const int32_t answer =
      int32_t(uint32_t(record[2]) | (uint32_t(record[3]) << 8) | (uint32_t(record[4]) << 16) | (uint32_t(record[5]) << 24));
  if (answer != kReasonNone) {
    m_NetNode.CloseConnection(tcp, true);
    // Only a refusal puts a nonzero value into reason. The other failures leave kReasonNone, and
    // the retry loop takes that as leave to try again.
    if (reason) *reason = answer;
    return false;
  }
  int32_t udp = -1;
  if (networkUseUDP) {
    NetworkConnectionInfo info;
    m_NetNode.GetConnectionInfo(tcp, info);
    NetworkTargetByName udpTarget;
    udpTarget.protocol = kProtocolUdp;
    // Takes the peer's address from the TCP connection, so both protocols go to the same host
    // without a second lookup of the name.
    udpTarget.host = info.address;
    udpTarget.port = udpPort;
    // The server sends to the port this client's TCP connection came from: the UDP
    // connection binds the same port number.
    const uint16_t localPort = networkDataPort != 0 ? networkDataPort : info.sendLocalPort;
    udp = m_NetNode.StartClientByName(udpTarget, localPort);
    if (udp < 0) {
      m_NetNode.CloseConnection(tcp, true);
      return false;
    }
  }
  // Without UDP the second id stays -1, which the rest of the code reads as no UDP connection.
  SetConnections(tcp, udp);
  if (udp >= 0) {
    // The first datagram opens the UDP path at the server.
    NetMsg::Dummy opening;
    opening.size = 8;
    SendUnit(opening, 1);
  }
  return true;
}

// Works in two stages under one time limit: first attempts until one succeeds or is refused, then
// a wait until the transport reports the connections as established. Both stages measure from the
// same start.
bool GameNetworkNode::ConnectToServerRetry(const char* address, uint16_t port, bool hosting, int32_t* reason,
                                           double timeLimit) {
  const double start = GetTimeSinceStart();
  auto fail = [&](int32_t why) {
    if (reason) *reason = why;
    return false;
  };
  for (;;) {
    int32_t refusal = kReasonNone;
    // Each attempt gets what is left of the whole limit: with 10 seconds allowed and 4 gone, it
    // may take 6. The floor of 0 keeps a late attempt from getting a negative limit.
    const double remaining = timeLimit - (GetTimeSinceStart() - start);
    if (ConnectToServer(address, port, remaining > 0.0 ? remaining : 0.0, &refusal)) break;
    // A server that refused (full, wrong version) says so once; asking again changes nothing.
    if (refusal != kReasonNone) return fail(refusal);
    if (GetTimeSinceStart() - start > timeLimit) return fail(kReasonTimeout);
    platform::Sleep(kConnectWaitMs);
  }
  for (;;) {
    const bool tcpReady = m_TcpConnection >= 0 && m_NetNode.IsConnected(m_TcpConnection, true);
    // A missing UDP connection counts as ready; otherwise a game with UDP switched off would wait
    // here until the timeout.
    const bool udpReady = m_UdpConnection < 0 || m_NetNode.IsConnected(m_UdpConnection, true);
    if (tcpReady && udpReady) break;
    if (GetTimeSinceStart() - start > timeLimit) {
      Disconnect();
      return fail(kReasonTimeout);
    }
    platform::Sleep(kConnectWaitMs);
  }
  SetConnections(m_TcpConnection, m_UdpConnection);
  // Raised only from eDisconnected: when ConnectToServer kept an existing connection, a join or
  // game in progress must not fall back to eConnected and send its player record again.
  if (m_ConnectionState == eDisconnected) SetConnectionState(eConnected);
  if (hosting) {
    SendUnit(NetMsg::SetHostingChar{});
    if (m_LogNetworkTraffic) WriteLog("NetSend: Set hosting char");
  }
  if (reason) *reason = kReasonNone;
  return true;
}

// Closes both connections and resets the packet layer and the join, but leaves the transport
// running for the next connect. Message handlers call it too, so it has to cope with a packet that
// is only partly processed. A repeated call finds the ids at -1 and closes nothing.
void GameNetworkNode::Disconnect() {
  if (m_NetNode.IsInitialized()) {
    if (m_TcpConnection >= 0) m_NetNode.CloseConnection(m_TcpConnection, true);
    if (m_UdpConnection >= 0) m_NetNode.CloseConnection(m_UdpConnection, true);
  }
  SetConnections(-1, -1);
  m_ReceiveConnection = -1;
  m_NumberOfObjSyncsToReceive = 0;
  m_NumberOfObjSyncsRequested = 0;
  m_RequestedSyncList.clear();
  m_ConnectionState = eDisconnected;
  // Drops the rest of a half-read packet and of a half-built one, so that nothing of the old
  // connection carries over into the next.
  m_UnitsLeft = 0;
  m_UnitBytesRead = 0;
  m_PartialSend = 0;
  m_CurrentSendPacketHeader.SetIdle();
  m_ReceivedHeader.SetIdle();
  playerInfos.clear();
}

// Drains the transport's event queue and acts on lost connections only; other events are
// discarded.
void GameNetworkNode::PollNetwork() {
  if (!m_NetNode.IsInitialized()) return;
  m_NetNode.Poll();
  NetworkEvent event;
  while (m_NetNode.GetEvent(event)) {
    if (event.type != kEventConnectionLost) continue;
    // The broadcast connection is separate from the game's: losing it leaves the game connected.
    if (event.connectionID == m_BroadcastConnection) {
      Warning("Broadcast connection lost");
      m_BroadcastConnection = -1;
      continue;
    }
    // Losses of connections given up while connecting are no longer this game's concern.
    if (event.connectionID < 0 ||
        (event.connectionID != m_TcpConnection && event.connectionID != m_UdpConnection))
      continue;
    // The lost id is cleared first, so Disconnect closes only the other connection of the pair.
    // Once both ids are -1, a loss event for that other one is skipped above and the player sees a
    // single message.
    if (event.connectionID == m_TcpConnection) m_TcpConnection = -1;
    if (event.connectionID == m_UdpConnection) m_UdpConnection = -1;
    Disconnect();
    OnConnectionLost();
  }
}

// --- the frame -----------------------------------------------------------------------------

void GameNetworkNode::GameMove(float seconds) {
  if (StateManager* manager = GetStateManager()) manager->SetRunInBackground(IsMultiplayer());
  PollNetwork();
  ReceivePackets();
  NetworkUpdate();
  // The request's handler only stores it and sets this state; the load itself is done here,
  // outside the handling of packets, and takes the place of the engine's step for this frame.
  if (m_ConnectionState == eLoadingLevel) {
    m_NumberOfObjSyncsRequested = 0;
    const NetMsg::LoadLevelRequest& request = m_LoadLevelRequest;
    m_LevelSeed = request.seed;
    // Seed and clock are set before ChangeLevel so that the load starts from the server's values.
    SeedRandom(uint32_t(request.seed));
    gameClock = request.gameTime;
    try {
      SetDifficulty(request.difficulty, 1, 1);
      ChangeLevel(request.levelPath.c_str(), GetSaveGameDir(-3), false, 0, String(), false, true, true);
      // NetworkUpdate has already run in this frame, so the server hears of the loaded level in
      // the next one.
      SetConnectionState(eLevelLoaded);
    } catch (const ErrorMsg& error) {
      // A level the server names but this client cannot load ends the join, not the program.
      Warning("Can not load the server's level %s: %s", request.levelPath.c_str(), error.message);
      Disconnect();
      ShowNetMessage("DB:net_connection_lost", kMessageSeconds);
    }
  } else {
    GameCtrl::GameMove(seconds);
  }
  FlushPacket();
  // From ePlayerInfoSent to eSynced each frame sleeps 40 ms, which holds a joining client to 25
  // frames a second at most. The running game is not slowed.
  if (m_ConnectionState >= ePlayerInfoSent && m_ConnectionState < eRunningGame) platform::Sleep(kJoinFrameSleepMs);
}

// Sends the join's next message when the state calls for one. Both branches move the state on, so
// a message is not repeated in the next frame. The part after the early return is for a client in
// the running game.
void GameNetworkNode::NetworkUpdate() {
  if (m_ConnectionState == eConnected) {
    SendNetworkData_PlayerInfo();
  } else if (m_ConnectionState == eLevelLoaded) {
    SendUnit(NetMsg::LevelLoaded{});
    FlushPacket();
    SetConnectionState(eLevelLoadedReported);
  }
  if (IsDedicatedServer() || m_ConnectionState < eRunningGame) return;

  const double now = GetTimeSinceStart();
  if (CreatureObj* hero = GetMainCharacter()) {
    const int32_t fraction = HealthFraction(hero->GetHealth(), hero->GetMaxHealth(1));
    // Health goes out when it differs from the last value sent and more than half a second has
    // passed. A change inside that interval is not lost: the comparison is made again in later
    // frames and sends the value current then.
    if (now - m_LastHealthSendTime > kHealthSendInterval && fraction != m_LastSentHealth) {
      NetMsg::HealthState message;
      message.creature = WorldCtrl::MakeObjIdentifier(hero);
      message.fraction = uint16_t(fraction);
      // Remembered only after a successful send, so a failed one is tried again in the next frame.
      if (SendUnit(message)) {
        m_LastSentHealth = fraction;
        m_LastHealthSendTime = now;
      }
    }
  }
  // An interval of 0 or less turns the keep-alive off. The default of 0.02 allows at most 50 a
  // second, and no more than one per frame.
  if (networkDummyDataInterval > 0.0f && now - s_LastKeepAliveTime > double(networkDummyDataInterval)) {
    SendUnit(NetMsg::Dummy{}, 0);
    s_LastKeepAliveTime = now;
  }
}

bool GameNetworkNode::SendMainCharacter(bool) { return false; }

bool GameNetworkNode::SendNetworkData_PlayerInfo() {
  SetConnectionState(ePlayerInfoSent);
  NetMsg::PlayerInfo message;
  message.configId = playerConfigId.CStr();
  message.name = playerName.CStr();
  // Asked before encoding, because the flag is part of the record that goes ahead of the image.
  message.hasImage = SendMainCharacter(true) ? 1 : 0;
  std::vector<uint8_t> unit = EncodeUnit(message);
  // The packet is opened by hand instead of through SendUnit, since the hero image has to follow
  // the record in the same unit.
  if (!BeginPacket(-1, 0, NetMsg::Traits<NetMsg::PlayerInfo>::kKind)) return false;
  bool written = WriteData(unit.data(), int32_t(unit.size()), false);
  // SendMainCharacter stands on the left of the && so that it runs even when the record's write
  // failed; written still ends up false then.
  if (message.hasImage) written = SendMainCharacter(false) && written;
  if (m_LogNetworkTraffic)
    WriteLog("NetSend: PlayerInfo name:%s, cfgID:%s", WideToUtf8(playerName.CStr()).c_str(), playerConfigId.CStr());
  return FlushPacket() && written;
}

// --- the join's messages -------------------------------------------------------------------

void GameNetworkNode::ReceiveNetworkData_LoadLevelRequest(const NetMsg::LoadLevelRequest& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: level load %s", message.levelPath.c_str());
  // The path comes from the network and will be opened as a level, so it is checked before
  // anything is stored. A rejected one leaves the earlier request and the state as they were.
  if (!IsSafeNetworkPath(message.levelPath)) {
    RejectPacket("level path");
    return;
  }
  m_LoadLevelRequest = message;
  // Checksums received earlier belong to the level being replaced.
  m_ReceivedChecksums.clear();
  SetConnectionState(eLoadingLevel);
}

// The step that completes the join: the local hero takes the object id the server uses for it,
// then its name, position and angle, and the state becomes eRunningGame.
void GameNetworkNode::ReceiveNetworkData_SetMainChar(const NetMsg::SetMainChar& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: set mainchar to objID %i", message.pos.obj.id);
  CreatureObj* hero = GetMainCharacter();
  if (!hero) {
    Warning("No main char at NetRec SetMainChar");
    return;
  }
  // When the id cannot be taken, the method stops before the hero is placed, and the state stays
  // unchanged.
  if (!MoveObjToID(message.pos.obj.id, hero)) return;
  // The server names the character after its player; the client's own copy takes the same
  // name, which its chat lines and its labels show.
  if (playerName.GetLength() > 0) hero->SetName(playerName);
  hero->MyRnd = message.tag;
  hero->CheckSetPos(message.pos.x, message.pos.y);
  hero->SetAngle(UnpackFloat(message.pos.packedAngle));
  // Placed where the server has it: no blending towards an old target, nothing to report.
  hero->syncPlacement.target = {hero->x, hero->y};
  hero->syncPlacement.targetAngle = hero->angle;
  hero->syncPlacement.remaining = 0.0f;
  // Called once the hero has its final id and place, which the level's enter handling may read.
  CallLevelOnEnter(hero);
  SetConnectionState(eRunningGame);
  // Ensures that the first health check in the running game sends a report.
  m_LastSentHealth = -1;
}

void GameNetworkNode::ReceiveNetworkData_GameBasics(const NetMsg::GameBasics& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: GameBasics");
  gameClock = message.gameTime;
  SetDifficulty(message.difficulty, 1, 1);
  // The clock has just been set outright; an older target would draw it away again.
  serverTimeTarget = -1.0;
}

void GameNetworkNode::ReceiveNetworkData_TimeSync(const NetMsg::TimeSync& message) {
  if (m_LogNetworkTraffic >= 2) WriteLog("NetRec: TimeSync:%.2f", message.serverTime);
  // Only the target is stored here, not the clock itself. NaN or infinity is ignored, since the
  // clock could never reach it.
  if (std::isfinite(message.serverTime)) serverTimeTarget = message.serverTime;
}

void GameNetworkNode::ReceiveNetworkData_SaveCharacterRequest(const NetMsg::SaveCharacterRequest&) { SaveCharacter(0); }

void GameNetworkNode::ReceiveNetworkData_ServerInfo(const NetMsg::ServerInfo& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: server info (ver:%X)", message.version);
  if (!IsAcceptedServerVersion(message.version)) {
    // The connection ends before the message is shown, and returning here leaves the frame rates
    // untouched.
    Disconnect();
    world.ShowMessage(kMessageSeconds, u"Can not join server with version %X", message.version);
    return;
  }
  // Values that are not finite keep the previous rate, and the maximum must also be above 0: a
  // maximum of 0 leaves the default of 30.
  if (std::isfinite(message.minFrameRate)) serverMinFrameRate = message.minFrameRate;
  if (std::isfinite(message.maxFrameRate) && message.maxFrameRate > 0.0f) serverMaxFrameRate = message.maxFrameRate;
}

void GameNetworkNode::ReceiveNetworkData_DisconnectRequest(const NetMsg::DisconnectRequest& message) {
  if (m_LogNetworkTraffic) WriteLog("NetRec: DisconnectRequest %i", message.reason);
  // Shows the server's reason in place of the general connection-lost text. Disconnect clears the
  // ids, so PollNetwork skips a later loss event for them and no second message follows.
  ShowNetMessage(ShowConnectError(message.reason), kMessageSeconds);
  Disconnect();
}
