#pragma once
// What the element lighting keeps per receiver: the lights found for it (ranked, with their
// shadow values) and the shadow factors of the lights it has been lit by. The receivers hold
// this through LightCacheRef (world/objects/LightCacheRef.h); the level view fills it.

#include <cstdint>
#include <vector>

#include "core/DynaMem.h"
#include "core/SmartPtr.h"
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

// The shadow-only light value of one light at one point, kept while neither the light nor
// the point moved.
struct VSD_ShadowFactor {
  SmartPtr<VSD_LightIntern> light;
  float lightPos[3] = {0.0f, 0.0f, 0.0f};
  float point[2] = {0.0f, 0.0f};
  float value = 0.0f;
};

struct VSD_LightCache {
  uint8_t valid = 0;
  DynaMem<VSD_LightPowerList, 2, 1> lights;
  // One list for an element, two for a wall (one per end).
  std::vector<VSD_ShadowFactor> shadows[2];
};
