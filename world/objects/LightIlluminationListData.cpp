// The per-light value caches of lit elements.
#include "world/objects/LightIlluminationListData.h"

namespace {
// The slot of the light's entry, -1 when the list holds none.
int SlotOf(LightIlluminationListData::List& list, const VSD_LightSource& light) {
  for (int slot = 0; slot < list.GetCapacity(); ++slot) {
    const LightIlluminationListData* entry = list.GetSlot(slot);
    if (entry && entry->light.Get() == &light) return slot;
  }
  return -1;
}
}  // namespace

void LightIlluminationListData::Store(List& list, VSD_LightSource& light, float value) {
  if (light.lightUpdate == kUncachedLightUpdate) return;
  const int slot = SlotOf(list, light);
  LightIlluminationListData* entry = slot >= 0 ? list.GetSlot(slot) : list.GetSlot(list.Add());
  if (!entry) return;
  const Vec2 p = light.GetPos();
  entry->light = &light;
  entry->x = p.x;
  entry->y = p.y;
  entry->angle = light.GetAngle();
  entry->value = value;
}

float LightIlluminationListData::Lookup(List& list, VSD_LightSource& light) {
  if (light.lightUpdate == kUncachedLightUpdate) return -1.0f;
  const int slot = SlotOf(list, light);
  if (slot < 0) return -1.0f;
  const LightIlluminationListData& entry = *list.GetSlot(slot);
  const Vec2 p = light.GetPos();
  if (entry.x == p.x && entry.y == p.y && entry.angle == light.GetAngle()) return entry.value;
  list.Delete(slot);
  return -1.0f;
}

void LightIlluminationListData::Purge(List& list) {
  for (int slot = 0; slot < list.GetCapacity(); ++slot) {
    const LightIlluminationListData* entry = list.GetSlot(slot);
    if (entry && !entry->light) list.Delete(slot);
  }
}
