#pragma once
// The bar at the top of the screen with the health, name and level of the hostile creature
// under the cursor. It takes no click, stays in front of the other windows and hides itself
// once its creature is gone.

#include "core/SmartPtr.h"
#include "game/gui/BarGui.h"
#include "world/creatures/CreatureObj_KX.h"

class MonsterHealthBarGui : public BarGui {
 public:
  MonsterHealthBarGui();
  // Shows the bar for the creature, or hides it for null.
  void SetTarget(CreatureObj_KX* creature);
  CreatureObj_KX* GetTarget() const { return target.Get(); }
  void Draw() override;
  // The bar's text for a creature: its name alone with the name-only flag, else
  // "name - level word N".
  static wString TextFor(CreatureObj_KX& creature, const wString& levelWord);
  // The fill for a creature: health over the maximum with bonuses, within 0 to 1.
  static float FillFor(CreatureObj_KX& creature);

 private:
  SmartPtr<CreatureObj_KX> target;
};
