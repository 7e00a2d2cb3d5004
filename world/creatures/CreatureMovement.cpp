// Placeholder bodies; the real ones replace this file.
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

bool CreatureObj::SetMovement(int code, float, WorldElem*, int, float, const float*, const float*, float, float) {
  actionState.movementCode = code;
  return true;
}
void CreatureObj::ExecuteMovement(float) {}
bool CreatureObj::RequestCycle(int) { return true; }
void CreatureObj::PlayStanceCycle() {}
void CreatureObj::ReplayCycles() {}
void CreatureObj::SetBoredCycle() {}
