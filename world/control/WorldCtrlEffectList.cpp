// The world's effect list: new effect objects, their deletion and their per-frame step.
#include <cmath>

#include "core/Random.h"
#include "engine/gfx/RVM_Matrix.h"
#include "world/control/WorldCtrl.h"

int WorldCtrl::NewEffectObj(VisualEffect* effect, int kind, int listIndex, float px, float py, float pz, float angle,
                            WorldElemGridBase* parent) {
  const int id = effectObjects.Add();
  EffectObj* object = effectObjects.GetSlot(id);
  object->world = this;
  object->objectId = id;
  object->m_Effect = effect;
  object->m_Kind = kind;
  object->m_ListIndex = listIndex;
  object->m_Element = effect ? effect->GetElement(kind, listIndex) : nullptr;
  object->m_Pos = {px, py, pz};
  object->m_Rotation[0] = object->m_Rotation[1] = 0.0f;
  object->m_Rotation[2] = std::sin(angle / 2.0f);
  object->m_Rotation[3] = std::cos(angle / 2.0f);
  object->angle = WrapAngle(angle);
  object->m_Active = 1;
  if (auto* carrier = parent ? dynamic_cast<WorldElem*>(parent) : nullptr) {
    WorldElem::AttachChild(carrier, object);
    object->backDraw *= carrier->backDraw;
    object->groundFlags = carrier->groundFlags;
    object->groundZ = carrier->groundZ;
  }
  g_EffectSystem = &effectSystem;
  return id;
}

void WorldCtrl::DelEffect(int id) {
  if (!effectObjects.GetSlot(id)) {
    Warning("Invalid effect id in DelEffect: %i", id);
    return;
  }
  effectObjects.Delete(id);
}

void WorldCtrl::UpdateEffects(float dt) {
  ++effectFrame;
  effectSpawnCount = 0;
  const int r4 = (int(tileW) * visibleTiles / 2 + 511) / 512 + 4;
  const float v = float(r4) - 0.5f;
  const Vec2 centre = GetViewCentre();
  const int cx = SweepCell(centre.x), cy = SweepCell(centre.y);
  for (int i = cx - r4; i <= cx + r4; ++i)
    for (int j = cy - r4; j <= cy + r4; ++j) {
      if (!IsCellInGrid(i, j)) continue;
      const float d = std::sqrt(float((i - cx) * (i - cx) + (j - cy) * (j - cy)));
      if (d > v) continue;
      VSD_GridCell& cell = *GetGridCell(i, j);
      // Deleting an effect takes it out of this list, so the walk goes backwards.
      for (int k = cell.effects.GetCount() - 1; k >= 0; --k) {
        auto* effect = static_cast<EffectObj*>(cell.effects.GetAt(k));
        if (!effect || effect->updateFrame == effectFrame) continue;
        if (effect->IsExpired()) {
          DelEffect(effect->objectId);
          continue;
        }
        effect->Update(dt);
        effect->UpdateFade(dt);
        effect->updateFrame = effectFrame;
        if (effect->timeOfDeath > 0.0) {
          const float rest = float(effect->timeOfDeath - GetGameTime());
          // The fade-out starts while the effect is still visible.
          if (rest < 0.2f && effect->GetOpacity() > 0.0f && effect->fadeSpeed == 0.0f) SetObjFade(effect, rest, true);
        }
        if (effect->parent.Get()) effect->UpdateTransform();
        // Emissions come from the effects of the inner cells only.
        if (d < v - 2.41421f) ScheduleEffectSpawns(*effect, dt);
      }
    }
  // The emissions after the walk, so that the effects they make are not walked this frame.
  for (int i = 0; i < effectSpawnCount; ++i) {
    const EffectSpawnRecord& spawn = effectSpawns[size_t(i)];
    EmitFromEffect(spawn.timeOffset, *spawn.effect, spawn.groundHeight, spawn.groundFlags);
  }
  effectSpawnCount = 0;
}

void WorldCtrl::SetEffectSpawnCapacity(int n) {
  effectSpawnCapacity = n > 0 ? n : 0;
  effectSpawns.assign(size_t(effectSpawnCapacity), EffectSpawnRecord());
  effectSpawnCount = 0;
}

void WorldCtrl::ScheduleEffectSpawns(EffectObj& effect, float dt) {
  const VisualEffectElement* element = effect.m_Element;
  if (!element || effectSystem.m_DetailLevel < element->m_DetailLevel) return;
  if (!element->m_EmitEffect && element->m_TraceNumber <= 0) return;
  const double r = element->m_EmitEffectPerTime;
  const double started = effect.m_Time - (element->m_BirthTime + double(element->m_BirthCountOff) * effect.m_H);
  if (!(r > 0.0) || started < 0.0) return;
  const double s = double(dt) * element->m_Speed;
  auto record = [&](double offset) {
    if (effectSpawnCount >= effectSpawnCapacity) return;
    EffectSpawnRecord& spawn = effectSpawns[size_t(effectSpawnCount++)];
    spawn.effect = &effect;
    spawn.timeOffset = offset;
    spawn.groundHeight = effect.GetGroundZ();
    spawn.groundFlags = effect.groundFlags;
  };
  if (element->m_EmitEffectRand) {
    int n = int(r * s);
    if (r * std::fmod(s, 1.0 / r) > RandomFloat01()) ++n;
    for (int k = 0; k < n; ++k) record(s * (RandomFloat01() * 0.5 - 0.25 + k + 0.5) / n);
    return;
  }
  const double p = 1.0 / r;
  const double phase = std::fmod(std::max(started - s, 0.0), p);
  if (s < p - phase) return;
  const double first = s - (p - phase);
  const int count = int(first / p) + 1;
  for (int j = element->m_TraceNumber > 0 ? count - 1 : 0; j < count; ++j) record(first - j * p);
}

void WorldCtrl::EmitFromEffect(double t, EffectObj& effect, float groundHeight, uint8_t groundFlags) {
  const VisualEffectElement* element = effect.m_Element;
  // Trail points belong to the effect system's trail sets; only child effects are spawned here.
  if (!element || element->m_TraceNumber > 0 || !element->m_EmitEffect) return;
  Vec3 offset;
  const float* volume = element->m_EmitEffectVolume;
  if (volume[0] != 0.0f || volume[1] != 0.0f || volume[2] != 0.0f) {
    const float u0 = NextRandomFloat(), u1 = NextRandomFloat(), u2 = NextRandomFloat();
    const Vec3 local{(u0 - 0.5f) * effect.m_Size[0] * volume[0], (u1 - 0.5f) * effect.m_Size[1] * volume[1],
                     (u2 - 0.5f) * effect.m_Size[2] * volume[2]};
    RVM_Matrix rotation;
    rotation.SetRotationQuaternion(
        RVM_Quaternion{effect.m_Rotation[0], effect.m_Rotation[1], effect.m_Rotation[2], effect.m_Rotation[3]});
    offset = TransformCoord(rotation, local);
  }
  const Vec3 base{effect.m_Pos.x, effect.m_Pos.y, effect.m_Pos.z - effect.GetGroundZ()};
  const Vec3 at = base + offset;
  (void)groundHeight;
  (void)groundFlags;
  SpawnObject(element->m_EmitEffect, at.x, at.y, at.z, effect.GetAngle(), nullptr, 0.0f, t, true);
}
