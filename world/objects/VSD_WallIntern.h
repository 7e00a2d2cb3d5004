#pragma once
// A wall of the level as an element of the world: its segment (end points, centre, direction,
// normal, half length), its blocking rules (solid, one-sided, reach- and see-through, active
// force), its heights, the contact filter and its scripts. The level view's wall creation and
// the wall element's own behaviour fill it in; the world's line tests and moves read it.

#include <cstdint>

#include "core/String.h"
#include "core/Vector.h"
#include "world/objects/WorldElemBase.h"

class VSD_WallIntern : public WorldElemBase {
 public:
  VSD_WallIntern() {
    SetClassName("VSD_WallIntern");
    elementType = kElemBase;
  }

  // Sets the end points and derives centre, direction, normal and half length.
  void SetSegment(Vec2 a, Vec2 b) {
    start = a;
    end = b;
    centre = (a + b) * 0.5f;
    const Vec2 d = b - a;
    const float length = Length(d);
    halfLength = length * 0.5f;
    direction = length > 0.0f ? d / length : Vec2{1.0f, 0.0f};
    normal = {direction.y, -direction.x};
    x = centre.x;
    y = centre.y;
  }
  // A wall's own position only (it is not moved by a parent).
  Vec2 GetPos() const override { return {x, y}; }
  float GetLength() const { return halfLength * 2.0f; }
  float GetEffectiveOpacity() const { return opacity * fadeValue; }
  // The top at the parameter u (0 start, 1 end) along the wall.
  float GetTopAt(float u) const { return (baseHeight[0] + height1) * (1.0f - u) + (baseHeight[1] + height2) * u; }

  Vec2 start, end, centre, direction, normal;
  float halfLength = 0.0f;
  uint8_t solid = 1;
  int32_t semiperm = 0;
  int32_t bridge = 0;
  uint8_t canReachThrough = 0;
  uint8_t canSeeThrough = 0;
  uint8_t blocksActForce = 0;
  float opacity = 1.0f;
  float baseHeight[2] = {0.0f, 0.0f};
  float height1 = 200.0f, height2 = 200.0f;
  // Collisions are handed to the parent element.
  uint8_t forwardCollisionsToParent = 0;
  String onLeave, onUse, onFailedUse;
  int32_t door = 0;
  int32_t useSide = 0;
};
