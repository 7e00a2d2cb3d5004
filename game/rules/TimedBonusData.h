#pragma once
// SpecialBonusData: a skill aura's bonus on a creature. An event object with a skill renews it
// while the creature stays within its radius; when its time runs out the creature recomputes
// its values without it.

#include "core/SmartPtr.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/objects/EventObj.h"

class ItemBase;

struct SpecialBonusData {
  SmartPtr<CreatureObj_KX> creature;  // receives the bonus
  SmartPtr<EventObj> source;          // gives it; the bonus stops applying once it is gone
  const ItemBase* bonusItem = nullptr;  // the item part of the source's skill
  float remainingTime = 0.0f;           // seconds until the record expires
};
