/*
 * Gives scene objects a world position, a viewing direction and an up direction, and builds
 * cameras and lights on top of them. Animate moves the object, then its target, derives the
 * vectors in UpdateTarget and ends in the virtual Transform, where a light refills its Direct3D
 * record. The setters go the other way, from a given vector to the stored rotation. Reading resets
 * the object first and then takes the fields in the order in which Write put them.
 */
#include "engine/scene/RVM_Target3dObject.h"

#include <cmath>

#include "core/File.h"

namespace {
Vec3 TransformVec4(const RVM_Matrix& m, const Vec3& p) { return TransformPoint(m, p); }

// Drops references to keys that another object owns, without freeing them.
void DropKeyReferences(RVM_3dObject& object) {
  object.firstPosKey = object.lastPosKey = nullptr;
  object.firstScaleKey = object.lastScaleKey = nullptr;
  object.firstRotKey = object.lastRotKey = nullptr;
  object.posKeyIndex.clear();
  object.rotKeyIndex.clear();
  object.scaleKeyIndex.clear();
  object.posKeyCount = object.rotKeyCount = object.scaleKeyCount = 0;
}

// A camera's or light's copy (not onto itself): the target parts, the kind's own fields by
// copyOwn, then the object parts with the source's keys.
template <class Kind, class CopyOwn>
void CopyTargetKind(const Kind& source, Kind& destination, CopyOwn copyOwn) {
  // Copying onto itself would lose the keys, because DropKeyReferences below clears the object's
  // pointers to them.
  if (&source == &destination) return;
  destination.RVM_Target3dObject::CopyFrom(source);
  copyOwn(source, destination);
  DropKeyReferences(destination);
  RVM_3dObject::CopyObject(source, destination, 1);
}

// v made unit length into out; a zero vector has no direction: out is kept, with the warning.
bool SetUnitVector(RVM_3dObject& object, const Vec3& v, const char* zeroWarning, Vec3& out) {
  const float length = Length(v);
  // Written as a negated test so that a NaN length is refused along with zero.
  if (!(length > 0)) {
    object.Warning("%s", zeroWarning);
    return false;
  }
  // For example, (0, 3, 4) has length 5 and is stored as (0, 0.6, 0.8).
  out = v / length;
  return true;
}

bool WriteColour(File& file, const D3DCOLORVALUE& c) {
  return file.Write(c.r) && file.Write(c.g) && file.Write(c.b) && file.Write(c.a);
}
bool ReadColour(File& file, D3DCOLORVALUE& c) { return file.Read(c.r) && file.Read(c.g) && file.Read(c.b) && file.Read(c.a); }
bool WriteVector(File& file, const D3DVECTOR& v) { return file.Write(v.x) && file.Write(v.y) && file.Write(v.z); }
bool ReadVector(File& file, D3DVECTOR& v) { return file.Read(v.x) && file.Read(v.y) && file.Read(v.z); }
}  // namespace

// --- target objects ----------------------------------------------------------------------

RVM_Target3dObject::RVM_Target3dObject() {
  worldPosition = targetVector = upVector = {0, 0, 0};
  SetName("RVM_Target3dObject");
  ResetTarget();
}

void RVM_Target3dObject::ResetTarget() {
  RVM_3dObject::Reset();
  target = nullptr;
  targetName = "";
  // These defaults hold until UpdateTarget derives the vectors from the matrix, where an identity
  // matrix gives direction (0, 0, -1) and up (0, 1, 0).
  targetVector = {0, 1, 0};
  upVector = {0, 0, 1};
  Transform(nullptr);
}

void RVM_Target3dObject::Clear() {
  FreeKeys();
  RVM_3dObject::Reset();
  ResetTarget();
}

void RVM_Target3dObject::Transform(const RVM_Matrix*) {}

void RVM_Target3dObject::UpdateTarget(int flag) {
  Vec3 p = TransformVec4(worldMatrix, {0, 0, 0});
  worldPosition = p;
  // With a target, the direction is the plain difference of positions, so its length is the
  // distance and not 1: from the origin to a target at (0, 0, -10) it is (0, 0, -10). The up
  // vector keeps its value in this case.
  if (flag && target) {
    targetVector = target->GetWorldPosition() - p;
    return;
  }
  // Subtracting the transformed origin cancels the translation: with a pure shift by (5, 0, 0),
  // the point (5, 1, 0) minus (5, 0, 0) gives (0, 1, 0). Any scale in the matrix stays in the
  // lengths.
  upVector = TransformVec4(worldMatrix, {0, 1, 0}) - p;
  targetVector = TransformVec4(worldMatrix, {0, 0, -1}) - p;
}

int RVM_Target3dObject::Animate(double time, int animateParent, int force) {
  RVM_3dObject::Animate(time, animateParent, force);
  // The target is animated to the same time before UpdateTarget reads its world position;
  // otherwise the direction would lag behind it.
  if (target) target->Animate(time, 1, 0);
  UpdateTarget(1);
  // Must follow UpdateTarget, because a light's Transform reads worldPosition and targetVector.
  Transform(nullptr);
  return 1;
}

// Builds a rotation whose rows are right, up and backward, so that local -Z points along the
// direction, the same axis UpdateTarget reads it from. Direction (0, 0, -1) with up (0, 1, 0)
// gives the rows (1, 0, 0), (0, 1, 0) and (0, 0, 1), which is no rotation.
void RVM_Target3dObject::LookAtTarget() {
  const Vec3 d = targetVector, u = upVector;
  Vec3 r1 = Cross(d, u);
  Vec3 r2 = Cross(r1, d);
  RVM_Matrix m = RVM_Matrix::Identity();
  m.m11 = r1.x, m.m12 = r1.y, m.m13 = r1.z;
  m.m21 = r2.x, m.m22 = r2.y, m.m23 = r2.z;
  m.m31 = -d.x, m.m32 = -d.y, m.m33 = -d.z;
  RVM_Quaternion q = QuatNormalize(MatrixToQuaternion(m));
  QuatToAxisAngle(q, rotationAxis, rotationAngle);
  // A zero axis cannot be normalized; it is taken as no rotation.
  if (Length(rotationAxis) > 0) Vec3Normalize(rotationAxis);
  else rotationAngle = 0;
}

int RVM_Target3dObject::SetPosition(float x, float y, float z, bool transform) {
  basePosition = {x, y, z};
  UpdateMatrix();
  worldPosition = {x, y, z};
  // Without this call a light's record keeps its old position until the next Transform, which lets
  // a caller make several changes first.
  if (transform) Transform(nullptr);
  return 1;
}

int RVM_Target3dObject::SetDirection(float x, float y, float z, bool transform) {
  // A refused vector leaves the rotation and the light record alone too, and the result is still
  // 1.
  if (!SetUnitVector(*this, {x, y, z}, "Zero direction vector ignored", targetVector)) return 1;
  LookAtTarget();
  if (transform) Transform(nullptr);
  return 1;
}

int RVM_Target3dObject::SetUpVector(float x, float y, float z) {
  if (!SetUnitVector(*this, {x, y, z}, "Zero up vector ignored", upVector)) return 1;
  // The rotation is not rebuilt here. LookAtTarget picks up the new vector at the next
  // SetDirection, so set the up vector before the direction.
  Transform(nullptr);
  return 1;
}

void RVM_Target3dObject::CopyFrom(const RVM_Target3dObject& source) {
  RVM_3dObject::CopyFrom(source);
  targetName = source.targetName;
  // Only the pointer is copied: both objects then follow the same target.
  target = source.target;
  worldPosition = source.worldPosition;
  targetVector = source.targetVector;
  upVector = source.upVector;
}

void RVM_Target3dObject::PrepareRead() {
  FreeKeys();
  RVM_3dObject::Reset();
  ResetTarget();
}

int RVM_Target3dObject::Write(File& file) {
  RVM_3dObject::Write(file);
  file.WriteString(targetName);
  return 1;
}

int RVM_Target3dObject::Read(File& file) {
  PrepareRead();
  RVM_3dObject::Read(file);
  // The file holds the target's name only; the target pointer, cleared by PrepareRead, is still
  // null on return.
  file.ReadString(targetName);
  return 1;
}

// --- cameras -----------------------------------------------------------------------------

RVM_Camera::RVM_Camera() {
  SetName("RVM_Camera");
  fieldOfView = 0.785f;
  ResetTarget();
  kind = RVM_OBJ_CAMERA;
}

void RVM_Camera::Reset() {
  fieldOfView = 0.785f;
  ResetTarget();
}

void RVM_Camera::Copy(const RVM_Camera& source, RVM_Camera& destination) {
  CopyTargetKind(source, destination,
                 [](const RVM_Camera& from, RVM_Camera& to) { to.fieldOfView = from.fieldOfView; });
}

int RVM_Camera::Write(File& file) {
  RVM_Target3dObject::Write(file);
  file.Write(fieldOfView);
  return 1;
}

int RVM_Camera::Read(File& file) {
  RVM_Target3dObject::Read(file);
  file.Read(fieldOfView);
  return 1;
}

// --- lights ------------------------------------------------------------------------------

RVM_Light::RVM_Light() {
  typeUnset = 1;
  enabled = 1;
  SetName("RVM_Light");
  light = D3DLIGHT9{};
  light.Falloff = 1;
  // Comes after the record is cleared, because ResetTarget reaches this class's Transform, which
  // writes the record's position and direction.
  ResetTarget();
  kind = RVM_OBJ_LIGHT;
}

void RVM_Light::Transform(const RVM_Matrix* extra) {
  RVM_Matrix inverse = worldMatrix;
  inverse.Invert();
  // Takes a world-space point back to local space, applies the offset there and returns to world
  // space. With the object at (10, 0, 0), unrotated, and an offset of (0, 2, 0), the light lands
  // at (10, 2, 0); an identity offset changes nothing.
  RVM_Matrix t = inverse * (offsetMatrix * worldMatrix);
  if (extra) t = t * *extra;
  Vec3 position = TransformCoord(t, worldPosition);
  // Transformed as a normal, so translation does not affect the direction.
  Vec3 direction = TransformNormal(t, targetVector);
  light.Position = {position.x, position.y, position.z};
  light.Direction = {direction.x, direction.y, direction.z};
}

namespace {
void SetColours(D3DLIGHT9& light, const float diffuse[4], const float specular[4], const float ambient[4]) {
  light.Diffuse = {diffuse[0], diffuse[1], diffuse[2], 0};
  light.Specular = {specular[0], specular[1], specular[2], 0};
  light.Ambient = {ambient[0], ambient[1], ambient[2], 0};
  // Just below the square root of the largest float.
  light.Range = 1.84466e19f;
}
}  // namespace

int RVM_Light::SetDirectional(const float diffuse[4], const float specular[4], const float ambient[4]) {
  // This also zeroes the record's position and direction, which stay zero until Transform next
  // runs.
  light = D3DLIGHT9{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  SetColours(light, diffuse, specular, ambient);
  typeUnset = 0;
  return 1;
}

int RVM_Light::SetPoint(const float diffuse[4], const float specular[4], const float ambient[4], float attenuation0,
                        float attenuation2) {
  light = D3DLIGHT9{};
  light.Type = D3DLIGHT_POINT;
  SetColours(light, diffuse, specular, ambient);
  // Direct3D divides the light by a0 + a1*d + a2*d*d. With a0 = 1 and a2 = 0.25, the intensity at
  // distance 2 is 1 / (1 + 0.25 * 4) = 0.5.
  light.Attenuation0 = attenuation0;
  light.Attenuation1 = 0;
  light.Attenuation2 = attenuation2;
  typeUnset = 0;
  return 1;
}

void RVM_Light::Copy(const RVM_Light& source, RVM_Light& destination) {
  CopyTargetKind(source, destination, [](const RVM_Light& from, RVM_Light& to) {
    to.typeUnset = from.typeUnset;
    to.enabled = from.enabled;
    to.light = from.light;
  });
}

int RVM_Light::Write(File& file) {
  RVM_Target3dObject::Write(file);
  file.Write(enabled);
  file.Write(typeUnset);
  file.Write(static_cast<int32_t>(light.Type));
  WriteColour(file, light.Diffuse);
  WriteColour(file, light.Specular);
  WriteColour(file, light.Ambient);
  WriteVector(file, light.Position);
  WriteVector(file, light.Direction);
  for (float value : {light.Range, light.Falloff, light.Attenuation0, light.Attenuation1, light.Attenuation2,
                      light.Theta, light.Phi})
    file.Write(value);
  return 1;
}

int RVM_Light::Read(File& file) {
  RVM_Target3dObject::Read(file);
  file.Read(enabled);
  file.Read(typeUnset);
  int32_t type = 0;
  file.Read(type);
  light.Type = static_cast<D3DLIGHTTYPE>(type);
  ReadColour(file, light.Diffuse);
  ReadColour(file, light.Specular);
  ReadColour(file, light.Ambient);
  // The stored position and direction stand only until the next Transform, which recomputes both
  // from the object's own vectors.
  ReadVector(file, light.Position);
  ReadVector(file, light.Direction);
  for (float* value : {&light.Range, &light.Falloff, &light.Attenuation0, &light.Attenuation1, &light.Attenuation2,
                       &light.Theta, &light.Phi})
    file.Read(*value);
  return 1;
}
