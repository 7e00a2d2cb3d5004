#pragma once
// The network layer of the game controller: the game protocol on top of the engine's
// controller, the base of the game's own controller. It owns the transport and is the
// controller's packet layer (units stacked into game packets, received and dispatched by
// kind). Without a connection every operation keeps the single-player behaviour of the
// engine's controller.

#include <vector>

#include "core/DynaMem.h"
#include "core/SmartPtr.h"
#include "game/control/GameCtrl.h"
#include "net/GamePacketIO.h"
#include "net/NetworkNode.h"
#include "net/NetworkNodeLink.h"

class GameNetworkNode : public GameCtrl, public GamePacketIO {
 public:
  GameNetworkNode();
  ~GameNetworkNode() override;

  // Ends the connection to the server; without one nothing happens.
  virtual void Disconnect();
  // Sends the item now in one of the creature's equipment slots (0 to 2) to the peers. The
  // item image is the item format version; the item's own record follows once items can
  // write one.
  bool SendNetworkData_SetEquipment(CreatureObj* creature, int slot);
  // Asks the server to dodge the client's creature toward the angle (the object-action message).
  bool SendObjectAction(float angle, CreatureObj* creature);

  // The per-frame updates this peer sends (positions, animations, actions, time); the
  // client's in the network node (the join's next message, health, keep-alive), the
  // server's in the server's layer.
  virtual void NetworkUpdate();

  NetworkNode& GetNetworkNode() { return m_NetNode; }
  int32_t GetConnectionState() const { return m_ConnectionState; }

  // --- network settings and constants ---
  // The engine settings, then the network keys of the game configuration, handed to the
  // transport.
  void LoadSettings() override;
  // The engine constants, then "serverIP" and "serverPort" of the same file.
  void LoadConstants(ConfigFileReader* reader) override;

  // The network keys of the game configuration, each with the value it has while missing.
  // The defaults meet those of the dedicated server's configuration: its listening port
  // (6705), the port its LAN announcements go to (6705) and come from (6707), and a local
  // data port of the system's choice (0), so that a hosting player's client and server on
  // one machine never bind the same UDP port.
  uint16_t serverPort = 6705;
  int32_t logNetworkTraffic = 0;
  int32_t networkPacketSize = 4096;
  bool networkCompression = true;
  int32_t networkPacketSizeUDP = 4096;
  int32_t networkSendBuffer = 65536;
  int32_t networkReceiveBuffer = 65536;
  float networkMaxUpload = 100000.0f;
  float networkMaxStackRatio = 0.5f;
  float networkUpdateDelay = 0.05f;
  bool networkUseUDP = true;
  uint16_t networkDataPort = 0;
  int32_t networkBroadcastPortLocal = 6705;
  uint16_t networkBroadcastPortRemote = 6707;
  String networkBroadcastIP = "255.255.255.255";
  bool networkSocketReuse = true;
  float networkDummyDataInterval = 0.02f;
  // "serverIP" and "serverPort" of the game constants, kept for the game (port -1 when absent).
  String constantsServerIP;
  // Position change (world units) and angle change (radians) below which no update is sent.
  float posUpdateTolerance = 1.0f;
  float angleUpdateTolerance = 0.0872665f;
  int32_t constantsServerPort = -1;

  // --- netclient: connection states and joining (GameNetworkNodeJoin.cpp) ---
  enum ConnectionState : int32_t {
    eDisconnected = 0,
    eConnected = 1,
    ePlayerInfoSent = 2,
    eLoadingLevel = 3,
    eLevelLoaded = 4,
    eLevelLoadedReported = 5,
    eSyncRequested = 6,
    eSyncing = 7,
    eSynced = 8,
    eRunningGame = 10,
  };
  // Reasons of a failed join, as ShowConnectError names them.
  enum ConnectReason : int32_t {
    kReasonNone = 0,
    kReasonWrongVersion = 2,
    kReasonHostLeft = 3,
    kReasonMaxPlayers = 4,
    kReasonTimeout = 5,
    kReasonUdpFailed = 6,
  };
  bool IsMultiplayer() override;
  bool IsJoiningNetworkGame(int value) override;
  // The join's progress: 1 - syncs still awaited / syncs requested (0 when none requested).
  float GetJoinProgress() const;
  bool IsLocalControl() override;
  bool CanDoAction(int action) override;
  bool HasMainCharacter() override;
  void GameMove(float seconds) override;
  void PollNetwork() override;
  virtual void SetConnectionState(int32_t state);
  void DisconnectIfNetworkGame();
  virtual void OnConnectionLost();
  virtual void OnPlayerJoined(CreatureObj* creature);
  virtual void OnPlayerLeft(CreatureObj* creature);
  // (Re)starts the transport as a client when it is not running; false after a socket error.
  virtual bool StartNetworkNode();
  // Connects to the server, trying until the time limit (seconds); reason gets 0 on success,
  // the server's refusal, or kReasonTimeout.
  bool ConnectToServerRetry(const char* address, uint16_t port, bool hosting, int32_t* reason, double timeLimit);
  // One connection attempt within the time limit; reason gets the server's refusal when it
  // refused.
  bool ConnectToServer(const char* address, uint16_t port, double timeLimit, int32_t* reason = nullptr);
  // The text of a connect or disconnect reason (a "DB:" key for the known ones).
  static String ShowConnectError(int32_t reason);
  String GetConnectionStateName() const;
  // The player record to the server: the controller's character configuration and name.
  bool SendNetworkData_PlayerInfo();
  // The controller's hero image after the player record: with checkOnly whether there is one,
  // else the image appended to the open unit. The network layer has none.
  virtual bool SendMainCharacter(bool checkOnly);
  // What the player record names: the character configuration and the player's name.
  String playerConfigId;
  wString playerName;
  // The IPv4 address of a dotted text or host name, in network order; 255.255.255.255 when
  // it cannot be resolved.
  static uint32_t ResolveAddress(const char* text);
  const NetMsg::LoadLevelRequest& GetLoadLevelRequest() const { return m_LoadLevelRequest; }
  int32_t GetSyncsToReceive() const { return m_NumberOfObjSyncsToReceive; }
  int32_t GetSyncsRequested() const { return m_NumberOfObjSyncsRequested; }
  float serverMinFrameRate = 10.0f, serverMaxFrameRate = 30.0f;

  // --- netclient: object checksums and synchronisation (GameNetworkNodeSync.cpp) ---
  // The object image of a wall or element from the file's position: the data format version,
  // the configuration id, a wall's end points and, with withRecord, the element's network
  // record. Client and server compare its Adler-32, and sync data carries it.
  static void WriteObjectImage(File& file, WorldElemBase* element, bool withRecord);
  // The object image with its record, time set into a non-wall first.
  static void WriteObjectChecksumData(File& file, WorldElemBase* element, double time);
  // The Adler-32 of those bytes, written into the reusable image.
  static uint32_t ComputeObjectChecksum(File& image, WorldElemBase* element, double time);
  void CompareObjectChecksums();
  // A sync unit's element created or updated; join: the join's sync data.
  void ReceiveObjectSync(const NetMsg::ObjectSyncUnit& unit, bool join);
  // Puts the element at the id: an occupant the server keeps in step is deleted (false, "Game
  // out of sync"), any other moved to a free id first.
  bool MoveObjToID(int32_t id, WorldElem* element);
  const std::vector<NetMsg::ObjectChecksums>& GetReceivedChecksums() const { return m_ReceivedChecksums; }
  const std::vector<TypedObjIdentifier>& GetRequestedSyncList() const { return m_RequestedSyncList; }

  // --- netclient: time, players, chat, server search, script functions (GameNetworkNodeServices.cpp) ---
  struct ChatMessage {
    double time = 0.0;
    wString text, sender;
  };
  struct GameNetworkPlayerInfos {
    SmartPtr<CreatureObj> creature;
    int32_t health = 0;
  };
  // One server heard on the local network.
  struct GameServerInfoWithIP {
    uint8_t info[48] = {};
    uint32_t address = 0;  // network order
    double lastHeard = 0.0;
    uint16_t Port() const { return uint16_t(info[2] | (info[3] << 8)); }
  };
  static constexpr int32_t kMaxFoundServers = 64;
  static constexpr double kFoundServerLifetime = 10.0;
  void AddGameTime(float seconds) override;
  // Sends the element's position when it moved or turned beyond the tolerances.
  bool SendPositionIfMoved(WorldElem* element);
  // A creature of this machine turned its rotation value: the server is told in the running game.
  void OnCreatureSetRotVal(CreatureObj* creature, float value) override;
  // A creature was killed: the death of the player's own hero is the client's, and the server
  // is told of it.
  void OnObjectEvent(CreatureObj* creature, int event, int value) override;
  // --- the client's notices to the server of what its player does (GameNetworkNodeNotices.cpp) ---
  // The hero's new movement and action, in the running game: the server moves and acts for it.
  void OnCreatureSetMovement(CreatureObj* creature, int movement, float vx, float vy, float angle, WorldElem* target,
                             int priority) override;
  void OnCreatureSetAction(CreatureObj* creature, int action, const char* name, WorldElem* target, int priority,
                           float speed) override;
  // In a network game the server uses, drops and picks up: the client asks it to.
  int UseObject(WorldElem* object, int userId, int flag) override;
  int DropItem(ItemBase* item, Inventory* from, WorldElem* dropper, float minDistance, float angleOffset,
               float fadeIn) override;
  // The drop request for the item at the owner: the item format version and the item's record.
  bool SendNetworkData_DropItem(ItemBase* item, WorldElem* owner);
  void AddNetEvent(const WorldEvent& event) override;
  // The hero's new level goes to the server in a network game.
  void OnHeroLevelUp(int newLevel) override;
  // The dialogue window's answer and the death window's requests; false when not sent.
  bool SendNetworkData_DialogAnswered(int32_t answer);
  bool SendNetworkData_LoadCheckpoint(int32_t checkpoint);
  bool SendNetworkData_RestartLevel();
  // A client of a network game (connected, not the dedicated server).
  bool IsNetworkGameClient();
  void AddPlayerInfo(CreatureObj* creature);
  CreatureObj* AddMultiplayerCharacter(const char* configId);
  void AddNetMessage(const wString& text);
  void AddChatMessage(const wString& text, const wString& sender);
  bool SendChatMessage(const wString& text);
  bool OpenBroadcastConnection();
  // Takes one record of the broadcast connection into the found-server list (announcements
  // of 52 bytes tagged "GSIo" only), then drops entries silent for more than 10 seconds.
  static void TakeServerAnnouncement(std::vector<GameServerInfoWithIP>& list, const uint8_t* record, int32_t n,
                                     uint32_t sender, double now);
  static void AgeFoundServers(std::vector<GameServerInfoWithIP>& list, double now);
  static String GetLocalIPAddress();
  bool CallGameScriptFunction(ScriptArgument& result, const char* name, ScriptArgument* arguments, int count,
                              uint8_t remote) override;
  // Time synchronisation: the server time the clock is drawn to, -1 for none.
  double serverTimeTarget = -1.0;
  std::vector<ChatMessage> chatMessages;
  std::vector<GameNetworkPlayerInfos> playerInfos;
  std::vector<GameServerInfoWithIP> foundServers;

 protected:
  // The game packets' answers come from the controller.
  int32_t GetPacketConnectionState() override { return m_ConnectionState; }
  bool IsPacketDedicatedServer() override { return IsDedicatedServer(); }
  void PacketDisconnectIfNetworkGame() override;

  NetworkNode m_NetNode;
  NetworkNodeLink m_NetLink{m_NetNode};
  // The client's connection state; 0 without a network game.
  int32_t m_ConnectionState = 0;

  // --- netclient: the join's state ---
  void OnPacketsReceived() override;
  void ReceiveNetworkData_LoadLevelRequest(const NetMsg::LoadLevelRequest& message) override;
  void ReceiveNetworkData_SetMainChar(const NetMsg::SetMainChar& message) override;
  void ReceiveNetworkData_GameBasics(const NetMsg::GameBasics& message) override;
  void ReceiveNetworkData_TimeSync(const NetMsg::TimeSync& message) override;
  void ReceiveNetworkData_SaveCharacterRequest(const NetMsg::SaveCharacterRequest& message) override;
  void ReceiveNetworkData_ServerInfo(const NetMsg::ServerInfo& message) override;
  void ReceiveNetworkData_DisconnectRequest(const NetMsg::DisconnectRequest& message) override;
  void ReceiveNetworkData_ChatMessage(const NetMsg::ChatMessage& message) override;
  void ReceiveNetworkData_ObjectChecksums(const NetMsg::ObjectChecksums& message) override;
  void ReceiveNetworkData_ObjectChecksumsFinished(const NetMsg::ObjectChecksumsFinished& message) override;
  void ReceiveNetworkData_ObjectSync(const NetMsg::ObjectSync& message) override;
  void ReceiveNetworkData_LevelInitSync(const NetMsg::LevelInitSync& message) override;
  void ReceiveNetworkData_ObjNotExisting(const NetMsg::ObjNotExisting& message) override;
  // --- netclient: the game-play messages the server sends (GameNetworkNodePlay.cpp) ---
  void ReceiveNetworkData_PosUpdate(const NetMsg::PosUpdate& message) override;
  void ReceiveNetworkData_AddObject(const NetMsg::AddObject& message) override;
  void ReceiveNetworkData_DeleteObject(const NetMsg::DeleteObject& message) override;
  void ReceiveNetworkData_DeleteWall(const NetMsg::DeleteWall& message) override;
  void ReceiveNetworkData_AnicycleUpdate(const NetMsg::AnicycleUpdate& message) override;
  void ReceiveNetworkData_SetHealth(const NetMsg::SetHealth& message) override;
  void ReceiveNetworkData_HealthState(const NetMsg::HealthState& message) override;
  void ReceiveNetworkData_CreatureKilled(const NetMsg::CreatureKilled& message) override;
  void ReceiveNetworkData_GainXP(const NetMsg::GainXP& message) override;
  void ReceiveNetworkData_SubtractMana(const NetMsg::SubtractMana& message) override;
  void ReceiveNetworkData_CharLevelChange(const NetMsg::CharLevelChange& message) override;
  void ReceiveNetworkData_ReviveCreature(const NetMsg::ReviveCreature& message) override;
  // Revives through the engine's controller; on a client the server is then told, unless the
  // revive came from the server.
  void ReviveCreature(CreatureObj* creature, int inputIndex) override;
  bool m_ReviveFromNetwork = false;
  void ReceiveNetworkData_BloodEffect(const NetMsg::BloodEffect& message) override;
  void ReceiveNetworkData_CreatureCurAction(const NetMsg::CreatureCurAction& message) override;
  void ReceiveNetworkData_PerformActionShot(const NetMsg::PerformActionShot& message) override;
  void ReceiveNetworkData_PerformActionEffect(const NetMsg::PerformActionEffect& message) override;
  void ReceiveNetworkData_SetEquipment(const NetMsg::SetEquipment& message) override;
  void ReceiveNetworkData_UseObject(const NetMsg::UseObject& message) override;
  void ReceiveNetworkData_PickUp(const NetMsg::PickUp& message) override;
  void ReceiveNetworkData_WorldEvent(const NetMsg::WorldEvent& message) override;
  void ReceiveNetworkData_RunScript(const NetMsg::RunScript& message) override;
  void ReceiveNetworkData_RunScriptFunction(const NetMsg::RunScriptFunction& message) override;
  // The state and place of an element the server added: its image, when the unit has one, and
  // its position unit; a player's character joins the player list.
  void LoadAddedObject(WorldElem* element, const NetMsg::AddObject& message);
  // A world event from the server: a pick-up (type 5) is carried out; others are not the
  // client's.
  virtual void ReceiveWorldEvent(const NetMsg::WorldEvent& event);
  // The element of an identifier from the network, none for an id or tag that names none
  // (silently: a peer's stale identifiers are no fault of this game).
  WorldElem* FindNetworkObject(const ObjIdentifier& identifier);
  CreatureObj* FindNetworkCreature(const ObjIdentifier& identifier);
  // Whether a message stamped with the server's time comes more than a second late; a late
  // one draws the clock towards the server's time.
  bool IsLateForClock(float serverTime);
  // A requested element the server deleted or does not have: no sync of it is awaited.
  void DeleteRequestedIdentifier(const TypedObjIdentifier& identifier);
  // Raised while the client creates an element the server named.
  int32_t m_NetworkCreations = 0;

  // One awaited sync arrived (or the server has no such element): the join ends at the last.
  void CountReceivedSync(const TypedObjIdentifier& identifier);
  void SendSyncFinished();
  // Shows a text (a "DB:" key or plain) on screen for the seconds.
  void ShowNetMessage(const String& text, float seconds);

  NetMsg::LoadLevelRequest m_LoadLevelRequest;
  std::vector<NetMsg::ObjectChecksums> m_ReceivedChecksums;
  std::vector<TypedObjIdentifier> m_RequestedSyncList;
  int32_t m_NumberOfObjSyncsToReceive = 0;
  int32_t m_NumberOfObjSyncsRequested = 0;
  int32_t m_LastSentHealth = -1;
  double m_LastHealthSendTime = -1.0;
  int32_t m_LevelSeed = 0;
};
