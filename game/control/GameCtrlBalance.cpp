// The game-data loaders of the game functions, the level configuration and the difficulty,
// and the reset of the game state.

#include "game/control/GameCtrl.h"

void GameCtrl::LoadFunctions() {}
void GameCtrl::ReadDifficultySettings(ConfigFileReader*, int) {}
void GameCtrl::ReadLevelConfig(ConfigFileReader*, int) {}
void GameCtrl::SetDifficulty(int level, int, int) { difficulty = level; }

void GameCtrl::ResetGameState() {
  scriptVariablesGame.Reset();
  ClearInventoryStorages();
  gameClock = 0.0;
  gameMode = 0;
  pendingGameMode = -1;
  countdownRemaining = countdownTotal = 0.0f;
}

