// The game client: the program shell runs the game with the game's own controller and main
// loop classes.
#include "game/control/ProgramEntry.h"
#include "game/control/StateManager.h"

#if __has_include("game/rules/KorvexGameCtrl.h")
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/KorvexGameStateManager.h"
#define BRASK_HAVE_GAME_RULES 1
#endif

int main(int argc, char** argv) {
  GameFactories factories;
#ifdef BRASK_HAVE_GAME_RULES
  factories.createGameCtrl = CreateKorvexGameCtrl;
  factories.createStateManager = CreateKorvexGameStateManager;
#else
  // Until the game's rules are in the tree the engine's own main loop runs without a game.
  factories.createStateManager = [] { return static_cast<StateManager*>(new GameStateManager()); };
#endif
  return RunClient(argc, argv, factories);
}
