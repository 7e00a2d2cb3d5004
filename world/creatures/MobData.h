#pragma once
// A mob: the creatures of one input controller that run the same strategy against the same
// enemy. They share the strategy's mob script and sixteen mob variables.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/SmartPtr.h"
#include "core/String.h"
#include "world/objects/WorldElem.h"

struct KI_Strategy;
class CreatureObj;

struct MobData : public virtual SmartClass {
  static constexpr int kVariableCount = 16;

  MobData();
  ~MobData() override;
  MobData(const MobData& other);
  MobData& operator=(const MobData& other);

  void AddCreature(CreatureObj* creature);
  void RemoveCreature(CreatureObj* creature);
  // Deletes the members whose creature no longer exists.
  void PruneMembers();

  int32_t index = -1;  // the slot in the controller's mob list
  String name;         // the strategy name the members share
  KI_Strategy* strategy = nullptr;  // not owned
  SmartPtr<WorldElem> enemy;
  DynaMem<SmartPtr<CreatureObj>, 32, 1> members;
  float variables[kVariableCount] = {};
  float scriptTimer = -1.0f;
};
