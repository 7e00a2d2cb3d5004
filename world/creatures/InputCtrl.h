#pragma once
// The controllers that drive creatures from player input or AI, as the game controller sees
// them: a kind, the per-frame update and the player-controlled query. The creatures' own
// subsystem fills these in.

#include <cstdint>

class WorldCtrl;

class InputCtrl {
 public:
  // Kinds: 1 main (the player), 3 secondary (the AI).
  explicit InputCtrl(int type = 0) : type(type) {}
  virtual ~InputCtrl() = default;

  virtual void Update(float seconds) { (void)seconds; }
  virtual bool IsPlayerControlled() const { return type == 1; }

  int32_t type;
  WorldCtrl* world = nullptr;
};
