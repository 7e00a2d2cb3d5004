// Placeholder bodies; the real ones replace this file.
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

void InputCtrl::DecideByProbList(CreatureObj* creature, float dt, int depth) { UpdateAIAction(creature, dt, depth); }
