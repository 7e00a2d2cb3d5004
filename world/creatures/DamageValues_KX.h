#pragma once
// The game's damage and protection records: two physical damage kinds (each a number with an
// optional attribute function), poison and further hit effects; and the relative protections
// against the two physical kinds and poison (1.0 lets the damage pass unreduced).

#include <array>
#include <cstdint>

#include "core/String.h"
#include "game/data/DamageValues.h"
#include "game/data/GameFunction.h"
#include "game/data/ProtectionValues.h"

class File;

// The first file version whose damage records carry an attribute-function name after each
// physical value.
inline constexpr uint16_t kDamageFunctionNamesVersion = 239;

template <class T>
class DamageValues_KX_Template : public DamageValues {
 public:
  // Both physical kinds and the poison strength; poison time and the effects stay.
  void Scale(float factor) override {
    Number(damPhys[0]) *= factor;
    Number(damPhys[1]) *= factor;
    damPoison *= factor;
  }
  void SetValue(float value) override { Number(damPhys[0]) = value; }
  float GetValue() const override { return Number(damPhys[0]); }
  // Only the physical kinds count: a blow of poison alone is zero.
  bool IsZero() const override { return Number(damPhys[0]) == 0.0f && Number(damPhys[1]) == 0.0f; }
  void CopyFrom(const rkDynamicObject& source) override {
    auto* other = dynamic_cast<const DamageValues_KX_Template*>(&source);
    if (!other || other == this) return;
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

  float damPoison = 0.0f;      // poison damage per second while poisoned
  float damPoisonTime = 0.0f;  // seconds
  float weaken = 0.0f;         // seconds
  float blastKnockDown = 0.0f;
  float healthLeech = 0.0f;  // fraction of the damage dealt the attacker regains as health
  float manaLeech = 0.0f;    // the same as mana
  float inflameDamage = 0.0f;  // total burn damage
  float inflameTime = 0.0f;    // burn seconds
  // Physical damage of kind 1 and kind 2.
  T damPhys[2] = {};

  static float& Number(float& v) { return v; }
  static float Number(const float& v) { return v; }
  static float& Number(TransformableAttribute& v) { return v.value; }
  static float Number(const TransformableAttribute& v) { return v.value; }

 protected:
  // The eight effect floats in their stored order.
  template <class Self>
  static auto Effects(Self& self) {
    return std::array{&self.damPoison,   &self.damPoisonTime, &self.weaken,        &self.blastKnockDown,
                      &self.healthLeech, &self.manaLeech,     &self.inflameDamage, &self.inflameTime};
  }
  bool SaveEffects(File& file) const;
  // Every float is read; a failed one stays as it was.
  bool LoadEffects(File& file);
  // The shared reset, and both physical values 0; the effect floats keep their values.
  void ResetShared() {
    DamageValues::Reset();
    Number(damPhys[0]) = 0.0f;
    Number(damPhys[1]) = 0.0f;
  }
};

// The plain-number form, for code that needs the damage without attribute functions.
class DamageValues_KX_Clean : public DamageValues_KX_Template<float> {
 public:
  rkDynamicObject* Create() const override { return new DamageValues_KX_Clean; }
  // The shared record, the two physical values, the eight effect floats.
  bool Save(File& file) const override;
  bool Load(File& file) override;
  void Reset() override { ResetShared(); }
};

class DamageValues_KX : public DamageValues_KX_Template<TransformableAttribute> {
 public:
  rkDynamicObject* Create() const override { return new DamageValues_KX; }
  // The shared record; value and function name of kind 1, then of kind 2; the eight effect
  // floats. Files older than kDamageFunctionNamesVersion hold only the two values, and the
  // function names are emptied.
  bool Save(File& file) const override;
  bool Load(File& file) override;
  // Also empties both function names.
  void Reset() override;
  // A copy from the controller's factory whose physical values went through their attribute
  // functions for the context (an attacker or an item's holder); the copy names no function.
  DamageValues* Resolve(WorldElem* context) const override;

  // Every field but the function names into the plain form, and back; FromClean leaves the
  // function names as they are.
  void ToClean(DamageValues_KX_Clean& clean) const;
  void FromClean(const DamageValues_KX_Clean& clean);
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
  // defPhysRel of kind 1 and 2, then defPoisonRel: 12 bytes. A failed read leaves its field
  // as it was; the result is false when any read failed.
  virtual bool Save(File& file) const;
  virtual bool Load(File& file);

  // Relative protection against physical kind 1 and kind 2, and against poison.
  float defPhysRel[2] = {1.0f, 1.0f};
  float defPoisonRel = 1.0f;
};
