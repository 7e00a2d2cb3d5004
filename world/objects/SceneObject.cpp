/*
 * Places, measures and dresses the scene of an element, which it shares with the other elements of
 * its type. Since the scene and the variant table hold one state for all of them, an object writes
 * its own placement and mesh choice into them before use. SetTransformation does so for the
 * placement and SetTransformationCleanUp must follow it; work that needs the world matrix belongs
 * between the two. FindMeshes fills the table that ApplyMeshSelection reads, and SetCenterObject
 * prepares what ComputeCenter uses. UpdateBoneChildren moves attached children by the pose the
 * scene holds at that moment.
 */
#include "world/objects/SceneObject.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/objects/CopyFields.h"

namespace {

const RVM_Quaternion kIdentityRotation = QuaternionFromAxisAngle(0, 0, 1, 0);

}  // namespace

SceneObject::SceneObject() {
  SetClassName("SceneObject");
  ResetSceneObject();
}

SceneObject::~SceneObject() = default;

void SceneObject::ResetSceneObject() {
  shadowSize = 32.0f;
  castShadow = 0;
  visible = 1;
  terrainAlign = 0;
  terrainAlignStrength = 255;
  environmentObject = 0;
  lightFalloffApprox = 1;
  canClimb = 1;
  lightingSizeFactor = 1.0f;
  floorMode = 0;
  billboard = 0;
  fadeOutWithParent = 1;
  transformWithParent = 0;
  scale = {1, 1, 1};
  mirror = {1, 1, 1};
  diffuseColor = ambientColor = specularColor = {1, 1, 1};
  emissiveColor = {0, 0, 0};
  rotationAxis = {0, 0, 1};
  rotationAngle = 0.0f;
  centre = {};
  objectIndex = -1;
  model.reset();
  animSpeed = 1.0f;
  highlight = 0;
  clickSize = -1.0f;
  shader = nullptr;
  shadowTexSize = 128.0f;
  shadowTexture = nullptr;
  shadowExtent[0] = shadowExtent[1] = 0.0f;
  shadowBlur = 0.0f;
  blendType = 0;
  noTransparency = 0;
  alphaThreshold = 1;
  fadeOutIfInView = 0.0f;
  inViewFade = 0.0f;
  inView = 0;
  transformationSet = 0;
  IlluminatedObject::mode = 255;
  IlluminatedObject::flag = 0;
  for (float& v : IlluminatedObject::vector) v = 0.0f;
  IlluminatedObject::color = 0;
  IlluminatedObject::filter.Free();
}

void SceneObject::CopySceneObject(const SceneObject& o) {
  using Self = SceneObject;
  // The model is shared, not cloned, so both objects use the same scene afterwards. Bone children
  // and transformationSet are left out: they belong to one object's attachments and to its
  // placement in progress.
  CopyFields(*this, o, &Self::model, &Self::objectIndex, &Self::shadowSize, &Self::shadowColor, &Self::castShadow,
             &Self::visible, &Self::terrainAlign, &Self::terrainAlignStrength, &Self::environmentObject,
             &Self::lightFalloffApprox, &Self::canClimb, &Self::lightingSizeFactor, &Self::floorMode, &Self::billboard,
             &Self::fadeOutWithParent, &Self::transformWithParent, &Self::scale, &Self::mirror, &Self::diffuseColor,
             &Self::ambientColor, &Self::specularColor, &Self::emissiveColor);
  // The list is emptied before it is filled, so o must be another object; copying from itself
  // would lose the emitters.
  emitters.Clear();
  for (int i = 0; i < o.emitters.GetCount(); ++i) emitters.Add(*o.emitters.GetAt(i));
  CopyFields(*this, o, &Self::rotationAxis, &Self::rotationAngle, &Self::centre, &Self::animSpeed, &Self::highlight,
             &Self::clickSize, &Self::overrideShaderName, &Self::shaderName, &Self::shader, &Self::shadowTexSize,
             &Self::shadowTexture);
  shadowExtent[0] = o.shadowExtent[0];
  shadowExtent[1] = o.shadowExtent[1];
  shadowBlur = o.shadowBlur;
  shadowDir = o.shadowDir;
  std::copy(std::begin(o.meshVariants), std::end(o.meshVariants), meshVariants);
  std::copy(std::begin(o.textureVariants), std::end(o.textureVariants), textureVariants);
  std::copy(std::begin(o.storedMeshVariants), std::end(o.storedMeshVariants), storedMeshVariants);
  std::copy(std::begin(o.storedTextureVariants), std::end(o.storedTextureVariants), storedTextureVariants);
  CopyFields(*this, o, &Self::addedColor, &Self::blendType, &Self::noTransparency, &Self::alphaThreshold,
             &Self::fadeOutIfInView, &Self::inViewFade, &Self::inView, &Self::illumination);
  static_cast<IlluminatedObject&>(*this) = o;
}

// The lights found for the object and their shadow values are dropped, so that the level
// view gathers and computes them anew at the next lighting.
void SceneObject::InvalidateLighting() {
  illuminatingLights.Clear();
  illumination.lightCache.Invalidate();
}

float SceneObject::GetRadius() const {
  RVM_3dScene* s = GetScene();
  if (!s) return vsize;
  const Vec3 d = s->boxMax - s->boxMin;
  const float dx = d.x * scale.x, dy = d.y * scale.y, dz = d.z * scale.z;
  // Half the diagonal of the scaled box, so it does not depend on the rotation. A box of 3 x 4 x
  // 12 at scale 1 gives 13 / 2 = 6.5.
  return 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}

float SceneObject::DistanceToPoint(const Vec3& point) {
  RVM_3dScene* s = GetScene();
  if (!s) return WorldElem::DistanceToPoint(point);
  return s->DistanceTo(point);
}

float SceneObject::GetGroundZ() {
  if (WorldElemBase* p = parent.Get()) {
    if (auto* g = dynamic_cast<WorldElem*>(p)) return g->GetGroundZ();
    return p->GetGroundZ();
  }
  if ((floorMode & 3) == 0) return WorldElem::GetGroundZ();
  // The floor is looked up only while changed is set, and the result is kept in groundZ. Code that
  // moves the object without setting changed would go on getting the old height.
  if (changed) {
    if (alwaysOnGround == 2) {
      groundZ = 0.0f;
    } else {
      const Vec2 p = GetPos();
      groundZ = world ? world->FloorHeightAt(p.x, p.y) : 0.0f;
    }
    groundFlags = 0;
    changed = 0;
  }
  return groundZ;
}

float SceneObject::GetOpacity() const { return WorldElem::GetOpacity(); }

bool SceneObject::ShouldDraw() {
  if (!GetScene()) return false;
  // Environment objects skip the visible flag and the fade and are judged by their own mesh and
  // shadow. IsMeshOnScreen opens and closes a placement, so this must not run between
  // SetTransformation and its clean-up.
  if (environmentObject) return IsMeshOnScreen() || IsInShadowRange();
  return visible && fadeValue >= 0.0f && WorldElem::ShouldDraw();
}

bool SceneObject::IsOnScreen(const WorldElem& element) {
  const WorldCtrl* world = element.world;
  if (!world || !world->IsCellInGrid(element.cellX, element.cellY)) return false;
  GameCtrl* game = element.GetGameCtrl();
  if (game && game->IsDedicatedServer()) return world->IsInActiveCell(&element);
  return element.seen != 0;
}

bool SceneObject::IsInShadowRange() {
  if (castShadow == 0) return false;
  if (!world) return true;
  const Vec2 p = GetPos();
  // A shadow can reach into the picture from outside: with a shadowSize of 32 an object 20 units
  // out of view still counts, one 40 units out does not.
  return world->GetDistanceOutsideView(p.x, p.y) <= shadowSize;
}

ShaderParamSet* SceneObject::GetShader() {
  ShaderParamSet* s = shader;
  if (s && s->invalid) return nullptr;
  return s;
}

void SceneObject::SetScale3D(float sx, float sy, float sz, bool walls, bool radius) {
  (void)walls;
  const Vec3 old = scale;
  // The signs go to mirror and the sizes to scale: (-2, 1, 3) becomes mirror (-1, 1, 1) and scale
  // (2, 1, 3). A factor of 0 gives mirror 1, so mirror is never 0 here and applying it twice
  // cancels out.
  mirror = {sx < 0 ? -1.0f : 1.0f, sy < 0 ? -1.0f : 1.0f, sz < 0 ? -1.0f : 1.0f};
  scale = {sx * mirror.x, sy * mirror.y, sz * mirror.z};
  if (radius && sx != 0 && sy != 0) {
    const float f = std::max(scale.x / sx, scale.y / sy);
    size *= f;
  }
  (void)old;
}

float SceneObject::GetDrawAlpha(float groundHeight) {
  if (environmentObject) return GetOpacity() * alpha;
  float a = WorldElem::GetDrawAlpha(groundHeight);
  if (fadeOutIfInView > 0.0f && GetScene()) a *= 1.0f - inViewFade * fadeOutIfInView;
  return a;
}

bool SceneObject::IsMeshOnScreen() {
  RVM_3dScene* s = GetScene();
  // With castShadow 2 the mesh itself never counts as on screen, which leaves only the shadow
  // range to get an environment object drawn.
  if (!s || castShadow == 2 || !g_Gfx) return false;
  // The world matrix is shared, so it holds this object's place only after this call. The clean-up
  // below has to run before returning, or the mirror would stay in the scene.
  SetTransformation(GetGroundZ(), false);
  RVM_Bounds bounds;
  bounds.radius = s->radius;
  bounds.centre = s->centre;
  bounds.minimum = s->boxMin;
  bounds.maximum = s->boxMax;
  const bool onScreen = g_Gfx->IsBoundsVisible(s->worldMatrix, bounds) != 0;
  SetTransformationCleanUp();
  return onScreen;
}

void SceneObject::UpdateInView() {
  if (!world) return;
  GameCtrl* game = world->gameCtrl;
  if (game && game->IsCameraPathRunningFree()) {
    inView = 0;
    return;
  }
  // The segment test runs only in every third frame; in between inView keeps its last answer.
  if (!(fadeOutIfInView > 0.0f) || world->renderFrameCounter % 3 != 0) return;
  const Vec3 eye = world->GetCameraEye();
  const Vec3 d = world->GetCameraViewVector();
  const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  inView = 0;
  if (!(l > 0.0f)) return;
  const Vec3 u{d.x / l, d.y / l, d.z / l};
  const Vec3 look{eye.x + d.x, eye.y + d.y, eye.z + d.z};
  const Vec2 p = GetPos();
  // How far along the view line the object lies, with its height replaced by that of the look
  // point. This cheap test drops objects more than vsize behind the eye or beyond the target: for
  // l = 500 and vsize = 20, t must lie between -20 and 520.
  const float t = (p.x - eye.x) * u.x + (p.y - eye.y) * u.y + (look.z - eye.z) * u.z;
  RVM_3dScene* s = GetScene();
  if (!s || !(t > -vsize && t < l + vsize)) return;
  // The segment stops 30 units before the look point, so a mesh that is met only in that last
  // stretch does not count.
  const Vec3 end{look.x - 30.0f * u.x, look.y - 30.0f * u.y, look.z - 30.0f * u.z};
  if (s->HitsSegment(eye, end)) inView = 1;
}

float SceneObject::ComputeVisualSize() {
  RVM_3dScene* s = GetScene();
  if (!s) return 32.0f;
  Vec3 axis;
  float angleOut = 0.0f;
  // Only rotation, scale, mirror and model offset go in, without heading or map position, so the
  // size does not depend on where the object stands. Rotation, extra scale and position need no
  // restoring, because the next ApplyTransformation sets them anew.
  QuatToAxisAngle(GetCombinedRotation(), axis, angleOut);
  const float length = Length(axis);
  s->rotationAxis = length > 0.0f ? axis / length : Vec3{0, 0, 1};
  s->rotationAngle = length > 0.0f ? angleOut : 0.0f;
  const Vec3 m = GetCombinedMirror();
  s->extraScale = GetCombinedScale();
  s->baseScale = {s->baseScale.x * m.x, s->baseScale.y * m.y, s->baseScale.z * m.z};
  s->basePosition = modelOffset;
  s->UpdateMatrix();
  // The largest distance in the map plane of a box's eight corners under the matrix.
  auto boxRadius = [](const RVM_ClipObject& box, const RVM_Matrix& matrix) {
    float r = 0.0f;
    for (int i = 0; i < 8; ++i) {
      const Vec3 corner{(i & 1) ? box.boxMax.x : box.boxMin.x, (i & 2) ? box.boxMax.y : box.boxMin.y,
                        (i & 4) ? box.boxMax.z : box.boxMin.z};
      const Vec3 q = TransformCoord(matrix, corner);
      // Measured from the model's origin and not from the box's centre, so a box set off to one
      // side gives a larger radius.
      r = std::max(r, std::hypot(q.x, q.y));
    }
    return r;
  };
  float radius = 0.0f;
  if (s->clipMode & 2) {
    radius = boxRadius(*s, s->worldMatrix);
  } else {
    for (int i = 0; i < s->GetMeshCount(); ++i) {
      RVM_Mesh* mesh = s->GetMeshAt(i);
      radius = std::max(radius, boxRadius(*mesh, mesh->offsetMatrix * mesh->worldMatrix * s->worldMatrix));
    }
  }
  // The mirror's signs are 1 or -1: multiplying once more restores the base scale.
  s->baseScale = {s->baseScale.x * m.x, s->baseScale.y * m.y, s->baseScale.z * m.z};
  return radius;
}

// --- combined transformation ---------------------------------------------------------------

namespace {

SceneObject* CombiningParent(const SceneObject& object) {
  if (!object.transformWithParent) return nullptr;
  WorldElemBase* p = object.parent.Get();
  // Only a creature or an item passes its transformation on. Any other parent ends the chain, and
  // the combined values are then the object's own.
  if (!p || (p->GetType() != kElemCreature && p->GetType() != kElemItem)) return nullptr;
  return dynamic_cast<SceneObject*>(p);
}

}  // namespace

Vec3 SceneObject::GetCombinedScale() const {
  if (SceneObject* p = CombiningParent(*this)) {
    const Vec3 s = p->GetCombinedScale();
    return {scale.x * s.x, scale.y * s.y, scale.z * s.z};
  }
  return scale;
}

Vec3 SceneObject::GetCombinedMirror() const {
  if (SceneObject* p = CombiningParent(*this)) {
    const Vec3 m = p->GetCombinedMirror();
    return {mirror.x * m.x, mirror.y * m.y, mirror.z * m.z};
  }
  return mirror;
}

RVM_Quaternion SceneObject::GetCombinedRotation() const {
  RVM_Quaternion own = QuaternionFromAxisAngle(rotationAxis.x, rotationAxis.y, rotationAxis.z, rotationAngle);
  // The parent answers with its own combined rotation, so the chain is followed up to the first
  // object without a combining parent. Rotations do not commute, so the order of the two factors
  // must stay.
  if (SceneObject* p = CombiningParent(*this)) return QuatMultiply(own, p->GetCombinedRotation());
  return own;
}

Vec3 SceneObject::ModelToElement(const Vec3& p) const {
  const Vec3 s = GetCombinedScale(), m = GetCombinedMirror();
  const float x = p.x * s.x * m.x, y = p.y * s.y * m.y, z = p.z * s.z * m.z;
  const float d = angle, c = std::cos(d), n = std::sin(d);
  const float ox = modelOffset.x * c - modelOffset.y * n, oy = modelOffset.x * n + modelOffset.y * c;
  // The model's y axis runs opposite to the element's, hence the signs: with scale 1 and no offset
  // (3, 4, 5) becomes (3, -4, 5) at angle 0, and (1, 0, 0) becomes (0, 1, 0) at 90 degrees.
  return {x * c + y * n + ox, x * n - y * c + oy, z + modelOffset.z};
}

Vec3 SceneObject::ElementToModel(const Vec3& p) const {
  const float d = angle, c = std::cos(d), n = std::sin(d);
  const float ox = modelOffset.x * c - modelOffset.y * n, oy = modelOffset.x * n + modelOffset.y * c;
  const float xe = p.x - ox, ye = p.y - oy;
  // Takes back the offset, the angle and the flipped y: at angle 0 without offset (3, -4, 5)
  // returns to (3, 4, 5). Scale and mirror stay in the result.
  return {xe * c + ye * n, -(ye * c - xe * n), p.z - modelOffset.z};
}

// --- transformation protocol ---------------------------------------------------------------

// Without a scene there is nothing to place: both halves of the protocol skip, so that a pass
// calling them on every element leaves no placement set behind.
void SceneObject::SetTransformation(float heightOffset, bool local) {
  RVM_3dScene* s = GetScene();
  if (!s) return;
  // The flag belongs to the object but the scene is shared, so the pairs of two objects with the
  // same model must not overlap either: both mirrors would be in baseScale at once and the second
  // placement would replace the first.
  if (transformationSet) Error("multiple SetTransformation");
  transformationSet = 1;
  ApplyTransformation(*s, heightOffset, local);
}

// Works on the root it is given and leaves transformationSet alone, so a direct caller has to call
// RestoreMirror on the same root itself.
void SceneObject::ApplyTransformation(RVM_3dScene& root, float heightOffset, bool local) {
  const float a = GetAngle() - GetAngleOffset();
  Vec3 position;
  if (!local) {
    const Vec2 p = GetPos();
    const float c = std::cos(a), n = std::sin(a);
    position = {p.x + modelOffset.x * c - modelOffset.y * n, p.y + modelOffset.x * n + modelOffset.y * c,
                GetZ() + heightOffset + modelOffset.z};
  } else {
    position = {modelOffset.x, modelOffset.y, modelOffset.z + GetZ()};
  }
  root.basePosition = position;
  RVM_Quaternion modelRotation;
  if (transformWithParent) {
    modelRotation = GetCombinedRotation();
  } else {
    modelRotation = QuaternionFromAxisAngle(rotationAxis.x, rotationAxis.y, rotationAxis.z, rotationAngle);
  }
  const Vec3 s = GetCombinedScale(), m = GetCombinedMirror();
  root.extraScale = s;
  // The mirror is multiplied into the scene's base scale in place. Because its factors are 1 or
  // -1, RestoreMirror undoes it by multiplying again, provided that the mirrors of the object and
  // its parents have not changed in between.
  root.baseScale = {root.baseScale.x * m.x, root.baseScale.y * m.y, root.baseScale.z * m.z};

  // The facing: billboards turn towards the camera, aligned objects follow the floor.
  RVM_Quaternion facing = QuatRotationAxis(Vec3{0, 0, 1}, a);
  // Billboards are tested first, so they are never aligned to the floor. Mode 1 turns only about
  // the vertical and adds the object's angle; mode 2 also pitches up or down to the eye and
  // ignores the angle.
  if (billboard == 1 && world) {
    const Vec3 eye = world->GetCameraEye();
    facing = QuatRotationAxis(Vec3{0, 0, 1}, std::atan2(position.y - eye.y, position.x - eye.x) + a);
  } else if (billboard == 2 && world) {
    const Vec3 eye = world->GetCameraEye();
    const float yaw = std::atan2(eye.y - position.y, eye.x - position.x);
    const float pitch = std::atan2(eye.z - position.z, std::hypot(eye.x - position.x, eye.y - position.y));
    facing = QuatMultiply(QuatRotationAxis(Vec3{0, 1, 0}, -pitch), QuatRotationAxis(Vec3{0, 0, 1}, yaw));
  } else if (terrainAlign >= 1 && terrainAlign <= 3 && (groundFlags & 0x0F) == 0 && world) {
    const Vec2 p = GetPos();
    Vec3 up = world->GetFloorNormal(p.x, p.y);
    const float c = std::cos(a), n = std::sin(a);
    Vec3 forward, side;
    // Mode 2 keeps the side axis level and tilts only along the heading; mode 3 keeps the heading
    // level and tilts only sideways; mode 1 takes the floor normal as up and tilts both ways. On
    // level ground all three give the plain heading.
    if (terrainAlign == 2) {
      side = {-n, c, 0};
      forward = Cross(side, up);
      Vec3Normalize(forward);
      up = Cross(forward, side);
    } else if (terrainAlign == 3) {
      forward = {c, n, 0};
      side = Cross(up, forward);
      Vec3Normalize(side);
      up = Cross(forward, side);
    } else {
      forward = Cross(Vec3{-n, c, 0}, up);
      Vec3Normalize(forward);
      side = Cross(up, forward);
    }
    RVM_Matrix r = RVM_Matrix::Identity();
    r.m11 = forward.x, r.m12 = forward.y, r.m13 = forward.z;
    r.m21 = side.x, r.m22 = side.y, r.m23 = side.z;
    r.m31 = up.x, r.m32 = up.y, r.m33 = up.z;
    RVM_Quaternion aligned = MatrixToQuaternion(r);
    // The factor is 1/255: a strength of 51 turns a fifth of the way from the plain heading to the
    // aligned one.
    if (terrainAlignStrength < 255)
      aligned = QuatNormalize(QuatSlerp(facing, aligned, float(terrainAlignStrength) * 0.003921569f));
    facing = aligned;
  }
  RVM_Quaternion q = QuatMultiply(modelRotation, facing);
  Vec3 axis;
  float angleOut = 0.0f;
  QuatToAxisAngle(q, axis, angleOut);
  const float length = Length(axis);
  // A zero axis cannot be normalised, so it is replaced by the vertical with angle 0, which means
  // no rotation.
  if (length > 0.0f) {
    root.rotationAxis = axis / length;
    root.rotationAngle = angleOut;
  } else {
    root.rotationAxis = {0, 0, 1};
    root.rotationAngle = 0.0f;
  }
  root.UpdateMatrix();
}

void SceneObject::SetTransformationCleanUp() {
  RVM_3dScene* s = GetScene();
  if (!s) return;
  if (!transformationSet) Error("invalid SetTransformationCleanUp");
  transformationSet = 0;
  RestoreMirror(*s);
}

void SceneObject::RestoreMirror(RVM_3dScene& root) {
  const Vec3 m = GetCombinedMirror();
  root.baseScale = {root.baseScale.x * m.x, root.baseScale.y * m.y, root.baseScale.z * m.z};
  root.changed = 1;
}

// --- shader and translucency ---------------------------------------------------------------

void SceneObject::SetShaderByName(const String& name, bool overrideName) {
  if (overrideName) overrideShaderName = name;
  else shaderName = name;
  const String own(cfgID);
  // The override wins as long as it has a name, so setting the plain name then only stores it. An
  // empty override name brings the plain shader back.
  if (!overrideShaderName.IsEmpty()) shader = g_GameCtrl ? g_GameCtrl->FindShader(overrideShaderName.CStr(), own.CStr()) : nullptr;
  else if (shaderName.IsEmpty()) shader = nullptr;
  else shader = g_GameCtrl ? g_GameCtrl->FindShader(shaderName.CStr(), own.CStr()) : nullptr;
}

bool SceneObject::IsTranslucent() {
  if (noTransparency == 255) return true;
  if (shader && shader->transparent) return true;
  if (blendType != 0) return true;
  RVM_3dScene* s = GetScene();
  // 0 lets the meshes decide. Values other than 0 and 255 only switch off this test; the reasons
  // below still count.
  if (noTransparency == 0 && s && s->HasTransparentMeshes()) return true;
  if (NeedsTranslucentPass()) return true;
  if (highlight == 2) return true;
  GameCtrl* ctrl = world ? world->gameCtrl : nullptr;
  return ctrl && ctrl->IsSinglePlayerMode() && ctrl->GetInteraction(this) != 0;
}

// --- bone children -------------------------------------------------------------------------

void SceneObject::AttachToBone(WorldElemGridBase* element, const char* boneName, float ox, float oy, float oz) {
  RVM_3dScene* s = GetScene();
  if (!s || !element) return;
  RVM_3dObject* bone = s->GetObjectByName(boneName ? boneName : "", 1);
  if (!bone) {
    Warning("Bone '%s' not found in mesh object %s", boneName ? boneName : "", s->GetObjectName().CStr());
    return;
  }
  AddBoneChild(element, bone, boneName, Vec3{ox, oy, oz});
}

void SceneObject::AddBoneChild(WorldElemGridBase* element, RVM_3dObject* bone, const char* boneName,
                               const Vec3& offset) {
  BoneChildInfo& info = *boneChildren.GetSlot(boneChildren.Add());
  info.child = element;
  info.bone = bone;
  info.boneName = boneName ? boneName : "";
  info.offset = offset;
  // Children with id 0 are passed over by EndBoneChildren when it is called with 0xffff.
  info.attachmentId = 0;
}

void SceneObject::PurgeBoneChildren() {
  // Backwards, so that deleting an entry cannot shift one that is still to be visited.
  for (int i = boneChildren.GetCount() - 1; i >= 0; --i) {
    const int slot = boneChildren.GetIdAt(i);
    if (!boneChildren.GetSlot(slot)->child.Get() && !boneChildren.Delete(slot))
      Error("Can not delete object nr: %i", slot);
  }
}

void SceneObject::EndBoneChildren(int attachmentId) {
  for (int i = 0; i < boneChildren.GetCount(); ++i) {
    BoneChildInfo& info = *boneChildren.GetAt(i);
    WorldElemGridBase* child = info.child.Get();
    // 0xffff ends every child attached with an id; the children end 0.4 s from now.
    const bool match = attachmentId == 0xffff ? info.attachmentId != 0 : info.attachmentId == attachmentId;
    if (child && match) child->SetDeathTime(0.4);
  }
}

void SceneObject::UpdateBoneChildren() {
  PurgeBoneChildren();
  const float offsetAngle = GetAngleOffset();
  for (int i = 0; i < boneChildren.GetCount(); ++i) {
    BoneChildInfo& info = *boneChildren.GetAt(i);
    WorldElemGridBase* child = info.child.Get();
    if (!child || !info.bone) continue;
    // The bone belongs to the shared scene, so its matrix must hold this object's pose when this
    // runs.
    Vec3 p = TransformCoord(info.bone->worldMatrix, info.offset);
    if (offsetAngle != 0.0f) {
      const float c = std::cos(offsetAngle), n = std::sin(offsetAngle);
      p = {p.x * c - p.y * n, p.x * n + p.y * c, p.z};
    }
    if (child->parent.Get()) {
      child->SetPos(p.x, -p.y);
      child->SetZ(p.z);
    } else {
      const Vec3 e = ModelToElement(p);
      child->SetPos(e.x, e.y);
      child->SetZ(GetZ() + p.z);
    }
  }
}

// --- centre --------------------------------------------------------------------------------

void SceneObject::SetCenterObject() {
  RVM_3dScene* s = GetScene();
  MeshVariantTable* table = GetVariantTable();
  if (!table) return;
  table->centerObject = nullptr;
  // The result goes into the shared table and so holds for all elements of the type. The name
  // "none" gives no centre; otherwise the named object is tried first and then the mesh with the
  // largest radius.
  if (!s || table->centerObjectName.EqualsNoCase("none")) return;
  if (!table->centerObjectName.IsEmpty()) {
    table->centerObject = s->GetObjectByName(table->centerObjectName.CStr(), 1);
    if (!table->centerObject) Warning("Center object: %s not found", table->centerObjectName.CStr());
  }
  if (!table->centerObject) {
    s->Animate(0.0, 1, 1);
    RVM_Mesh* best = nullptr;
    float bestRadius = 0.0f;
    for (int i = 0; i < s->GetMeshCount(); ++i) {
      RVM_Mesh* mesh = s->GetMeshAt(i);
      if (mesh && mesh->radius > bestRadius) {
        best = mesh;
        bestRadius = mesh->radius;
      }
    }
    if (!best) {
      // Kept as an answer: later calls stop at the name test above instead of searching again.
      table->centerObjectName = "none";
      return;
    }
    if (best->GetBoneCount() == 0) {
      table->centerObject = best;
      table->centerOffset = (best->boxMin + best->boxMax) * 0.5f;
    } else {
      Vec3 average;
      for (int b = 0; b < best->GetBoneCount(); ++b)
        if (RVM_3dObject* bone = best->GetBoneObject(b)) average = average + bone->GetWorldPosition();
      average = average / float(best->GetBoneCount());
      // A mesh with bones gets the bone nearest to the average bone position, so the centre
      // follows the animation. For bones at heights 0, 10 and 50 the average is 20 and the one at
      // 10 is taken.
      float nearest = 9e30f;
      for (int b = 0; b < best->GetBoneCount(); ++b) {
        RVM_3dObject* bone = best->GetBoneObject(b);
        if (!bone) {
          Warning("Invalid bone - NULL pointer returned");
          continue;
        }
        const float d = Length(bone->GetWorldPosition() - average);
        if (d < nearest) nearest = d, table->centerObject = bone;
      }
      table->centerOffset = {};
    }
  }
  if (!table->centerObject) return;
  s->Animate(0.0, 1, 1);
  Vec3 middle;
  float lowest = 9e30f;
  int count = 0;
  const RVM_Matrix& m = table->centerObject->worldMatrix;
  for (int i = 0; i < s->GetMeshCount(); ++i) {
    RVM_Mesh* mesh = s->GetMeshAt(i);
    if (!mesh) continue;
    const Vec3 lo = TransformCoord(m, mesh->boxMin), hi = TransformCoord(m, mesh->boxMax);
    middle = middle + (lo + hi) * 0.5f;
    lowest = std::min({lowest, lo.z, hi.z});
    ++count;
  }
  // Without any mesh the base point keeps its old value, which also avoids dividing by 0.
  if (count > 0) table->basePoint = {middle.x / float(count), middle.y / float(count), lowest};
}

void SceneObject::ComputeCenter() {
  MeshVariantTable* table = GetVariantTable();
  if (!table) return;
  Vec3 c = table->centerOffset;
  // The offset is given in the centre object's own space and goes through that object's current
  // matrix. The centre therefore moves with the pose and has to be computed again after the scene
  // is animated.
  if (table->centerObject) c = TransformCoord(table->centerObject->worldMatrix, c);
  centre = ModelToElement(c);
}

// --- mesh and texture selection ------------------------------------------------------------

int16_t SceneObject::ClampLoadedVariant(int value) {
  // A value out of range becomes -1, no variant, and not the nearest valid one.
  return value < -1 || value > MeshVariantTable::kMaxVariant ? int16_t(-1) : int16_t(value);
}

void SceneObject::FindMeshes() {
  RVM_3dScene* s = GetScene();
  MeshVariantTable* table = GetVariantTable();
  if (!s || !table) return;
  for (auto& row : table->meshes)
    for (MeshVariantSlot& slot : row) {
      if (slot.name.IsEmpty()) continue;
      slot.mesh = s->FindMesh(slot.name.CStr(), 0);
      if (!slot.mesh) Error("Could not find mesh '%s' in scene '%s'", slot.name.CStr(), s->GetObjectName().CStr());
    }
  // ApplyMeshSelection relies on the mesh pointers and the used slots, so this method has to run
  // before it. A name that is not found leaves a null mesh, which is skipped there.
  table->UpdateUsedSlots();
}

void SceneObject::SetCurrentMeshVariant(int variant, int part) {
  if (variant < -1 || variant > MeshVariantTable::kMaxVariant)
    Error("Invalid mesh variation number: %i for '%s'", variant, cfgID.CStr());
  // Parts count from 1 while the array starts at 0. Boots have no mesh of their own, only a
  // texture on the lower body, so a mesh variant for them is ignored.
  if (part < 1 || part > kBodyPartCount || part == kPartBoots) return;
  meshVariants[part - 1] = int16_t(variant);
}

void SceneObject::SetCurrentTextureVariant(int variant, int part) {
  if (variant < -1 || variant > MeshVariantTable::kMaxVariant)
    Error("Invalid texture variation number: %i for '%s'", variant, cfgID.CStr());
  if (part < 1 || part > kBodyPartCount) return;
  textureVariants[part - 1] = int16_t(variant);
}

int SceneObject::GetCurrentMeshVariant(int part) const {
  return part >= 1 && part <= kBodyPartCount && part != kPartBoots ? meshVariants[part - 1] : -1;
}

int SceneObject::GetCurrentTextureVariant(int part) const {
  return part >= 1 && part <= kBodyPartCount ? textureVariants[part - 1] : -1;
}

void SceneObject::ApplyMeshSelection() {
  MeshVariantTable* table = GetVariantTable();
  if (!table) return;
  // The parts of the mesh rows 0 to 7, in row order.
  static const int kPartOfRow[MeshVariantTable::kMeshRows] = {kPartUpperBody, kPartLowerBody, kPartHead, kPartHands,
                                                              kPartHair,      kPartBelt,      kPartBeard, kPartEyeGlow};
  const String objectName(cfgID);
  auto textureSet = [&](int part) -> TextureSetEntry* {
    const int variant = textureVariants[part - 1];
    // A null result leaves the mesh's textures as they are.
    if (variant < 0 || variant >= MeshVariantTable::kSlots) return nullptr;
    return &table->textures[BodyPartTextureTable(part)][variant];
  };
  // Slots beyond the highest used one are never shown.
  const int last = std::min(table->highestUsedSlot, MeshVariantTable::kSlots - 1);
  for (int slot = 0; slot < MeshVariantTable::kSlots; ++slot)
    for (int row = 0; row < MeshVariantTable::kMeshRows; ++row) {
      RVM_Mesh* mesh = table->meshes[row][slot].mesh;
      if (!mesh) continue;
      const int part = kPartOfRow[row];
      // A variant of -1 equals no slot, so the meshes of that part are all hidden. Meshes are
      // switched off as well as on, because another object using the shared scene may have left a
      // different choice behind.
      if (slot > last || slot != meshVariants[part - 1]) {
        mesh->SetVisible(0);
        continue;
      }
      mesh->SetVisible(1);
      if (TextureSetEntry* set = textureSet(part)) {
        set->LoadTextures(*this, objectName.CStr());
        if (RVM_Texture* t = mesh->GetTexture(0)) set->CopyStagesTo(*t);
      }
      if (part == kPartLowerBody) {
        TextureSetEntry* boots = textureSet(kPartBoots);
        if (!boots) continue;
        boots->LoadTextures(*this, objectName.CStr());
        // Boots are the second material of the lower-body mesh, so a mesh with fewer than two
        // materials, or a set without a first image, keeps what it had.
        if (mesh->materialCount >= 2 && boots->texture && boots->texture->StageHasImage(0)) {
          boots->texture->SelectStage(0);
          mesh->textures[1].SetTexture(boots->texture.get());
        }
      }
    }
}
