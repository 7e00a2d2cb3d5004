#pragma once
// The light values a lit element remembers per level light (scene objects keep one list,
// walls one per end): the value computed for a light stays valid while that light keeps its
// position and angle. Lights that are refilled at every lighting update (light update 3) are
// never remembered.

#include "core/DynaMem.h"
#include "core/SmartPtr.h"
#include "world/view/VSD_LightSource.h"

struct LightIlluminationListData {
  using List = DynaMem<LightIlluminationListData, 16, 1>;
  // The light update value of lights that are never remembered.
  static constexpr int16_t kUncachedLightUpdate = 3;

  SmartPtr<VSD_LightSource> light;
  float x = 0.0f, y = 0.0f;  // the light's world position when the value was stored
  float angle = 0.0f;        // and its world angle
  float value = 0.0f;

  // Remembers value for the light at its current position and angle (replacing what the list
  // held for that light).
  static void Store(List& list, VSD_LightSource& light, float value);
  // The remembered value of the light; -1 when there is none or the light has moved or turned
  // since (that entry is dropped).
  static float Lookup(List& list, VSD_LightSource& light);
  // Drops the entries of lights that no longer exist.
  static void Purge(List& list);
};
