/*
 * Resets and copies the attack modifiers on top of the base class's fields, which both paths
 * handle first.
 */
#include "world/creatures/ActionAttack_KX.h"

#include <initializer_list>

ActionAttack_KX::ActionAttack_KX()
    : damPoison{0.0f, 0.0f},
      damPoisonTime{0.0f, 0.0f},
      manaLeech{0.0f, 0.0f},
      healthLeech{0.0f, 0.0f},
      weaken{0.0f, 0.0f},
      BlastKnockDown(0.0f),
      inflame{0.0f, 0.0f} {
  // Turns the zeros above into neutral factors of 1, which a new attack needs to leave values
  // unchanged.
  ActionAttack_KX::Reset();
}

void ActionAttack_KX::CopyFrom(const rkDynamicObject& source) {
  ActionAttack::CopyFrom(source);
  const auto* other = dynamic_cast<const ActionAttack_KX*>(&source);
  // For a source of another type, the modifiers here keep their earlier values.
  if (!other || other == this) return;
  for (int kind = 0; kind < 2; ++kind) damPhys[kind] = other->damPhys[kind];
  for (int i = 0; i < 2; ++i) {
    damPoison[i] = other->damPoison[i];
    damPoisonTime[i] = other->damPoisonTime[i];
    manaLeech[i] = other->manaLeech[i];
    healthLeech[i] = other->healthLeech[i];
    weaken[i] = other->weaken[i];
    inflame[i] = other->inflame[i];
  }
  BlastKnockDown = other->BlastKnockDown;
}

void ActionAttack_KX::Reset() {
  ActionAttack::Reset();
  for (DamageModifier& kind : damPhys) {
    kind.factor.value = 1.0f;
    kind.factor.function.Free();
    kind.addend.value = 0.0f;
    kind.addend.function.Free();
  }
  // The arrays decay to pointers, so the loop writes the members themselves; 20 then stays 20 × 1
  // + 0 = 20.
  for (float* pair : {damPoison, damPoisonTime, manaLeech, healthLeech, weaken}) {
    pair[0] = 1.0f;
    pair[1] = 0.0f;
  }
  BlastKnockDown = 0.0f;
  // Not a factor and addend: a 1 in front would add a point of burn damage per physical point.
  inflame[0] = inflame[1] = 0.0f;
}
