#pragma once
// A melee attack of the actions file. The engine's record carries no attack values yet; a
// game adds its damage fields in a subclass made by GameCtrl::NewActionAttack and reads them
// in its GameCtrl::ReadAttackEffects.

#include "core/DynamicObject.h"

class ActionAttack : public rkDynamicObject {
 public:
  ActionAttack() { Reset(); }
  rkDynamicObject* Create() const override { return new ActionAttack; }
  // Restores every default.
  virtual void Reset() {}
  // Tells melee attacks from the other action kinds.
  virtual bool IsAttack() const { return true; }
};
