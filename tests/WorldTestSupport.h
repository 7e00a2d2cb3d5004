/*
 * Turns the raw payloads of pending world events back into values a test can compare. The readers
 * walk the event list by position, pick entries by type and exact payload size, and leave the
 * queue as it is; only the clearing helper changes it.
 */
#pragma once
// Reading what the world queued: the sound requests and the queued script calls among its
// pending world events, in slot order.

#include <cstring>
#include <string>
#include <vector>

#include "world/control/WorldCtrl.h"

struct QueuedScriptCall {
  std::string name, label;
  int32_t obj1 = -1;
  int32_t callerId = -1;
  int setCallerObject = 0;
  int callFlags = 255;
  double dueTime = 0.0;
};

inline std::vector<std::string> QueuedSounds(WorldCtrl& world) {
  std::vector<std::string> names;
  for (int i = 0; i < world.worldEvents.GetCount(); ++i) {
    const WorldEvent& e = *world.worldEvents.GetAt(i);
    if (e.type == WorldEvent::kSound && e.dataSize == 144) names.emplace_back(reinterpret_cast<const char*>(e.data));
  }
  return names;
}

inline std::vector<QueuedScriptCall> QueuedScripts(WorldCtrl& world) {
  std::vector<QueuedScriptCall> calls;
  for (int i = 0; i < world.worldEvents.GetCount(); ++i) {
    const WorldEvent& e = *world.worldEvents.GetAt(i);
    // The size is checked before the fixed offsets below are read, the furthest being byte 1549 of
    // 1552.
    if (e.type != WorldEvent::kRunScript || e.dataSize != 1552) continue;
    QueuedScriptCall c;
    c.name = reinterpret_cast<const char*>(e.data);
    c.label = reinterpret_cast<const char*>(e.data + 256);
    // Copied with memcpy because the payload is plain bytes, not an int32_t object.
    std::memcpy(&c.obj1, e.data + 512 + 4, 4);
    std::memcpy(&c.callerId, e.data + 1536, 4);
    c.setCallerObject = e.data[1548];
    c.callFlags = e.data[1549];
    c.dueTime = e.dueTime;
    calls.push_back(c);
  }
  return calls;
}

// Removes every pending sound request (tests that count them afresh).
inline void ClearQueuedSounds(WorldCtrl& world) {
  // Runs from the last position down, so that a removal that closes the gap can't make the loop
  // skip an entry. Delete takes the slot id, not the position.
  for (int i = world.worldEvents.GetCount() - 1; i >= 0; --i) {
    const int slot = world.worldEvents.GetIdAt(i);
    if (world.worldEvents.GetSlot(slot)->type == WorldEvent::kSound) world.worldEvents.Delete(slot);
  }
}
