#pragma once
// The game's input controller, one for the player (kind 1) and one for the AI (kind 3). The AI
// controller runs the inherited AI road; the player's own control comes with this class.

#include "world/creatures/InputCtrl.h"

class KorvexInputCtrl : public InputCtrl {
 public:
  explicit KorvexInputCtrl(int kind = 0) : InputCtrl(kind) { SetClassName("KorvexInputCtrl"); }
};
