#pragma once
// The dedicated server's layer of the game controller. Where the client's network node talks
// to one server, the server keeps a list of connected clients (a client's slot in the list is
// its client index), a queue of object-synchronisation requests and its settings from
// cfg\server.cfg. It takes every client through the join sequence, answers its
// synchronisation requests, reads and relays what the clients send, and sends the per-frame
// updates. The game's own controller sits on top of this class in the server build.
//
// The server trusts no client: game-play kinds are taken only from clients in game (join
// state 10) and only for what the sender may act on; ids, counts and strings are bounded; a
// client that stops reading is dropped, never waited for.

#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/DynaMem.h"
#include "core/File.h"
#include "core/String.h"
#include "net/GameMessages.h"
#include "net/GameNetworkNode.h"
#include "net/NetworkNode.h"

struct ActionEntry;
class ConfigFileReader;
class CreatureObj;
class InputCtrl;
class WorldElem;
struct WorldEvent;

// What a client told about its player when it joined.
struct PlayerData {
  String ConfigId;   // configuration id of the player's character
  wString Name;      // the player's name
  int32_t MainCharId = -1;  // object id of the client's main character; -1 while it has none
  File CharacterData;  // the character record sent with PlayerInfo, in memory; closed when none
};

// The server's record of one connected client.
struct GameClientInfo {
  int32_t TcpConnection = -1;
  int32_t UdpConnection = -1;
  int32_t InputIndex = -1;  // the client's input controller in the controller's input list
  NetworkConnectionInfo Connection;
  // 0 new, 2 connected, 3 sent away, 4 player data accepted, 5 level load requested, 6 level
  // loaded, 7 checksums sent, 8 level-initialisation requests closed, 9 character being
  // added, 10 in game.
  int32_t JoinState = 0;
  PlayerData Player;
  // The join state the server saw the client in at its last connection pass, and since when
  // (GetTimeSinceStart); -1 before the first pass.
  int32_t WatchedJoinState = -1;
  double WatchedSince = 0.0;
  // Bytes of this client's chat relayed to every client and not yet paid off by the
  // client's chat share of the upload (RefillChatBudgets).
  double ChatBytesOwed = 0.0;
  // Seconds until the client may make its next game-wide request (a checkpoint load, which
  // moves and revives every player), and whether a request dropped meanwhile was warned of.
  double GameWideRequestWait = 0.0;
  bool GameWideRequestDropWarned = false;
};

class GameServer : public GameNetworkNode {
 public:
  // Join states of GameClientInfo::JoinState.
  static constexpr int32_t kJoinConnected = 2, kJoinSentAway = 3, kJoinPlayerAccepted = 4,
                           kJoinLevelRequested = 5, kJoinLevelLoaded = 6, kJoinChecksumsSent = 7,
                           kJoinSyncRequestsClosed = 8, kJoinAddingCharacter = 9, kJoinInGame = 10;

  // One queued synchronisation request.
  struct ClientSyncRequest {
    int32_t client = -1;
    uint8_t requestFlag = 0;  // 1: queued for every client (the element's data is still on its way)
    uint8_t deleteFlag = 0;
    uint8_t levelInit = 0;
    NetMsg::SyncRequest request;  // the flags byte and the typed identifier of the element
  };

  // The server's version and frame-rate range, as the entry reads them.
  struct VersionInfo {
    uint32_t version;
    float minFps, maxFps;
  };

  GameServer();
  ~GameServer() override;

  // --- construction and configuration (GameServer.cpp) ---
  // The keys of cfg\server.cfg; a missing key keeps its value.
  void ReadServerSettings(ConfigFileReader* reader);
  void LoadSettings() override;
  bool CanDoAction(int action) override { (void)action; return true; }
  bool IsDedicatedServer() override;
  // The number of clients in game.
  bool HasMainCharacter() override;
  void BeginGameStep();
  int EndGameStep();
  bool IsInGameStep() const { return m_GameStepDepth > 0; }
  int32_t GetMaxPlayers() const;
  void SetMaxPlayers(int32_t count);
  void SetCurrentClient(int32_t client) { m_CurrentClient = client; }
  void SetHostClient(int32_t client) { m_HostClient = client; }
  VersionInfo GetVersionInfo() const { return {m_ServerVersion, m_MinMaxFPS[0], m_MinMaxFPS[1]}; }
  int32_t GetClientCount() const { return m_Clients.GetCount(); }
  // The client in slot `client`, null for an empty or out-of-range slot.
  GameClientInfo* GetClient(int32_t client) { return m_Clients.GetSlot(client); }

  // --- connections and clients (GameServerConnections.cpp) ---
  bool StartServer(int32_t port);
  void ProcessConnectionEvents();
  void PollNetwork() override { ProcessConnectionEvents(); }
  void DisconnectClient(int32_t client, bool closeConnections);
  // Sends every client DisconnectRequest with reason 3 and ends the server once the clients
  // have left, or after kEndingGraceSeconds: the notice is on its way to each before the server
  // closes their connections.
  void Shutdown();
  static constexpr double kEndingGraceSeconds = 2.0;
  // After Shutdown: ends the server once every client has left or the grace is over.
  void EndWhenClientsHaveLeft();
  int32_t FindClientOfConnection(int32_t connection) const;
  // The client whose main character has this object id; -1 for none.
  int32_t FindClientOfObject(int32_t objectId) const;
  // The main character of client `client`, null when it has none.
  CreatureObj* GetClientObject(int32_t client);
  CreatureObj* GetMainChar();
  CreatureObj* GetMainCharOfClient(int32_t n);
  CreatureObj* GetMainCharacter() override { return GetMainChar(); }
  // The server has no view of its own: a point is within range when it is near any player's
  // character (and only while some client has reached join state 7).
  bool IsWithinRange(float x, float y, float range) override;
  // The difficulty's health factor times its curve over the number of playing clients.
  float GetMonsterHealthFactor() override;
  // The share of playing characters whose class the item suits.
  float GetClassMatchFactor(const ItemBase* item) override;
  int GetInputCtrlIndex(InputCtrl* controller) override;
  void ResetClientUpdateState(int32_t client);

  // --- sending to clients (GameServerSending.cpp) ---
  void SetSendTarget(int32_t target, int32_t minState);
  bool IsSendTarget(int32_t position) const;
  void SelectSendConnection(int32_t client);
  bool WriteData(const void* data, int32_t n, bool flush) override;
  bool HasSendRoom(int32_t n) override;
  bool FlushPacket() override;
  void SelectSendChannel(int32_t channel) override;

  // --- per-frame updates (GameServerUpdates.cpp) ---
  void NetworkUpdate() override;
  void SendPositionUpdates();
  // The position updates' share of each client's line: the bytes each client index may still
  // be sent, refilled with the played time up to half a second's worth, so that a crowd near
  // a hero costs the line no more than its share; the nearest and the longest unsent go first.
  static constexpr float kPositionBytesPerSecond = 6000.0f;
  static constexpr float kPositionBurstSeconds = 0.5f;
  // What a packet header and a position unit cost of that share.
  static constexpr float kPacketHeaderBytes = 12.0f, kPositionUnitBytes = 18.0f;
  float& PositionBudget(int32_t client);
  // The players' characters' part of that share (their reported places relayed and the
  // pass's updates of them): at most two thirds, so that the creatures near a hero keep a
  // third however many play; what the players leave, the creatures may take.
  static constexpr float kPlayersShare = 2.0f / 3.0f;
  float& PlayerPositionBudget(int32_t client);
  // Takes the bytes of position updates sent to the client from its share (and from the
  // players' part for a player's character).
  void TakePositionBytes(int32_t client, float bytes, bool player);
  void ResetPositionBudget(int32_t client);
  void RefillPositionBudgets(float seconds);
  // The animation changes' share of a client's line, the same for every client (a change is
  // sent to every client near the creature in the same frame): past it the changes nearest
  // a hero and the longest held go first, the rest stay due for a later frame.
  static constexpr float kAnicycleBytesPerSecond = 2500.0f;
  static constexpr float kAnicycleBurstSeconds = 0.5f;
  // Whether the element moved or turned beyond the tolerances since the client's last update
  // of it (always, when it has none).
  bool IsPositionUpdateDue(const WorldElem* element, int32_t client) const;
  // The client knows the element at this place and angle without an update of the pass: it
  // reported the position itself or was just relayed it. Its next update waits for a move
  // or turn beyond the tolerances from there.
  void NotePositionKnown(const WorldElem* element, int32_t client, float x, float y, float angle);
  void SendPositionUpdatesToClient(int32_t client);
  // The pass for one client over the synchronised elements of the active cells as gathered
  // for the frame's pass (GatherPositionElements).
  void SendPositionUpdatesFrom(int32_t client);
  void GatherPositionElements();
  void SendAnicycleUpdates();
  void SendCreatureActions();
  void SendTimeSync();

  // --- join sequence (GameServerJoin.cpp) ---
  void CheckClientVersion(int32_t client);
  void SendJoinAnswers();
  bool SendServerInfo(int32_t client);
  bool SendLoadLevelRequest(const String& levelFile, int32_t client, int32_t randomSeed);
  bool SendGameBasics(int32_t client);
  bool SendSetMainChar(int32_t client);
  void HandleJoinData(int32_t client);
  bool AddMultiplayerCharacter(int32_t client);
  // A new input controller in the controller's input list for a remote player; its index.
  virtual int32_t CreateRemoteInput();
  // Puts a client's new character at the level's start point.
  virtual void PlaceClientCharacter(CreatureObj* character);
  // Called with a client's new character once it is in the world.
  virtual void OnClientCharacterAdded(CreatureObj* character) { (void)character; }

  // --- object checksums and synchronisation data (GameServerSync.cpp) ---
  bool SendObjectChecksums(int32_t client);
  void ReceiveSyncRequest(int32_t client, const NetMsg::SyncRequest& request);
  int32_t CountPendingLevelInitSyncRequests(int32_t client) const;
  void RemoveClientObjects(int32_t client);
  bool SendSyncData();
  virtual void FlushSyncData();
  void QueueSyncRequest(int32_t client, const NetMsg::SyncRequest& request, bool levelInit, bool requestFlag);
  void QueueDeleteNotice(int32_t client, const NetMsg::SyncRequest& request);
  bool IsSyncPending(WorldElem* element) const;

  // --- server-to-client messages (GameServerMessages.cpp): the world's notifications ---
  void OnObjectAdded(int objectId) override;
  void OnWallAdded(int wallIndex) override;
  void OnObjectDeleted(int objectId, bool flag) override;
  void OnWallDeleted(int wallId) override;
  void OnObjectUpdated(WorldElem* element) override;
  // The server has no error window: the text goes to its console (and log) instead.
  void PlayGuiErrorSound(String message) override;
  void ShowErrorMessage(const String& text);
  // Tells the client that owns the picker to pick the item up; false when the picker is no
  // client's character.
  bool SendPickUp(CreatureObj* picker, WorldElem* item);

  // --- receiving client messages (GameServerReceive.cpp) ---
  void ReceivePackets() override;
  void DispatchPacket() override;
  // The client whose packet broke the protocol goes with the connection the check closed.
  void RejectPacket(const char* why) override;
  bool RelayPacket(bool rewind);
  bool PickUpItem(CreatureObj* creature, WorldElem* element) override;
  void ReviveCreature(CreatureObj* creature, int revivePoint) override;
  virtual void PerformCreatureAction(const NetMsg::CreatureSetAction& action);
  virtual bool ReceiveLoadCheckpoint();
  virtual bool ReceiveDialogAnswer();
  // A received ObjectAction for an element of the world; the game's server handles it.
  virtual void OnObjectAction(WorldElem* object, int32_t action, float parameter);

  // --- frame update and level change (GameServerFrame.cpp) ---
  void GameMove(float seconds) override;
  CreatureObj* ChangeLevel(const char* level, String folder, bool restore, int startNumber,
                           String startName, bool quiet, bool noLoadingMusic,
                           bool keepMissionLog = false) override;
  void SaveCharacter(int value) override;
  void SendSaveCharacterRequest();

  // --- LAN broadcast of the server's information (GameServerBroadcast.cpp) ---
  bool OpenBroadcastConnection();
  virtual void SendBroadcastInfo();
  // The 48-byte server-info record of the broadcast, filled by the game's server.
  virtual std::array<uint8_t, 48> FillServerInfo() = 0;
  void SetServerName(String name);

  // The settings of cfg\server.cfg.
  float TimeSyncInterval = 2.0f;
  float BroadcastInfoInterval = 0.0f;
  int32_t PosUpdateEveryNthFrame = 2;

  // --- srvconn: connections, the send target's connections and per-client update state ---
  bool IsClientValid(int32_t client) const { return m_Clients.GetSlot(client) != nullptr; }
  // Removes the client that owns the transport connection (dedicated server only).
  void DisconnectIfNetworkGame(int32_t connection);
  // How long a client may stay connected without sending its player record (join state 2),
  // or stay after it was sent away (join state 3), before the server drops it: a peer that
  // stops there would hold a player slot for ever.
  static constexpr double kSilentClientSeconds = 15.0;
  // Drops, with their connections closed, the clients that have stayed in join state 2 or 3
  // for kSilentClientSeconds at the time `now` (GetTimeSinceStart); the connection pass
  // calls it first.
  void DropSilentClients(double now);
  // Chat lines the server relays: a sender's name of at most the player name's 62
  // characters, a text of at most kMaxChatChars.
  static constexpr int32_t kMaxChatSenderChars = 62, kMaxChatChars = 1024;
  // Every client is sent each chat line, so chat from all senders together may take at most
  // half of what a client is sent a second (NetworkMaxUpload); each sender has an equal
  // share of that, in bytes a second, and may spend up to one second of it at once. A line
  // beyond the sender's share is dropped, so that one client's chat flood neither fills the
  // others' send queues nor crowds out the game's own traffic.
  double GetChatShare() const;
  // Pays off the seconds' worth of every client's chat share; the frame calls it.
  void RefillChatBudgets(double seconds);
  // Counts down every client's wait for its next game-wide request; the frame calls it.
  void CountDownGameWideRequests(double seconds);
  // Whether the current client's chat line of `bytes` packet bytes is within its bounds and
  // its share; a line that is not is dropped with a warning.
  bool TakeChatLine(const NetMsg::ChatMessage& line, int32_t bytes);
  // A client's requests that change every player's game are taken at most one in
  // kGameWideRequestSeconds; the rest are dropped, with one warning for each run of them.
  static constexpr double kGameWideRequestSeconds = 0.5;
  bool TakeGameWideRequest(const char* kindName);
  // Marks a client whose send queue had no room: it stops being addressed at once and is
  // removed, with its connections closed, at the start of the next connection-event pass.
  void DropSlowClient(int32_t client);
  bool IsClientDropped(int32_t client) const;
  // The receive connection of client m_CurrentClient on the channel (its UDP connection on
  // channel 1 when UDP is on, else its TCP connection); -1 when m_CurrentClient is no client.
  void SelectClientReceiveChannel(int32_t channel);
  // The connection that client `client`'s packets on the channel travel, -1 for none.
  int32_t GetClientSendConnection(int32_t client, int32_t channel) const;
  // Sends a PosUpdate of the element to the client when it moved or turned beyond the
  // tolerances since the last one it was sent.
  bool SendPositionIfMoved(WorldElem* element, int32_t client);
  // The network state of one of a creature's two animation players (`player` 0 or 1): the
  // cycle word and the packed cycle value; true when it differs from the state last sent.
  struct AnicycleState {
    int16_t cycle = -1;
    uint16_t value = 0;
    bool operator==(const AnicycleState&) const = default;
  };
  bool MakeAnicycleState(CreatureObj* creature, int player, AnicycleState& state);
  // Sends the AnicycleUpdate unit to each client in game that is near the creature (every
  // client for the special cycles), over UDP where the client has it when overUdp is set;
  // true when some client was sent it.
  bool SendAnicycleUpdate(const NetMsg::AnicycleUpdate& unit, bool overUdp);
  // Counts the time synchronisation down by the seconds the world was stepped and sends
  // TimeSync when it runs out; the frame update calls it after every world step.
  void CountDownTimeSync(float seconds);
  // The health changes each client is due, stacked into one run of packets per client: a
  // player's character's and, to a client still joining, every creature's at once; a
  // monster's once it is near the client's hero (as near as its animation changes are
  // told), the value it has then. A monster far from the hero keeps its change due.
  void SendHealthUpdates();
  // Drops whatever per-client update state belongs to elements no longer in the world.
  void PruneUpdateState();
  // Sends nothing back to a peer from the shared packet code's failure paths: the server's
  // own write path decides which client is dropped.
  void PacketDisconnectIfNetworkGame() override {}

  // --- srvjoin: join checks, object images and the senders of the world's events ---
  // Reasons of DisconnectRequest: an unsupported client version; a player character the
  // server cannot make (a configuration id that names no creature, or character data that
  // does not load).
  static constexpr int32_t kDisconnectWrongVersion = 2, kDisconnectBadCharacter = 7;
  // The most synchronisation requests one client may have waiting; a client that asks for
  // more loses the excess.
  static constexpr int32_t kMaxSyncRequestsPerClient = 32768;
  // How long FlushSyncData waits for room in the clients' queues; clients that still hold
  // unanswered requests afterwards are disconnected.
  static constexpr double kFlushSyncDataSeconds = 2.0;
  // The room of a client's send queue that synchronisation data leaves free: a quarter of it.
  int32_t SyncQueueReserve() const;
  // PlayerInfo of a client, decoded: refused versions, the player's name, configuration id
  // and character image.
  void AcceptPlayerInfo(int32_t client, const NetMsg::PlayerInfo& info);
  // Sends DisconnectRequest to one client (or every client for -1), which then counts as sent
  // away (join state 3).
  bool SendDisconnectRequest(int32_t client, int32_t reason);
  // LevelInitSyncRequests of a client: from join state 7 its queued requests are answered.
  void ReceiveLevelInitSyncRequests(int32_t client);
  // SyncFinished of a client: from join state 8 (its requests closed) its character is made.
  bool ReceiveSyncFinished(int32_t client);
  // Adler-32 of the element's object image with its creation time rounded to the f32 that
  // goes beside the checksum, as the client computes it; built in the reusable `image`.
  static uint32_t GetObjectChecksum(File& image, WorldElemBase* element);
  // AddObject for the element to the current send target, with its object image.
  bool SendAddObject(WorldElem* element);
  // The synchronisation-queue senders (the target set by the caller).
  bool SendObjNotExisting(const TypedObjIdentifier& identifier);
  bool NetSendDeleteObject(const NetMsg::DeleteObject& record);
  bool NetSendDeleteWall(const NetMsg::DeleteWall& record);
  // Raised while a client's character is made: its first health values stay on the server.
  bool creatingPlayerCharacter = false;
  // The creature events of the world, sent to the clients.
  // A creature's health change is noted for every client in join state 7 or more (but the
  // owner of a player's character); the frame's update pass tells each its current value.
  void OnCreatureHealthChanged(CreatureObj* creature, float health) override;
  // The SetHealth unit to the current send target, in the open packet.
  bool NetSendSetHealth(CreatureObj* creature, float health);
  void OnObjectEvent(CreatureObj* creature, int event, int value) override;
  void OnExperienceGained(CreatureObj* creature, float amount) override;
  // A player's share of experience gained by any player character.
  float GetExperienceShare(float experience);
  bool SendGainXP(int32_t client, float share);
  void OnHitEffect(CreatureObj* creature, float fraction) override;
  // A creature's shot and effect part: every client from state 9 on carries it out too.
  void OnCreatureShot(CreatureObj* creature, const ActionShot& shot, WorldElem* target) override;
  void OnCreatureEffectAction(CreatureObj* creature, const ActionEffect& effect, int index) override;
  // A script call whose effect the clients must see: every client from state 7 on runs it too.
  void RelayScriptCall(const char* name, ScriptArgument* arguments, int count, WorldElem* element, int flag1,
                       int flag2) override;
  // Runs the function (of the owner's scripts, the world's for none) at every client from state
  // 7 on, the synchronisation queue sent first; nothing while the owner waits for its
  // synchronisation (skipIfPending) or while the running script must not be forwarded (bit 0
  // of its call flags).
  virtual void RunScriptFunctionAtClients(const char* name, ScriptArgument* arguments, int count, WorldElem* owner,
                                          bool skipIfPending, bool runWhenLate);
  void NetSendRunScriptFunction(const char* name, ScriptArgument* arguments, int count, WorldElem* owner,
                                bool runWhenLate);
  // The script runs at the one client that plays the character (from join state 1 on), once
  // some client has reached join state 7.
  void RunScriptAtClient(int mainCharId, const char* code, const char* label, uint8_t callFlags) override;
  // The on-screen message is the server's DebugMessage.
  void ShowMessage(const char* text) override;
  // The clients run their script function "DebugMessage" with the text; the server shows
  // nothing itself.
  void DebugMessage(const char* text);
  // The controller's script-variable lookup is the server's GetScriptVariable.
  bool GetScriptObjectVariable(ScriptArgument& result, const char* name, int index) override;
  // "mc_ID" names the first playing client's character, or with an index the index-th
  // playing client's.
  bool GetScriptVariable(ScriptArgument& result, const char* name, int index);
  int UseObject(WorldElem* object, int userId, int flag) override;
  // A player character's mana use: its client lowers the mana.
  void OnCreatureValueChanged(CreatureObj* creature, float amount) override;
  bool SendSubtractMana(CreatureObj* creature, float amount);
  // Every playing client is asked to load the level, then the server changes it.
  CreatureObj* GotoLevel(const char* level, int startNumber, const char* startName) override;

  // --- srvprog: the program entry, the frame and the settings ---
  // Clients in game (join state 10 or more).
  int32_t CountClientsInGame() const;
  // Whether some client has join state 7 or more: only then does the world step.
  bool AnyClientInGame() const;
  // Clients whose join state is joinState or more.
  int32_t CountClientsFrom(int32_t joinState) const;
  // The program-wide frame counter, raised at the start of every frame; the position updates
  // go out for an object only on every PosUpdateEveryNthFrame-th frame of it.
  uint32_t GetFrameCounter() const { return m_FrameCounter; }
  // The level file that entering the game state loads.
  void SetStartLevel(const String& level) { startLevel = level; }
  // The world is updated around every player's character (and, in a scripted sequence,
  // around the view centre).
  void UpdateActiveArea() override;
  // Whether the controller asks for the end of the game.
  bool IsEndOfGameRequested() const;
  // Ends the server: the state manager leaves its state and quits after this frame.
  void EndServer();
  uint32_t m_FrameCounter = 0;

  // --- srvrecv: receiving client messages (GameServerReceive.cpp) ---
  // The send target "every client but n".
  static constexpr int32_t AllClientsBut(int32_t client) {
    return static_cast<int32_t>(static_cast<uint32_t>(client) | 0x80000000u);
  }
  // Whether the current client is in game (join state 10) and so may send game-play kinds;
  // a refused packet is logged with the kind's name.
  bool IsSenderInGame(const char* kindName);
  // Whether the object id names the current client's own main character.
  bool IsSenderCharacter(int32_t objectId);
  // Whether the client is the hosting player's: its game started this server on this machine
  // and connected over the loopback address (its process is of this server's process group).
  virtual bool IsHostingPlayersClient(int32_t client);
  // The world event a client sent: only a pick-up (type 5) by the sender's own character.
  void OnWorldEvent(const NetMsg::WorldEvent& event);
  void ReceivePosUpdate();
  // The players' reported positions of the frame's receive pass go at its end to the other
  // clients still joining (join state 6 to 9): one packet per client, the latest place of
  // each character once, its bytes taken from the client's share of position bytes. A client
  // in game is told the players' characters by the position pass that follows, within the
  // players' part of its share, the nearest and the longest untold first, in the same packets
  // as the creatures near its hero.
  void SendRelayedPositions();
  struct RelayedPosition {
    int32_t sender;
    NetMsg::PosUpdate unit;
  };
  std::vector<RelayedPosition> m_RelayedPositions;
  void ReceiveSetMovement();
  void ReceiveSetRotVal();
  void ReceiveObjectAction();
  void ReceiveSetEquipment();
  void ReceiveDropItem();
  void ReceiveUseObject();
  void ReceiveSetAction();
  void ReceiveCreatureKilled();
  void ReceiveReviveCreature();
  void ReceiveHealthState();
  void ReceiveCharLevelChange();
  // Called after a creature's mana was lowered for an action (by the mana notification); the
  // game's server lets the creature's remote input release its secondary button.
  virtual void OnManaUsed(CreatureObj* creature) { (void)creature; }

 protected:
  DynaMem<GameClientInfo, 4, 1> m_Clients;
  DynaMem<ClientSyncRequest, 4, 1> m_SyncRequests;
  int32_t m_SendTargetMinState = 1;
  int32_t m_SendTargetClient = -1;
  int32_t m_PosUpdatesPerPacket = 16;
  int32_t m_StateUpdatesPerPacket = 16;
  int32_t m_GameStepDepth = 0;
  int32_t m_CurrentClient = -1;
  float m_TimeSyncCountdown = 2.0f;
  double m_LastBroadcastTime = 0.0;
  std::array<uint8_t, 48> m_ServerInfo{};
  uint32_t m_ServerVersion = 0x0100;
  float m_MinMaxFPS[2] = {10.0f, 30.0f};
  // The announcement goes from 6707 to 6705, where the clients' server search listens; the
  // search and a server on one machine never share a UDP port.
  int32_t m_BroadcastPortLocal = 6707;
  int32_t m_BroadcastPortRemote = 6705;
  int32_t m_DataPort = 6706;
  int32_t m_HostClient = -1;
  // When Shutdown sent the clients away; -1 while the server is not ending.
  double m_EndingSince = -1.0;

  // --- srvconn: state of the send path and of the per-frame updates ---
  // One addressed connection of the open packet.
  struct PacketTarget {
    int32_t client;
    int32_t connection;
  };
  // Works out the clients and connections the current target addresses.
  void CollectSendTargets(std::vector<PacketTarget>& out) const;
  // Whether a write or commit that failed for the target leaves the packet good for the
  // others (several clients addressed, and the target dropped or its connection gone).
  bool MayMissPacket(const PacketTarget& target) const;
  // The open packet's connections, fixed at its first write so that a client whose join
  // state rises while the packet is open never receives its tail without its header.
  std::vector<PacketTarget> m_PacketTargets;
  bool m_PacketTargetsFixed = false;
  // The targets a room test collects while no packet is open (HasSendRoom).
  std::vector<PacketTarget> m_RoomTestTargets;
  std::vector<int32_t> m_ClientsToDrop;
  // What a client was last sent of an element's position; the element pointer tells a
  // reused object id from the element that was sent.
  struct LastSentPosition {
    const WorldElem* element = nullptr;
    float x = 0.0f, y = 0.0f, angle = 0.0f;
    uint32_t frame = 0;  // the frame it was sent in
  };
  // Per client index (every index has its own), indexed by object id: the position pass
  // looks up every element near each hero every frame.
  std::vector<std::vector<LastSentPosition>> m_LastSentPositions;
  // What the client was last sent of the element's position; null when never sent (or sent
  // of another element under the same id).
  const LastSentPosition* FindLastSentPosition(const WorldElem* element, int32_t client) const;
  // The entry of one client's table for the element under that object id; null as above.
  static const LastSentPosition* FindLastSentPositionIn(const std::vector<LastSentPosition>& sent,
                                                        const WorldElem* element, int32_t objectId);
  // The bytes of position updates each client index may still be sent.
  std::vector<float> m_PositionBudget;
  // The bytes of players' characters' positions each client index may still be sent.
  std::vector<float> m_PlayerPositionBudget;
  // The bytes of animation changes each client may still be sent.
  float m_AnicycleBudget = kAnicycleBytesPerSecond * kAnicycleBurstSeconds;

  // The elements due for a position update to one client, with their rank (smaller first)
  // and place in the grid walk.
  struct PositionCandidate {
    WorldElem* element;
    float rank;
    int32_t order;
    bool player;
  };
  std::vector<PositionCandidate> m_PositionCandidates;
  // The synchronised elements of the active cells in walk order that the frame's passes
  // consider (the players' characters, the others on their own frames), read once for every
  // client's pass of a frame: where each is, its size, whether it is a player's character and
  // whether this frame is its own.
  struct PositionElement {
    WorldElem* element;
    Vec2 pos;
    float angle;
    float radius;
    uint32_t objectId;
    bool player;
    bool onFrame;
  };
  std::vector<PositionElement> m_PositionElements;
  struct LastSentAnicycle {
    const WorldElem* element = nullptr;
    AnicycleState states[2];
    uint32_t frame = 0;  // the frame it was sent in
  };
  // Indexed by object id: the animation pass looks up every creature of the world every frame.
  std::vector<LastSentAnicycle> m_LastSentAnicycles;
  // What the clients were last sent of the creature's cycles; null when never sent (or sent
  // of another element under the same id).
  const LastSentAnicycle* FindLastSentAnicycle(const WorldElem* creature) const;
  struct ReportedAction {
    const WorldElem* element = nullptr;
    const ActionEntry* action = nullptr;
  };
  std::unordered_map<int32_t, ReportedAction> m_ReportedActions;
  // Per client index, the creatures whose health changed since the client was last told, by
  // object id (in id order, so that a pass tells them in the same order every run).
  std::vector<std::map<int32_t, const WorldElem*>> m_DueHealth;
};
