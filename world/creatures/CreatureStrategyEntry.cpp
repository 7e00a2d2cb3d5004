// Placeholder bodies; the real ones replace this file.
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

bool CreatureObj::ExecuteStrategyEntry(const float*, const KI_StratEntry&, WorldElem*, bool) { return true; }
void CreatureObj::SetAIAction(const KI_ActionData&) {}
bool CreatureObj::AddAIAction(const KI_ActionData&, float, bool) { return true; }
bool CreatureObj::FinishAIAction() { return false; }
