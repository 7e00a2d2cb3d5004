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
  return SpawnEffectDefinition(effect, px, py, pz, angle, parent, lifeTime, allElements);
}

bool WorldCtrl::SpawnEffectDefinition(VisualEffect* effect, float px, float py, float pz, float angle,
                                      WorldElemGridBase* parent, float lifeTime, bool allElements) {
  if (!effect) return false;
  // The spawn counts as a top-level one, so that its objects are collected even when a spawn
  // is running (or one was cut off by an error); the running one's depth comes back after it.
  const int32_t depth = spawnDepth;
  spawnedEffectCount = 0;
  spawnDepth = 0;
  SpawnObject(effect, px, py, pz, angle, parent, lifeTime, 0.0, allElements);
  spawnDepth = depth;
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
  // Shared random values: those the definition asks for are drawn once for all its objects.
  float shared[4];
  for (int i = 0; i < 4; ++i) shared[i] = (effect->m_ShareRandomValues >> i) & 1 ? NextRandomFloat() : -1.0f;
  int total = 0;
  auto spawnList = [&](auto& list, int kind) {
    for (int n = 0; n < list.GetCount(); ++n) {
      const int index = list.GetIdAt(n);
      VisualEffectElement& element = *list.GetSlot(index);
      if ((element.BillBoard == 3 || element.BillBoard == 4) && !allElements) continue;
      SpawnEffectElement(effect, element, kind, index, px, py, pz, angle, parent, lifeTime, timeOffset, shared);
      total += element.Count > 0 ? element.Count : 0;
    }
  };
  spawnList(effect->m_Particles, VisualEffectElement::kParticle);
  spawnList(effect->m_Meshes, VisualEffectElement::kMesh);
  spawnList(effect->m_Specials, VisualEffectElement::kSpecial);
  spawnCounter += total;
  if (!effect->m_Sound.IsEmpty()) QueueSoundEvent(effect->m_Sound.CStr(), 0, nullptr, worldX, worldY, true);
  --spawnDepth;
}

void WorldCtrl::SpawnEffectElement(VisualEffect* effect, VisualEffectElement& element, int kind, int listIndex,
                                   float px, float py, float pz, float angle, WorldElemGridBase* parent,
                                   float lifeTime, double timeOffset, const float shared[4]) {
  const int count = element.Count > 0 ? element.Count : 0;
  for (int i = 0; i < count; ++i) {
    const float h = element.CountType == 1 ? NextRandomFloat() : (count > 1 ? float(i) / float(count - 1) : 0.0f);
    const double life = element.GetLife(h);
    const double start = (timeOffset + element.StartTime) * element.Speed;
    // An instance that would be over already is not made.
    if (life != 0.0 && start > element.GetBirth(h) + life) continue;
    const int id = NewEffectObj(effect, kind, listIndex, px, py, pz, angle, parent);
    EffectObj* object = GetEffect(id);
    if (!object) Error("Invalid effect: %i", id);
    object->m_CountIndex = h;
    for (int r = 0; r < 4; ++r) object->m_Random[r] = shared && shared[r] >= 0.0f ? shared[r] : NextRandomFloat();
    if (spawnDepth == 1 && int(spawnedEffects.size()) < kSpawnedEffectCapacity) {
      spawnedEffects.push_back(id);
      spawnedEffectCount = int32_t(spawnedEffects.size());
    }
    if (element.traceColumn > 0) object->m_TraceBlock += (spawnCounter + i) * 3 + element.TraceEffectId;
    object->vsize = element.vsize;
    object->m_Time = start;
    if (lifeTime > 0.0f) object->timeOfDeath = GetGameTime() + double(lifeTime);
    object->changed = 1;
    object->m_Dirty = 1;
    object->UpdateTransform();
    object->Update();
    // Pre-roll: what the object would have emitted since its birth. Emissions of emissions
    // stop at a fixed spawn depth, so an effect that emits itself ends.
    const double age = start - element.GetBirth(h);
    if (age < 0.0 || (!element.emittedEffect && element.traceColumn <= 0) || spawnDepth > kMaxEmitDepth) continue;
    int64_t emissions = int64_t(std::fmin(double(element.EmitEffectPerTime) * age, double(kMaxPreRoll)));
    if (emissions <= 0 && element.traceColumn > 0) emissions = 1;
    for (int64_t k = 0; k < emissions; ++k) {
      const double j = element.EmitEffectRand ? double(NextRandomFloat()) * 0.5 - 0.25 : 0.0;
      EmitFromEffect(age * (double(k) + 0.5 + j) / double(emissions), *object, object->GetGroundZ(),
                     object->groundFlags);
    }
  }
}

EffectObj* WorldCtrl::NewEffect() { return GetEffect(NewEffectObj(nullptr, 0, -1, 0.0f, 0.0f, 0.0f, 0.0f, nullptr)); }
