#pragma once
// The game's melee attack: the engine's attack record with the game's damage modifiers. Each
// modifier is a factor and an addend applied to the attacker's own value (value × factor +
// addend); the physical kinds may bind an attribute function to either number.

#include "game/data/ActionAttack.h"
#include "game/data/GameFunction.h"

class ActionAttack_KX : public ActionAttack {
 public:
  // Factor and addend of one physical damage kind, each with an optional attribute function.
  struct DamageModifier {
    TransformableAttribute factor;
    TransformableAttribute addend;
  };

  ActionAttack_KX();
  rkDynamicObject* Create() const override { return new ActionAttack_KX; }
  // The attack fields from any attack record; the game's fields only from another
  // ActionAttack_KX (the function names as copies of their own).
  void CopyFrom(const rkDynamicObject& source) override;
  // The engine's defaults, then factors 1 and addends 0, no functions, no blast knock-down and
  // no burning.
  void Reset() override;

  // Physical kind 1 and kind 2.
  DamageModifier damPhys[2];
  // Factor and addend pairs.
  float damPoison[2];
  float damPoisonTime[2];
  float manaLeech[2];
  float healthLeech[2];
  float weaken[2];
  // Blast knock-down per point of physical damage.
  float BlastKnockDown;
  // Burn damage per point of physical damage, and burn time in seconds.
  float inflame[2];
};
