#pragma once
// A world event as queued in world control: kind, payload size and payload.

#include <cstdint>

struct WorldEvent {
  int16_t kind = 0;
  int32_t size = 0;
  uint8_t* payload = nullptr;  // size bytes, owned by the queue
};
