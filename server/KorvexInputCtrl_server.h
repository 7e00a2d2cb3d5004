#pragma once
// A remote player's input on the server: the game's input controller fed by the player's
// messages in place of the mouse, keys and camera, which the server does not have.

#include "world/creatures/KorvexInputCtrl.h"

class KorvexInputCtrl_server : public KorvexInputCtrl {
 public:
  using KorvexInputCtrl::KorvexInputCtrl;

 protected:
  float m_TargetX = 0.0f, m_TargetY = 0.0f;
  bool m_TargetValid = false;
  float m_MoveX = 0.0f, m_MoveY = 0.0f;
};
