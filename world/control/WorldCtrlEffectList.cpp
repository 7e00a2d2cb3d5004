// The world's effect list: new effect objects, their deletion and their per-frame step.
#include <cmath>

#include "core/Random.h"
#include "engine/gfx/RVM_Matrix.h"
#include "engine/scene/RVM_3dObject.h"
#include "world/control/WorldCtrl.h"

// Fills in identity, definition and placement only; SpawnEffectElement sets the clock, random
// values and lifetime afterwards and then updates the transform. A null effect leaves m_Element
// null, which the emission methods below treat as nothing to emit. The returned id is the list
// slot, resolved again through GetEffect.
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
  object->m_Origin = {px, py, pz};
  // A turn about the z axis, stored as half-angle sine and cosine: a quarter turn gives z and w of
  // about 0.707 each.
  object->m_Orientation = RVM_Quaternion{0.0f, 0.0f, std::sin(angle / 2.0f), std::cos(angle / 2.0f)};
  object->angle = WrapAngle(angle);
  object->m_Active = 1;
  if (auto* carrier = parent ? dynamic_cast<WorldElem*>(parent) : nullptr) {
    WorldElem::AttachChild(carrier, object);
    // The factor multiplies rather than replaces, so a carrier at 0.5 halves the effect's own
    // value.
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
  // Half the visible width in 512-unit cells, rounded up, plus four: 40 tiles of 64 units give
  // (1280 + 511) / 512 = 3, so r4 is 7 and the sweep radius v is 6.5.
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
        // The frame stamp keeps an effect that turns up again during the same sweep from being
        // advanced twice.
        if (!effect || effect->updateFrame == effectFrame) continue;
        if (effect->IsExpired()) {
          DelEffect(effect->objectId);
          continue;
        }
        effect->Advance(dt);
        effect->UpdateFade(dt);
        effect->updateFrame = effectFrame;
        // A timeOfDeath of zero means no time limit. The fadeSpeed test below keeps a fade that is
        // already running from being restarted on each later frame.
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
  effectSpawnCount = 0;  // The world's trails age with the effects that feed them and fade out once they stop.
  effectSystem.GetTraces().Update(dt);
}

// The array keeps this size during a sweep, and a count of zero or less turns scheduled emission
// off. Requests still waiting are dropped.
void WorldCtrl::SetEffectSpawnCapacity(int n) {
  effectSpawnCapacity = n > 0 ? n : 0;
  effectSpawns.assign(size_t(effectSpawnCapacity), EffectSpawnRecord());
  effectSpawnCount = 0;
}

// Works out which emissions fell inside the step just made and records each with its offset, the
// time that has passed since it was due. Nothing is spawned here; UpdateEffects does that after
// its walk.
void WorldCtrl::ScheduleEffectSpawns(EffectObj& effect, float dt) {
  const VisualEffectElement* element = effect.m_Element;
  if (!element || effectSystem.m_DetailLevel < element->DetailLevel) return;
  if (!element->emittedEffect && element->traceColumn <= 0) return;
  const double r = element->EmitEffectPerTime;
  const double started = effect.m_Time - (element->BirthTime + double(element->BirthCountOff) * effect.m_CountIndex);
  // The positive rate is needed for the divisions by r below, and a negative started means the
  // birth delay of this instance is still running.
  if (!(r > 0.0) || started < 0.0) return;
  const double s = double(dt) * element->Speed;
  auto record = [&](double offset) {
    // Once the records are used up, further emissions of this frame are lost, not postponed.
    if (effectSpawnCount >= effectSpawnCapacity) return;
    EffectSpawnRecord& spawn = effectSpawns[size_t(effectSpawnCount++)];
    spawn.effect = &effect;
    spawn.timeOffset = offset;
    spawn.groundHeight = effect.GetGroundZ();
    spawn.groundFlags = effect.groundFlags;
  };
  if (element->EmitEffectRand) {
    // The whole part of r * s is certain and the fraction is a chance: rate 10 over 0.25 gives two
    // emissions and a third half of the time. Each is jittered within its own share of the step,
    // and with n at zero the loop, and so its division, is never reached.
    int n = int(r * s);
    if (r * std::fmod(s, 1.0 / r) > RandomFloat01()) ++n;
    for (int k = 0; k < n; ++k) record(s * (RandomFloat01() * 0.5 - 0.25 + k + 0.5) / n);
    return;
  }
  // With r = 10, s = 0.25 and started = 0.32, the step began 0.07 into a period, so first is 0.22
  // and the offsets are 0.22, 0.12 and 0.02. A trail takes just the last, most recent one.
  const double p = 1.0 / r;
  const double phase = std::fmod(std::max(started - s, 0.0), p);
  if (s < p - phase) return;
  const double first = s - (p - phase);
  const int count = int(first / p) + 1;
  for (int j = element->traceColumn > 0 ? count - 1 : 0; j < count; ++j) record(first - j * p);
}

// Also called by the pre-roll in SpawnEffectElement, with t again counting back from the object's
// present time. A trail column takes precedence: such an element adds a trail point and returns
// without spawning its emitted effect.
void WorldCtrl::EmitFromEffect(double t, EffectObj& effect, float groundHeight, uint8_t groundFlags) {
  const VisualEffectElement* element = effect.m_Element;
  if (!element) return;
  (void)groundHeight;
  (void)groundFlags;
  if (element->traceColumn > 0) {
    // A trail point where the object was t seconds ago, in its element's trail column of the
    // object's trail.
    const char* texture = element->EmitEffect.GetLength() > 6 ? element->EmitEffect.CStr() + 6 : "";
    const Vec3 at = effect.GetPositionAt(-t);
    // A late point has already used up part of its life: lifetime 2 and t = 0.5 leave 1.5.
    const float remaining = element->TraceEffectLifeTime - float(t);
    TraceEffectParams params;
    params.stretch = element->TraceEffectFlag;
    params.texScale = element->TraceEffectTexScale;
    params.fadeIn = element->TraceEffectFadeIn;
    params.fadeOut = element->TraceEffectFadeOut;
    params.totalLife = element->TraceEffectTotalLifeTime;
    params.totalFadeOut = element->TraceEffectTotalFadeOut;
    params.totalFadeIn[0] = element->TraceEffectTotalFadeIn[0];
    params.totalFadeIn[1] = element->TraceEffectTotalFadeIn[1];
    params.shader = element->TraceEffectShader;
    // traceColumn counts from one, since zero stands for no trail.
    const int column = element->traceColumn - 1;
    if (element->TraceEffectWidth <= 0.0f) {
      effectSystem.AddTracePoint(texture, effect.m_TraceBlock, column, at, element->TraceEffectLifeTime, remaining,
                                 &params);
    } else {
      effectSystem.AddTracePointFromEffect(texture, effect.m_TraceBlock, column, at, GetViewDirection(),
                                           element->TraceEffectWidth * 0.5f, element->TraceEffectLifeTime, remaining,
                                           &params);
    }
    return;
  }
  if (!element->emittedEffect) return;
  const Vec3& volume = element->EmitEffectVolume;
  const float u0 = NextRandomFloat(), u1 = NextRandomFloat(), u2 = NextRandomFloat();
  // The box is centred on the emitter: a draw of 0.75 with scale 2 and volume 4 gives an offset of
  // 2.
  const Vec3 local{(u0 - 0.5f) * effect.m_Scale.x * volume.x, (u1 - 0.5f) * effect.m_Scale.y * volume.y,
                   (u2 - 0.5f) * effect.m_Scale.z * volume.z};
  WorldElemGridBase* root = effect.parent.Get() ? effect.GetRootParent(true) : nullptr;
  const bool rootCounts =
      root && root != &effect && root->elementType != kElemEffect && root->elementType != kElemNone;
  RVM_Quaternion rotation = QuatMultiply(effect.m_Rotation, effect.m_Orientation);
  Vec3 base;
  float spawnAngle = 0.0f;
  WorldElemGridBase* spawnParent = nullptr;
  if (element->EmitEffectLocal && rootCounts) {
    // In the frame of the root carrier: the object's place relative to it, turned back by the
    // carrier's heading, so the emitted effect moves with the carrier.
    const double a = -double(root->GetAngle());
    const Vec3 relative{effect.m_Origin.x - effect.parentOffset.x, effect.m_Origin.y - effect.parentOffset.y,
                        effect.m_Origin.z - effect.parentOffset.z};
    // With the carrier heading a quarter turn, a relative place of (0, 1) becomes (1, 0);
    // SpawnObject's parent handling expects such an offset in the parent's frame.
    base = {float(relative.x * std::cos(a) - relative.y * std::sin(a)),
            float(relative.x * std::sin(a) + relative.y * std::cos(a)), relative.z};
    // The same turn back is applied to the rotation, so the random volume offset lies in the
    // carrier's frame too.
    rotation = QuatMultiply(rotation, RVM_Quaternion{0.0f, 0.0f, float(std::sin(a / 2.0)), float(std::cos(a / 2.0))});
    spawnParent = root;
  } else {
    base = effect.GetPositionAt(-t);
    base.z -= effect.GetGroundZ();
    spawnAngle = effect.GetAngle();
  }
  RVM_Matrix turn;
  turn.SetRotationQuaternion(rotation);
  const Vec3 at = base + TransformCoord(turn, local);
  // Passing t as the time offset starts the new effect as old as its emission, and
  // SpawnEffectElement leaves out instances already over by then. Their pre-roll can come back
  // here, until the spawn depth limit ends the chain.
  SpawnObject(element->emittedEffect, at.x, at.y, at.z, spawnAngle, spawnParent, 0.0f, t, true);
}
