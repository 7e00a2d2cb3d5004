// The client's handlers of the join and of synchronisation: the level request, the checksum
// list and its comparison, sync data for elements and walls (plain and in the compressed
// container), the answers for missing elements, the hand-over of the main character, the
// time, chat, server information and disconnect messages, over a world that holds a few
// elements of its own.
//
// Input: one byte of set-up (the connection state: value % 11), then records for the TCP
// connection, each a 16-bit little-endian length and its bytes.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "net/GameNetworkNode.h"
#include "tests/net/FakeLink.h"
#include "world/control/WorldCtrl.h"

namespace {

class FuzzClient : public GameNetworkNode {
 public:
  FuzzClient() {
    SetLink(&link);
    link.Add(1);
    SetConnections(1, -1);
    networkDummyDataInterval = 0.0f;
    for (int i = 0; i < 3; ++i) {
      WorldElem* element = new WorldElem();
      element->netSync = uint8_t(i);
      world.AddObj(element, 0, false);
    }
  }
  FakeLink link;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  if (size < 1) return 0;
  FuzzClient client;
  client.SetConnectionState(int32_t(data[0] % 11));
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
