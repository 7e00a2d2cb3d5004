/*
 * Evaluates position, scale, rotation and visibility key tracks at a given time and turns the
 * result into a node's world matrix. A track without keys falls back to the base values, which the
 * edit methods change together with the keys so that both stay in step. Keys live in doubly linked
 * lists sorted by time; a flat index over each list speeds up lookup and has to be dropped
 * whenever its list changes. Control runs from Animate through the track evaluators to
 * ApplyParent, which needs the parent's world matrix to be up to date. The changed flag forces the
 * next evaluation, while composed caches the result of ComposeMatrix. Write and Read must keep the
 * same field order.
 */
#include "engine/scene/RVM_3dObject.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/File.h"
#include "core/FilePlace.h"
#include "engine/scene/RVM_SceneReading.h"
#include "engine/scene/SceneInternal.h"
#include "platform/d3d9/D3DXMath.h"

// --- quaternion helpers ------------------------------------------------------------------

namespace {
const D3DXQUATERNION* AsD3DX(const RVM_Quaternion* q) { return reinterpret_cast<const D3DXQUATERNION*>(q); }
D3DXQUATERNION* AsD3DX(RVM_Quaternion* q) { return reinterpret_cast<D3DXQUATERNION*>(q); }
// The casts above only reinterpret memory, so the order of the members has to match as well as the
// size that is checked here.
static_assert(sizeof(RVM_Quaternion) == sizeof(D3DXQUATERNION));

// Leads every object record; Read reports an error when it finds another value there.
constexpr uint16_t kRecordTag = 0x1234;

// "<name>: <text>" in at most 1023 characters.
// While a scene or cycle file is read, its messages name the file first.
void PrefixName(char (&out)[1024], const String& name, const char* format, va_list args) {
  const String& file = g_SceneReadSwitches.fileName;
  int used = file.IsEmpty() ? std::snprintf(out, sizeof out, "%s: ", name.CStr())
                            : std::snprintf(out, sizeof out, "%s: %s: ", FilePlace(file.CStr()).CStr(), name.CStr());
  if (used < 0) used = 0;
  // snprintf returns the length it would have needed, so a long name can give more than the buffer
  // holds. With 2000 the clamp leaves used at 1023 and one byte of room, and vsnprintf then writes
  // only the terminator.
  if (used >= static_cast<int>(sizeof out)) used = sizeof out - 1;
  std::vsnprintf(out + used, sizeof out - used, format, args);
}

Vec3 Mul(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// Both scales end up multiplied per axis: a track scale of 2 with an extra scale of 3 gives 6 on
// the diagonal.
RVM_Matrix ScaleMatrix(const Vec3& scale, const Vec3& extra) {
  RVM_Matrix m;
  m.SetScaling(scale.x, scale.y, scale.z);
  m.m11 *= extra.x;
  m.m22 *= extra.y;
  m.m33 *= extra.z;
  return m;
}

RVM_Matrix TranslationMatrix(const Vec3& v) {
  RVM_Matrix m;
  m.SetTranslation(v.x, v.y, v.z);
  return m;
}

RVM_Matrix RotationMatrix(const RVM_Quaternion& q) {
  RVM_Matrix m;
  m.SetRotationQuaternion(q);
  return m;
}

template <class K>
void DeleteList(K*& first, K*& last) {
  for (K* key = first; key;) {
    // The link has to be read before the key that holds it is deleted.
    K* next = key->next;
    delete key;
    key = next;
  }
  first = last = nullptr;
}

// Inserts a copy of the key after every key whose time is not greater than its own; the
// search starts at the hint when the key is later than it.
template <class K>
K* InsertKey(K*& first, K*& last, const K& key) {
  K* copy = new K();
  copy->time = key.time;
  copy->kind = key.kind;
  copy->data = key.data;
  if (!first) {
    first = last = copy;
    return copy;
  }
  // Keys that arrive in rising time order are appended without walking the list. A key at the same
  // time as the hint starts from the first key instead and still lands behind its equals.
  K* at = (last && key.time > last->time) ? last : first;
  if (key.time < at->time) {
    // Earlier than every key (the search started at the first).
    copy->next = first;
    first->previous = copy;
    first = copy;
  } else {
    while (at->next && at->next->time <= key.time) at = at->next;
    copy->previous = at;
    copy->next = at->next;
    if (at->next) at->next->previous = copy;
    at->next = copy;
  }
  // This is the key inserted most recently, not necessarily the end of the list: after 0, 20, 10
  // it points at 10. Code that needs the real end must walk on from here, as the GetLast methods
  // do.
  last = copy;
  return copy;
}

template <class K>
K* WalkToLast(K* key) {
  if (!key) return nullptr;
  while (key->next) key = key->next;
  return key;
}

template <class K>
int CountList(const K* key) {
  int count = 0;
  for (; key; key = key->next) ++count;
  return count;
}

// Clones the keys in list order, so keys of equal time keep their order and last is the true end.
// The old values of first and last are overwritten without being freed; the caller must own
// nothing through them.
template <class K>
void CopyList(const K* source, K*& first, K*& last) {
  first = last = nullptr;
  K* previous = nullptr;
  for (; source; source = source->next) {
    K* copy = new K();
    copy->time = source->time;
    copy->kind = source->kind;
    copy->data = source->data;
    copy->previous = previous;
    if (previous) previous->next = copy;
    else first = copy;
    previous = copy;
  }
  last = previous;
}

// Each entry holds a pointer into the list and a copy of the key's time, so adding, freeing or
// retiming a key makes the index stale. The count only reserves room; the entries come from the
// list itself.
template <class K>
void BuildIndex(const K* first, int count, std::vector<RVM_KeyIndexEntry<K>>& index) {
  index.clear();
  index.reserve(count);
  for (const K* key = first; key; key = key->next) index.push_back({const_cast<K*>(key), key->time});
}

// The key that governs time c: the last one not later than c, or the first.
template <class K>
const K* FindKey(const K* first, const std::vector<RVM_KeyIndexEntry<K>>& index, float c) {
  if (!index.empty()) {
    int lo = 0, hi = static_cast<int>(index.size());
    // Index lo is either 0 or a key not later than c, and hi is either the end or a key later than
    // c. For times 0, 10, 20 and c = 15, lo moves to 1, hi drops to 2, and the key at 10 is
    // returned. Among equal times the last one wins.
    while (hi - 1 > lo) {
      int mid = (lo + hi) / 2;
      if (index[mid].time > c) hi = mid;
      else lo = mid;
    }
    return index[lo].key;
  }
  // Used while no index is built. The list must not be empty, since first is dereferenced without
  // a test.
  const K* key = first;
  while (key->next && !(key->next->time > c)) key = key->next;
  return key;
}

// Kind 1 is a cubic Hermite curve, kind 0 a straight line, and any other kind holds p0 until the
// next key. The incoming tangent is subtracted, opposite to the usual Hermite form, so it points
// back from p1. At u = 0.5 the result is the midpoint of p0 and p1 plus (o0 + i1) / 8.
Vec3 HermiteOrLinear(int kind, const Vec3& p0, const Vec3& o0, const Vec3& p1, const Vec3& i1, float u) {
  if (kind == 1) {
    float u2 = u * u, u3 = u2 * u;
    float h00 = 2 * u3 - 3 * u2 + 1, h01 = 3 * u2 - 2 * u3, h10 = u3 - 2 * u2 + u, h11 = u3 - u2;
    return p0 * h00 + o0 * h10 + p1 * h01 - i1 * h11;
  }
  if (kind == 0) return p0 + (p1 - p0) * u;
  return p0;
}

// Position and scale tracks.
template <class K>
Vec3 EvaluateVectorTrack(const K* first, const std::vector<RVM_KeyIndexEntry<K>>& index, float c, int loop,
                         float loopLength) {
  const K* key = FindKey(first, index, c);
  // Before the first key its value holds.
  if (key->time > c) return key->data.value;
  if (key->next) {
    const K* next = key->next;
    // FindKey guarantees key->time <= c < next->time here, so the divisor is above zero even when
    // several keys share a time.
    float u = (c - key->time) / (next->time - key->time);
    return HermiteOrLinear(key->kind, key->data.value, key->data.outTangent, next->data.value, next->data.inTangent, u);
  }
  // The last key closes back to the first at the loop length; a loop length at or before
  // the last key leaves nothing to close over, and the last value holds.
  if (loop && loopLength > 0 && loopLength > key->time) {
    float u = (c - key->time) / (loopLength - key->time);
    return HermiteOrLinear(key->kind, key->data.value, key->data.outTangent, first->data.value,
                           first->data.inTangent, u);
  }
  return key->data.value;
}

RVM_Quaternion EvaluateRotationTrack(const RVM_RotKey* first, const std::vector<RVM_KeyIndexEntry<RVM_RotKey>>& index,
                                     float c, int loop, float loopLength) {
  const RVM_RotKey* key = FindKey(first, index, c);
  const RVM_RotKeyData& k = key->data;
  if (key->time > c) return k.value;
  if (key->next) {
    const RVM_RotKey* next = key->next;
    const RVM_RotKeyData& n = next->data;
    float u = (c - key->time) / (next->time - key->time);
    if (key->kind == 2) {
      // Kind 2 eases the time first, then blends through the two control rotations with nested
      // slerps. With both continuities at 0, b and d equal e, and the steps become de Casteljau's
      // construction of a cubic Bezier curve on rotations. Other continuities shift the inner
      // blend weights away from e.
      float e = RVM_3dObject::Ease(u, k.easeOut, n.easeIn);
      float a = k.continuity + 1;
      float b = (n.continuity + 1) * e;
      float d = 1 - (1 - e) * a;
      RVM_Quaternion qa = QuatSlerp(k.value, k.outControl, b);
      RVM_Quaternion qb = QuatSlerp(k.outControl, n.inControl, e);
      RVM_Quaternion qc = QuatSlerp(n.inControl, n.value, d);
      RVM_Quaternion qd = QuatSlerp(qa, qb, b);
      RVM_Quaternion qe = QuatSlerp(qb, qc, d);
      return QuatSlerp(qd, qe, e);
    }
    if (key->kind <= 1) return QuatSlerp(k.value, n.value, u);
    return k.value;
  }
  // The closing span back to the first key is a plain slerp for kind 2 too; the control rotations
  // and easing are not used there.
  if (loop && loopLength > 0 && loopLength > key->time && key->kind <= 2) {
    float u = (c - key->time) / (loopLength - key->time);
    return QuatSlerp(k.value, first->data.value, u);
  }
  return k.value;
}

}  // namespace

// The product turns by p first and then by q, which matches the row-vector order of the matrix
// products in this code.
RVM_Quaternion QuatMultiply(const RVM_Quaternion& p, const RVM_Quaternion& q) {
  RVM_Quaternion out;
  D3DXQuaternionMultiply(AsD3DX(&out), AsD3DX(&p), AsD3DX(&q));
  return out;
}

RVM_Quaternion QuatSlerp(const RVM_Quaternion& a, const RVM_Quaternion& b, float t) {
  RVM_Quaternion out;
  D3DXQuaternionSlerp(AsD3DX(&out), AsD3DX(&a), AsD3DX(&b), t);
  return out;
}

RVM_Quaternion QuatNormalize(const RVM_Quaternion& q) {
  RVM_Quaternion out;
  D3DXQuaternionNormalize(AsD3DX(&out), AsD3DX(&q));
  return out;
}

RVM_Quaternion QuatInverse(const RVM_Quaternion& q) {
  RVM_Quaternion out;
  D3DXQuaternionInverse(AsD3DX(&out), AsD3DX(&q));
  return out;
}

RVM_Quaternion QuatRotationAxis(const Vec3& axis, float angle) {
  RVM_Quaternion out;
  D3DVECTOR v{axis.x, axis.y, axis.z};
  D3DXQuaternionRotationAxis(AsD3DX(&out), &v, angle);
  return out;
}

void QuatToAxisAngle(const RVM_Quaternion& q, Vec3& axis, float& angle) {
  D3DVECTOR v;
  D3DXQuaternionToAxisAngle(AsD3DX(&q), &v, &angle);
  axis = {v.x, v.y, v.z};
}

// A quaternion with no vector part has no axis to extract, so it is stored as a zero turn about z.
// Writing the test as a negated comparison also sends NaN components down this path.
void QuatToStoredAxisAngle(const RVM_Quaternion& q, Vec3& axis, float& angle) {
  if (!(q.x * q.x + q.y * q.y + q.z * q.z > 0.0f)) {
    axis = {0, 0, 1};
    angle = 0;
    return;
  }
  QuatToAxisAngle(q, axis, angle);
}

// Accepts an axis of any length; a zero axis yields the default quaternion. For axis (0, 0, 2) and
// angle pi, k is 0.5, s is 1 and c about 0, which gives (0, 0, 1, 0). The out pointer may be null.
RVM_Quaternion QuaternionFromAxisAngle(float x, float y, float z, float angle, RVM_Quaternion* out) {
  RVM_Quaternion result;
  float l = std::sqrt(x * x + y * y + z * z);
  if (l > 0.0f) {
    float k = 1.0f / l;
    float h = angle * 0.5f;
    float s = static_cast<float>(std::sin(static_cast<double>(h)));
    float c = static_cast<float>(std::cos(static_cast<double>(h)));
    result = {k * x * s, k * y * s, k * z * s, c};
  }
  if (out) *out = result;
  return result;
}

// --- construction and copying ------------------------------------------------------------

RVM_3dObject::RVM_3dObject() {
  SetName("RVM_3dObject");
  Reset();
}

RVM_3dObject::~RVM_3dObject() {
  // Must run before Reset, which sets the list pointers to null without deleting the keys.
  FreeKeys();
  Reset();
}

void RVM_3dObject::Error(const char* format, ...) {
  char combined[1024];
  va_list args;
  va_start(args, format);
  PrefixName(combined, objectName, format, args);
  va_end(args);
  // The finished text goes through "%s" so that a percent sign in an object or file name is not
  // read as a format again.
  RVM_Base::Error("%s", combined);
}

void RVM_3dObject::Warning(const char* format, ...) {
  char combined[1024];
  va_list args;
  va_start(args, format);
  PrefixName(combined, objectName, format, args);
  va_end(args);
  RVM_Base::Warning("%s", combined);
}

// Does nothing here. The transform edits call it after changing the keys and before rebuilding the
// matrix.
void RVM_3dObject::UpdateTarget(int) {}

// Sets defaults without freeing anything, so an object that owns keys must call FreeKeys first or
// they leak.
void RVM_3dObject::Reset() {
  kind = RVM_OBJ_NODE;
  worldMatrix = offsetMatrix = baseMatrix = RVM_Matrix::Identity();
  extraScale = {1, 1, 1};
  baseScale = {1, 1, 1};
  disabled = 0;
  // Without this the first AnimateSelf at time 0 would match lastTime and return without
  // evaluating.
  changed = 1;
  lastTime = 0;
  translationMatrix = rotationMatrix = scaleMatrix = RVM_Matrix::Identity();
  currentPosition = {0, 0, 0};
  currentScale = {1, 1, 1};
  currentRotation = RVM_Quaternion();
  objectName = "*undefined*";
  parent = nullptr;
  parentName = "";
  inheritPosition = inheritScale = inheritRotation = inheritScaleSign = 1;
  firstPosKey = lastPosKey = nullptr;
  firstScaleKey = lastScaleKey = nullptr;
  firstRotKey = lastRotKey = nullptr;
  scaleKeyIndex.clear();
  rotKeyIndex.clear();
  posKeyIndex.clear();
  rotKeyCount = scaleKeyCount = posKeyCount = 0;
  loop = 0;
  loopLength = 100;
  composed = 0;
  visibilityTrack.Clear();
  visibility = 1;
  inheritVisibility = 0;
}

void RVM_3dObject::FreeKeys() {
  DeleteList(firstPosKey, lastPosKey);
  DeleteList(firstScaleKey, lastScaleKey);
  DeleteList(firstRotKey, lastRotKey);
  scaleKeyIndex.clear();
  rotKeyIndex.clear();
  posKeyIndex.clear();
  visibilityTrack.Clear();
  rotKeyCount = scaleKeyCount = posKeyCount = 0;
}

void RVM_3dObject::Clear() {
  FreeKeys();
  Reset();
}

// Drops the placement and the keys but keeps the name, the parent, the inherit flags, the loop
// settings and the extra scale.
void RVM_3dObject::ResetTransform() {
  worldMatrix = offsetMatrix = baseMatrix = RVM_Matrix::Identity();
  basePosition = {0, 0, 0};
  baseScale = {1, 1, 1};
  rotationAngle = 0;
  FreeKeys();
  composed = 0;
  changed = 1;
}

// Copies the key list pointers and indexes as they are, so both objects then refer to the same
// keys. The caller has to replace them before either object frees its keys, as CopyObject does.
void RVM_3dObject::CopyFrom(const RVM_3dObject& s) {
  RVM_Base::operator=(s);
  resourceId = s.resourceId;
  manager = s.manager;
  kind = s.kind;
  worldMatrix = s.worldMatrix;
  offsetMatrix = s.offsetMatrix;
  baseMatrix = s.baseMatrix;
  extraScale = s.extraScale;
  basePosition = s.basePosition;
  baseScale = s.baseScale;
  rotationAxis = s.rotationAxis;
  rotationAngle = s.rotationAngle;
  disabled = s.disabled;
  changed = s.changed;
  lastTime = s.lastTime;
  translationMatrix = s.translationMatrix;
  rotationMatrix = s.rotationMatrix;
  scaleMatrix = s.scaleMatrix;
  currentPosition = s.currentPosition;
  currentScale = s.currentScale;
  currentRotation = s.currentRotation;
  objectName = s.objectName;
  parent = s.parent;
  parentName = s.parentName;
  inheritPosition = s.inheritPosition;
  inheritScale = s.inheritScale;
  inheritRotation = s.inheritRotation;
  inheritScaleSign = s.inheritScaleSign;
  firstPosKey = s.firstPosKey;
  lastPosKey = s.lastPosKey;
  firstScaleKey = s.firstScaleKey;
  lastScaleKey = s.lastScaleKey;
  firstRotKey = s.firstRotKey;
  lastRotKey = s.lastRotKey;
  scaleKeyIndex = s.scaleKeyIndex;
  rotKeyIndex = s.rotKeyIndex;
  posKeyIndex = s.posKeyIndex;
  rotKeyCount = s.rotKeyCount;
  scaleKeyCount = s.scaleKeyCount;
  posKeyCount = s.posKeyCount;
  loop = s.loop;
  loopLength = s.loopLength;
  composed = s.composed;
  visibilityTrack.CopyFrom(s.visibilityTrack);
  visibility = s.visibility;
  inheritVisibility = s.inheritVisibility;
}

int RVM_3dObject::CopyObject(const RVM_3dObject& source, RVM_3dObject& destination, int copyKeys) {
  // Copying an object onto itself has to stop here, because FreeKeys below would destroy the
  // source's keys.
  if (&source == &destination) return 1;
  destination.FreeKeys();
  destination.Reset();
  destination.CopyFrom(source);
  // The copied index entries still point at the source's keys; CheckKeyCounts rebuilds them over
  // the cloned lists.
  destination.scaleKeyIndex.clear();
  destination.rotKeyIndex.clear();
  destination.posKeyIndex.clear();
  if (!copyKeys) {
    // Only the references are dropped. The keys still belong to the source and must not be deleted
    // here.
    destination.firstPosKey = destination.lastPosKey = nullptr;
    destination.firstScaleKey = destination.lastScaleKey = nullptr;
    destination.firstRotKey = destination.lastRotKey = nullptr;
    destination.rotKeyCount = destination.scaleKeyCount = destination.posKeyCount = 0;
    return 1;
  }
  CopyList(source.firstPosKey, destination.firstPosKey, destination.lastPosKey);
  CopyList(source.firstScaleKey, destination.firstScaleKey, destination.lastScaleKey);
  CopyList(source.firstRotKey, destination.firstRotKey, destination.lastRotKey);
  destination.CheckKeyCounts();
  return 1;
}

// --- evaluation --------------------------------------------------------------------------

int RVM_3dObject::Animate(double time, int animateParent, int force) { return AnimateSelf(time, animateParent, force); }

int RVM_3dObject::AnimateSelf(double time, int animateParent, int force) {
  if (disabled) return 1;
  // An unchanged object asked for the time it already holds returns at once, and then its parent
  // is not animated from here either.
  if (!changed && !force && time == lastTime) return 1;

  float c;
  // A negative loop length wraps by its magnitude, but the evaluators close the track back to the
  // first key only for a positive one.
  double length = std::fabs(static_cast<double>(loopLength));
  if (loop && length > 0.0) {
    // With a length of 100, time 250 gives n = 2 and c = 50. Time -30 gives n = 0 and c = 70, and
    // -130 gives n = -1 and c = 70, so negative times run backwards from the end of the loop.
    double n = std::trunc(time / length);
    c = static_cast<float>(time >= 0 ? time - n * length : (1.0 - n) * length + time);
  } else if (loop) {
    // A loop of length 0 has nothing to wrap into: the time runs on unwrapped.
    c = static_cast<float>(time);
  } else {
    c = time < 0 ? 0.0f : static_cast<float>(time);
  }

  currentPosition = firstPosKey ? EvaluateVectorTrack(firstPosKey, posKeyIndex, c, loop, loopLength) : basePosition;
  translationMatrix = TranslationMatrix(currentPosition);
  currentScale = firstScaleKey ? EvaluateVectorTrack(firstScaleKey, scaleKeyIndex, c, loop, loopLength) : baseScale;
  scaleMatrix = ScaleMatrix(currentScale, extraScale);
  if (firstRotKey) {
    currentRotation = EvaluateRotationTrack(firstRotKey, rotKeyIndex, c, loop, loopLength);
    rotationMatrix = RotationMatrix(currentRotation);
  } else {
    currentRotation = QuatRotationAxis(rotationAxis, rotationAngle);
    rotationMatrix.SetRotationAxis(rotationAxis, rotationAngle);
  }
  // With row vectors this scales first, then rotates, then moves; another order would scale or
  // turn the position as well.
  worldMatrix = scaleMatrix * rotationMatrix * translationMatrix;
  // A track without keys leaves the stored visibility alone.
  if (visibilityTrack.GetKeyCount() > 0) visibility = std::clamp(visibilityTrack.Evaluate(c), 0.0f, 1.0f);
  lastTime = c;
  if (parent) {
    // The parent has to be evaluated before ApplyParent reads its world matrix. The force argument
    // is not passed up, so an unchanged parent can still skip its work.
    if (animateParent) parent->Animate(time, 1, 0);
    ApplyParent();
  }
  changed = 0;
  return 1;
}

float RVM_3dObject::Ease(float u, float a, float b) {
  float s = a + b;
  if (s == 0) return u;
  if (s > 1) {
    a /= s;
    b /= s;
  }
  float k = 1 / (2 - a - b);
  if (u < a) return k / a * u * u;
  if (u < 1 - b) return k * (2 * u - a);
  if (b == 0) return 1;
  return 1 - k / b * (1 - u) * (1 - u);
}

// With all flags set the parent matrix applies whole. Otherwise it is split into scale, rotation
// and position, and only the inherited parts are put together again.
void RVM_3dObject::ApplyParent() {
  if (!parent) return;
  const RVM_Matrix& m = parent->worldMatrix;
  if (!inheritPosition && !inheritScale && !inheritRotation && !inheritScaleSign) return;
  if (inheritPosition && inheritScale && inheritRotation && inheritScaleSign) {
    worldMatrix = worldMatrix * m;
    return;
  }
  // The row lengths are the parent's scale and are never negative, so a mirrored axis stays in the
  // rotation part: a row (-2, 0, 0) gives sx = 2 and a unit row (-1, 0, 0).
  float sx = std::sqrt(m.m11 * m.m11 + m.m12 * m.m12 + m.m13 * m.m13);
  float sy = std::sqrt(m.m21 * m.m21 + m.m22 * m.m22 + m.m23 * m.m23);
  float sz = std::sqrt(m.m31 * m.m31 + m.m32 * m.m32 + m.m33 * m.m33);
  RVM_Matrix r = m;
  auto divideRow = [](float* row, float length) {
    // A row scaled to zero stays zero instead of being divided by zero.
    if (length != 0)
      for (int i = 0; i < 3; ++i) row[i] /= length;
  };
  divideRow(&r.m11, sx);
  divideRow(&r.m21, sy);
  divideRow(&r.m31, sz);
  r.m41 = r.m42 = r.m43 = 0;
  RVM_Matrix w = RVM_Matrix::Identity();
  if (inheritScale) {
    w.m11 = sx;
    w.m22 = sy;
    w.m33 = sz;
  }
  if (inheritRotation) w = w * r;
  // Set after the rotation product, since multiplying by r would turn a position that was already
  // in w.
  if (inheritPosition) {
    w.m41 = m.m41;
    w.m42 = m.m42;
    w.m43 = m.m43;
  }
  worldMatrix = worldMatrix * w;
}

// Builds the world matrix from the current position, scale and rotation without evaluating keys,
// for this object and up the parent chain. The parent matrix is applied whole; the inherit flags
// are not consulted. Unless forced, a composed result is reused until MarkMatrixStale clears the
// flag.
int RVM_3dObject::ComposeMatrix(int force) {
  if (!force && composed) return 1;
  translationMatrix = TranslationMatrix(currentPosition);
  scaleMatrix = ScaleMatrix(currentScale, extraScale);
  rotationMatrix = RotationMatrix(currentRotation);
  worldMatrix = scaleMatrix * rotationMatrix * translationMatrix;
  if (parent) {
    parent->ComposeMatrix(force);
    worldMatrix = worldMatrix * parent->worldMatrix;
  }
  composed = 1;
  changed = 1;
  return 1;
}

// Builds from the base values only and leaves both the keys and the parent out. Setting changed
// makes the next AnimateSelf bring them in, even at the same time.
int RVM_3dObject::UpdateMatrix() {
  translationMatrix = TranslationMatrix(basePosition);
  scaleMatrix = ScaleMatrix(baseScale, extraScale);
  rotationMatrix.SetRotationAxis(rotationAxis, rotationAngle);
  baseMatrix = scaleMatrix * rotationMatrix * translationMatrix;
  worldMatrix = baseMatrix;
  currentPosition = basePosition;
  changed = 1;
  return 1;
}

// Without update the factor piles up on the present world matrix. Either way the product lasts
// only until that matrix is rebuilt, for example by the next evaluation in AnimateSelf.
void RVM_3dObject::MultiplyMatrix(const RVM_Matrix& m, int update) {
  if (update) UpdateMatrix();
  worldMatrix = worldMatrix * m;
  changed = 1;
}

void RVM_3dObject::MarkMatrixStale() {
  composed = 0;
  changed = 1;
}

// Multiplies up the chain until an object does not inherit: 0.5 under a parent of 0.5 gives 0.25.
float RVM_3dObject::GetVisibility() const {
  if (!inheritVisibility || !parent) return visibility;
  return parent->GetVisibility() * visibility;
}

// Applies the object's own turn first and then its ancestors', whatever the inherit flags say.
RVM_Quaternion RVM_3dObject::GetWorldRotation() const {
  if (!parent) return currentRotation;
  return QuatMultiply(currentRotation, parent->GetWorldRotation());
}

// --- transform edits ---------------------------------------------------------------------

void RVM_3dObject::Translate(float x, float y, float z) {
  Vec3 d{x, y, z};
  basePosition = basePosition + d;
  // Base and keys move together because AnimateSelf uses one or the other. The tangents stay as
  // they are: the weights of both end values sum to 1, so shifting the ends shifts the whole
  // curve.
  for (RVM_PosKey* key = firstPosKey; key; key = key->next) key->data.value = key->data.value + d;
  UpdateTarget(1);
  UpdateMatrix();
}

void RVM_3dObject::ScaleTransform(float x, float y, float z) {
  Vec3 f{x, y, z};
  baseScale = Mul(baseScale, f);
  for (RVM_ScaleKey* key = firstScaleKey; key; key = key->next) key->data.value = Mul(key->data.value, f);
  // Positions are scaled as well, so the object grows about the origin of its parent space and not
  // about its own position.
  basePosition = Mul(basePosition, f);
  for (RVM_PosKey* key = firstPosKey; key; key = key->next) key->data.value = Mul(key->data.value, f);
  UpdateTarget(1);
  UpdateMatrix();
}

void RVM_3dObject::Rotate(const RVM_Quaternion& q) {
  AddRotation(q);
  RVM_Matrix m = RotationMatrix(q);
  for (RVM_RotKey* key = firstRotKey; key; key = key->next) {
    RVM_RotKeyData& d = key->data;
    // A later key's axis and angle describe the turn from the key before it. Rotating both keys by
    // q turns that axis and leaves the angle, so only the axis changes.
    if (key != firstRotKey) d.axis = TransformCoord(m, d.axis);
    d.value = QuatMultiply(d.value, q);
    d.inControl = QuatMultiply(d.inControl, q);
    d.outControl = QuatMultiply(d.outControl, q);
    // The first key has no predecessor, so its axis and angle stand for the full rotation and are
    // taken from the value just updated.
    if (key == firstRotKey) QuatToStoredAxisAngle(d.value, d.axis, d.angle);
  }
  basePosition = TransformCoord(m, basePosition);
  for (RVM_PosKey* key = firstPosKey; key; key = key->next) key->data.value = TransformCoord(m, key->data.value);
  UpdateTarget(1);
  UpdateMatrix();
}

void RVM_3dObject::RotateAxisAngle(const Vec3& axis, float angle) {
  // A zero angle leaves keys and matrices untouched, without a rebuild.
  if (angle == 0) return;
  Rotate(QuatRotationAxis(axis, angle));
}

// Changes only the stored axis and angle; the caller must rebuild the matrix or set changed.
void RVM_3dObject::AddRotation(const RVM_Quaternion& q) {
  RVM_Quaternion own = QuatRotationAxis(rotationAxis, rotationAngle);
  QuatToStoredAxisAngle(QuatMultiply(own, q), rotationAxis, rotationAngle);
}

void RVM_3dObject::AddAxisAngleRotation(const Vec3& axis, float angle, int update) {
  AddRotation(QuatRotationAxis(axis, angle));
  if (update) UpdateMatrix();
  else changed = 1;
}

void RVM_3dObject::SetRotation(const RVM_Quaternion& q, int update) {
  QuatToStoredAxisAngle(QuatNormalize(q), rotationAxis, rotationAngle);
  // The conversion need not return an axis of unit length, so it is normalized before it is
  // stored.
  if (Length(rotationAxis) > 0) Vec3Normalize(rotationAxis);
  else rotationAngle = 0;
  if (update) UpdateMatrix();
  else changed = 1;
}

void RVM_3dObject::SetExtraScale(float x, float y, float z) {
  extraScale = {x, y, z};
  changed = 1;
}

void RVM_3dObject::MultiplyExtraScale(float x, float y, float z) {
  extraScale = Mul(extraScale, {x, y, z});
  changed = 1;
}

void RVM_3dObject::SetInheritAll() { inheritPosition = inheritScale = inheritRotation = inheritScaleSign = 1; }

// --- keys --------------------------------------------------------------------------------

void RVM_3dObject::AddPosKey(const RVM_PosKey& key) {
  InsertKey(firstPosKey, lastPosKey, key);
  ++posKeyCount;
  // The index lacks the new key. Until CheckKeyCounts rebuilds it, FindKey walks the list.
  posKeyIndex.clear();
}

void RVM_3dObject::AddScaleKey(const RVM_ScaleKey& key) {
  InsertKey(firstScaleKey, lastScaleKey, key);
  ++scaleKeyCount;
  scaleKeyIndex.clear();
}

// With absolute set, the given quaternion is used as it is. Otherwise the axis and angle are a
// turn relative to the previous key, and the stored value is accumulated: 30 degrees followed by
// 60 about the same axis stores 90. Relative keys should arrive in time order, since later keys
// are not recomputed when one is inserted before them.
void RVM_3dObject::AddRotKey(const RVM_RotKey& key, int absolute) {
  RVM_RotKey prepared;
  prepared.time = key.time;
  prepared.kind = key.kind;
  prepared.data = key.data;
  if (!absolute) {
    prepared.data.value = QuatRotationAxis(key.data.axis, key.data.angle);
    if (firstRotKey) Vec3Normalize(prepared.data.axis);
  }
  RVM_RotKey* copy = InsertKey(firstRotKey, lastRotKey, prepared);
  if (copy->previous) {
    const RVM_Quaternion& p = copy->previous->data.value;
    RVM_Quaternion& v = copy->data.value;
    // A quaternion and its negative are the same rotation. Flipping the sign keeps the dot product
    // from being negative: against (0, 0, 0, 1), the value (0, 0, 0, -1) becomes (0, 0, 0, 1).
    if (p.x * v.x + p.y * v.y + p.z * v.z + p.w * v.w < 0) v = {-v.x, -v.y, -v.z, -v.w};
    if (!absolute) v = QuatMultiply(p, v);
  }
  ++rotKeyCount;
  rotKeyIndex.clear();
}

RVM_PosKey* RVM_3dObject::GetLastPosKey() const { return WalkToLast(lastPosKey ? lastPosKey : firstPosKey); }
RVM_ScaleKey* RVM_3dObject::GetLastScaleKey() const { return WalkToLast(lastScaleKey ? lastScaleKey : firstScaleKey); }
RVM_RotKey* RVM_3dObject::GetLastRotKey() const { return WalkToLast(lastRotKey ? lastRotKey : firstRotKey); }

// Compares each stored count with its list and rebuilds all three indexes. Needed after lists are
// filled directly, as in CopyObject and Read, which bypass the Add methods.
void RVM_3dObject::CheckKeyCounts() {
  posKeyIndex.clear();
  if (CountList(firstPosKey) != posKeyCount) Error("Check: Pos key numbers don't match");
  if (posKeyCount) BuildIndex(firstPosKey, posKeyCount, posKeyIndex);
  rotKeyIndex.clear();
  if (CountList(firstRotKey) != rotKeyCount) Error("Check: Rot key numbers don't match");
  if (rotKeyCount) BuildIndex(firstRotKey, rotKeyCount, rotKeyIndex);
  scaleKeyIndex.clear();
  if (CountList(firstScaleKey) != scaleKeyCount) Error("Check: Scale key numbers don't match");
  if (scaleKeyCount) BuildIndex(firstScaleKey, scaleKeyCount, scaleKeyIndex);
}

// --- the object record -------------------------------------------------------------------

int RVM_3dObject::Write(File& file) {
  file.Write(kRecordTag);
  file.Write(kind);
  for (int i = 0; i < 16; ++i) file.Write(baseMatrix.Data()[i]);
  scene_internal::WriteVec(file, extraScale);
  scene_internal::WriteVec(file, basePosition);
  scene_internal::WriteVec(file, baseScale);
  scene_internal::WriteVec(file, rotationAxis);
  file.Write(rotationAngle);
  // Only three columns of each row are stored, 12 values in all; Read starts from the identity
  // matrix to supply the fourth column.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 3; ++column) file.Write(offsetMatrix.At(row, column));
  file.WriteString(objectName);
  file.WriteString(parentName);
  // One bit for each flag: inheriting position and rotation alone gives 1 + 4 = 5, and all four
  // give 15. Read unpacks the same bits.
  unsigned char flags = (inheritPosition ? 1 : 0) | (inheritScale ? 2 : 0) | (inheritRotation ? 4 : 0) |
                        (inheritScaleSign ? 8 : 0);
  file.Write(flags);
  file.Write(posKeyCount);
  // The first key writes the whole list and returns how many keys it wrote, which must match the
  // count stored ahead of it.
  if (posKeyCount > 0 && (firstPosKey ? firstPosKey->Write(file) : 0) != posKeyCount)
    Error("numPosKey does not match actual size");
  file.Write(rotKeyCount);
  if (rotKeyCount > 0 && (firstRotKey ? firstRotKey->Write(file) : 0) != rotKeyCount)
    Error("numRotKey does not match actual size");
  file.Write(scaleKeyCount);
  if (scaleKeyCount > 0 && (firstScaleKey ? firstScaleKey->Write(file) : 0) != scaleKeyCount)
    Error("numScaleKey does not match actual size");
  file.Write(loop);
  file.Write(loopLength);
  file.Write(visibility);
  visibilityTrack.Write(file);
  file.Write(inheritVisibility);
  return 1;
}

namespace {
// Reads a key list of a stored count, which must fit into the bytes left.
template <class K>
void ReadKeyList(RVM_3dObject& object, File& file, int32_t count, K*& first, K*& last, const char* what) {
  // Checked before any key is allocated, and multiplied in 64 bits so that a huge count cannot
  // wrap around and appear to fit.
  if (count < 0 || static_cast<int64_t>(count) * K::kRecordSize > RVM_BytesLeft(file))
    object.Error("Invalid %s key count %i, file: %s", what, count, file.GetName().CStr());
  if (count == 0) return;
  first = new K();
  first->Read(file, count);
  last = WalkToLast(first);
}
}  // namespace

int RVM_3dObject::Read(File& file) {
  FreeKeys();
  Reset();
  uint16_t tag = 0;
  file.Read(tag);
  if (tag != kRecordTag) Error("Invalid file read id, file: %s", file.GetName().CStr());
  file.Read(kind);
  for (int i = 0; i < 16; ++i) file.Read(baseMatrix.Data()[i]);
  scene_internal::ReadVec(file, extraScale);
  scene_internal::ReadVec(file, basePosition);
  scene_internal::ReadVec(file, baseScale);
  scene_internal::ReadVec(file, rotationAxis);
  file.Read(rotationAngle);
  offsetMatrix = RVM_Matrix::Identity();
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 3; ++column) file.Read(offsetMatrix.At(row, column));
  file.ReadString(objectName);
  if (objectName.IsEmpty()) objectName = "";
  file.ReadString(parentName);
  unsigned char flags = 0;
  file.Read(flags);
  inheritPosition = flags & 1;
  inheritScale = (flags >> 1) & 1;
  inheritRotation = (flags >> 2) & 1;
  inheritScaleSign = (flags >> 3) & 1;
  file.Read(posKeyCount);
  ReadKeyList(*this, file, posKeyCount, firstPosKey, lastPosKey, "position");
  file.Read(rotKeyCount);
  ReadKeyList(*this, file, rotKeyCount, firstRotKey, lastRotKey, "rotation");
  file.Read(scaleKeyCount);
  ReadKeyList(*this, file, scaleKeyCount, firstScaleKey, lastScaleKey, "scale");
  file.Read(loop);
  file.Read(loopLength);
  // Older scene files lack these fields, so the defaults from Reset stay: fully visible, no track,
  // nothing inherited. Write stores them regardless of version.
  if (SceneFileVersion >= 108) {
    file.Read(visibility);
    visibilityTrack.Read(file);
  }
  if (SceneFileVersion >= 109) file.Read(inheritVisibility);
  CheckKeyCounts();
  // Gives the object a pose at time 0, after the indexes are built. Reset cleared the parent, and
  // only its name has been read, so no parent matrix enters yet.
  AnimateSelf(0, 1, 0);
  // AnimateSelf has just cleared this flag. Setting it again makes the next call evaluate even at
  // time 0, when a parent may have been linked.
  changed = 1;
  composed = 0;
  return 1;
}
