/*
 * Builds and reads transport frame headers byte by byte, so the layout does not depend on the
 * host's byte order. Writing and parsing share one check function, and the HELO functions add
 * their payload behind a header made or parsed the same way.
 */
#include "net/NetworkFifoHeader.h"

#include <cstring>

namespace {

void Store16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

// A running sum of sums, which makes the result depend on byte order as well as values. Only the
// low byte of the second sum survives the shift: eight zero bytes give 1 and 8, hence 0x0801.
uint16_t ComputeFifoHeaderCheck(const uint8_t* header) {
  uint16_t b = 1, s = 0;
  for (int i = 0; i < 8; ++i) {
    b = uint16_t(b + header[i]);
    s = uint16_t(s + b);
  }
  return uint16_t(b ^ (s << 8));
}

void MakeFifoHeader(uint8_t* header, int32_t type, int32_t& sequenceCounter, int32_t length) {
  ++sequenceCounter;
  // The sequence keeps 12 bits and wraps from 4095 to 0. Type 2 with counter 1 gives 0x0012.
  Store16(header, uint16_t((uint32_t(type) & 0xF) | (uint32_t(sequenceCounter) << 4)));
  uint32_t l = uint32_t(length);
  header[4] = uint8_t(l);
  header[5] = uint8_t(l >> 8);
  header[6] = uint8_t(l >> 16);
  header[7] = uint8_t(l >> 24);
  // Must come last, and bytes 2-3 must already be set, since the check covers them.
  Store16(header + 8, ComputeFifoHeaderCheck(header));
}

// Fields are filled even when the check fails, so callers must test checkValid before using them;
// the length may be negative.
ParsedFifoHeader ParseFifoHeader(const uint8_t* header) {
  ParsedFifoHeader parsed;
  parsed.checkValid = ComputeFifoHeaderCheck(header) == Load16(header + 8);
  uint16_t word = Load16(header);
  parsed.type = word & 0xF;
  parsed.sequence = word >> 4;
  parsed.length = int32_t(uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 | uint32_t(header[7]) << 24);
  return parsed;
}

void MakeHeloFrame(uint8_t* frame, int32_t& sequenceCounter, uint16_t listenPort, bool connectBack) {
  std::memset(frame, 0, kHeloFrameSize);
  MakeFifoHeader(frame, kFrameHelo, sequenceCounter, kHeloPayloadSize);
  uint8_t* payload = frame + kNetworkHeaderSize;
  std::memcpy(payload, "HELO", 4);
  Store16(payload + 4, kNetworkProtocolVersion);
  Store16(payload + 6, listenPort);
  payload[8] = connectBack ? 1 : 0;
}

HeloResult CheckHeloFrame(const uint8_t* frame, HeloInfo* info) {
  ParsedFifoHeader header = ParseFifoHeader(frame);
  const uint8_t* payload = frame + kNetworkHeaderSize;
  if (!header.checkValid || header.type != kFrameHelo || std::memcmp(payload, "HELO", 4) != 0) return HeloResult::kInvalid;
  HeloInfo fields;
  fields.version = Load16(payload + 4);
  fields.listenPort = Load16(payload + 6);
  fields.connectBack = payload[8];
  if (info) *info = fields;
  // Only a newer version is refused. The fields are stored before this, so the caller can report
  // the version.
  return fields.version > kNetworkProtocolVersion ? HeloResult::kUnknownVersion : HeloResult::kAccepted;
}
