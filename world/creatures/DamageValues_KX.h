#pragma once
// The game's damage and protection records: two physical damage kinds (each a number with an
// optional attribute function), poison and further hit effects; and the relative protections
// against the two physical kinds and poison (1.0 lets the damage pass unreduced).

#include "core/String.h"
#include "game/data/DamageValues.h"
#include "game/data/ProtectionValues.h"

// A number that an attribute function (a game function, empty for none) may transform for
// the creature or object that deals it.
struct TransformableAttribute {
  float value = 0.0f;
  String function;
};

template <class T>
class DamageValues_KX_Template : public DamageValues {
 public:
  void Scale(float factor) override {
    Number(damPhys[0]) *= factor;
    Number(damPhys[1]) *= factor;
    damPoison *= factor;
  }
  void SetValue(float value) override { Number(damPhys[0]) = value; }
  float GetValue() const override { return Number(damPhys[0]); }
  bool IsZero() const override { return Number(damPhys[0]) == 0.0f && Number(damPhys[1]) == 0.0f; }
  void CopyFrom(const rkDynamicObject& source) override {
    if (auto* other = dynamic_cast<const DamageValues_KX_Template*>(&source)) {
      other->CopyHitEffectsTo(*this);
      damPoison = other->damPoison;
      damPoisonTime = other->damPoisonTime;
      weaken = other->weaken;
      blastKnockDown = other->blastKnockDown;
      healthLeech = other->healthLeech;
      manaLeech = other->manaLeech;
      inflameDamage = other->inflameDamage;
      inflameTime = other->inflameTime;
      damPhys[0] = other->damPhys[0];
      damPhys[1] = other->damPhys[1];
    }
  }

  float damPoison = 0.0f;
  float damPoisonTime = 0.0f;
  float weaken = 0.0f;
  float blastKnockDown = 0.0f;
  float healthLeech = 0.0f;
  float manaLeech = 0.0f;
  float inflameDamage = 0.0f;
  float inflameTime = 0.0f;
  // Physical damage of kind 1 and kind 2.
  T damPhys[2] = {};

  static float& Number(float& v) { return v; }
  static float Number(const float& v) { return v; }
  static float& Number(TransformableAttribute& v) { return v.value; }
  static float Number(const TransformableAttribute& v) { return v.value; }
};

class DamageValues_KX : public DamageValues_KX_Template<TransformableAttribute> {
 public:
  rkDynamicObject* Create() const override { return new DamageValues_KX; }
};

class DamageValues_KX_Clean : public DamageValues_KX_Template<float> {
 public:
  rkDynamicObject* Create() const override { return new DamageValues_KX_Clean; }
};

class ProtectionValues_KX : public ProtectionValues {
 public:
  rkDynamicObject* Create() const override { return new ProtectionValues_KX; }
  void CopyFrom(const rkDynamicObject& source) override {
    if (auto* other = dynamic_cast<const ProtectionValues_KX*>(&source)) {
      defPhysRel[0] = other->defPhysRel[0];
      defPhysRel[1] = other->defPhysRel[1];
      defPoisonRel = other->defPoisonRel;
    }
  }

  // Relative protection against physical kind 1 and kind 2, and against poison.
  float defPhysRel[2] = {1.0f, 1.0f};
  float defPoisonRel = 1.0f;
};
