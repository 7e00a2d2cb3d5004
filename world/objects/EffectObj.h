#pragma once
// A running visual effect as an element of the world: it is filed in the element grid, can
// hang on an element and move with it, fades with distance and is saved with the level. It
// has the grid part of an element and the running-effect record of the effect system.

#include <cstdint>

#include "core/Vector.h"
#include "engine/effects/VisualEffectSystem.h"
#include "world/objects/WorldElemBase.h"

class EffectObj : public WorldElemGridBase, public VisualEffectObject {
 public:
  EffectObj();

  // --- grid operations replaced here ---
  void SetZ(float height) override;
  void SetAngle(float value) override;
  float GetGroundZ() override;
  void SetPos(float px, float py) override;
  // Names the effect and its element, which hold the numbers the position came from.
  void WarnRefusedPosition(float px, float py) override;
  void Save(File& file, bool forNetwork) override;
  void Load(File& file, bool forNetwork) override;

  // The opacity the effect is drawn with: its definition's distance fade, then its carrier's
  // opacity or the fade towards the edge of the view.
  float GetDrawAlpha(float groundHeight);
  // Whether the effect is drawn: always with the always flag; never on a projectile; on a
  // creature only when it is not a player, unless ignoreCreature is set.
  bool IsShown(bool always, bool ignoreCreature) const;
  // Moves the effect to its carrier (or the ground): the offset of the last update is taken
  // off and the new one added, so repeated updates change nothing.
  void UpdateTransform();
  // The effect's life is over, or its time of death has come.
  bool IsExpired() const;

  // The object's life time in the world: the element's motion time advances by dt times
  // the element's speed; false once the object has no element.
  bool Advance(float dt);
  // Where the element's motions put the object dt seconds from its current time.
  Vec3 GetPositionAt(double dt) const;

  VisualEffect* m_Effect = nullptr;  // the definition of m_Element, not owned
  int32_t m_ListIndex = -1;          // the element's index in its kind's list
  int32_t m_Value = -1;              // the running effect's 16-bit value (saved)
  uint8_t m_Dirty = 1;               // the placement changed since the last transform update
  uint8_t m_Absolute = 0;            // placed in absolute world coordinates
  Vec3 parentOffset;
  int32_t updateFrame = -1;
};
