// The damage world events on any bytes: the first byte chooses the event, the rest is its
// payload. The game's direct (kind 11) and area (kind 1) payloads are read, written again and
// read back (the two reads must agree), and the damage they carry is dealt in a world with a
// creature and an object; the engine's own damage (kind 11) and pick-up (kind 5) payloads go
// through the engine controller's event handler.
#include <cstdint>
#include <cstring>

#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "game/control/GameCtrl.h"
#include "game/data/DamageValues.h"
#include "game/rules/DamageEvents_KX.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/DamageValues_KX.h"
#include "world/objects/ItemObj.h"

namespace {

GameCtrl* g_Ctrl = nullptr;

// The world's two elements, made again for every input so that a hit that moves or kills
// one does not change the next input's run.
void ResetWorld(WorldCtrl& world) {
  world.ClearWorldEvents();
  for (int id = 0; id < 4; ++id)
    if (world.IsObj(id)) world.DelObj(id, true);
  auto* creature = new CreatureObj();
  creature->x = 100.0f, creature->y = 100.0f;
  world.AddObj(creature, 1, false);
  auto* object = new ItemObj();
  object->x = 140.0f, object->y = 100.0f;
  world.AddObj(object, 1, false);
}

bool Same(const DamageEventValues_KX& a, const DamageEventValues_KX& b) {
  return std::memcmp(&a.knockback, &b.knockback, 16) == 0 && a.enterHitCycle == b.enterHitCycle &&
         a.dealFactorApplied == b.dealFactorApplied && a.slow == b.slow && a.freeze == b.freeze &&
         std::memcmp(&a.damPoison, &b.damPoison, 32) == 0 && a.damPhys[0] == b.damPhys[0] &&
         a.damPhys[1] == b.damPhys[1];
}

void DirectDamage(WorldCtrl& world, const uint8_t* data, int32_t size) {
  DirectDamageEvent_KX e;
  if (!e.FromPayload(data, size)) return;
  const WorldEvent again = e.ToEvent();
  DirectDamageEvent_KX back;
  if (!back.FromPayload(again.data, again.dataSize) || !Same(back.damage, e.damage) || !(back.target == e.target) ||
      back.causer != e.causer || !(back.causerId == e.causerId))
    __builtin_trap();
  WorldElem* target = world.GetObjSafe(e.target.id, nullptr, false);
  if (!target) return;
  DamageValues_KX values;
  e.damage.To(values);
  world.DamageObj(target->objectId, &values, e.causer <= 999899 ? -1 : e.causer, &e.hit, &e.direction, 0, -2);
}

void AreaDamage(WorldCtrl& world, const uint8_t* data, int32_t size) {
  AreaDamageEvent_KX e;
  if (!e.FromPayload(data, size)) return;
  const WorldEvent again = e.ToEvent();
  AreaDamageEvent_KX back;
  if (!back.FromPayload(again.data, again.dataSize) || !Same(back.damage, e.damage) || back.radius != e.radius ||
      back.attackId != e.attackId)
    __builtin_trap();
  DamageValues_KX values;
  e.damage.To(values);
  world.DamageAll(&values, e.radius, -1, e.innerOffset, 0, false, e.attackId, -2, e.centre.x, e.centre.y);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_Ctrl = fuzz::KeepController([] { return new GameCtrl(); });
  g_Ctrl->GetWorld().ResetElementGrid(8, 8);
  g_Ctrl->GetWorld().ActivateAllCells();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  if (size < 1 || size > 4096) return 0;
  WorldCtrl& world = g_Ctrl->GetWorld();
  ResetWorld(world);
  const uint8_t* payload = data + 1;
  const int32_t length = int32_t(size - 1);
  try {
    switch (data[0] % 4) {
      case 0:
        AreaDamage(world, payload, length);
        break;
      case 1:
        DirectDamage(world, payload, length);
        break;
      case 2: {
        WorldEvent event(WorldEvent::kDamage, payload, length);
        g_Ctrl->HandleWorldEvent(&event);
        break;
      }
      default: {
        WorldEvent event(WorldEvent::kPickup, payload, length);
        g_Ctrl->HandleWorldEvent(&event);
        break;
      }
    }
  } catch (const ErrorMsg&) {
  }
  return 0;
}
