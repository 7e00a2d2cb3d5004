/*
 * Fills a scene from a file body, writes it back in the same field order, and animates, edits,
 * links and queries the objects the scene owns. ReadBinary clears the scene, reads the node,
 * volume, colours, environment texture and settings, then four counted lists; it sorts the meshes
 * and, when the switch asks for it, turns stored names into pointers. Clones are resolved by a
 * separate call. Slots are ids that lists hand out, while indices below GetCount walk the objects
 * in use. Bounds and hit tests use the matrices the objects hold at that moment, so they are only
 * as fresh as the last evaluation.
 */
#include "engine/scene/RVM_3dScene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "core/File.h"
#include "engine/scene/RVM_SceneReading.h"
#include "engine/scene/SceneInternal.h"

using namespace scene_internal;

namespace {


// A null or empty wanted name matches only unnamed objects. Mode 1 compares exactly; any other
// mode ignores case.
bool NameMatches(const String& name, const char* wanted, int mode) {
  if (!wanted || !*wanted) return name.IsEmpty();
  return mode == 1 ? name == wanted : name.EqualsNoCase(wanted);
}

// An empty prefix matches every name, since the loop then compares nothing.
bool StartsWithNoCase(const String& name, const char* prefix) {
  size_t length = std::strlen(prefix);
  if (static_cast<size_t>(name.GetLength()) < length) return false;
  // The casts to unsigned char matter: tolower is undefined for negative values other than EOF,
  // which plain char can produce for non-ASCII letters.
  for (size_t i = 0; i < length; ++i)
    if (std::tolower(static_cast<unsigned char>(name.CStr()[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

void Widen(Vec3& lo, Vec3& hi, const Vec3& p) {
  lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
  hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

// The per-list counts of a body must fit into the bytes left, each record taking at least
// the object record's fixed part.
constexpr int64_t kMinObjectRecord = 170 + 4 + 4 + 1 + 12 + 8;
}  // namespace

// --- segment test of a node with a volume ------------------------------------------------

float RVM_3dClipObject::IntersectRay(const Vec3& start, const Vec3& end, float tolerance, float* distance) {
  // The test runs in the node's own space, where the box is axis-aligned. An affine transform
  // keeps ratios along a line, so the parameter found there also holds for the world segment and
  // needs no conversion.
  RVM_Matrix inverse = InverseOf(worldMatrix);
  Vec3 a = TransformCoord(inverse, start), b = TransformCoord(inverse, end);
  // The cube root of the determinant is the mean scale of the matrix. With a scale of 2 on each
  // axis the determinant is 8 and s is 2, so a world tolerance of 1 becomes 0.5 locally, and a
  // local miss of 3 is reported as 6.
  float s = std::cbrt(std::fabs(worldMatrix.Determinant()));
  // A flattened matrix gives 0 and a broken one may give NaN; the negated comparison catches both
  // before the division.
  if (!(s > 0)) s = 1;
  float parameter = -1;
  int hit = IntersectSegment(a, b, tolerance / s, distance, &parameter);
  if (hit) return parameter;
  if (distance) *distance *= s;
  return -1;
}

// --- lifetime ----------------------------------------------------------------------------

RVM_3dScene::RVM_3dScene() {
  ResetSettings();
  SetName("RVM_3dScene");
}

RVM_3dScene::~RVM_3dScene() { Clear(); }

// Touches neither the object lists nor the environment texture, so the constructor can call it and
// Clear has to free those itself. The two colours, depthSort and linkDisplay keep their values.
void RVM_3dScene::ResetSettings() {
  clipMode = 0;
  ClearBounds();
  activeCamera = -1;
  fileTime = -1;
  opaqueMeshCount = 0;
  timeScale = 1;
  settings = RVM_SceneSettings();
  worldMatrix = offsetMatrix = baseMatrix = RVM_Matrix::Identity();
}

void RVM_3dScene::Clear() {
  delete environmentTexture;
  environmentTexture = nullptr;
  meshes.Clear();
  cameras.Clear();
  helpers.Clear();
  lights.Clear();
  // The keys must be freed before Reset, which only forgets the key lists and would leak them.
  FreeKeys();
  RVM_3dObject::Reset();
  ResetSettings();
}

// --- the body ----------------------------------------------------------------------------

namespace {

// The fields of the settings block in file order, but for the last word (version 104 on).
template <class Settings, class Each>
void ForEachStoredSetting(Settings& s, Each each) {
  // Reading and writing both go through this one list, so their order cannot drift apart; changing
  // it changes the file format. Settings deduces to a const type when writing, which lets the same
  // template serve both directions.
  for (auto* value : {&s.backgroundSwitch, &s.mirrorSwitch, &s.reserved, &s.helperMarkers, &s.lightMarkers,
                      &s.ambientSwitch, &s.lightsSwitch, &s.fogSwitch, &s.cullingSwitch, &s.meshBoundsDisplay})
    each(*value);
  each(s.fog.colour);
  each(s.fog.mode);
  each(s.fog.vertexFog);
  each(s.fog.start);
  each(s.fog.end);
  each(s.fog.density);
}

}  // namespace

void RVM_3dScene::ReadSettings(File& file) {
  // This switch is not in the file, so it is set here rather than kept from an earlier scene.
  settings.sceneBoundsDisplay = 0;
  ForEachStoredSetting(settings, [&file](auto& value) { file.Read(value); });
  // The default stands for files older than version 104, which end the block before this word.
  settings.reserved2 = 1;
  if (SceneFileVersion >= 104) file.Read(settings.reserved2);
}

void RVM_3dScene::WriteSettings(File& file) const {
  ForEachStoredSetting(settings, [&file](const auto& value) { file.Write(value); });
  file.Write(settings.reserved2);
}

// The order here must match ReadBinary. The clip volume and the last settings word are written
// unconditionally, so the output has the layout that ReadBinary expects from version 104 on.
int RVM_3dScene::Write(File& file) {
  RVM_3dObject::Write(file);
  WriteClipVolume(file);
  file.Write(ambientColour);
  file.Write(backgroundColour);
  // A texture object without data is stored as absent, because the flag byte decides whether a
  // reader looks for a texture record.
  bool environment = environmentTexture && environmentTexture->HasData();
  file.Write(static_cast<unsigned char>(environment ? 1 : 0));
  if (environment) RVM_WriteTextureRecord(file, *environmentTexture);
  WriteSettings(file);
  file.Write(static_cast<int32_t>(meshes.GetCount()));
  for (int i = 0; i < meshes.GetCount(); ++i) meshes.GetAt(i)->Write(file);
  file.Write(static_cast<int32_t>(cameras.GetCount()));
  for (int i = 0; i < cameras.GetCount(); ++i) cameras.GetAt(i)->Write(file);
  file.Write(static_cast<int32_t>(helpers.GetCount()));
  for (int i = 0; i < helpers.GetCount(); ++i) helpers.GetAt(i)->Write(file);
  file.Write(static_cast<int32_t>(lights.GetCount()));
  for (int i = 0; i < lights.GetCount(); ++i) lights.GetAt(i)->Write(file);
  return 1;
}

namespace {
// Checks a count before anything is allocated for it. A record takes at least 199 bytes, so with
// 1000 bytes left a count of 5 (995 bytes) passes and 6 (1194 bytes) is an Error. The product is
// 64-bit and cannot overflow, and as Error does not return, callers only see counts within range.
template <class List>
int ReadCount(RVM_3dScene& scene, File& file, const char* what) {
  int32_t count = 0;
  file.Read(count);
  if (count < 0 || count * kMinObjectRecord > RVM_BytesLeft(file) || count > List::kMaxCapacity)
    scene.Error("Invalid %s count: %i", what, count);
  return count;
}
}  // namespace

void RVM_3dScene::ReadBinary(RVM_3dScene& scene, RVM_Gfx* graphics, File& file) {
  scene.Clear();
  // The qualified call reads just the node part, without going through the virtual slot.
  scene.RVM_3dObject::Read(file);
  if (SceneFileVersion >= 103) scene.ReadClipVolume(file);
  file.Read(scene.ambientColour);
  file.Read(scene.backgroundColour);
  unsigned char environment = 0;
  file.Read(environment);
  if (environment == 1) {
    if (!scene.environmentTexture) scene.environmentTexture = new RVM_Texture();
    RVM_ReadTextureRecord(file, *scene.environmentTexture, nullptr);
  } else {
    delete scene.environmentTexture;
    scene.environmentTexture = nullptr;
  }
  scene.ReadSettings(file);
  int count = ReadCount<decltype(scene.meshes)>(scene, file, "mesh");
  for (int i = 0; i < count; ++i) scene.meshes.GetSlot(scene.meshes.Add())->ReadBinary(graphics, file);
  count = ReadCount<decltype(scene.cameras)>(scene, file, "camera");
  for (int i = 0; i < count; ++i) scene.cameras.GetSlot(scene.cameras.Add())->Read(file);
  count = ReadCount<decltype(scene.helpers)>(scene, file, "helper object");
  for (int i = 0; i < count; ++i) scene.helpers.GetSlot(scene.helpers.Add())->Read(file);
  count = ReadCount<decltype(scene.lights)>(scene, file, "light");
  for (int i = 0; i < count; ++i) scene.lights.GetSlot(scene.lights.Add())->Read(file);
  // Sorting and linking wait until the four lists are complete: a parent, bone or target may be
  // stored after the object that names it, or in a later list.
  scene.SortMeshes();
  if (g_SceneReadSwitches.linkHierarchy) LinkHierarchy(scene, scene);
}

// --- lists -------------------------------------------------------------------------------

RVM_Camera* RVM_3dScene::GetCamera(int slot) {
  RVM_Camera* camera = cameras.GetSlot(slot);
  if (!camera) Error("Camera number %i does not exist.", slot);
  return camera;
}

RVM_3dObject* RVM_3dScene::GetHelperObject(int slot) {
  RVM_3dObject* object = helpers.GetSlot(slot);
  if (!object) Error("Helper object number %i does not exist.", slot);
  return object;
}

RVM_Light* RVM_3dScene::GetLight(int slot) {
  RVM_Light* light = lights.GetSlot(slot);
  if (!light) Error("Light number %i does not exist.", slot);
  return light;
}

// Takes an index from 0 to the camera count less one; anything else ends in Error, whereas
// GetMeshAt and GetLightAt return null.
RVM_Camera* RVM_3dScene::GetCameraAt(int index) {
  if (index < 0 || index >= cameras.GetCount()) Error("Camera number %i does not exist.", index);
  return cameras.GetAt(index);
}

RVM_3dObject* RVM_3dScene::GetHelperAt(int index) {
  if (index < 0 || index >= helpers.GetCount()) Error("Helper object number %i does not exist.", index);
  return helpers.GetAt(index);
}

// The number is an index, not a slot. Negative values are accepted and stored; -1 is also what
// ResetSettings puts there. An index that is too large leaves the active camera as it was and
// returns 0.
int RVM_3dScene::SetActiveCamera(int index) {
  if (index >= cameras.GetCount()) {
    Warning("Camera nr %i does not exist", index);
    return 0;
  }
  activeCamera = index;
  return 1;
}

// Returns the slot of the copy. opaqueMeshCount keeps its old value until SortMeshes runs again,
// and HasTransparentMeshes compares that value with the mesh count.
int RVM_3dScene::AddMeshCopy(const RVM_Mesh& mesh) {
  int slot = meshes.Add();
  RVM_MeshBase::CopyMesh(mesh, *meshes.GetSlot(slot), 0, 0);
  return slot;
}

int RVM_3dScene::AddCameraCopy(const RVM_Camera& camera) {
  int slot = cameras.Add();
  RVM_Camera::Copy(camera, *cameras.GetSlot(slot));
  return slot;
}

int RVM_3dScene::AddLightCopy(const RVM_Light& light) {
  int slot = lights.Add();
  RVM_Light::Copy(light, *lights.GetSlot(slot));
  return slot;
}

int RVM_3dScene::AddHelperCopy(const RVM_3dObject& object) {
  int slot = helpers.Add();
  RVM_3dObject::CopyObject(object, *helpers.GetSlot(slot), 1);
  return slot;
}

int RVM_3dScene::DeleteMesh(int slot) { return meshes.Delete(slot); }

void RVM_3dScene::Compact() {
  meshes.Compact();
  cameras.Compact();
  helpers.Compact();
  lights.Compact();
}

// The first match wins, in the order meshes, helpers, cameras, lights, so a mesh hides a light of
// the same name. An empty name finds the first unnamed object, which is why LinkHierarchy tests
// parent and target names for emptiness before it asks.
RVM_3dObject* RVM_3dScene::GetObjectByName(const char* name, int mode) {
  for (int i = 0; i < meshes.GetCount(); ++i)
    if (NameMatches(meshes.GetAt(i)->objectName, name, mode)) return meshes.GetAt(i);
  for (int i = 0; i < helpers.GetCount(); ++i)
    if (NameMatches(helpers.GetAt(i)->objectName, name, mode)) return helpers.GetAt(i);
  for (int i = 0; i < cameras.GetCount(); ++i)
    if (NameMatches(cameras.GetAt(i)->objectName, name, mode)) return cameras.GetAt(i);
  for (int i = 0; i < lights.GetCount(); ++i)
    if (NameMatches(lights.GetAt(i)->objectName, name, mode)) return lights.GetAt(i);
  return nullptr;
}

// A prefix search ignores case, a full-name search does not. With prefix set, a null or empty name
// returns the first mesh.
RVM_Mesh* RVM_3dScene::FindMesh(const char* name, int prefix) {
  const char* wanted = name ? name : "";
  for (int i = 0; i < meshes.GetCount(); ++i) {
    RVM_Mesh* mesh = meshes.GetAt(i);
    if (prefix ? StartsWithNoCase(mesh->objectName, wanted) : mesh->objectName == wanted) return mesh;
  }
  return nullptr;
}

// Cameras and lights are not considered; a scene without a parentless mesh or helper gives null.
RVM_3dObject* RVM_3dScene::GetRootObject() {
  for (int i = 0; i < meshes.GetCount(); ++i)
    if (!meshes.GetAt(i)->parent) return meshes.GetAt(i);
  for (int i = 0; i < helpers.GetCount(); ++i)
    if (!helpers.GetAt(i)->parent) return helpers.GetAt(i);
  return nullptr;
}

int RVM_3dScene::CountFaces(int hardware, int software) {
  int total = 0;
  for (int i = 0; i < meshes.GetCount(); ++i)
    if (meshes.GetAt(i)->visible) total += meshes.GetAt(i)->CountFaces(hardware, software);
  return total;
}

// Returns the number of leading opaque meshes. For T O T O the first swap gives O T T O, the
// second O O T T, and the scan stops at position 2 with no opaque mesh left, so the result is 2.
// The order among transparent meshes is not kept: T1 T2 O becomes O T2 T1.
int RVM_3dScene::SortMeshes() {
  // Opaque meshes first: each transparent mesh trades places with the next opaque one.
  int count = meshes.GetCount();
  int position = 0;
  for (; position < count; ++position) {
    if (!meshes.GetAt(position)->IsTransparent()) continue;
    int next = position + 1;
    while (next < count && meshes.GetAt(next)->IsTransparent()) ++next;
    if (next >= count) break;
    int a = meshes.GetIdAt(position), b = meshes.GetIdAt(next);
    // The swap goes through a free slot: a to spare, b to a, spare to b. With no free slot the
    // sort stops early, and the count covers only the opaque meshes placed so far.
    int spare = meshes.FindFreeSlot();
    if (spare < 0) break;
    meshes.MoveToPos(a, spare);
    meshes.MoveToPos(b, a);
    meshes.MoveToPos(spare, b);
  }
  opaqueMeshCount = position;
  return opaqueMeshCount;
}

// --- animation ---------------------------------------------------------------------------

int RVM_3dScene::Animate(double time, int animateHelpers, int force) {
  double t = timeScale * time;
  for (int i = 0; i < meshes.GetCount(); ++i) meshes.GetAt(i)->Animate(t, 1, force);
  for (int i = 0; i < cameras.GetCount(); ++i) cameras.GetAt(i)->Animate(t, 1, force);
  if (animateHelpers)
    for (int i = 0; i < helpers.GetCount(); ++i) helpers.GetAt(i)->Animate(t, 1, force);
  for (int i = 0; i < lights.GetCount(); ++i) lights.GetAt(i)->Animate(t, 1, force);
  // The qualifier is essential: an unqualified call would reach this override again and never end.
  RVM_3dObject::Animate(t, 1, force);
  return 1;
}

void RVM_3dScene::SetMaterialTime(double time) {
  for (int i = 0; i < meshes.GetCount(); ++i) meshes.GetAt(i)->SetMaterialTime(timeScale * time);
}

namespace {

// Calls each with every mesh, helper, camera and light of the scene, in that order.
template <class Each>
void ForEachSceneObject(RVM_3dScene& scene, Each each) {
  for (int i = 0; i < scene.meshes.GetCount(); ++i) each(*scene.meshes.GetAt(i));
  for (int i = 0; i < scene.helpers.GetCount(); ++i) each(*scene.helpers.GetAt(i));
  for (int i = 0; i < scene.cameras.GetCount(); ++i) each(*scene.cameras.GetAt(i));
  for (int i = 0; i < scene.lights.GetCount(); ++i) each(*scene.lights.GetAt(i));
}

}  // namespace

// Hides the base method, which is not virtual. Called through an RVM_3dObject reference, it would
// set the scene's own node alone.
void RVM_3dScene::SetDoLoop(int doLoop) {
  ForEachSceneObject(*this, [doLoop](RVM_3dObject& object) { object.SetDoLoop(doLoop); });
  RVM_3dObject::SetDoLoop(doLoop);
}

void RVM_3dScene::SetLoopLength(float seconds) {
  ForEachSceneObject(*this, [seconds](RVM_3dObject& object) { object.SetLoopLength(seconds); });
  RVM_3dObject::SetLoopLength(seconds);
}

// --- geometry ----------------------------------------------------------------------------

void RVM_3dScene::BoundsOfMeshesAndHelpers(Vec3& lo, Vec3& hi) {
  // The box starts inside out so that the first point replaces both corners. With no meshes and no
  // helpers it stays that way, which is why CalcBounds and GetExtent return before calling here.
  lo = {9e10f, 9e10f, 9e10f};
  hi = {-9e10f, -9e10f, -9e10f};
  for (int i = 0; i < meshes.GetCount(); ++i) {
    RVM_Mesh* mesh = meshes.GetAt(i);
    RVM_Matrix full = mesh->offsetMatrix * mesh->worldMatrix;
    for (int corner = 0; corner < 8; ++corner) {
      // The bits of corner choose the maximum for x, y and z in turn: corner 5 is (max x, min y,
      // max z). All eight are needed because a rotated box can have its extremes at any of them.
      Vec3 p{corner & 1 ? mesh->boxMax.x : mesh->boxMin.x, corner & 2 ? mesh->boxMax.y : mesh->boxMin.y,
             corner & 4 ? mesh->boxMax.z : mesh->boxMin.z};
      Widen(lo, hi, TransformCoord(full, p));
    }
  }
  for (int i = 0; i < helpers.GetCount(); ++i) Widen(lo, hi, helpers.GetAt(i)->GetWorldPosition());
}

// The sphere encloses the box: for corners (0, 0, 0) and (2, 4, 4) the centre is (1, 2, 2), the
// diagonal 6 and the radius 3. A scene without meshes and helpers keeps its old bounds.
void RVM_3dScene::CalcBounds() {
  if (meshes.GetCount() == 0 && helpers.GetCount() == 0) return;
  Vec3 lo, hi;
  BoundsOfMeshesAndHelpers(lo, hi);
  boxMin = lo;
  boxMax = hi;
  centre = (lo + hi) * 0.5f;
  radius = Length(hi - lo) * 0.5f;
}

// Unlike CalcBounds it takes in the camera positions and leaves the stored bounds alone. Without
// meshes and helpers it returns 1 and does not write centreOut, even if there are cameras.
float RVM_3dScene::GetExtent(Vec3& centreOut) {
  if (meshes.GetCount() == 0 && helpers.GetCount() == 0) return 1;
  Vec3 lo, hi;
  BoundsOfMeshesAndHelpers(lo, hi);
  for (int i = 0; i < cameras.GetCount(); ++i) Widen(lo, hi, cameras.GetAt(i)->GetWorldPosition());
  centreOut = (lo + hi) * 0.5f;
  return Length(hi - lo) * 0.5f;
}

float RVM_3dScene::DistanceTo(const Vec3& point) {
  RVM_Matrix m = offsetMatrix * worldMatrix;
  Vec3 local = TransformCoord(InverseOf(m), point);
  Vec3 toCentre = local - centre;
  float localDistance = Length(toCentre);
  // At the exact centre the ratio below would divide by zero.
  if (localDistance == 0) return 0;
  // The share of the way to the centre that lies outside the sphere, measured locally and applied
  // to the world distance. With scale 2, a local distance of 10 and radius 4, this is 20 * (1 -
  // 0.4) = 12. It is negative inside the sphere.
  float sphere = Length(point - TransformCoord(m, centre)) * (1 - radius / localDistance);
  auto outside = [](float v, float lo, float hi) { return v < lo ? v - lo : v > hi ? v - hi : 0.0f; };
  Vec3 beyond{outside(local.x, boxMin.x, boxMax.x), outside(local.y, boxMin.y, boxMax.y),
              outside(local.z, boxMin.z, boxMax.z)};
  // The overshoot on each axis is 0 within the box, so this is never negative and neither is the
  // larger of the two measures. It is turned back to world space as a direction, without
  // translation.
  float box = Length(TransformNormal(m, beyond));
  return std::max(sphere, box);
}

// Returns the smallest distance any tested mesh reports, or -1. With a prefix, matching meshes are
// tested even when invisible, and found tells that a name matched, whether or not the ray hit.
// Without one, only visible meshes count and found stays false.
float RVM_3dScene::IntersectRay(const Vec3& origin, const Vec3& direction, const char* prefix, bool* found) {
  RVM_Matrix inverse = InverseOf(worldMatrix);
  Vec3 o = TransformCoord(inverse, origin);
  // The direction is not normalised again, so a scaled scene matrix changes its length.
  Vec3 d = TransformNormal(inverse, direction);
  if (found) *found = false;
  bool withPrefix = prefix && *prefix;
  float result = -1;
  for (int i = 0; i < meshes.GetCount(); ++i) {
    RVM_Mesh* mesh = meshes.GetAt(i);
    if (withPrefix) {
      if (!StartsWithNoCase(mesh->objectName, prefix)) continue;
      if (found) *found = true;
    } else if (!mesh->visible) {
      continue;
    }
    float distance = mesh->IntersectRay(o, d);
    if (distance >= 0 && (result < 0 || result > distance)) result = distance;
  }
  return result;
}

// With a clip mode set, the scene's volume alone decides and the meshes are not looked at.
// Otherwise the first mesh hit ends the search, and visibility plays no part.
int RVM_3dScene::HitsSegment(const Vec3& start, const Vec3& end) {
  RVM_Matrix inverse = InverseOf(worldMatrix);
  Vec3 a = TransformCoord(inverse, start), b = TransformCoord(inverse, end);
  if (clipMode != 0) return RVM_ClipObject::HitsSegment(a, b);
  for (int i = 0; i < meshes.GetCount(); ++i)
    if (meshes.GetAt(i)->HitsSegment(a, b)) return 1;
  return 0;
}

namespace {
// Edits every object of a list that has no parent and marks every object changed.
template <class List, class Edit>
void EditRoots(List& list, Edit edit) {
  for (int i = 0; i < list.GetCount(); ++i) {
    auto* object = list.GetAt(i);
    // Children take the edit over from their parent's matrix; editing them too would apply it
    // twice. They are still marked changed, as their world matrices are out of date.
    if (!object->parent) edit(*object);
    object->changed = 1;
  }
}
}  // namespace

// The bounding volume is moved along with the roots, so it need not be recalculated. Lights are
// left where they are.
void RVM_3dScene::Translate(float x, float y, float z) {
  if (x == 0 && y == 0 && z == 0) return;
  auto move = [&](RVM_3dObject& object) { object.Translate(x, y, z); };
  EditRoots(meshes, move);
  EditRoots(helpers, move);
  EditRoots(cameras, move);
  RVM_Matrix m;
  m.SetTranslation(x, y, z);
  RVM_ClipObject::Transform(m);
}

// Cameras and lights are not scaled; the volume is.
void RVM_3dScene::Scale(float x, float y, float z) {
  if (x == 1 && y == 1 && z == 1) return;
  auto scale = [&](RVM_3dObject& object) { object.ScaleTransform(x, y, z); };
  EditRoots(meshes, scale);
  EditRoots(helpers, scale);
  RVM_Matrix m;
  m.SetScaling(x, y, z);
  RVM_ClipObject::Transform(m);
}

void RVM_3dScene::Rotate(const Vec3& axis, float angle) {
  if (angle == 0) return;
  RVM_Quaternion q = QuatRotationAxis(axis, angle);
  // Meshes are turned through RotateBones with the axis and angle, while helpers and cameras take
  // the equivalent quaternion.
  EditRoots(meshes, [&](RVM_Mesh& mesh) { mesh.RotateBones(axis, angle); });
  auto rotate = [&](RVM_3dObject& object) { object.RVM_3dObject::Rotate(q); };
  EditRoots(helpers, rotate);
  EditRoots(cameras, rotate);
  RVM_Matrix m;
  m.SetRotationAxis(axis, angle);
  RVM_ClipObject::Transform(m);
}

// Unlike Scale, this goes to every mesh, with or without a parent, and leaves helpers and the
// bounding volume untouched.
void RVM_3dScene::ScaleBones(float x, float y, float z) {
  if (x == 1 && y == 1 && z == 1) return;
  for (int i = 0; i < meshes.GetCount(); ++i) meshes.GetAt(i)->ScaleBones(x, y, z);
}

// --- linking -----------------------------------------------------------------------------

void RVM_3dScene::LinkHierarchy(RVM_3dScene& scene, RVM_3dScene& lookup) {
  auto linkParent = [&](RVM_3dObject& object) {
    object.parent = nullptr;
    if (object.parentName.IsEmpty()) return;
    object.parent = lookup.GetObjectByName(object.parentName.CStr(), 1);
    if (!object.parent)
      scene.Warning("Parent object '%s' not found in scene '%s'. Child: '%s'", object.parentName.CStr(),
                    scene.objectName.CStr(), object.objectName.CStr());
  };
  for (int i = 0; i < scene.meshes.GetCount(); ++i) {
    RVM_Mesh* mesh = scene.meshes.GetAt(i);
    linkParent(*mesh);
    // The array of bone objects must match the bone count before SetBoneObject stores into it.
    if (static_cast<int>(mesh->boneObjects.size()) != mesh->bones.GetCount()) mesh->AllocBoneObjects();
    for (int j = 0; j < mesh->bones.GetCount(); ++j) {
      int slot = mesh->bones.GetIdAt(j);
      const RVM_BoneInfo* bone = mesh->bones.GetAt(j);
      RVM_3dObject* object = lookup.GetObjectByName(bone->name.CStr(), 1);
      if (!object)
        scene.Warning("Bone '%s' not found in scene '%s'. Child: '%s'", bone->name.CStr(), scene.objectName.CStr(),
                      mesh->objectName.CStr());
      mesh->SetBoneObject(slot, object);
    }
  }
  for (int i = 0; i < scene.cameras.GetCount(); ++i) {
    RVM_Camera* camera = scene.cameras.GetAt(i);
    linkParent(*camera);
    camera->target = nullptr;
    if (camera->targetName.IsEmpty()) continue;
    camera->target = lookup.GetObjectByName(camera->targetName.CStr(), 1);
    if (!camera->target)
      scene.Warning("Target object '%s' not found in scene '%s'. Child: '%s'", camera->targetName.CStr(),
                    scene.objectName.CStr(), camera->objectName.CStr());
  }
  for (int i = 0; i < scene.helpers.GetCount(); ++i) linkParent(*scene.helpers.GetAt(i));
  for (int i = 0; i < scene.lights.GetCount(); ++i) linkParent(*scene.lights.GetAt(i));

  // Evaluation follows parents and targets: a chain that comes back to itself would never
  // end, so the link that closes it is cut.
  std::unordered_map<RVM_3dObject*, int> state;  // 1 on the current path, 2 done
  // Depth-first walk along parents and targets. If A and B name each other as parent, visiting A
  // marks it 1 and goes on to B; B's link leads back to A, still 1, so B's link is cut and A keeps
  // its own. An object that is its own parent is cut the same way. A link to a finished object (2)
  // is harmless and stays.
  std::function<void(RVM_3dObject*)> visit = [&](RVM_3dObject* object) {
    state[object] = 1;
    // The link is taken by reference so that cutting it changes the object itself.
    auto follow = [&](RVM_3dObject*& link, const char* what) {
      if (!link) return;
      int& s = state[link];
      if (s == 1) {
        scene.Warning("%s of '%s' closes a loop; the link is cut", what, object->objectName.CStr());
        link = nullptr;
      } else if (s == 0) {
        visit(link);
      }
    };
    follow(object->parent, "Parent");
    if (auto* targeted = dynamic_cast<RVM_Target3dObject*>(object)) follow(targeted->target, "Target");
    state[object] = 2;
  };
  auto visitAll = [&](auto& list) {
    for (int i = 0; i < list.GetCount(); ++i)
      if (state[list.GetAt(i)] == 0) visit(list.GetAt(i));
  };
  visitAll(scene.meshes);
  visitAll(scene.cameras);
  visitAll(scene.helpers);
  visitAll(scene.lights);
}

// Needs every mesh loaded, since a source may come after its clone; ReadBinary does not run this
// step. FindMesh returns the first exact match, so if that is the mesh itself, the source counts
// as not found. Error does not return, so source is valid below.
void RVM_3dScene::ResolveClones() {
  for (int i = 0; i < meshes.GetCount(); ++i) {
    RVM_Mesh* mesh = meshes.GetAt(i);
    if (mesh->cloneSource.IsEmpty()) continue;
    RVM_Mesh* source = FindMesh(mesh->cloneSource.CStr(), 0);
    if (!source || source == mesh) Error("Clone Mesh '%s' not found", mesh->cloneSource.CStr());
    RVM_MeshBase::MakeCloneOf(*mesh, *source);
  }
}
