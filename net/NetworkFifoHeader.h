#pragma once
// The 12-byte transport frame header and the 22-byte HELO that opens a TCP connection. All
// numbers little-endian: bytes 0-1 type (bits 0-3) and sequence (bits 4-15), 2-3 reserved
// (part of the check), 4-7 signed payload length, 8-9 the check over bytes 0-7, 10-11
// reserved.

#include <cstdint>

struct NetworkFifoHeader {
  uint8_t bytes[12];
};
static_assert(sizeof(NetworkFifoHeader) == 12);

enum NetworkFrameType : int32_t {
  kFrameHelo = 1,
  kFrameData = 2,
  kFrameDisconnect = 3,
  kFrameIgnored = 4,
};

constexpr int32_t kNetworkHeaderSize = 12;
constexpr int32_t kHeloPayloadSize = 10;
constexpr int32_t kHeloFrameSize = kNetworkHeaderSize + kHeloPayloadSize;
constexpr uint16_t kNetworkProtocolVersion = 0x0100;

// The 16-bit check over the first 8 bytes of a header.
uint16_t ComputeFifoHeaderCheck(const uint8_t* header);
// Fills type, sequence, length and check; bytes 2-3 and 10-11 are left as they are.
// sequenceCounter is the connection's counter, incremented first.
void MakeFifoHeader(uint8_t* header, int32_t type, int32_t& sequenceCounter, int32_t length);

// The fields of a received header.
struct ParsedFifoHeader {
  bool checkValid = false;
  int32_t type = 0;
  int32_t sequence = 0;
  int32_t length = 0;
};
ParsedFifoHeader ParseFifoHeader(const uint8_t* header);

// HELO payload fields.
struct HeloInfo {
  uint16_t version = 0;
  uint16_t listenPort = 0;
  uint8_t connectBack = 0;
};
// Writes a complete 22-byte HELO frame (header and payload; reserved bytes zero).
void MakeHeloFrame(uint8_t* frame, int32_t& sequenceCounter, uint16_t listenPort, bool connectBack);

enum class HeloResult { kAccepted, kInvalid, kUnknownVersion };
// Checks a received 22-byte HELO frame; the fields are filled when the frame is a HELO.
HeloResult CheckHeloFrame(const uint8_t* frame, HeloInfo* info);
