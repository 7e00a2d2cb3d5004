// The client's handlers of the join and of synchronisation: the level request, the checksum
// list and its comparison, sync data for elements and walls (plain and in the compressed
// container), the answers for missing elements, the hand-over of the main character, the
// time, chat, server information and disconnect messages; and of the running game: new and
// deleted elements, positions, animation cycles, health, deaths, experience, mana, actions,
// shots, effects, equipment, uses, pick-ups and scripts; over a world that holds a few
// elements and two creatures (one a fellow player's) of its own.
//
// Input: one byte of set-up (the connection state: value % 11), then records for the TCP
// connection, each a 16-bit little-endian length and its bytes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "net/GameNetworkNode.h"
#include "tests/net/FakeLink.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

class FuzzClient : public GameNetworkNode {
 public:
  // A fresh connection 1 and a world of three elements (not, loosely and fully kept in step).
  void Reset(int32_t state) {
    link.connections.clear();
    link.Add(1);
    SetLink(&link);
    Disconnect();
    SetConnections(1, -1);
    networkDummyDataInterval = 0.0f;
    world.DeleteAllObjects();
    for (int i = world.walls.GetCount() - 1; i >= 0; --i) world.DelWall(world.walls.GetIdAt(i));
    world.ClearWorldEvents();
    for (int i = 0; i < 3; ++i) {
      WorldElem* element = new WorldElem();
      element->netSync = uint8_t(i);
      world.AddObj(element, 0, false);
    }
    // Ids 3 and 4, tags 0: a creature and a fellow player's character.
    for (int i = 0; i < 2; ++i) {
      auto* creature = new CreatureObj();
      creature->SetMaxHealth(100.0f);
      creature->health = 100.0f;
      creature->mana = 50.0f;
      world.AddObj(creature, 0, false);
      creature->MyRnd = 0;
      if (i == 1) {
        creature->playerCharacter = true;
        AddPlayerInfo(creature);
      }
    }
    SetConnectionState(state);
  }
  FakeLink link;
};

std::unique_ptr<FuzzClient> g_Client;

void CleanUp() { g_Client.reset(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_LogTimeSuffix = false;
  // The controller reads the animation cycle sets when it is made: an empty file.
  std::filesystem::create_directories("cfg");
  if (!std::filesystem::exists("cfg/anicycles.cfg")) fuzz::WriteShared("cfg/anicycles.cfg", "");
  g_Client = std::make_unique<FuzzClient>();
  g_Client->GetWorld().ResetElementGrid(8, 8);
  std::atexit(CleanUp);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  if (size < 1) return 0;
  FuzzClient& client = *g_Client;
  client.Reset(int32_t(data[0] % 11));
  size_t at = 1;
  while (at + 2 <= size) {
    size_t length = size_t(data[at] | data[at + 1] << 8);
    at += 2;
    if (length > size - at) length = size - at;
    client.link.Receive(1, std::vector<uint8_t>(data + at, data + at + length));
    at += length;
  }
  try {
    for (int call = 0; call < 8; ++call) client.ReceivePackets();
  } catch (const ErrorMsg&) {
  }
  return 0;
}
