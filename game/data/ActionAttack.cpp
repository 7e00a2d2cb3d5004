/*
 * Gives a melee attack record its defaults and copies it from another record of the same kind.
 */
#include "game/data/ActionAttack.h"

#include <initializer_list>

void ActionAttack::CopyFrom(const rkDynamicObject& source) {
  if (const auto* attack = dynamic_cast<const ActionAttack*>(&source)) {
    if (attack != this) *this = *attack;
  }
}

void ActionAttack::Reset() {
  ResetBase();
  // Sets the two numbers of each pair to 1 and 0.
  for (float* pair : {knockback, knockdown, stun, stunTime, freeze, slow}) {
    pair[0] = 1.0f;
    pair[1] = 0.0f;
  }
  damFromTo[0] = 0.0f;
  damFromTo[1] = 50.0f;
  onDamage = "";
  // 15 degrees in radians.
  angle = 15.0f * 0.017453292f;
  direction = 0.0f;
  PrecisionPenalty = 0.0f;
  HitAll = 0;
  serialNumber = 1;
}
