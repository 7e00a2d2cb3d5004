// The engine's damage through the world-event queue: DealDamage queues a 60-byte damage event
// (kind 11) through AddNetEvent, and the event handler carries it out when the event walk
// reaches it. Payload, little-endian: 0 target id, 4 zero, 8 knockback, knockdown, stun,
// stunTime, 24 enterHitCycle, 25 the second flag, 26 two zero bytes, 28 slow, freeze, the
// damage value, 40 causer, 44 hit x, 48 hit y (both 32-bit integers), 52 direction x, 56
// direction y.
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/NumericCast.h"
#include "game/control/GameCtrl.h"
#include "game/data/DamageValues.h"
#include "world/control/WorldCtrl.h"

static_assert(std::endian::native == std::endian::little, "the damage event payload is little-endian");

namespace {

constexpr int32_t kDamageEventSize = 60;
constexpr int kLastObjectIndex = 999899;

template <class T>
void Put(uint8_t* payload, int offset, T value) {
  std::memcpy(payload + offset, &value, sizeof value);
}

template <class T>
T Get(const uint8_t* payload, int offset) {
  T value;
  std::memcpy(&value, payload + offset, sizeof value);
  return value;
}

}  // namespace

void GameCtrl::DealDamage(int targetId, int causerId, DamageValues* values, float x, float y, float dx, float dy) {
  if (!values || !world.GetObjSafe(targetId, "DealDamage", false)) return;
  // Every byte is written, the unused ones as 0, since the event may go out to the network.
  uint8_t payload[kDamageEventSize] = {};
  Put<int32_t>(payload, 0, targetId);
  Put(payload, 8, values->knockback);
  Put(payload, 12, values->knockdown);
  Put(payload, 16, values->stun);
  Put(payload, 20, values->stunTime);
  Put<uint8_t>(payload, 24, values->enterHitCycle ? 1 : 0);
  Put<uint8_t>(payload, 25, values->dealFactorApplied);
  Put(payload, 28, values->slow);
  Put(payload, 32, values->freeze);
  Put(payload, 36, values->GetValue());
  Put<int32_t>(payload, 40, causerId);
  // The two extra values travel as whole numbers.
  Put<int32_t>(payload, 44, TruncateToInt(x));
  Put<int32_t>(payload, 48, TruncateToInt(y));
  const float length = std::sqrt(dx * dx + dy * dy);
  Put(payload, 52, length > 0.0f ? dx / length : dx);
  Put(payload, 56, length > 0.0f ? dy / length : dy);
  AddNetEvent(WorldEvent(WorldEvent::kDamage, payload, kDamageEventSize));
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
  if (event->dataSize != kDamageEventSize || !event->data) {
    Warning("Invalid damage event of %i bytes", event->dataSize);
    return true;
  }
  const uint8_t* payload = event->data;
  float numbers[7];
  const int offsets[7] = {8, 12, 16, 20, 28, 32, 36};
  for (int i = 0; i < 7; ++i) numbers[i] = Get<float>(payload, offsets[i]);
  const Vec2 at{float(Get<int32_t>(payload, 44)), float(Get<int32_t>(payload, 48))};
  const Vec2 direction{Get<float>(payload, 52), Get<float>(payload, 56)};
  bool finite = std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(direction.x) && std::isfinite(direction.y);
  for (float v : numbers) finite = finite && std::isfinite(v);
  if (!finite) {
    Warning("Invalid damage event: values out of range");
    return true;
  }
  // The target may have gone since the damage was queued: it then gets nothing.
  WorldElem* target = world.GetObjSafe(Get<int32_t>(payload, 0), nullptr, false);
  if (!target) return true;
  int causer = Get<int32_t>(payload, 40);
  if (causer <= kLastObjectIndex && (causer < 0 || !world.IsObj(causer))) causer = -1;
  std::unique_ptr<DamageValues> values(NewDamageValues());
  if (!values) return true;
  values->knockback = numbers[0];
  values->knockdown = numbers[1];
  values->stun = numbers[2];
  values->stunTime = numbers[3];
  values->enterHitCycle = payload[24] != 0;
  values->dealFactorApplied = payload[25] != 0 ? 1 : 0;
  values->slow = numbers[4];
  values->freeze = numbers[5];
  values->SetValue(numbers[6]);
  world.DamageObj(target->objectId, values.get(), causer, &at, &direction, 0, -2);
  return true;
}

void GameCtrl::ResolveActionDamage(DamageValues*, const ActionAttack*, CreatureObj*) {}
