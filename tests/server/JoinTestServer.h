#pragma once
// The game's server on a demo level with its sending captured: every packet the server
// flushes is kept with the send target it was addressed to (client and lowest join state),
// and the clients are records added by the test in the join state it needs. The send room
// can be taken away to test what a full queue does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "DemoGame.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "net/GameMessages.h"
#include "server/KorvexGameServer.h"

class JoinTestServer : public KorvexGameServer {
 public:
  struct Packet {
    int32_t client = -1, minState = 0;
    GamePacketHeader header;
    std::vector<uint8_t> bytes;  // the header, then the units
  };

  int32_t AddClient(int32_t state) {
    const int32_t slot = m_Clients.Add();
    GameClientInfo* c = GetClient(slot);
    c->JoinState = state;
    c->TcpConnection = 100 + slot;
    return slot;
  }
  void SetGameStep(int32_t depth) { m_GameStepDepth = depth; }
  int32_t QueuedRequests() const { return m_SyncRequests.GetCount(); }
  const ClientSyncRequest* QueuedRequest(int n) const { return m_SyncRequests.GetAt(n); }
  void SetLogTraffic(int32_t level) { m_LogNetworkTraffic = level; }

  // The units of kind M sent to `client` (any client for -2), in sending order.
  template <class M>
  std::vector<M> Sent(int32_t client = -2) const {
    std::vector<M> out;
    for (const Packet& p : packets) {
      if (p.header.kind != NetMsg::Traits<M>::kKind || (client != -2 && p.client != client)) continue;
      const size_t unit = size_t(p.header.bytesPerUnit);
      if (p.bytes.size() < size_t(kGamePacketHeaderSize) + unit * size_t(p.header.count)) continue;
      for (int32_t i = 0; i < p.header.count; ++i) {
        M m;
        if (DecodeUnit(p.bytes.data() + kGamePacketHeaderSize + i * unit, unit, m)) out.push_back(m);
      }
    }
    return out;
  }
  // The kinds of the packets sent to `client`, in order.
  std::vector<uint16_t> KindsTo(int32_t client) const {
    std::vector<uint16_t> kinds;
    for (const Packet& p : packets)
      if (p.client == client) kinds.push_back(p.header.kind);
    return kinds;
  }

  bool HasSendRoom(int32_t n) override { return HasRoom() && (roomBytes < 0 || n <= roomBytes); }
  // Without room a write fails and leaves nothing, as a full send queue does.
  bool WriteData(const void* data, int32_t n, bool flush) override {
    if (!HasRoom()) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    pending.insert(pending.end(), p, p + n);
    m_PartialSend += n;
    if (flush) return FlushPacket();
    return true;
  }
  bool FlushPacket() override {
    GamePacketHeader& h = m_CurrentSendPacketHeader;
    if (h.kind == 0) return true;
    // Without room, or after a begin whose header could not be written, nothing leaves.
    if (!HasRoom() || pending.size() < size_t(kGamePacketHeaderSize)) {
      pending.clear();
      h.SetIdle();
      m_PartialSend = 0;
      return false;
    }
    CheckPartialSend();
    Packet packet;
    packet.client = m_SendTargetClient;
    packet.minState = m_SendTargetMinState;
    packet.header = h;
    packet.bytes = pending;
    if (packet.bytes.size() >= size_t(kGamePacketHeaderSize)) h.Encode(packet.bytes.data());
    packets.push_back(packet);
    pending.clear();
    h.SetIdle();
    m_PartialSend = 0;
    return true;
  }

  // Room in the queue of the client addressed alone: none for every client without room, or
  // for a client of fullClients.
  bool HasRoom() const {
    return room && std::find(fullClients.begin(), fullClients.end(), m_SendTargetClient) == fullClients.end();
  }

  std::vector<Packet> packets;
  std::vector<uint8_t> pending;
  bool room = true;
  std::vector<int32_t> fullClients;
  int32_t roomBytes = -1;
};

// The world's first creature that no player plays (the cellar's first monster); null when none.
inline CreatureObj* FindMonster(WorldCtrl& world) {
  for (int i = 0; i < world.GetElementCount(); ++i)
    if (auto* c = dynamic_cast<CreatureObj*>(world.GetElementByOrder(i)); c && !c->IsPlayerCreature()) return c;
  return nullptr;
}

// The server in the demo cellar, entered in the game state with a fixed seed.
struct ServerOnDemoLevel {
  ServerOnDemoLevel() : server(new JoinTestServer), game("levels\\cellar\\cellar.cfg", 7, false, server) {}
  JoinTestServer* server;
  DemoGame game;
};

// The tests of the server in the demo cellar: each starts on a fresh copy of the demo levels
// with a fresh log; Server() enters the level the first time it is asked for.
class ServerOnDemoLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
  }
  JoinTestServer& Server() {
    if (!level) level.emplace();
    return *level->server;
  }

  std::optional<ServerOnDemoLevel> level;
};
