// An element's auto action: the parts of an action entry fired on the world clock, repeating
// with the entry's duration as the period, and the memory of the targets an action's attacks
// hit under their serial numbers.

#include <cmath>

#include "game/data/ActionEntry.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/WorldElem.h"

bool WorldElem::CheckAndRecordHit(WorldElem* target, int32_t serial) {
  for (const HitRecord& record : hitRecords)
    if (record.target.Get() == target && record.serial == serial) return true;
  HitRecord record;
  record.target.Set(target);
  record.serial = serial;
  hitRecords.push_back(record);
  return false;
}

void WorldElem::RunAutoAction(float dt) {
  if (autoActionCount == 0 || autoAction.IsEmpty() || !world) return;
  const ActionEntry* entry = world->GetActionEntry(autoAction, true);
  if (!entry) return;
  const double period = std::fabs(double(entry->duration));
  // Without a period there is no clock to place the parts on.
  if (!(period > 0.0)) {
    Warning("Auto action '%s' has no duration", autoAction.CStr());
    return;
  }
  // The element's clock start is the phase offset of its auto action.
  double phase = std::fmod(GetGameTime() - creationTime + clockStart, period);
  if (phase < 0.0) phase += period;
  CreatureObj::FireActionParts(*entry, this, phase, dt, double(entry->duration), true);
  if (autoActionCount > 0 && dt != 0.0f) {
    const bool wrapped = dt > 0.0f ? double(dt) >= period - phase : phase < -double(dt);
    if (wrapped) {
      --autoActionCount;
      hitRecords.clear();
    }
  }
}
