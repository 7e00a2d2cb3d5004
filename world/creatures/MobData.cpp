// Placeholder bodies; the real ones replace this file.
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

void CreatureObj::JoinMob(InputCtrl*) {}
void MobData::AddCreature(CreatureObj*) {}
void MobData::RemoveCreature(CreatureObj*) {}
void MobData::PruneMembers() {}
MobData::MobData() = default;
MobData::~MobData() = default;
MobData::MobData(const MobData& other) = default;
MobData& MobData::operator=(const MobData& other) = default;
