#pragma once
// What the element lighting keeps per receiver: the lights found for it (ranked, with their
// shadow values) and where the receiver stood when its per-light shadow values were stored.
// The receivers hold this through LightCacheRef (world/objects/LightCacheRef.h); the level
// view fills it.

#include <cstdint>
#include <limits>

#include "core/DynaMem.h"
#include "core/SmartPtr.h"
#include "core/Vector.h"
#include "world/view/VSD_LightSource.h"

// One light of one receiver: its colour weight, the receiver's distance to it, its two shadow
// values (for a wall one per end, else the value and 0) and the power it is ranked by.
struct VSD_LightPowerList {
  SmartPtr<VSD_LightIntern> light;
  float colorWeight = 0.0f;
  float distance = 0.0f;
  float shadow[2] = {0.0f, 0.0f};
  float power = 0.0f;
};

struct VSD_LightCache {
  static constexpr float kUnsampled = std::numeric_limits<float>::quiet_NaN();
  uint8_t valid = 0;
  DynaMem<VSD_LightPowerList, 2, 1> lights;
  // Where the receiver stood (a wall: its start and its end) when the per-light shadow values
  // in its own lists (a scene object's illuminatingLights, a wall's endLights) were stored;
  // a receiver found elsewhere has those lists emptied. Unset (NaN) until the first lighting.
  Vec2 sampledFrom[2] = {{kUnsampled, kUnsampled}, {kUnsampled, kUnsampled}};
};
