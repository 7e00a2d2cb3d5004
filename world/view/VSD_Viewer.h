#pragma once
// The level's static view, the base of world control: here only the level-wide values the
// game controller reads (size, drop chances). The level view fills in the rest.

#include <cstdint>

class VSD_Viewer {
 public:
  virtual ~VSD_Viewer() = default;

  int32_t levelWidth = 0, levelHeight = 0;
  float firstDropChance = 0.0f;
  float secondDropChance = 0.0f;
};
