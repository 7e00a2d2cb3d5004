#pragma once
// A client of the real dedicated server, on the real transport over 127.0.0.1: it connects
// as the game's client does (the accept record, its UDP connection and the datagram that
// opens it), takes the join's steps (player record, level loaded, no sync requests, sync
// finished) and records what the server tells it once it plays. It can also write any
// bytes as one record of its TCP connection, and stop reading, as a hostile peer does.
// Nothing here blocks: Pump is one frame of the client, and every wait is the caller's,
// bounded in time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "net/GamePacketIO.h"
#include "net/NetworkNode.h"
#include "net/NetworkNodeLink.h"

class ServerTestClient : public GamePacketIO {
 public:
  explicit ServerTestClient(std::u16string name, std::string configId = "Hero");
  ~ServerTestClient() override;
  ServerTestClient(const ServerTestClient&) = delete;
  ServerTestClient& operator=(const ServerTestClient&) = delete;

  // Opens the TCP connection and waits up to the seconds for the accept record, then opens
  // the UDP connection the record names. False when refused (reason kept), lost or late.
  bool Connect(uint16_t port, double seconds);
  // Sends the player record; Pump takes the join's further steps.
  void BeginJoin();
  bool InGame() const { return mainCharId >= 0; }
  // One frame: the transport's events, the waiting packets (unless the client has stopped
  // reading), the join's next step and the flush of what it wrote.
  void Pump();
  // Whether the TCP connection is still up, both ways.
  bool IsConnected();
  void Close();

  // One record of exactly these bytes on the TCP connection.
  bool SendRecord(const std::vector<uint8_t>& bytes);
  // A packet's bytes: its header, then the units as given.
  static std::vector<uint8_t> Packet(uint16_t kind, int32_t count, int32_t unitBytes, const std::vector<uint8_t>& units);
  // A packet of well-formed units of one kind.
  template <class M>
  static std::vector<uint8_t> PacketOf(const std::vector<M>& units) {
    std::vector<uint8_t> bytes;
    int32_t unitBytes = 0;
    for (const M& unit : units) {
      const std::vector<uint8_t> one = EncodeUnit(unit);
      unitBytes = int32_t(one.size());
      bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return Packet(NetMsg::Traits<M>::kKind, int32_t(units.size()), unitBytes, bytes);
  }
  // Moves the client's own character: a position update, flushed at once over TCP, or as the
  // game's client sends it from its frame, over its UDP connection (channel 1).
  void MoveTo(float x, float y, bool overUdp = false);

  NetworkNode& Node() { return node; }
  int32_t TcpConnection() const { return m_TcpConnection; }

  // Set to false, the client leaves everything the server sends unread.
  bool reading = true;
  // Set before the join: the client asks for every object the checksums name, as a client
  // whose level differs from the server's everywhere does, and ends its synchronisation when
  // all of them came.
  bool requestEveryObject = false;
  // Above 0: the client reads what waits only once in so many seconds, as a slow machine
  // does (each read takes at most the 50 synchronisation packets of a frame).
  double readInterval = 0.0;
  // The objects the checksums named, and the synchronisation answers received.
  std::vector<TypedObjIdentifier> checksummed;
  int32_t syncsReceived = 0;

  // What the server has told the client.
  int32_t acceptReason = -1;
  // Why Connect failed.
  std::string problem;
  int32_t mainCharId = -1;
  NetMsg::PosUnit mainCharPos;
  int32_t timeSyncs = 0;
  // The game clock of every time sync, in order.
  std::vector<double> timeSyncClocks;
  int32_t disconnectReason = -1;
  int32_t chats = 0;
  // The last position the server gave each object.
  std::map<int32_t, NetMsg::PosUnit> positions;
  // Every object the server added, by id: its configuration name.
  std::map<int32_t, std::string> addedObjects;
  // The last animation cycles the server gave each creature.
  std::map<int32_t, NetMsg::AnicycleUpdate> cycles;
  // What the server said about the client's own character other than its position: deaths,
  // health, equipment, level changes, removal (kind names).
  std::vector<std::string> ownCharacterNews;
  // What the client received by packet kind: the bytes of the packets (header and units, as
  // the transport's byte count has them, without its frame headers), their number and units.
  struct KindTraffic {
    uint64_t bytes = 0, packets = 0, units = 0;
  };
  std::map<uint16_t, KindTraffic> traffic;

  void DispatchPacket() override;

 protected:
  void ReceiveNetworkData_LoadLevelRequest(const NetMsg::LoadLevelRequest&) override;
  void ReceiveNetworkData_ObjectChecksumsFinished(const NetMsg::ObjectChecksumsFinished&) override;
  void ReceiveNetworkData_ObjectChecksums(const NetMsg::ObjectChecksums& m) override { checksummed.push_back(m.obj); }
  void ReceiveNetworkData_LevelInitSync(const NetMsg::LevelInitSync&) override { ++syncsReceived; }
  void ReceiveNetworkData_ObjNotExisting(const NetMsg::ObjNotExisting&) override { ++syncsReceived; }
  void ReceiveNetworkData_SetMainChar(const NetMsg::SetMainChar& message) override;
  void ReceiveNetworkData_TimeSync(const NetMsg::TimeSync& m) override {
    ++timeSyncs;
    timeSyncClocks.push_back(m.serverTime);
  }
  void ReceiveNetworkData_PosUpdate(const NetMsg::PosUpdate& message) override { positions[message.obj.id] = message; }
  void ReceiveNetworkData_AnicycleUpdate(const NetMsg::AnicycleUpdate& message) override {
    cycles[message.creatureId] = message;
  }
  void ReceiveNetworkData_AddObject(const NetMsg::AddObject& message) override;
  void ReceiveNetworkData_DisconnectRequest(const NetMsg::DisconnectRequest& message) override {
    disconnectReason = message.reason;
  }
  void ReceiveNetworkData_ChatMessage(const NetMsg::ChatMessage&) override { ++chats; }
  void ReceiveNetworkData_CreatureKilled(const NetMsg::CreatureKilled& m) override { News(m.creature.id, m.kName); }
  void ReceiveNetworkData_SetHealth(const NetMsg::SetHealth& m) override { News(m.creature.id, m.kName); }
  void ReceiveNetworkData_HealthState(const NetMsg::HealthState& m) override { News(m.creature.id, m.kName); }
  void ReceiveNetworkData_SetEquipment(const NetMsg::SetEquipment& m) override { News(m.creature.id, m.kName); }
  void ReceiveNetworkData_CharLevelChange(const NetMsg::CharLevelChange& m) override { News(m.creature.id, m.kName); }
  void ReceiveNetworkData_DeleteObject(const NetMsg::DeleteObject& m) override { News(m.obj.id, m.kName); }

 private:
  bool Fail(const std::string& why);
  void News(int32_t id, const char* kind) {
    if (id >= 0 && id == mainCharId) ownCharacterNews.emplace_back(kind);
  }

  NetworkNode node;
  NetworkNodeLink link{node};
  std::u16string name;
  std::string configId;
  bool levelRequested = false, checksumsFinished = false;
  // The synchronisation answers still awaited before SyncFinished (-1: none awaited).
  int32_t syncsAwaited = -1;
  std::chrono::steady_clock::time_point lastRead;
};

// Runs Pump on every client of the list until done holds or the seconds pass; whether done
// held.
bool PumpUntil(const std::vector<ServerTestClient*>& clients, const std::function<bool()>& done, double seconds);
// Connects the client to the server's port and joins it while the others keep their frames;
// whether the client is in the game within the seconds (if not, its problem says why).
bool JoinServer(ServerTestClient& client, int port, std::vector<ServerTestClient*> others, double seconds);
