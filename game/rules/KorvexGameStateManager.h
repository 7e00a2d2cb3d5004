#pragma once
// The game's state manager: the engine's main loop with the game's two states, 100 (the game
// is played) and 101 (the start menu). It keeps no data of its own and forwards every state
// event to the game's controller; with no controller an event does nothing.

#include "core/SmartPtr.h"
#include "game/control/StateManager.h"

class KorvexGameStateManager : public GameStateManager {
 public:
  KorvexGameStateManager();
  ~KorvexGameStateManager() override;

  void OnSkippedTime(double seconds) override;
  void OnActivate() override;
  void OnDeactivate() override;
  void EnterState(int state) override;
  void LeaveState(int state) override;
  void Update(double step) override;
  void Render() override;
};

// The game's state manager while it exists, else null.
extern SmartPtr<KorvexGameStateManager> g_KorvexGameStateManager;

// The factory the program passes to the run of the game.
StateManager* CreateKorvexGameStateManager();
