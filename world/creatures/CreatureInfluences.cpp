// Placeholder bodies; the real ones replace this file.
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

CreatureInfluence* CreatureObj::AddInfluence(const CreatureInfluenceRequest&) { return nullptr; }
void CreatureObj::KnockDown(WorldElem*) {}
void CreatureObj::UpdateInfluences(float) {}
int CreatureObj::GetInfluenceMask() { return 0; }
bool CreatureObj::IsInfluenced(int, CreatureInfluenceData*, bool) { return false; }
void CreatureObj::RemoveInfluence(int) {}
void CreatureObj::ClearInfluences() {}
