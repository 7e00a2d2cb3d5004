#pragma once
// The game's creature class, as far as the game's controller reads it: the dying flag. The
// creatures' subsystem fills in the rest.

#include <cstdint>

#include "world/creatures/CreatureObj.h"

class CreatureObj_KX : public CreatureObj {
 public:
  // 1 while the creature is dying.
  uint8_t dying = 0;
};
