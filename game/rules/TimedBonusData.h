#pragma once
// SpecialBonusData: a timed bonus of a creature; when its time runs out the creature recomputes its values.
// The skills at run time fill in the bonus itself.

class CreatureObj_KX;

struct SpecialBonusData {
  CreatureObj_KX* creature = nullptr;
  float remaining = 0.0f;  // seconds
};
