#pragma once
// A packet node for the tests: its handlers record each unit received (kind and the unit's
// bytes re-encoded), and SetMainChar moves the join state to 10 as the controller does.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "net/GamePacketIO.h"
#include "tests/net/FakeLink.h"

class TestNode : public GamePacketIO {
 public:
  TestNode() { SetLink(&link); }
  // TCP connection 1 and, when asked, UDP connection 2.
  void Connect(bool udp) {
    link.Add(1);
    if (udp) link.Add(2);
    SetConnections(1, udp ? 2 : -1);
  }

  FakeLink link;
  int32_t state = 10;
  int disconnects = 0;
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> handled;

 protected:
  int32_t GetPacketConnectionState() override { return state; }
  void PacketDisconnectIfNetworkGame() override { ++disconnects; }
#define BRASK_TEST_HANDLER(Name, kindValue, ...)                     \
  void ReceiveNetworkData_##Name(const NetMsg::Name& m) override {  \
    handled.emplace_back(static_cast<uint16_t>(kindValue), EncodeUnit(m)); \
    if (kindValue == 0x0700) state = 10;                             \
  }
  BRASK_NET_MESSAGES(BRASK_TEST_HANDLER)
#undef BRASK_TEST_HANDLER
};

// A packet: header (magic 0xDEC0) followed by the unit bytes, its whole size allocated at once.
inline std::vector<uint8_t> MakePacket(uint16_t kind, int32_t count, int32_t bytesPerUnit,
                                       const std::vector<uint8_t>& units, uint16_t magic = kGamePacketMagic) {
  GamePacketHeader h;
  h.magic = magic;
  h.kind = kind;
  h.count = count;
  h.bytesPerUnit = bytesPerUnit;
  std::vector<uint8_t> packet(kGamePacketHeaderSize + units.size());
  h.Encode(packet.data());
  if (!units.empty()) std::memcpy(packet.data() + kGamePacketHeaderSize, units.data(), units.size());
  return packet;
}

// A packet of the units of one message kind, encoded as the game sends them.
template <class M>
std::vector<uint8_t> PacketOf(const std::vector<M>& units) {
  std::vector<uint8_t> bytes;
  int32_t size = 0;
  for (const M& m : units) {
    std::vector<uint8_t> unit = EncodeUnit(m);
    size = int32_t(unit.size());
    bytes.insert(bytes.end(), unit.begin(), unit.end());
  }
  return MakePacket(NetMsg::Traits<M>::kKind, int32_t(units.size()), size, bytes);
}
