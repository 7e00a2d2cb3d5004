// The emitters of a scene object as its draw places and fires them: effects and weapon trails
// that follow a bone of the model. A moving emitter's path is filled one frame late along a
// Catmull-Rom curve through its draw positions, older points getting older emissions.
#include <algorithm>
#include <cmath>

#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_Mesh.h"
#include "world/control/WorldCtrl.h"
#include "world/objects/SceneObject.h"

namespace {

// Beyond this jump between two draws (a teleport) the path is left empty.
constexpr float kMaxFilledSegment = 200.0f;

// The cubic Hermite curve from p0 with tangent m0 to p1 with tangent m1 at s in [0, 1].
Vec3 Hermite(const Vec3& p0, const Vec3& m0, const Vec3& p1, const Vec3& m1, float s) {
  const float s2 = s * s, s3 = s2 * s;
  return p0 * (2 * s3 - 3 * s2 + 1) + m0 * (s3 - 2 * s2 + s) + p1 * (-2 * s3 + 3 * s2) + m1 * (s3 - s2);
}

}  // namespace

void SceneObject::EmitAt(float px, float py, float pz, float timeOffset, EffectEmitterInfo& entry) {
  if (!entry.traceTexture.IsEmpty()) {
    // A ribbon needs two edges: the emitters 1 and 2 of an object (say a blade's hilt and tip)
    // are the two edges of its trail 0, the emitters 3 and 4 those of trail 1, and so on.
    TraceEffectParams params;
    params.stretch = entry.traceFlag ? 1 : 0;
    params.texScale = entry.traceTexScale;
    const int id = entry.emitterNumber < 0 ? -1 : entry.emitterNumber / 2;
    traceEffects.AddTracePoint(entry.traceTexture.CStr(), id, entry.emitterNumber & 1,
                               Vec3{px, py, pz + GetGroundZ()}, entry.traceLifeTime,
                               entry.traceLifeTime - timeOffset, &params);
  } else if (entry.effect && world) {
    world->SpawnObject(entry.effect, px, py, pz + GetGroundZ(), GetAngle(), nullptr, 0.0f, double(timeOffset),
                       true);
  }
}

void SceneObject::Update(float dt) {
  const SmartGuard self(this);
  WorldElem::Update(dt);
  if (!self) return;
  traceEffects.Update(dt);
}

void SceneObject::UpdateEmitters() {
  if (emitters.GetCount() == 0) return;
  const float dt = world ? world->frameTime : 0.0f;
  RVM_3dScene* scene = GetScene();
  RVM_Matrix toModel = RVM_Matrix::Identity();
  if (scene) {
    toModel = scene->worldMatrix;
    toModel.Invert();
  }
  const Vec2 p = GetPos();
  const float height = GetZ();
  // First pass: this draw's points, the emissions due now and the longest trail path.
  float longest = 0.0f;
  for (int i = 0; i < emitters.GetCount(); ++i) {
    EffectEmitterInfo& e = *emitters.GetAt(i);
    if (!e.emitNow && !(e.GetDensity() > 0.0f)) continue;
    Vec3 local{e.position[0], e.position[1], e.position[2]};
    RVM_3dObject* bone = e.bone ? e.bone : e.meshObject;
    if (bone) local = TransformCoord(bone->worldMatrix * toModel, local);
    const Vec3 placed = ModelToElement(local);
    e.newPoint = Vec3{placed.x + p.x, placed.y + p.y, placed.z + height};
    if (e.emitNow) EmitAt(e.newPoint.x, e.newPoint.y, e.newPoint.z, 0.0f, e);
    if (e.GetDensity() > 0.0f && !e.traceTexture.IsEmpty())
      longest = std::max(longest, Length(e.currentPoint - e.previousPoint) + e.carriedDistance);
  }
  // Second pass: the path between the last two draw points.
  for (int i = 0; i < emitters.GetCount(); ++i) {
    EffectEmitterInfo& e = *emitters.GetAt(i);
    const float q = e.GetDensity();
    if (!(q > 0.0f)) continue;
    const bool trail = !e.traceTexture.IsEmpty();
    const int u = e.updateCount;
    if (e.ended && u < 2) {
      const float L = trail ? longest : Length(e.currentPoint - e.newPoint) + e.carriedDistance;
      const int n = int(q * L);
      e.carriedDistance = std::max(L - float(n) / q, 0.0f);
      for (int k = 1; k <= n; ++k) {
        const float s = float(k) / float(n);
        const Vec3 at = e.newPoint + (e.currentPoint - e.newPoint) * s;
        EmitAt(at.x, at.y, at.z, (1.0f - s) * dt, e);
      }
    } else if (u >= 2) {
      const Vec3 t = (e.newPoint - e.previousPoint) * 0.5f;
      if (u == 2) e.previousTangent = (e.currentPoint - e.previousPoint) - t;
      const float L = Length(e.currentPoint - e.previousPoint);
      if (L < kMaxFilledSegment) {
        int n = 0;
        if (trail) {
          n = int(q * longest);
          e.carriedDistance = std::max(longest - float(n) / q, 0.0f);
        } else {
          n = int(q * (L + e.carriedDistance));
          e.carriedDistance = std::max(L + e.carriedDistance - float(n) / q, 0.0f);
        }
        const float age = std::clamp(dt, 0.0f, 0.1f);
        for (int k = 1; k <= n; ++k) {
          const float s = float(k) / float(n);
          const Vec3 at = Hermite(e.previousPoint, e.previousTangent * 2.0f, e.currentPoint, t * 2.0f, s);
          EmitAt(at.x, at.y, at.z, (1.0f - s) * age, e);
        }
      } else {
        e.carriedDistance = 0.0f;
      }
      e.previousTangent = t;
    }
    e.previousPoint = e.currentPoint;
  }
  // Third pass: the draw is counted and the ended entries go.
  for (int i = emitters.GetCount() - 1; i >= 0; --i) {
    EffectEmitterInfo& e = *emitters.GetAt(i);
    ++e.updateCount;
    e.currentPoint = e.newPoint;
    e.emitNow = false;
    if (e.ended) emitters.Delete(emitters.GetIdAt(i));
  }
}

int32_t SceneObject::SetSpecialMark(int16_t mark, float height) {
  if (mark != specialMark) height += GetCombinedScale().z * GetVSize() + modelOffset.z;
  return WorldElem::SetSpecialMark(mark, height);
}
