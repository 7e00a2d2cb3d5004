// Placeholder bodies; the real ones replace this file.
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

bool CreatureObj::playerActionChanged = false;
int CreatureObj::DoAction(int type, const char*, WorldElem*, int, float) {
  actionState.actionCode = type;
  return 1;
}
void CreatureObj::ClearAction() {}
void CreatureObj::InterruptAction() {}
bool CreatureObj::DrawWeapon() { return true; }
bool CreatureObj::Jump(int) { return false; }
bool CreatureObj::Dodge(int) { return false; }
void CreatureObj::TickAI(float) {}
