#pragma once
// The game's input controller, one for the player (kind 1) and one for the AI (kind 3). The
// creatures' subsystem fills in the player control and the AI.

#include "world/creatures/InputCtrl.h"

class KorvexInputCtrl : public InputCtrl {
 public:
  explicit KorvexInputCtrl(int type) : InputCtrl(type) {}
};
