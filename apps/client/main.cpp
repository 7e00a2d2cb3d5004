// The game client: the program shell runs the game with the game's own controller and main
// loop classes.
#include "game/control/ProgramEntry.h"
#include "game/control/StateManager.h"

int main(int argc, char** argv) {
  GameFactories factories;
  factories.createStateManager = [] { return static_cast<StateManager*>(new GameStateManager()); };
  return RunClient(argc, argv, factories);
}
