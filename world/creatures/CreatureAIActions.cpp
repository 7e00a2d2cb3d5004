// Placeholder bodies; the real ones replace this file.
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

void CreatureObj::StartAIAction() {}
bool CreatureObj::TurnToSpeaker(bool, WorldElem*, bool, bool) { return true; }
bool InputCtrl::UpdateAIAction(CreatureObj*, float, int) { return true; }
