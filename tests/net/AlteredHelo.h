#pragma once
// The bad greetings the network tests send: a handshake frame with its letters, protocol
// version and frame type replaced.

#include <cstdint>
#include <cstring>

#include "net/NetworkFifoHeader.h"

// The frame numbered 0, as a peer's first frame is.
inline void MakeAlteredHeloFrame(uint8_t (&frame)[kHeloFrameSize], uint16_t listenPort, int32_t type,
                                 const char* letters, uint16_t version) {
  int32_t counter = 0;
  MakeHeloFrame(frame, counter, listenPort, false);
  std::memcpy(frame + 12, letters, 4);
  frame[16] = uint8_t(version);
  frame[17] = uint8_t(version >> 8);
  counter = 0;
  MakeFifoHeader(frame, type, counter, kHeloPayloadSize);
}
