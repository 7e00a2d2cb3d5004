#pragma once
// A 3D scene as the world objects hold it: its file and name, its placement (scale, rotation
// and offset), its loop switch and the option record that the world-object readers write.
// The scene file reader and the scene's contents (objects, meshes, cameras, animation) come
// with the 3D scene layer; until then a scene is an empty record of what was asked of it.

#include <cstdint>

#include "core/String.h"

class RVM_3dScene {
 public:
  static constexpr int kOptionCount = 19;

  RVM_3dScene();

  // The option record of a freshly constructed scene.
  void ResetOptions();
  // The state in which world objects use a freshly loaded scene: its mirrored float negated,
  // its lists compacted, looping, and the world-object option record (the seventh value 0).
  void PrepareForWorldObject();
  void SetDoLoop(bool loop) { doLoop = loop; }
  void SetScale(float x, float y, float z) {
    scale[0] = x;
    scale[1] = y;
    scale[2] = z;
  }
  // Turns the scene by angle (radians) about the axis; the turns are kept in order.
  void Rotate(float ax, float ay, float az, float angle);
  void Move(float x, float y, float z) {
    offset[0] += x;
    offset[1] += y;
    offset[2] += z;
  }
  // The first mesh whose name begins with prefix (case-insensitive); the empty scene has none.
  const char* FindMesh(const char* prefix) const {
    (void)prefix;
    return nullptr;
  }
  // The last animation time of the scene.
  float GetLastAnimationTime() const { return lastAnimationTime; }

  String fileName;
  String name;
  int32_t loadFlags = 0;
  bool doLoop = false;
  float scale[3] = {1.0f, 1.0f, 1.0f};
  float offset[3] = {0.0f, 0.0f, 0.0f};
  float rotationAxis[3] = {0.0f, 0.0f, 1.0f};
  float rotationAngle = 0.0f;
  int32_t rotationCount = 0;
  uint32_t options[kOptionCount] = {};
  float mirrorFloat = 1.0f;
  float lastAnimationTime = 0.0f;
};
