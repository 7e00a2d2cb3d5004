#pragma once
// The parts of an action of the actions file: what every part shares (ActionEntryBase) and
// the melee attack (ActionAttack). A game adds its damage fields to the attack in a subclass
// made by GameCtrl::NewActionAttack and reads them in its GameCtrl::ReadAttackEffects.

#include "core/DynamicObject.h"
#include "core/String.h"

class ConfigFileReader;
struct ActionEntry;

// The part common to attacks, effects, shots and spells. Every key whose name ends in "Point"
// and "point" itself is a fraction of the action's time line (0 the start, 1 the end).
class ActionEntryBase {
 public:
  ActionEntryBase() = default;
  ActionEntryBase(const ActionEntryBase&) = default;
  ActionEntryBase& operator=(const ActionEntryBase&) = default;
  virtual ~ActionEntryBase() = default;

  // Tells melee attacks from the other part kinds.
  virtual bool IsAttack() const { return false; }
  void ResetBase() { *this = ActionEntryBase(); }

  float point = 1.0f;
  int listIndex = -1;  // the part's slot in its list
  float damIncreaseFactor[2] = {1.0f, 0.0f};
  float damIncreaseBase = -1000.0f;
  float StartOffset[2] = {0.0f, 0.0f};
  String CallScript;
  String sndHit;
  String DamFactorScript;
  ActionEntry* owner = nullptr;  // the definition the part belongs to
};

class ActionAttack : public rkDynamicObject, public ActionEntryBase {
 public:
  ActionAttack() { ActionAttack::Reset(); }
  ActionAttack(const ActionAttack&) = default;
  ActionAttack& operator=(const ActionAttack&) = default;

  // Copies every field of an attack record (base part included); other sources are ignored.
  void CopyFrom(const rkDynamicObject& source) override;
  rkDynamicObject* Create() const override { return new ActionAttack; }
  void CopyTo(rkDynamicObject& target) const override { target.CopyFrom(*this); }
  // Restores every default, the base part included.
  virtual void Reset();
  bool IsAttack() const override { return true; }

  float knockback[2];
  float knockdown[2];
  float stun[2];
  float stunTime[2];
  float freeze[2];
  float slow[2];
  float damFromTo[2];  // lowest and highest damage
  String onDamage;
  float angle;      // radians
  float direction;  // radians
  float PrecisionPenalty;
  int HitAll;
  int serialNumber;
};

// Reads the engine's attack keys of an ATTACK block ("knockback" ... "onDamage", angles in
// degrees) into the record; absent keys keep their values.
void ReadActionAttackKeys(ConfigFileReader& reader, int entry, ActionAttack& attack);
