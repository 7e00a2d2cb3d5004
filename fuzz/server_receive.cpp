// The dedicated server's receive side on any bytes: the input is a run of records, each
// {u8 client, u16 length, length bytes}, delivered to that client's TCP connection (client
// 0 in game with its own character, client 1 in the join state of the first byte, client 2
// with its checksums sent; bit 7 of the first byte turns the traffic log on, bit 6 makes the
// characters fallen ones) and read by the
// server's receive loop as one frame. Each record is also read as a unit of the game's own
// kinds, the kind chosen by its first byte. The world holds the clients' characters, a
// monster and an item; it is rebuilt for every input.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "server/GameServer.h"
#include "server/KorvexGameServerInput.h"
#include "tests/net/FakeLink.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/objects/ItemObj.h"

namespace {

class FuzzServer : public GameServer {
 public:
  FuzzServer() { SetLink(&link); }
  std::array<uint8_t, 48> FillServerInfo() override { return {}; }

  void Reset(int32_t secondState, bool fallen) {
    WorldCtrl& world = GetWorld();
    DeleteInputCtrls();
    world.DeleteAllObjects();
    world.ClearWorldEvents();
    for (int i = m_Clients.GetCount() - 1; i >= 0; --i) m_Clients.Delete(m_Clients.GetIdAt(i));
    link.connections.clear();
    const int32_t states[3] = {kJoinInGame, secondState, kJoinChecksumsSent};
    for (int32_t n = 0; n < 3; ++n) {
      auto* character = new CreatureObj();
      character->x = 100.0f * float(n + 1), character->y = 100.0f;
      character->CreateInventory(4);
      world.AddObj(character, 1, false);
      character->MyRnd = 1000 + n;  // identifiers a seed can name
      const int32_t slot = m_Clients.Add();
      GameClientInfo* client = m_Clients.GetSlot(slot);
      client->TcpConnection = 10 + slot;
      client->JoinState = states[n];
      client->Player.MainCharId = character->objectId;
      client->Connection.address = n == 0 ? "127.0.0.1" : "10.0.0.2";
      link.Add(client->TcpConnection);
      // Each player has its input, from which a fallen character is revived.
      client->InputIndex = CreateRemoteInput();
      if (InputCtrl* input = inputCtrls.GetSlot(client->InputIndex)) input->AddElement(character);
      if (fallen) character->Die();
    }
    auto* monster = new CreatureObj();
    world.AddObj(monster, 1, false);
    monster->MyRnd = 1003;
    auto* item = new ItemObj();
    item->pickUp = 1;
    item->itemRecord = NewItem();
    if (item->itemRecord) item->itemRecord->count = 3;
    world.AddObj(item, 1, false);
    item->MyRnd = 1004;
    m_HostClient = -1;
  }

  FakeLink link;
};

std::unique_ptr<FuzzServer> g_Server;

void CleanUp() { g_Server.reset(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_LogTimeSuffix = false;
  std::filesystem::create_directories("cfg");
  if (!std::filesystem::exists("cfg/anicycles.cfg")) fuzz::WriteShared("cfg/anicycles.cfg", "");
  g_Server = std::make_unique<FuzzServer>();
  GamePacketIO::s_WriteInvalidPacket = false;
  std::atexit(CleanUp);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  FuzzServer& server = *g_Server;
  // Bit 6 of the first byte: the players' characters have fallen (and may be revived).
  server.Reset(size > 0 ? (data[0] & 0x3F) % 11 : 0, size > 0 && (data[0] & 0x40));
  // Bit 7 of the first byte turns the traffic log on, so that its lines are read too.
  server.SetLogNetworkTraffic(size > 0 && (data[0] & 0x80) ? 2 : 0);
  size_t at = size > 0 ? 1 : 0;
  while (at + 3 <= size) {
    const int32_t client = data[at] % 3;
    const size_t length = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
    at += 3;
    const size_t n = length < size - at ? length : size - at;
    std::vector<uint8_t> record(data + at, data + at + n);
    at += n;
    if (!record.empty()) {
      static constexpr uint16_t kKinds[] = {
          KorvexInput::kActionAtPosition, KorvexInput::kActionOnObject,   KorvexInput::kActionReleased,
          KorvexInput::kCursorPosition,   KorvexInput::kCursorCleared,    KorvexInput::kMoveDirection,
          KorvexInput::kSetActiveSkill,   KorvexInput::kSetOffensiveSkill, KorvexInput::kSetDefensiveSkill};
      KorvexInput::Unit unit;
      KorvexInput::ReadUnit(kKinds[record[0] % 9], record.data() + 1, record.size() - 1, unit);
    }
    if (FakeLink::Connection* c = server.link.Find(10 + client); c && c->open) c->received.push_back(std::move(record));
  }
  // No input may end the server: an error thrown here is a finding. The server reads a
  // frame's share of each client per call; the frames go on until every record is read.
  for (int frame = 0; frame < 64; ++frame) {
    server.ReceivePackets();
    server.RefillChatBudgets(0.05);
  }
  return 0;
}
