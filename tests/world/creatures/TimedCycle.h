#pragma once
// A cycle of `seconds` at speed 1 with one helper, so that it counts as loaded: the creature
// tests give it to the cycle rows whose length they time.

#include <memory>

#include "engine/scene/RVM_AniCycle.h"

inline std::shared_ptr<RVM_AniCycle> TimedCycle(float seconds) {
  auto cycle = std::make_shared<RVM_AniCycle>();
  cycle->AllocEntries(1, 0);
  cycle->helperEntries[0].SetObjectName("Bip01");
  cycle->start = 0.0f;
  cycle->end = seconds;
  cycle->speed = 1.0f;
  cycle->loop = 0;
  return cycle;
}
