#pragma once
// One animation cycle of a creature: its 3D scene file, frame range, speed, rotation and loop
// flag. Preparing a cycle loads its scene; until the scene loader exists, a prepared cycle
// only records that it was prepared with the frames it would load.

#include "core/NumericCast.h"
#include "core/String.h"

class AniCycle {
 public:
  // Loads the cycle's scene with the frames start to end (truncated), applies speed, angle and
  // loop flag; false when the cycle has no file.
  bool Prepare() {
    if (fileName.IsEmpty()) return false;
    firstFrame = TruncateToInt(start);
    lastFrame = TruncateToInt(end);
    prepared = true;
    return true;
  }
  bool HasFile() const { return !fileName.IsEmpty(); }

  String fileName;
  float start = 0.0f;
  float end = 0.0f;
  float speed = 1.0f;
  float angle = 0.0f;  // degrees about the vertical axis
  bool loop = false;
  // Set by Prepare.
  bool prepared = false;
  int firstFrame = 0, lastFrame = 0;
};
