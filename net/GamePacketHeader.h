#pragma once
// The 12-byte header of every game packet: magic 0xDEC0, kind, unit count and unit size, all
// little-endian. The units follow back to back; the packet is one transport record of
// 12 + count x bytesPerUnit bytes.

#include <cstdint>

constexpr uint16_t kGamePacketMagic = 0xDEC0;
constexpr int32_t kGamePacketHeaderSize = 12;

struct GamePacketHeader {
  uint16_t magic = kGamePacketMagic;
  uint16_t kind = 0;  // 0: no packet
  int32_t count = 0;
  int32_t bytesPerUnit = -1;  // -1 while a variable-size unit is written

  void SetIdle() {
    kind = 0;
    count = 0;
    bytesPerUnit = -1;
  }
  void Encode(uint8_t out[kGamePacketHeaderSize]) const;
  static GamePacketHeader Decode(const uint8_t in[kGamePacketHeaderSize]);
};

inline void GamePacketHeader::Encode(uint8_t out[kGamePacketHeaderSize]) const {
  const uint32_t words[2] = {static_cast<uint32_t>(count), static_cast<uint32_t>(bytesPerUnit)};
  out[0] = static_cast<uint8_t>(magic);
  out[1] = static_cast<uint8_t>(magic >> 8);
  out[2] = static_cast<uint8_t>(kind);
  out[3] = static_cast<uint8_t>(kind >> 8);
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < 4; ++i) out[4 + 4 * w + i] = static_cast<uint8_t>(words[w] >> (8 * i));
}

inline GamePacketHeader GamePacketHeader::Decode(const uint8_t in[kGamePacketHeaderSize]) {
  auto word = [in](int at) {
    return static_cast<int32_t>(static_cast<uint32_t>(in[at]) | (static_cast<uint32_t>(in[at + 1]) << 8) |
                                (static_cast<uint32_t>(in[at + 2]) << 16) | (static_cast<uint32_t>(in[at + 3]) << 24));
  };
  GamePacketHeader h;
  h.magic = static_cast<uint16_t>(in[0] | (in[1] << 8));
  h.kind = static_cast<uint16_t>(in[2] | (in[3] << 8));
  h.count = word(4);
  h.bytesPerUnit = word(8);
  return h;
}
