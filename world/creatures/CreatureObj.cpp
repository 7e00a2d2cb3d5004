// Placeholder bodies; the real ones replace this file.
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

void CreatureObj::SetCombatMode(int mode) {
  if (mode != combatMode) {
    combatMode = mode;
    combatModeChanged = true;
  }
}
float CreatureObj::GetSpeedFactor() { return 1.0f - slowFactor; }
float CreatureObj::GetActionSpeedFactor() { return 1.0f - slowFactor; }
float CreatureObj::GetMoveSpd() { return moveSpeed * GetSpeedFactor(); }
float CreatureObj::GetMoveSpdBack() { return spdMoveBack * GetSpeedFactor(); }
float CreatureObj::GetMoveSpdSide() { return spdMoveSide * GetSpeedFactor(); }
bool CreatureObj::IsInDialog() { return false; }
bool CreatureObj::HasMana(float amount) { return amount <= mana; }
void CreatureObj::SubtractMana(float amount) { mana -= amount; }
void CreatureObj::AddHealth(float amount) { health += amount; }
void CreatureObj::SetFacing(float angle) { facing = turnAngle = angle; }
bool CreatureObj::CombatTeamsHostile(int a, int b) { return a != b; }
int CreatureObj::GetNearestEnemy(float, float, bool) { return -1; }
