#pragma once
// A floor for the camera and picking tests, written straight into the level view: 16 x 16
// tiles of 64 units at one height, with an optional ridge of another height along the vertex
// columns ridgeFrom..ridgeTo. Each tile's centre height is the mean of its corners. The view
// window covers the whole floor and draws every tile. Beside it, the picking tests' world
// and element filter.

#include "world/control/ElementCriteriaValidator.h"
#include "world/control/WorldCtrl.h"
#include "world/objects/WorldElem.h"

inline void MakeFloor(WorldCtrl& world, float height, int ridgeFrom = -1, int ridgeTo = -1, float ridge = 0.0f) {
  world.W = world.H = 16;
  world.tileW = world.tileH = 64.0f;
  const int n = 17;
  world.vertexHeights.assign(size_t(n * n), height);
  for (int y = 0; y < n; ++y)
    for (int x = ridgeFrom; x >= 0 && x <= ridgeTo; ++x) world.vertexHeights[size_t(x + y * n)] = ridge;
  world.tileCenterHeights.assign(size_t(n * n), height);
  auto h = [&](int i, int j) { return world.vertexHeights[size_t(i + j * n)]; };
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      world.tileCenterHeights[size_t(x + y * n)] = (h(x, y) + h(x + 1, y) + h(x, y + 1) + h(x + 1, y + 1)) * 0.25f;
  world.windowW = world.windowH = 16;
  world.windowCX = world.windowCY = 8;
  world.windowX0 = world.windowY0 = 0;
  world.windowClasses.assign(16 * 16, 0);
}

// The picking tests' world: an 8 x 8 element grid over the flat floor at height 0, its view
// round the middle wide enough for the whole floor.
inline void MakePickingWorld(WorldCtrl& world) {
  world.ResetElementGrid(8, 8);
  world.viewCentre = {512.0f, 512.0f};
  world.viewRadius = 1000.0f;
  MakeFloor(world, 0.0f);
}

// Accepts only the elements named.
struct OnlyNamed : ElementCriteriaValidator {
  const char* name;
  explicit OnlyNamed(const char* n) : name(n) {}
  bool IsValid(WorldElem* element) override { return element->cfgID == name; }
};
