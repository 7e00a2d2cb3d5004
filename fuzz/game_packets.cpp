// The receiving side of the game packets: records waiting on the TCP and UDP connections,
// their headers checked against the records, the units of each kind decoded and handed to
// the handlers, the deferral of a joining client and its replay after SetMainChar.
//
// Input: one byte of set-up (bit 0: a UDP connection, bit 1: the client is joining), then
// records, each a 16-bit little-endian length (bit 15: on the UDP connection) and its bytes.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "tests/net/TestNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  if (size < 1) return 0;
  const bool udp = (data[0] & 1) != 0;
  TestNode node;
  node.Connect(udp);
  node.state = (data[0] & 2) ? 6 : 10;
  size_t at = 1;
  while (at + 2 <= size) {
    uint16_t word = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
    at += 2;
    size_t length = word & 0x7FFF;
    if (length > size - at) length = size - at;
    node.link.Receive(udp && (word & 0x8000) ? 2 : 1, std::vector<uint8_t>(data + at, data + at + length));
    at += length;
  }
  try {
    for (int call = 0; call < 8; ++call) node.ReceivePackets();
  } catch (const ErrorMsg&) {
  }
  return 0;
}
