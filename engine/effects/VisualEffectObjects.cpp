// Effect elements, their motions and running effect objects: the evaluation of the motion
// lists over time, fades and lives, the static test, the curve readers and emitter binding.
#include <cmath>
#include <cstring>

#include "core/ConfigFileReader.h"
#include "engine/effects/VisualEffectSystem.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/scene/RVM_3dObject.h"
#include "engine/scene/RVM_3dScene.h"

namespace {

// Turns motion time into an angle, so one unit of motion time is one full cycle of the periodic
// motions.
constexpr double kTwoPi = 6.283186;
constexpr float kDegree = 0.017453292f;
// The most numbers one curve key line gives: 16 motion keys or 32 life keys.
constexpr int kCurveNumbers = 64;

Vec3 Multiply(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// The integer part of 100 x r (a product in single precision) is odd.
bool IsOdd100(float r) {
  const float v = r * 100.0f;
  // The test of v against itself rejects NaN and the limits keep the cast to an integer defined.
  // An r of 0.375 gives 37, which is odd, and 0.5 gives 50, which is even.
  return v == v && v < 1e9f && v > -1e9f && (int64_t(v) & 1) != 0;
}

// Reads a list of numbers in groups into a spline; shared by the motion curve and the life
// curve. 0 when the key gives no numbers, else 1; faults are the system's errors.
template <class T, class Store>
int ReadKeyedCurve(ConfigFileReader& reader, VisualEffectSystem& system, int entry, const char* key, int group,
                   const char* countMessage, bool countNamesEntry, BezierSpline<T>& spline, Store store) {
  const char* desc = reader.GetEntryDesc(entry);
  const char* effectName = desc ? desc : "";
  float numbers[kCurveNumbers];
  const int n = reader.GetFloatList(key, numbers, kCurveNumbers, entry);
  // Returns before Clear, so a key without numbers leaves the spline as it was.
  if (n <= 0) return 0;
  if (n % group != 0) {
    if (countNamesEntry) system.Error(countMessage, key, effectName);
    system.Error(countMessage, key);
  }
  spline.Clear();
  spline.Resize(n / group);
  for (int i = 0; i < n / group; ++i) {
    auto& k = spline.GetKey(i);
    // The first number of each group is the key's time and the rest is its value. In groups of
    // four, "0 1 1 1 0.5 2 2 2" makes two keys, at times 0 and 0.5.
    k.time = numbers[i * group];
    store(k.value, numbers + i * group + 1);
    // Times may repeat but must not fall, since evaluation looks for its place among keys in
    // rising order.
    if (i > 0 && k.time < spline.GetKey(i - 1).time)
      system.Error("Invalid order in bezier curve of entry '%s'", effectName);
  }
  // Comes after the loop, because a tangent depends on the neighbouring keys, which must all be
  // filled in by then.
  spline.ComputeTangents(1.0f);
  return 1;
}

}  // namespace

// The direction of a is the axis and its length the angle in degrees. For (0, 0, 90) the half
// angle is 0.785 and the quaternion (0, 0, 0.707, 0.707), a quarter turn about z.
void Vec3RotateByAngleVector(Vec3& v, const Vec3& a) {
  const float l = Length(a);
  // Written as a negated comparison so that a NaN length also leaves v unchanged; a zero length
  // would divide by zero below.
  if (!(l > 0.0f)) return;
  const float h = l * kDegree * 0.5f;
  // Dividing the sine by the length normalizes the axis in the same step.
  const float s = std::sin(h) / l;
  RVM_Matrix m;
  m.SetRotationQuaternion(RVM_Quaternion{a.x * s, a.y * s, a.z * s, std::cos(h)});
  v = TransformCoord(m, v);
}

// --- motions ----------------------------------------------------------------------------------

VisualEffectMotion::VisualEffectMotion() {
  // Set before Reset, which carries the curve's interpolation over instead of choosing one.
  curve.interpolation = 1;
  Reset();
}

void VisualEffectMotion::Reset() {
  type = kNone;
  ConcatType = kMultiply;
  TimeOff = 0.0f;
  TransformTimeScale = 1;
  TimeMinMax[0] = -9e10f;
  TimeMinMax[1] = 9e10f;
  Speed = 1.0f;
  SpeedLocal = 1.0f;
  scale = {1.0f, 1.0f, 1.0f};
  RotAxis = {};
  RotAngle = 0.0f;
  Offset = {};
  TimeCountOff = SpeedCountOff = SpeedLocalCountOff = 0.0f;
  // These three describe how the curve is read, not its keys, so they are held across Clear and
  // put back.
  const bool loop = curve.loop;
  const float loopEnd = curve.loopEnd;
  const int mode = curve.interpolation;
  curve.Clear();
  curve.loop = loop;
  curve.loopEnd = loopEnd;
  curve.interpolation = mode;
}

// The offset is added after the local speed and before the overall speed. A time of 2 with
// SpeedLocal 0.5, TimeOff 1 and Speed 3 gives (1 + 1) x 3 = 6. The CountOff terms shift each of
// the three by the count index n, so that copies of one element run out of step.
double VisualEffectMotion::GetMotionTime(float n, double time) const {
  const float local = SpeedLocal + n * SpeedLocalCountOff;
  const float offset = TimeOff + n * TimeCountOff;
  const float speed = Speed + n * SpeedCountOff;
  double t = (time * double(local) + double(offset)) * double(speed);
  // Clamping stops the motion at its end values instead of ending it. The upper limit is applied
  // last and wins if the two are crossed.
  if (t < double(TimeMinMax[0])) t = TimeMinMax[0];
  if (t > double(TimeMinMax[1])) t = TimeMinMax[1];
  return t;
}

// Computes the vector of the motion's type at its own time, passes it through the optional
// transform and scales it by the TimeScale factor. Nothing is stored between calls, so the same
// arguments give the same result and a motion can be evaluated at any time in any order.
Vec3 VisualEffectMotion::Evaluate(const float r[4], float n, double time) const {
  const double t = GetMotionTime(n, time);
  const double f = t * kTwoPi;
  const Vec3& s = scale;
  Vec3 v;
  switch (type) {
    case kLinear: v = {float(s.x * t), float(s.y * t), float(s.z * t)}; break;
    case kSwing: {
      // A pendulum: the swing angle goes between -1.5 and 1.5 radians, x and y follow its sine,
      // and z rises by one minus its cosine. At t = 0.25 the angle is 1.5, which gives about 0.997
      // and 0.929 before scaling.
      const double a = 1.5 * std::sin(f);
      v = {float(s.x * std::sin(a)), float(s.y * std::sin(a)), float(s.z * (1.0 - std::cos(a)))};
      break;
    }
    case kSin: v = s * float(std::sin(f)); break;
    case kCos: v = s * float(std::cos(f)); break;
    case kCircle: v = {float(s.x * std::sin(f)), float(s.y * std::cos(f)), float(s.z * std::cos(f))}; break;
    case kQuadratic: {
      const double q = t * t;
      v = {float(s.x * q), float(s.y * q), float(s.z * q)};
      break;
    }
    // The curve's values are used as they are; scale has no part in this type.
    case kBezier: v = curve.Evaluate(float(t)); break;
    case kRand1: v = s * r[0]; break;
    case kRand2: v = s * r[1]; break;
    case kRand3: v = s * r[2]; break;
    case kRand4: v = s * r[3]; break;
    case kRandSphere: {
      // For random numbers from 0 to 1 this gives a point on the unit sphere: r[3] picks the
      // height, r[2] the angle around z. An r[3] of 0.75 gives z = 0.5 and a ring radius of 0.866.
      // Taking z evenly spreads the points evenly over the surface.
      const float z = 2.0f * r[3] - 1.0f;
      const float rho = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
      const float a = r[2] * float(kTwoPi);
      v = {s.x * std::sin(a) * rho, s.y * std::cos(a) * rho, s.z * z};
      break;
    }
    default: break;
  }
  if (hasTransform) v = TransformCoord(transform, v);
  // TransformTimeScale chooses the clock for the factor below: the motion's own clamped time, or
  // the time passed in.
  const float u = TransformTimeScale ? float(t) : float(time);
  float k = TimeScale.z * u + TimeScale.y;
  // The reciprocal term is left out at zero and below, where it would divide by zero or change
  // sign. With TimeScale (1, 2, 3) and u = 2 the factor is 6 + 2 + 0.5 = 8.5.
  if (u > 0.0f) k += TimeScale.x / u;
  return v * k;
}

bool VisualEffectMotion::IsConstant() const {
  if (SpeedLocal == 0.0f && SpeedLocalCountOff == 0.0f) return true;
  // Relies on the order of the type values: those from kLinear to kBezier depend on time, the
  // others only on the random numbers. A new type that moves with time has to go inside that
  // range.
  return TimeScale.x == 0.0f && TimeScale.z == 0.0f && !(type >= kLinear && type <= kBezier);
}

int VisualEffectMotion::ReadCurve(ConfigFileReader& reader, VisualEffectSystem& system, int entry) {
  // Four numbers make one key, a time and three components, so a full buffer of 64 holds 16 keys.
  return ReadKeyedCurve(reader, system, entry, "curve", 4, "Invalid %s entry in '%s'", true, curve,
                        [](Vec3& value, const float* p) { value = {p[0], p[1], p[2]}; });
}

// --- elements ---------------------------------------------------------------------------------

VisualEffectElement::VisualEffectElement() { LifeCountBez.interpolation = 1; }

VisualEffectElement::VisualEffectElement(const VisualEffectElement& other) = default;

VisualEffectElement::~VisualEffectElement() = default;

VisualEffectElement& VisualEffectElement::operator=(const VisualEffectElement& other) = default;

VisualEffectTransformObject::VisualEffectTransformObject() = default;

// The base starts out empty and the assignment below does the copying, so both ways of copying
// share one rule.
VisualEffectTransformObject::VisualEffectTransformObject(const VisualEffectTransformObject& other)
    : std::unique_ptr<RVM_3dObject>() {
  *this = other;
}

VisualEffectTransformObject& VisualEffectTransformObject::operator=(const VisualEffectTransformObject& other) {
  // Without this test, reset would destroy the object that is about to be copied.
  if (this == &other) return *this;
  reset();
  if (other) {
    // The copy gets an object of its own. Two elements sharing one would each try to delete it,
    // and animating one would move the other.
    reset(new RVM_3dObject());
    RVM_3dObject::CopyObject(*other, **this, 1);
  }
  return *this;
}

VisualEffectTransformObject::~VisualEffectTransformObject() = default;

bool VisualEffectElement::HasTransformObject() const {
  // An object without a name counts as none, so allocating it is not enough to make the element
  // use it.
  return transformObject && !transformObject->GetObjectName().IsEmpty();
}

double VisualEffectElement::GetLife(float n) const {
  // The curve is a factor read at the count index, not at a time. A Life of 2 with a curve value
  // of 0.5 gives 1; a Life of 0 stays 0 whatever the curve says.
  if (LifeCountBez.GetKeyCount() > 0) return Life * double(LifeCountBez.Evaluate(n));
  return Life;
}

float VisualEffectElement::GetFade(double t, float n) const {
  const double life = GetLife(n);
  double f = 1.0;
  if (FadeIn > 0.0 && t < FadeIn) f = t / FadeIn;
  // The fade-out multiplies the fade-in, so the two may overlap. With both lasting 1 and a life of
  // 1.5, time 0.75 gives 0.75 x 0.75 = 0.5625. A life of 0 has no end to fade towards.
  if (FadeOut > 0.0 && life > 0.0 && t > life - FadeOut) f = t >= life ? 0.0 : f * (life - t) / FadeOut;
  float result = float(f);
  // The negated test also turns NaN into 0.
  if (!(result > 0.0f)) result = 0.0f;
  if (result > 1.0f) result = 1.0f;
  return result;
}

namespace {

// Folds the motions into one vector in list order, and the order matters. Starting from 1,
// multiplying by 2 and then adding 1 gives 3, while adding first gives 4. A list that starts from
// zero, as positions do, stays zero through multiplications and rotations until something is
// added.
Vec3 EvaluateList(const VisualEffectMotionList& list, Vec3 running, const float r[4], float n, double t) {
  for (int i = 0; i < list.GetCount(); ++i) {
    const VisualEffectMotion& m = *list.GetAt(i);
    const Vec3 v = m.Evaluate(r, n, t);
    switch (m.ConcatType) {
      case VisualEffectMotion::kAdd: running = running + v; break;
      case VisualEffectMotion::kMultiply: running = Multiply(running, v); break;
      case VisualEffectMotion::kRotate: Vec3RotateByAngleVector(running, v); break;
      default: break;
    }
  }
  return running;
}

float RotationSign(const VisualEffectElement& e, const float r[4]) {
  // The choice comes from the object's stored random number, so the direction holds for its whole
  // life instead of flickering from frame to frame.
  return e.RandomReverseRot && IsOdd100(r[3]) ? -1.0f : 1.0f;
}

}  // namespace

Vec3 VisualEffectElement::EvaluatePosition(float n, const float r[4], double t) const {
  // The element's own position is added last, so multiplying and rotating motions do not affect
  // it.
  return EvaluateList(motions[kPosition], Vec3{}, r, n, t) + pos;
}

Vec3 VisualEffectElement::EvaluateScale(float n, const float r[4], double t) const {
  Vec3 v = EvaluateList(motions[kScale], Vec3{1.0f, 1.0f, 1.0f}, r, n, t);
  // Each axis has its own random number, so an object can be mirrored on one axis and not on
  // another. Mirrored scales are negative, which is why IsVisible takes absolute values.
  if (RandomMirrorX && IsOdd100(r[0])) v.x = -v.x;
  if (RandomMirrorY && IsOdd100(r[1])) v.y = -v.y;
  if (RandomMirrorZ && IsOdd100(r[2])) v.z = -v.z;
  return Multiply(v, scale);
}

Vec3 VisualEffectElement::EvaluateColor(float n, const float r[4], double t) const {
  return Multiply(EvaluateList(motions[kColor], Vec3{1.0f, 1.0f, 1.0f}, r, n, t), col);
}

float VisualEffectElement::EvaluateAlpha(float n, const float r[4], double t) const {
  // The list is evaluated as vectors like the others, but only x is used.
  return EvaluateList(motions[kAlpha], Vec3{1.0f, 1.0f, 1.0f}, r, n, t).x;
}

// Each motion gives a vector whose direction is the axis and whose length is the angle, passed on
// without the kDegree factor that kRotate uses. The turns are multiplied in list order, with the
// element's fixed rotation as the last factor.
RVM_Quaternion VisualEffectElement::EvaluateRotation(float n, const float r[4], double t) const {
  const float sign = RotationSign(*this, r);
  RVM_Quaternion q;
  const VisualEffectMotionList& list = motions[kRotation];
  for (int i = 0; i < list.GetCount(); ++i) {
    const Vec3 v = list.GetAt(i)->Evaluate(r, n, t);
    const float l = Length(v);
    // A zero vector has no axis, so the motion is skipped and adds no turn.
    if (!(l > 0.0f)) continue;
    Vec3 axis = v / l;
    const float al = Length(axis);
    if (!(al > 0.0f)) continue;
    axis = axis / al;
    q = QuatMultiply(q, QuatRotationAxis(axis, sign * l));
  }
  return QuatMultiply(q, rotation);
}

float VisualEffectElement::EvaluateRotationAngle(float n, const float r[4], double t) const {
  float sum = 0.0f;
  const VisualEffectMotionList& list = motions[kRotation];
  // Here x alone is the angle and the motions simply add up; ConcatType and the fixed rotation are
  // not used.
  for (int i = 0; i < list.GetCount(); ++i) sum += list.GetAt(i)->Evaluate(r, n, t).x;
  return RotationSign(*this, r) * sum;
}

void VisualEffectElement::UpdateStaticFlag() {
  // Cleared first, so each early return leaves the element marked as moving. The flag has to be
  // worked out again after a change to the element, because VisualEffectObject::Update stops
  // evaluating objects whose element is static.
  isStatic = 0;
  if (Life != 0.0 || BirthTime > 0.0 || BirthCountOff > 0.0f || FadeIn > 0.0 || FadeOut > 0.0) return;
  if (!EmitEffect.IsEmpty() || HasTransformObject() || LifeCountBez.GetKeyCount() > 0) return;
  for (const VisualEffectMotionList& list : motions)
    for (int i = 0; i < list.GetCount(); ++i)
      if (!list.GetAt(i)->IsConstant()) return;
  isStatic = 1;
}

int VisualEffectElement::ReadLifeCountBez(ConfigFileReader& reader, VisualEffectSystem& system, int entry) {
  // Keys are pairs of count index and life factor, so up to 32 fit the buffer.
  return ReadKeyedCurve(reader, system, entry, "LifeCountBez", 2, "Invalid %s entry", false, LifeCountBez,
                        [](float& value, const float* p) { value = p[0]; });
}

void VisualEffectElement::ResolveEmitter(VisualEffectSystem& system, int& counter) {
  if (EmitEffect.IsEmpty()) return;
  if (std::strncmp(EmitEffect.CStr(), "trace:", 6) == 0) {
    // Columns are numbered from 1 in the order of the calls, since 0 marks an element that feeds
    // no trail. Elements of one effect must share the counter and keep their order, or the
    // ribbon's edges change places.
    traceColumn = ++counter;
    EmitEffectRand = 0;
    emittedEffect = nullptr;
    return;
  }
  traceColumn = 0;
  // The name is resolved to a pointer once here, and an unknown name is reported with the effect
  // it occurs in.
  emittedEffect = system.FindEffect(EmitEffect.CStr());
  if (!emittedEffect)
    system.Error("Emitted effect '%s' of effect '%s' not found", EmitEffect.CStr(),
                 owner ? owner->m_Name.CStr() : "");
}

template <class T>
VisualEffectLoaded<T>::~VisualEffectLoaded() {
  // Defined in this file because deleting needs the complete type, which the scene and texture
  // headers included above provide.
  reset();
}

template <class T>
void VisualEffectLoaded<T>::reset() {
  delete pointer;
  pointer = nullptr;
}

// Generates the members for the two types in use. Another type needs its own line here, or its
// destructor will not link.
template class VisualEffectLoaded<RVM_3dScene>;
template class VisualEffectLoaded<RVM_Texture>;

// --- definitions ------------------------------------------------------------------------------

VisualEffectElement* VisualEffect::GetElement(int kind, int listIndex) {
  switch (kind) {
    case VisualEffectElement::kMesh: return m_Meshes.GetSlot(listIndex);
    case VisualEffectElement::kParticle: return m_Particles.GetSlot(listIndex);
    case VisualEffectElement::kSpecial: return m_Specials.GetSlot(listIndex);
    default: return nullptr;
  }
}

int VisualEffect::GetElementCount(int kind) const {
  switch (kind) {
    case VisualEffectElement::kMesh: return m_Meshes.GetCount();
    case VisualEffectElement::kParticle: return m_Particles.GetCount();
    case VisualEffectElement::kSpecial: return m_Specials.GetCount();
    default: return 0;
  }
}

// --- running objects --------------------------------------------------------------------------

void VisualEffectObject::Reset() {
  m_Time = 0.0;
  m_Origin = m_Offset = m_WorldPos = m_Scale = Vec3{};
  m_Orientation = m_Rotation = RVM_Quaternion{};
  m_Color = kResetColor;
  m_Alpha = 0.0f;
  m_CountIndex = 0.0f;
  for (float& r : m_Random) r = 0.0f;
  m_TraceBlock = 0;
  m_Element = nullptr;
  m_DrawIndex = 0;
  // An object used again must be active, since a static element switches it off after its first
  // evaluation.
  m_Active = 1;
}

// Time since birth, negative while the object still waits. With m_Time at 3 and a birth of 1 the
// result is 2.
double VisualEffectObject::GetLocalTime() const {
  return m_Element ? m_Time - m_Element->GetBirth(m_CountIndex) : m_Time;
}

bool VisualEffectObject::IsFinished() const {
  if (!m_Element) return false;
  const double life = m_Element->GetLife(m_CountIndex);
  // A life of zero means no end, so such an object does not finish by itself.
  if (life == 0.0) return false;
  return m_Time > m_Element->GetBirth(m_CountIndex) + life;
}

bool VisualEffectObject::Update() {
  if (!m_Active || !m_Element) return false;
  const VisualEffectElement& e = *m_Element;
  const double t = GetLocalTime();
  // Before birth only the position is set. After a Reset, scale and alpha are still zero at this
  // point.
  if (t < 0.0) {
    m_WorldPos = m_Origin;
    return true;
  }
  m_Offset = e.EvaluatePosition(m_CountIndex, m_Random, t);
  m_Scale = e.EvaluateScale(m_CountIndex, m_Random, t);
  m_Rotation = e.EvaluateRotation(m_CountIndex, m_Random, t);
  // Alpha is the product of the motion's alpha, the fade and the top byte of m_Color scaled by
  // 1/255. A byte of 0x80 contributes about 0.502.
  m_Alpha = float(double(e.EvaluateAlpha(m_CountIndex, m_Random, t)) * double(e.GetFade(t, m_CountIndex)) *
                  double((m_Color >> 24) & 0xFFu) * 0.003921569);
  if (e.HasTransformObject()) {
    RVM_3dObject& object = *e.transformObject;
    // The transform object belongs to the element and is shared by every object running it. It
    // therefore has to be animated to this object's time right before its values are read.
    object.Animate(t, 1, 0);
    m_Offset = m_Offset + object.GetCurrentPosition();
    m_Scale = Multiply(m_Scale, object.GetCurrentScale());
    m_Rotation = QuatMultiply(m_Rotation, object.GetCurrentRotation());
  }
  RVM_Matrix orientation;
  orientation.SetRotationQuaternion(m_Orientation);
  // The orientation turns only the offset about the origin; m_Rotation is left without it.
  m_WorldPos = m_Origin + TransformCoord(orientation, m_Offset);
  // The results of a static element do not change, so this first evaluation is kept and later
  // calls return false at the top. An object still waiting for its birth does not get this far and
  // stays active.
  if (e.isStatic) m_Active = 0;
  return true;
}

bool VisualEffectObject::IsVisible() {
  if (!m_Element) return false;
  RVM_Gfx* gfx = g_EffectSystem ? g_EffectSystem->m_Gfx : nullptr;
  // Without a device there is nothing to test against, so the object counts as visible.
  if (!gfx) return true;
  const Vec3& p = m_WorldPos;
  switch (m_Kind) {
    case VisualEffectElement::kMesh: {
      auto* mesh = static_cast<MeshEffect*>(m_Element);
      return mesh->scene && gfx->IsSceneVisible(mesh->scene) != 0;
    }
    case VisualEffectElement::kParticle:
      switch (m_Element->BillBoard) {
        case 0:
        // The larger of the two sides is the radius, so a long thin particle is not dropped while
        // one end may still be in view.
        case 11: return gfx->IsSphereVisible(p.x, p.y, p.z, std::fmax(std::fabs(m_Scale.x), std::fabs(m_Scale.y))) != 0;
        case 1: {
          // With UniformParticleScale only x counts, and y must not enlarge the sphere.
          const float r = m_Element->UniformParticleScale ? std::fabs(m_Scale.x)
                                                          : std::fmax(std::fabs(m_Scale.x), std::fabs(m_Scale.y));
          return gfx->IsSphereVisible(p.x, p.y, p.z, r) != 0;
        }
        case 2: return gfx->IsSphereVisibleXY(p.x, p.y, p.z, std::fabs(m_Scale.x), std::fabs(m_Scale.y)) != 0;
        default: return true;
      }
    // The length covers all three axes and is widened by half: a scale of (3, 4, 0) tests a radius
    // of 7.5.
    case VisualEffectElement::kSpecial: return gfx->IsSphereVisible(p.x, p.y, p.z, 1.5f * Length(m_Scale)) != 0;
    default: return true;
  }
}

void VisualEffectObject::GetPolygonCounts(int& software, int& hardware) const {
  // Both counts are left untouched here and for a mesh without a scene, so the caller must give
  // them starting values. Elsewhere they are overwritten, not added to.
  if (!m_Element) return;
  switch (m_Kind) {
    case VisualEffectElement::kMesh: {
      auto* mesh = static_cast<MeshEffect*>(m_Element);
      if (!mesh->scene) return;
      hardware = mesh->scene->CountFaces(1, 0);
      software = mesh->scene->CountFaces(0, 1);
      return;
    }
    case VisualEffectElement::kParticle:
      // The shader particle system expands the quads on the graphics card.
      hardware = 2;
      software = 0;
      return;
    case VisualEffectElement::kSpecial: {
      const int n = static_cast<SpecialEffect*>(m_Element)->numPart;
      RVM_Gfx* gfx = g_EffectSystem ? g_EffectSystem->m_Gfx : nullptr;
      // Under mixed vertex processing the particles of a special count as software polygons,
      // otherwise as hardware ones; the other count is set to 0.
      if (gfx && gfx->IsMixedVertexProcessing()) {
        software = n;
        hardware = 0;
      } else {
        hardware = n;
        software = 0;
      }
      return;
    }
    default: return;
  }
}
