#pragma once
// The network layer of the game controller: the game protocol on top of the engine's
// controller, the base of the game's own controller. The protocol's operations come with
// networking; until then the node passes every operation to the engine's controller, which
// is the single-player behaviour.

#include "game/control/GameCtrl.h"

class GameNetworkNode : public GameCtrl {
 public:
  GameNetworkNode();
  ~GameNetworkNode() override;

  // Ends the connection to the server; without one nothing happens.
  virtual void Disconnect();
};
