// The world part of savegames and level state files.
#include "world/control/WorldCtrl.h"

void WorldCtrl::SaveLevelToSaveGame(File&, bool, bool) {}
void WorldCtrl::LoadLevelFromSaveGame(File&, bool, bool) {}
