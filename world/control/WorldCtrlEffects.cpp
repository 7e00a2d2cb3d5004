// Effect spawning of the client build: a definition's mesh, particle and special elements
// become effect objects of the world's effect list, placed at the point or on the parent, and
// its sound is queued.
#include <cmath>

#include "world/control/WorldCtrl.h"

bool WorldCtrl::SpawnEffect(const char* name, float px, float py, float pz, float angle, WorldElemGridBase* parent,
                            double timeOffset, bool allElements) {
  VisualEffect* effect = effectSystem.FindEffect(name);
  if (!effect) {
    Warning("Effect '%s' not found", name ? name : "");
    return false;
  }
  SpawnObject(effect, px, py, pz, angle, parent, 0.0f, timeOffset, allElements);
  return true;
}

bool WorldCtrl::SpawnEffectAndCollect(const char* name, float px, float py, float pz, float angle,
                                      WorldElemGridBase* parent, float lifeTime, bool allElements) {
  VisualEffect* effect = effectSystem.FindEffect(name);
  if (!effect) {
    Warning("Effect '%s' not found", name ? name : "");
    return false;
  }
  spawnedEffectCount = 0;
  spawnDepth = 0;
  SpawnObject(effect, px, py, pz, angle, parent, lifeTime, 0.0, allElements);
  return true;
}

void WorldCtrl::SpawnObject(VisualEffect* effect, float px, float py, float pz, float angle,
                            WorldElemGridBase* parent, float lifeTime, double timeOffset, bool allElements) {
  if (!effect) return;
  if (spawnDepth == 0) {
    spawnedEffectCount = 0;
    spawnedEffects.clear();
  }
  ++spawnDepth;
  // With a parent the point is an offset in the parent's own frame: the effect objects keep it
  // as their offset (their transform adds the parent's place), the sound takes the world point.
  float worldX = px, worldY = py;
  if (parent) {
    const double p = parent->GetLocalAngle();
    const Vec2 at = parent->GetPos();
    worldX = float(double(px) * std::cos(p) - double(py) * std::sin(p)) + at.x;
    worldY = float(double(px) * std::sin(p) + double(py) * std::cos(p)) + at.y;
  }
  int total = 0;
  for (const int kind : {VisualEffect::kParticleEffect, VisualEffect::kMeshEffect, VisualEffect::kSpecialEffect}) {
    DynaMem<VisualEffectElement, 2, 1>& list = effect->GetElements(kind);
    for (int n = 0; n < list.GetCount(); ++n) {
      const int index = list.GetIdAt(n);
      const VisualEffectElement& element = *list.GetSlot(index);
      if ((element.m_BillBoard == 3 || element.m_BillBoard == 4) && !allElements) continue;
      const int count = element.m_Count > 0 ? element.m_Count : 0;
      for (int i = 0; i < count; ++i) {
        const float h = element.m_CountType == 1 ? NextRandomFloat() : (count > 1 ? float(i) / float(count - 1) : 0.0f);
        const double life = element.m_Life;
        const double start = (timeOffset + element.m_StartTime) * element.m_Speed;
        // An instance that would be over already is not made.
        if (life != 0.0 && start > element.m_BirthTime + double(element.m_BirthCountOff) * h + life) continue;
        const int id = NewEffectObj(effect, kind, index, px, py, pz, angle, parent);
        EffectObj* object = GetEffect(id);
        if (!object) Error("Invalid effect: %i", id);
        object->m_H = h;
        for (float& r : object->m_Random) r = NextRandomFloat();
        if (spawnDepth == 1 && int(spawnedEffects.size()) < kSpawnedEffectCapacity) {
          spawnedEffects.push_back(id);
          spawnedEffectCount = int32_t(spawnedEffects.size());
        }
        object->vsize = element.m_VSize;
        object->m_Time = start;
        if (lifeTime > 0.0f) object->timeOfDeath = GetGameTime() + double(lifeTime);
        object->changed = 1;
        object->m_Dirty = 1;
        object->UpdateTransform();
      }
      total += count;
    }
  }
  spawnCounter += total;
  if (!effect->m_Sound.IsEmpty()) QueueSoundEvent(effect->m_Sound.CStr(), 0, nullptr, worldX, worldY, true);
  --spawnDepth;
}
