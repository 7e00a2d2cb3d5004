#pragma once
// The game's item functions of cfg\itemFunctions.cfg (a might difference transformed by a
// relative and an absolute curve) and the per-attribute constants that price items and
// weigh their attributes.

#include "core/BezierSpline.h"
#include "core/SearchTree.h"

struct ItemMightTransformFunction {
  BezierSpline<float> mightRel;
  BezierSpline<float> mightAbs;
  // (mightRel(d) + 1) x + mightAbs(d), a curve without keys counting as 0.
  float Apply(float x, float d) const;
};

using ItemMightTransformTable = SearchTree<ItemMightTransformFunction>;

// The value and power constants of the item attribute kinds, with their defaults.
struct ItemAttributeConstants {
  float baseValue = 1.0f;
  float valueDamPhys[2] = {25.0f, 25.0f};
  float valueArmour = 40.0f, valueHitp = 33.0f, valueManaMax = 25.0f, valueMoveBonus = 25.0f;
  float valueKnockBack = 0.5f, valueManaRecoverAbs = 200.0f, valueShieldMax = 25.0f, valueShieldRecAbs = 200.0f;
  float valueDodgeRefillMult = 25.0f, valueSkillBonus = 200.0f, valueSkillUpgrade = 200.0f;
  float valueDefPhys = 25.0f, valueDefMagic = 25.0f, valueDefPoison = 25.0f, valueDamPoison = 25.0f;
  float powerDamPhys = 0.0f, powerArmour = 5.0f, powerHitp = 1.5f, powerManaMax = 1.0f, powerMoveBonus = 2.0f;
  float powerKnockBack = 0.0f, powerManaRecoverAbs = 8.0f, powerShieldMax = 0.0f, powerShieldRecAbs = 0.0f;
  float powerDodgeRefillMult = 0.0f, powerSkillBonus = 0.0f, powerSkillUpgrade = 0.0f;
  float powerDefPhys = 0.0f, powerDefMagic = 0.0f, powerDefPoison = 0.0f, powerDamPoison = 0.0f;
};
