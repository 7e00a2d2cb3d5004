// Placeholder bodies; the real ones replace this file.
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

bool CreatureObj::SetAniCycle(int, int, bool, bool) { return true; }
float CreatureObj::GetAnimationSpeedScale() const { return 1.0f; }
bool CreatureObj::IsChannel0CycleFinished() { return true; }
float CreatureObj::GetHitCycleLength() { return 1.5f; }
float CreatureObj::GetKnockDownCycleLength() { return 1.5f; }
void CreatureObj::UpdateChannelBlend() {}
