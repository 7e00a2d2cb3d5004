// A client of the real dedicated server for the tests and the load run.
#include "ServerTestClient.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The server's answer to a new TCP connection: u16 UDP port, u32 reason.
constexpr int32_t kAcceptRecordBytes = 6;

}  // namespace

// The link is handed over in the body because members are built after the base class, and `link`
// itself is built over `node`, which is declared before it.
ServerTestClient::ServerTestClient(std::u16string name, std::string configId)
    : name(std::move(name)), configId(std::move(configId)) {
  SetLink(&link);
}

// Shuts the transport down while both `node` and the link that refers to it still exist; members
// are destroyed only after this body.
ServerTestClient::~ServerTestClient() { node.Shutdown(); }

bool ServerTestClient::Connect(uint16_t port, double seconds) {
  // One deadline covers every retry and every wait below, so a new attempt gets no fresh time.
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  if (!node.IsInitialized() && !node.Start()) return Fail("the transport does not start");
  for (int attempt = 1;; ++attempt) {
    NetworkTargetByName target{kProtocolTcp, String("127.0.0.1"), port};
    const int32_t tcp = node.StartClientByName(target, 0);
    if (tcp < 0) return Fail("no TCP connection: " + std::string(node.GetLastErrorText().CStr()));
    uint8_t record[64] = {};
    for (;;) {
      const int32_t waiting = node.GetNumBytesWaiting(tcp);
      if (waiting < 0) return Fail("the TCP connection was lost before the accept record");
      // Only a record of exactly six bytes is taken; nothing waiting means another 2 ms sleep, and
      // any other length ends the attempt.
      if (waiting == kAcceptRecordBytes && node.ReadRecord(tcp, record) == kAcceptRecordBytes) break;
      if (waiting > 0 && waiting != kAcceptRecordBytes) return Fail("a first record that is no accept record");
      if (Clock::now() >= end) return Fail("no accept record in time");
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Low byte first: record bytes 0x39, 0x30 give 0x3039, port 12345.
    const uint16_t udpPort = uint16_t(record[0] | record[1] << 8);
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not
    // shift into the sign bit of an int.
    acceptReason = int32_t(uint32_t(record[2]) | uint32_t(record[3]) << 8 | uint32_t(record[4]) << 16 |
                           uint32_t(record[5]) << 24);
    if (acceptReason != 0) {
      node.CloseConnection(tcp, true);
      return Fail("refused with reason " + std::to_string(acceptReason));
    }
    int32_t udp = -1;
    // A port of 0 leaves `udp` at -1, and the client then runs on TCP alone.
    if (udpPort != 0) {
      // The server sends to the port the TCP connection came from: the UDP connection binds it.
      NetworkConnectionInfo info;
      node.GetConnectionInfo(tcp, info);
      NetworkTargetByName udpTarget{kProtocolUdp, String("127.0.0.1"), udpPort};
      udp = node.StartClientByName(udpTarget, info.sendLocalPort);
      if (udp < 0) {
        node.CloseConnection(tcp, true);
        // Another socket may hold that port number for UDP; as the game's client does, the
        // connection is made again (from another port) a few times while there is time.
        if (attempt < 5 && Clock::now() < end) continue;
        return Fail("no UDP connection: " + std::string(node.GetLastErrorText().CStr()));
      }
    }
    SetConnections(tcp, udp);
    if (udp >= 0) {
      NetMsg::Dummy opening;
      opening.size = 8;
      SendUnit(opening, 1);
    }
    while (!node.IsConnected(tcp, true) || (udp >= 0 && !node.IsConnected(udp, true))) {
      if (Clock::now() >= end) return Fail("the connections did not come up in time");
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
}

// Returns false so that a caller can store the reason and leave in a single return statement.
bool ServerTestClient::Fail(const std::string& why) {
  problem = why;
  return false;
}

void ServerTestClient::BeginJoin() {
  NetMsg::PlayerInfo info;
  info.configId = configId;
  info.name = name;
  SendUnit(info);
}

// The order matters: the receive handlers only raise flags, the steps after the read answer them,
// and the flush at the end sends those answers in the same frame.
void ServerTestClient::Pump() {
  if (!node.IsInitialized()) return;
  node.Poll();
  NetworkEvent event;
  while (node.GetEvent(event)) {
    if (event.type != kEventConnectionLost) continue;
    // An id of -1 marks the connection as gone, which stops further reads and makes IsConnected
    // false.
    if (event.connectionID == m_TcpConnection) m_TcpConnection = -1;
    if (event.connectionID == m_UdpConnection) m_UdpConnection = -1;
  }
  const auto now = Clock::now();
  // With a `readInterval` of 0.5 and a Pump every 2 ms, packets are still read at most twice a
  // second, while events and sending go on in every frame.
  if (reading && m_TcpConnection >= 0 &&
      (readInterval <= 0.0 || now - lastRead >= std::chrono::duration<double>(readInterval))) {
    lastRead = now;
    ReceivePackets();
  }
  if (levelRequested) {
    levelRequested = false;
    SendUnit(NetMsg::LevelLoaded{});
  }
  if (checksumsFinished) {
    checksumsFinished = false;
    if (requestEveryObject) {
      for (const TypedObjIdentifier& obj : checksummed) {
        NetMsg::SyncRequest request;
        request.obj = obj;
        SendUnit(request);
      }
      // With three named objects, SyncFinished waits until three answers are counted, be they
      // syncs or notices that an object does not exist. With none, 0 >= 0 holds and it goes out in
      // this same Pump.
      syncsAwaited = int32_t(checksummed.size());
      SendUnit(NetMsg::LevelInitSyncRequests{});
    } else {
      // The client asks for no object: every checksum is taken as it is.
      SendUnit(NetMsg::LevelInitSyncRequests{});
      SendUnit(NetMsg::SyncFinished{});
    }
  }
  if (syncsAwaited >= 0 && syncsReceived >= syncsAwaited) {
    // Back to -1, so that SyncFinished is not sent again in the next frame.
    syncsAwaited = -1;
    SendUnit(NetMsg::SyncFinished{});
  }
  FlushPacket();
}

bool ServerTestClient::IsConnected() {
  return m_TcpConnection >= 0 && node.IsConnected(m_TcpConnection, true) && node.IsConnected(m_TcpConnection, false);
}

// Resetting both ids makes a second call harmless. The node stays started, so Connect can be used
// again.
void ServerTestClient::Close() {
  if (m_TcpConnection >= 0) node.CloseConnection(m_TcpConnection, true);
  if (m_UdpConnection >= 0) node.CloseConnection(m_UdpConnection, true);
  SetConnections(-1, -1);
}

bool ServerTestClient::SendRecord(const std::vector<uint8_t>& bytes) {
  // Room is checked before anything is written, so a full connection gets no part of the record.
  if (m_TcpConnection < 0 || !node.HasRoom(m_TcpConnection, int32_t(bytes.size()))) return false;
  // Empty input skips the write but still commits a record.
  if (!bytes.empty() && !node.WritePartial(m_TcpConnection, bytes.data(), int32_t(bytes.size()))) return false;
  return node.CommitRecord(m_TcpConnection);
}

// Count and unit size go into the header as given, unchecked against the units, so a test can
// build a header that contradicts its contents.
std::vector<uint8_t> ServerTestClient::Packet(uint16_t kind, int32_t count, int32_t unitBytes,
                                              const std::vector<uint8_t>& units) {
  GamePacketHeader header;
  header.kind = kind;
  header.count = count;
  header.bytesPerUnit = unitBytes;
  uint8_t encoded[kGamePacketHeaderSize];
  header.Encode(encoded);
  std::vector<uint8_t> bytes(encoded, encoded + kGamePacketHeaderSize);
  bytes.resize(bytes.size() + units.size());
  std::copy(units.begin(), units.end(), bytes.begin() + kGamePacketHeaderSize);
  return bytes;
}

// Reuses the tag and angle kept from SetMainChar, and notes the new place at once without waiting
// for the server; `positions` still holds only what the server sent.
void ServerTestClient::MoveTo(float x, float y, bool overUdp) {
  NetMsg::PosUpdate update;
  update.obj.id = mainCharId;
  update.obj.MyRnd = mainCharPos.obj.MyRnd;
  update.x = x;
  update.y = y;
  update.packedAngle = mainCharPos.packedAngle;
  SendUnit(update, overUdp ? 1 : 0, true);
  mainCharPos.x = x;
  mainCharPos.y = y;
}

// Runs while packets are being read; Pump sends the reply afterwards.
void ServerTestClient::ReceiveNetworkData_LoadLevelRequest(const NetMsg::LoadLevelRequest&) { levelRequested = true; }

void ServerTestClient::ReceiveNetworkData_ObjectChecksumsFinished(const NetMsg::ObjectChecksumsFinished&) {
  checksumsFinished = true;
}

void ServerTestClient::ReceiveNetworkData_SetMainChar(const NetMsg::SetMainChar& message) {
  mainCharPos = message.pos;
  // Must follow the copy above, which would otherwise overwrite the tag.
  mainCharPos.obj.MyRnd = message.tag;
  // An id of 0 or more is what makes InGame true.
  mainCharId = message.pos.obj.id;
}

void ServerTestClient::ReceiveNetworkData_AddObject(const NetMsg::AddObject& message) {
  addedObjects[message.pos.obj.id] = message.configId;
  positions[message.pos.obj.id] = message.pos;
}

void ServerTestClient::DispatchPacket() {
  // The packet is one record of the connection: its header and its units.
  KindTraffic& kind = traffic[GetReceivedHeader().kind];
  // Taken before the base class reads the units, while the whole record still counts as waiting.
  kind.bytes += uint64_t(GetBytesWaiting());
  ++kind.packets;
  // A negative count is taken as 0; cast directly, -1 would add 2^64 - 1.
  kind.units += uint64_t(std::max(GetReceivedHeader().count, 0));
  GamePacketIO::DispatchPacket();
}

// Every client is pumped before `done` is asked, and `done` before the clock, so even 0 seconds
// gives one full round and a success in the last round counts.
bool PumpUntil(const std::vector<ServerTestClient*>& clients, const std::function<bool()>& done, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    for (ServerTestClient* client : clients) client->Pump();
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool JoinServer(ServerTestClient& client, int port, std::vector<ServerTestClient*> others, double seconds) {
  if (!client.Connect(uint16_t(port), seconds)) {
    client.problem = "no connection: " + client.problem;
    return false;
  }
  client.BeginJoin();
  // `others` is the function's own copy, so the caller's list does not grow.
  others.push_back(&client);
  if (PumpUntil(others, [&] { return client.InGame(); }, seconds)) return true;
  client.problem = "not in the game within the join time";
  return false;
}
