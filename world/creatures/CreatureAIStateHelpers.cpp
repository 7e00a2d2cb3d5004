// Placeholder bodies; the real ones replace this file.
#include "world/creatures/CreatureObj.h"

bool CreatureObj::IsStratBlockUsed(const KI_StratBlock& block) {
  // A block without entries still counts as used if one of its switch values is nonzero;
  // TriggerOnAttacked ignores attacks when this answers false.
  if (block.GetCount() > 0) return true;
  for (float value : block.switchValues)
    if (value != 0.0f) return true;
  return false;
}
bool CreatureObj::ActionsEqual(const KI_ActionData& a, const KI_ActionData& b) {
  return a.code == b.code && a.target.Get() == b.target.Get() && a.name == b.name &&
         a.position[0] == b.position[0] && a.position[1] == b.position[1] && a.positionGiven == b.positionGiven;
}
