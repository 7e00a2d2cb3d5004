#pragma once
// The damage-value records of attacks, shots, spells and trigger zones: the hit effects that
// every damage class shares (DamageValues) and the engine's own class with one damage amount
// (DamageValues_Default). A game replaces the class through GameCtrl::NewDamageValues.

#include <cstdint>

#include "core/DynamicObject.h"
#include "core/LeaAllocator.h"

class File;
class WorldElem;

class DamageValues : public rkDynamicObject, public rkLeaAllocator {
 public:
  DamageValues() = default;
  DamageValues(const DamageValues&) = default;
  DamageValues& operator=(const DamageValues&) = default;
  ~DamageValues() override = default;

  rkDynamicObject* Create() const override { return new DamageValues; }
  // Copies the hit-effect fields into a damage record of any class; other targets are left alone.
  void CopyTo(rkDynamicObject& target) const override;

  virtual void Scale(float factor) { (void)factor; }
  virtual void SetValue(float value) { (void)value; }
  virtual float GetValue() const { return 0.0f; }
  virtual bool IsZero() const { return true; }
  // The four leading floats, slow, freeze, then enterHitCycle: 25 bytes. dealFactorApplied
  // is not stored. A failed read leaves its field as it was and loading goes on with the next
  // field; the result is false when any read failed.
  virtual bool Save(File& file) const;
  virtual bool Load(File& file);
  // Hit-effect floats 0, enterHitCycle set, dealFactorApplied cleared.
  virtual void Reset();
  // New values from the controller's factory (this class without a controller) holding a copy
  // of this record (CopyTo: all of it into the same class, the shared fields into another);
  // null when no memory was left. The caller owns the result.
  virtual DamageValues* Resolve(WorldElem* context) const;

  // Copies only the fields of this class.
  void CopyHitEffectsTo(DamageValues& target) const;

  float knockback = 0.0f;
  float knockdown = 0.0f;
  float stun = 0.0f;
  float stunTime = 0.0f;
  bool enterHitCycle = true;
  // Set once the attacker's damage-deal factor has scaled the values; never saved.
  uint8_t dealFactorApplied = 0;
  float slow = 0.0f;
  float freeze = 0.0f;
};

// The engine's damage class: the hit effects and one amount of damage.
class DamageValues_Default : public DamageValues {
 public:
  rkDynamicObject* Create() const override { return new DamageValues_Default; }
  // A full copy into another DamageValues_Default; into any other damage class only the
  // shared hit effects, so a foreign target is never written past its own fields.
  void CopyTo(rkDynamicObject& target) const override;
  void Scale(float factor) override { value *= factor; }
  void SetValue(float x) override { value = x; }
  float GetValue() const override { return value; }
  bool IsZero() const override { return value == 0.0f; }
  // The shared part, then value: 29 bytes.
  bool Save(File& file) const override;
  bool Load(File& file) override;

  float value = 0.0f;
};
