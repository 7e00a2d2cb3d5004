// Placeholder bodies; the real ones replace this file.
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

void CreatureObj::RunOnActionScript(const char*) {}
bool CreatureObj::HasManaForAction(const char*) { return true; }
int CreatureObj::MapMovementCode(int code, int) { return code; }
