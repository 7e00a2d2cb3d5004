// The game-data loaders of the experience table, the treasure lists and the stories.

#include "game/control/GameCtrl.h"

void GameCtrl::LoadExperienceTable() {}
void GameCtrl::LoadTreasureLists() {}
