// Damage dealt through the world-event queue: the damage record that DealDamage queues and
// its execution when the event walk reaches it.
#include <cmath>
#include <cstring>

#include "game/control/GameCtrl.h"
#include "game/data/DamageValues.h"
#include "world/control/WorldCtrl.h"

namespace {

// The damage event's payload: 60 bytes.
struct DamageEventRecord {
  int32_t targetId, targetRnd;
  int32_t causerId, causerRnd;
  float amount;
  float knockback, knockdown, stun, stunTime, slow, freeze;
  float x, y, dx, dy;
};
static_assert(sizeof(DamageEventRecord) == 60);

}  // namespace

void GameCtrl::DealDamage(int targetId, int causerId, DamageValues* values, float x, float y, float dx, float dy) {
  WorldElem* target = world.GetObjSafe(targetId, "DealDamage", false);
  if (!target || !values) return;
  DamageEventRecord record{};
  const ObjIdentifier t = WorldCtrl::MakeObjIdentifier(target);
  record.targetId = t.id;
  record.targetRnd = t.MyRnd;
  record.causerId = causerId;
  record.causerRnd = 0;
  if (causerId >= 0 && causerId <= 999899)
    if (WorldElem* causer = world.GetObjSafe(causerId, "DealDamage", false))
      record.causerRnd = WorldCtrl::MakeObjIdentifier(causer).MyRnd;
  record.amount = values->GetValue();
  record.knockback = values->knockback;
  record.knockdown = values->knockdown;
  record.stun = values->stun;
  record.stunTime = values->stunTime;
  record.slow = values->slow;
  record.freeze = values->freeze;
  record.x = x;
  record.y = y;
  const float length = std::sqrt(dx * dx + dy * dy);
  record.dx = length > 0.0f ? dx / length : 0.0f;
  record.dy = length > 0.0f ? dy / length : 0.0f;
  AddNetEvent(WorldEvent(WorldEvent::kDamage, &record, int32_t(sizeof record)));
}

bool GameCtrl::HandleWorldEvent(WorldEvent* event) {
  if (event && event->type == WorldEvent::kPickup) {
    if (event->dataSize != int32_t(sizeof(PickupEventRecord)) || !event->data) {
      Warning("Invalid pick-up event of %i bytes", event->dataSize);
      return true;
    }
    PickupEventRecord record;
    std::memcpy(&record, event->data, sizeof record);
    ProcessPickupEvent(record, false);
    return true;
  }
  if (!event || event->type != WorldEvent::kDamage) return true;
  if (event->dataSize != int32_t(sizeof(DamageEventRecord)) || !event->data) {
    Warning("Invalid damage event of %i bytes", event->dataSize);
    return true;
  }
  DamageEventRecord record;
  std::memcpy(&record, event->data, sizeof record);
  // The target may have gone since the damage was queued: it then gets nothing.
  WorldElem* target = world.GetObjByIdentifier(ObjIdentifier{record.targetId, record.targetRnd});
  if (!target) return true;
  int causer = record.causerId;
  if (causer >= 0 && causer <= 999899 && !world.GetObjByIdentifier(ObjIdentifier{causer, record.causerRnd}))
    causer = -1;
  DamageValues* values = NewDamageValues();
  if (!values) return true;
  values->SetValue(record.amount);
  values->knockback = record.knockback;
  values->knockdown = record.knockdown;
  values->stun = record.stun;
  values->stunTime = record.stunTime;
  values->slow = record.slow;
  values->freeze = record.freeze;
  const Vec2 at{record.x, record.y}, direction{record.dx, record.dy};
  world.DamageObj(target->objectId, values, causer, &at, &direction, 0, -2);
  delete values;
  return true;
}
