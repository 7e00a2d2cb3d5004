#pragma once
// One animation cycle of a creature: its 3D scene file, frame range, speed, rotation and loop
// flag. Preparing a cycle loads its keys from the scene file (a ".3sc" file or a text model)
// through the graphics object; copies of a prepared cycle share the loaded keys.

#include <memory>

#include "core/NumericCast.h"
#include "core/String.h"
#include "core/Vector.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/scene/RVM_AniCycle.h"

class AniCycle {
 public:
  // Loads the cycle's scene with the frames start to end (truncated; a range that does not end
  // after its start takes the file's own), applies speed, angle and loop flag; false when the
  // cycle has no file. A file that cannot be read is the scene layer's error.
  bool Prepare() {
    if (fileName.IsEmpty()) return false;
    firstFrame = TruncateToInt(start);
    lastFrame = TruncateToInt(end);
    auto loaded = std::make_shared<RVM_AniCycle>();
    const bool ownRange = !(lastFrame > firstFrame);
    RVM_Gfx::LoadAniCycle(g_Gfx, *loaded, fileName.CStr(), ownRange ? -1.0f : float(firstFrame),
                          ownRange ? -1.0f : float(lastFrame));
    loaded->speed = speed;
    if (angle != 0.0f) loaded->Rotate(Vec3{0, 0, 1}, angle * 0.017453292f);
    loaded->SetDoLoop(loop ? 1 : 0);
    keys = std::move(loaded);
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
  std::shared_ptr<RVM_AniCycle> keys;
};
