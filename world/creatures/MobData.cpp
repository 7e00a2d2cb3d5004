// Mobs: joining and leaving, and the pruning of members that died.
#include "world/creatures/MobData.h"

#include "core/Error.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"

void CreatureObj::JoinMob(InputCtrl* controller) {
  MobData* current = mob.Get();
  WorldElem* enemy = lastEnemy.Get();
  if (current && current->name.EqualsNoCase(strategyName) && current->enemy.Get() == enemy) return;
  if (current) current->RemoveCreature(this);
  if (!controller || !enemy || strategyName.IsEmpty()) return;
  if (MobData* joined = controller->FindOrCreateMob(strategyName.CStr(), enemy)) joined->AddCreature(this);
}

MobData::MobData() = default;
MobData::~MobData() = default;

MobData::MobData(const MobData& other) = default;
MobData& MobData::operator=(const MobData& other) = default;

void MobData::AddCreature(CreatureObj* creature) {
  if (!creature) return;
  // A creature is at most once in the list: the slot noted when it was added holds it, or a
  // walk finds it.
  SmartPtr<CreatureObj>* noted = members.GetSlot(creature->mobSlot);
  bool present = noted && noted->Get() == creature;
  for (int i = 0; i < members.GetCount() && !present; ++i) present = members.GetAt(i)->Get() == creature;
  if (!present) {
    const int slot = members.Add();
    members.GetSlot(slot)->Set(creature);
    creature->mobSlot = slot;
  }
  creature->mob = this;
}

// Removing a creature that is not (or no longer) a member only warns: a second removal must
// not end the game.
void MobData::RemoveCreature(CreatureObj* creature) {
  if (!creature) return;
  SmartPtr<CreatureObj>* noted = members.GetSlot(creature->mobSlot);
  int found = noted && noted->Get() == creature ? creature->mobSlot : -1;
  for (int slot = 0; slot < members.GetCapacity() && found < 0; ++slot)
    if (SmartPtr<CreatureObj>* member = members.GetSlot(slot); member && member->Get() == creature) found = slot;
  if (found >= 0)
    members.Delete(found);
  else
    ErrorClassSimple().Warning("Can not delete object nr: %i", found);
  if (creature->mob.Get() == this) creature->mob = nullptr;
}

void MobData::PruneMembers() {
  for (int slot = 0; slot < members.GetCapacity(); ++slot)
    if (SmartPtr<CreatureObj>* member = members.GetSlot(slot); member && !member->Get()) members.Delete(slot);
}
