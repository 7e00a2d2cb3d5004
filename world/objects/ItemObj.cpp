#include "world/objects/ItemObj.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Material.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/objects/CopyFields.h"
#include "world/objects/VSD_WallIntern.h"

namespace {

constexpr float kQuarterTurn = 1.5707963f;

// x wrapped into [0, length), a negative x from the end.
float WrapFrame(float x, float length) {
  float r = std::fmod(x, length);
  if (r < 0.0f) r += length;
  return r < length ? r : 0.0f;
}

float DoorTurn(int mode) { return mode == 1 ? -kQuarterTurn : (mode == 2 ? kQuarterTurn : 0.0f); }

}  // namespace

ItemObj::ItemObj() {
  SetClassName("ItemObj");
  ResetItem();
}

ItemObj::~ItemObj() {
  wallChildren.clear();
  linkedWall = nullptr;
}

void ItemObj::ResetItem() {
  hasWallBox = 0;
  aniTime = 0.0f;
  loop = 0;
  startFrame = endFrame = 0.0f;
  timeOffset = 0.0f;
  glowType = 0;
  glowSize = 32.0f;
  glowBackDraw = 1;
  specialEffect = 0;
  glowColor = 0xffffffffu;
  doorMode = 0;
  neededKey = 0;
  direction = 0;
  savedId = 0;
  combineGroup = 0;
  merged = 0;
  toggleOnUse = 0;
  fadeOutWithWallParent = 1;
  simulateCreature = 0;
  randomStart = 0;
  doorPhase = 0.0f;
  elementType = kElemItem;
  wallChildren.clear();
  ResetSceneObject();
}

void ItemObj::CopyItem(const ItemObj& o) {
  using Self = ItemObj;
  CopySceneObject(o);
  CopyFields(*this, o, &Self::onFailedUse, &Self::hasWallBox, &Self::aniTime, &Self::loop, &Self::startFrame,
             &Self::endFrame, &Self::timeOffset, &Self::glowType, &Self::glowSize, &Self::glowBackDraw,
             &Self::specialEffect, &Self::glowColor, &Self::glowPos, &Self::doorMode, &Self::neededKey,
             &Self::direction);
  linkedWall = o.linkedWall.Get();
  CopyFields(*this, o, &Self::combineGroup, &Self::toggleOnUse, &Self::fadeOutWithWallParent, &Self::simulateCreature,
             &Self::randomStart);
}

void ItemObj::CopyFromTemplate(const ItemObj& t) {
  ResetForReuse();
  CopyItem(t);
  if (t.randomStart && world) {
    const float r = world->NextRandomFloat();
    timeOffset = startFrame + r * (endFrame - startFrame);
  }
  CopySetupFrom(t);
}

// --- element operations --------------------------------------------------------------------

void ItemObj::DeleteChildren(bool keepSynchronised) {
  WorldElemBase::DeleteChildren(keepSynchronised);
  RemoveWallChildren(keepSynchronised);
}

bool ItemObj::ShouldSave(bool saveGame, bool second) {
  (void)saveGame, (void)second;
  return merged == 0;
}

bool ItemObj::IsTargetable() {
  if (doorMode != 0) return true;
  if (simulateCreature) return GetInventory() != nullptr && GetInventory()->GetCount() > 0;
  if (startFrame != endFrame && uses >= 1) return true;
  if (uses != 0) return WorldElem::IsTargetable();
  return false;
}

void ItemObj::Update(float dt) {
  const SmartGuard self(this);
  SceneObject::Update(dt);
  if (!self) return;
  aniTime = GetAniTime();
  if (doorMode != 0) {
    const float phase = DoorPhase();
    if (phase != doorPhase) {
      SetAngle(angle + (phase - doorPhase) * DoorTurn(doorMode));
      doorPhase = phase;
    }
  }
}

void ItemObj::ResetForReuse() {
  wallChildren.clear();
  WorldElem::ResetForReuse();
  ResetItem();
}

void ItemObj::SetSolid(bool value) {
  if (!hasWallBox) {
    solid = value ? 1 : 0;
    return;
  }
  for (WallChildData& c : wallChildren)
    if (c.wall) c.wall->solid = value ? 1 : 0;
}

bool ItemObj::IsPointInReach(float px, float py, float radius) {
  if (hasWallBox && wallChildren.size() >= 4) {
    const Vec2 p = GetPos();
    const float a = GetAngle(), c = std::cos(a), s = std::sin(a);
    const float dx = px - p.x, dy = py - p.y;
    const float lx = dx * c + dy * s, ly = -dx * s + dy * c;
    const WallChildData& first = wallChildren[0];
    const WallChildData& second = wallChildren[1];
    const float x0 = std::min(first.start.x, first.end.x) - radius, x1 = std::max(first.start.x, first.end.x) + radius;
    const float y0 = std::min(second.start.y, second.end.y) - radius,
                y1 = std::max(second.start.y, second.end.y) + radius;
    return lx > x0 && lx < x1 && ly > y0 && ly < y1;
  }
  return WorldElem::IsPointInReach(px, py, radius);
}

bool ItemObj::IsMainSceneShown() const { return fadeOutIfInView < 1.0f || inViewFade < 1.0f || !GetBackScene(); }

void ItemObj::SetTransformation(float heightOffset, bool local) {
  if (!GetScene() && !GetBackScene()) return;
  if (transformationSet) Error("multiple SetTransformation");
  transformationSet = 1;
  if (IsMainSceneShown())
    if (RVM_3dScene* s = GetScene()) ApplyTransformation(*s, heightOffset, local);
  if (IsBackSceneShown()) ApplyTransformation(*GetBackScene(), heightOffset, local);
}

void ItemObj::SetTransformationCleanUp() {
  if (!GetScene() && !GetBackScene()) return;
  if (!transformationSet) Error("invalid SetTransformationCleanUp");
  transformationSet = 0;
  if (IsMainSceneShown())
    if (RVM_3dScene* s = GetScene()) RestoreMirror(*s);
  if (IsBackSceneShown()) RestoreMirror(*GetBackScene());
}

float ItemObj::GetBackSceneOpacity() {
  if (!GetBackScene()) return 0.0f;
  return GetDrawAlpha(GetGroundZ()) * (1.0f - (1.0f - inViewFade) * fadeOutIfInView);
}

void ItemObj::SetScale3D(float sx, float sy, float sz, bool walls, bool radius) {
  const Vec3 old = scale;
  SceneObject::SetScale3D(sx, sy, sz, walls, radius);
  if (!walls) return;
  const float fx = old.x != 0.0f ? scale.x / old.x : 1.0f, fy = old.y != 0.0f ? scale.y / old.y : 1.0f;
  for (WallChildData& c : wallChildren) {
    c.start = {c.start.x * fx, c.start.y * fy};
    c.end = {c.end.x * fx, c.end.y * fy};
  }
  UpdateWallChildren();
}

void ItemObj::UpdateChildren() {
  WorldElemBase::UpdateChildren();
  UpdateWallChildren();
}

void ItemObj::SetAngle(float value) {
  WorldElem::SetAngle(value);
  UpdateWallChildren();
}

void ItemObj::SetPos(float px, float py) {
  if (px == x && py == y) return;
  CheckSetPos(px, py);
  UpdateChildren();
}

float ItemObj::GetDrawAlpha(float groundHeight) {
  VSD_WallIntern* wall = linkedWall.Get();
  if (doorMode != 0 && wall) return SceneObject::GetDrawAlpha(groundHeight) * wall->opacity * wall->fadeValue;
  return SceneObject::GetDrawAlpha(groundHeight);
}

float ItemObj::GetGlowAlpha(float heightOffset) {
  float a = GetOpacity();
  if (!world) return a;
  const Vec2 p = GetPos();
  const Vec3 look = world->GetCameraEye() + world->GetCameraViewVector();
  a *= world->GetViewEdgeFade(p, vsize, Vec2{look.x, look.y});
  if (glowBackDraw == 0) {
    const float facing = GetRootAngle();
    a *= world->GetBackDrawFactor(Vec3{p.x, p.y, GetZ() + heightOffset}, Vec3{std::cos(facing), std::sin(facing), 0.0f});
  }
  return a;
}

// --- wall children -------------------------------------------------------------------------

void ItemObj::AddWallChild(VSD_WallIntern* wall, float x1, float y1, float x2, float y2) {
  if (!wall) return;
  WallChildData c;
  c.wall = wall;
  c.start = {x1, y1};
  c.end = {x2, y2};
  if (wallChildren.size() == wallChildren.capacity()) wallChildren.reserve(wallChildren.size() + 2);
  wallChildren.push_back(c);
  wall->parent = this;
  UpdateWallChildren();
}

void ItemObj::UpdateWallChildren() {
  if (wallChildren.empty()) return;
  const Vec2 p = GetPos();
  const float a = GetAngle(), c = std::cos(a), s = std::sin(a);
  auto place = [&](Vec2 v) { return Vec2{p.x + v.x * c - v.y * s, p.y + v.x * s + v.y * c}; };
  for (WallChildData& child : wallChildren) {
    VSD_WallIntern* wall = child.wall;
    if (!wall) continue;
    wall->start = place(child.start);
    wall->end = place(child.end);
    if (world) wall->SetPos(*world);
    else wall->SetSegment(wall->start, wall->end);
  }
}

void ItemObj::PlaceWallChildren() {
  UpdateWallChildren();
  if (!world) return;
  for (WallChildData& child : wallChildren) {
    VSD_WallIntern* wall = child.wall;
    if (!wall || !(wall->height1 > 0.0f || wall->height2 > 0.0f)) continue;
    world->RemoveFromGridCell(wall);
    wall->UpdateGridCell();
  }
}

void ItemObj::RemoveWallChild(const VSD_WallIntern* wall) {
  for (size_t i = 0; i < wallChildren.size(); ++i) {
    if (wallChildren[i].wall.Get() != wall) continue;
    if (i + 1 < wallChildren.size()) wallChildren[i] = wallChildren.back();
    wallChildren.pop_back();
    return;
  }
}

void ItemObj::RemoveWallChildren(bool keep) {
  // Walls carry no mark to outlive their parent yet, so the keep flag keeps none of them.
  (void)keep;
  for (WallChildData& child : wallChildren) {
    VSD_WallIntern* wall = child.wall;
    if (!wall) continue;
    wall->parent = nullptr;
    if (world && wall->world) world->DelWall(wall->objectId);
  }
  wallChildren.clear();
}

// --- animation -----------------------------------------------------------------------------

float ItemObj::Elapsed() const { return float(GetGameTime() - creationTime); }

float ItemObj::GetAniTime() const {
  const float x = Elapsed() * animSpeed + timeOffset;
  if (loop) {
    const float length = std::fabs(endFrame - startFrame);
    // An empty range shows its start.
    if (!(length > 0.0f)) return startFrame;
    return startFrame + WrapFrame(x, length);
  }
  return std::clamp(startFrame + x, std::min(startFrame, endFrame), std::max(startFrame, endFrame));
}

void ItemObj::SetAniTime(float frame) {
  timeOffset = frame - startFrame - Elapsed() * animSpeed;
  aniTime = GetAniTime();
}

void ItemObj::SetObjectAni(float first, float second, float frame) {
  startFrame = std::min(first, second);
  endFrame = std::max(first, second);
  animSpeed = std::fabs(animSpeed);
  SetAniTime(frame);
}

void ItemObj::SetLoopAni(bool value) {
  const float frame = GetAniTime();
  loop = value ? 1 : 0;
  SetAniTime(frame);
}

void ItemObj::SetAniSpeed(float speed) {
  const float frame = GetAniTime();
  animSpeed = speed;
  SetAniTime(frame);
}

bool ItemObj::SetAniDirection(int state, bool jump) {
  bool changed = false;
  if ((state & 1) != direction) {
    SetAniSpeed(-animSpeed);
    direction = int16_t(state & 1);
    changed = true;
  }
  if (jump) {
    if (direction == 1) {
      if (doorMode != 0) SetAngle(GetLocalAngle() + DoorTurn(doorMode));
      SetAniTime(endFrame);
      doorPhase = DoorPhase();
    } else {
      SetAniTime(startFrame);
      doorPhase = DoorPhase();
    }
  }
  return changed;
}

void ItemObj::SetDoorMode(int mode) {
  if (doorMode != 0 && mode != 0 && mode != doorMode) aniTime = -aniTime;
  doorMode = int16_t(mode);
  doorPhase = DoorPhase();
}

float ItemObj::DoorPhase() const {
  const float length = endFrame - startFrame;
  if (!(std::fabs(length) > 0.0f)) return 0.0f;
  return std::clamp((GetAniTime() - startFrame) / length, 0.0f, 1.0f);
}

// --- drawing -------------------------------------------------------------------------------

void ItemObj::Draw(float heightOffset, int flags, bool transform) {
  g_ElementModelDrawn = false;
  RVM_3dScene* s = GetScene();
  if (!s) {
    if (flags == 0) DrawLabels();
    return;
  }
  // The trails go first, in world space, before the model's transformation.
  if ((flags & 3) == 0) traceEffects.Draw();
  const float frame = GetAniTime();
  aniTime = frame;
  s->Animate(double(frame), 1, 0);
  if (RVM_3dScene* back = GetBackScene()) back->Animate(double(frame), 1, 0);
  if (transform) SetTransformation(heightOffset, (flags & 1) != 0);
  if (!transformationSet) Error("Draw scene without transformation set");
  // The glow pass and the pass of bit 1 neither animate nor fade.
  const bool animating = (flags & 3) == 0;
  float opacity = 1.0f, backOpacity = 0.0f;
  if (animating) {
    opacity = GetDrawAlpha(heightOffset);
    backOpacity = GetBackSceneOpacity();
    if (!(opacity > 0.0f) && !IsBackSceneShown()) {
      SetTransformationCleanUp();
      return;
    }
  }
  const float base = GetOpacity();
  const bool drawModel = opacity * base > 0.001f || backOpacity * base > 0.001f;
  if (drawModel) {
    if (flags == 0) DrawHighlight();
    if (animating) {
      ApplyDrawStates(opacity);
      UpdateEmitters();
      UpdateBoneChildren();
    }
    static RVM_Material glowMaterial;
    if (flags & 1) {
      glowMaterial = RVM_Material();
      glowMaterial.diffuse = glowMaterial.ambient = glowMaterial.specular = {base, base, base, 1.0f};
      glowMaterial.emissive = {0.0f, 0.0f, 0.0f, 1.0f};
      if (g_Gfx) g_Gfx->sceneMaterialOverride = &glowMaterial;
    } else {
      SetDrawMaterial(false);
    }
    if (!(flags & 4)) {
      ApplyMeshSelection();
      SetDrawShaderParams(0);
    }
    if (g_Gfx) {
      if (IsMainSceneShown()) g_ElementModelDrawn = g_Gfx->RenderScene(s, flags & 1, (flags >> 1) & 1, 0) == 1;
      if (IsBackSceneShown()) {
        if (animating) ApplyDrawStates(backOpacity);
        g_ElementModelDrawn = (g_Gfx->RenderScene(GetBackScene(), flags & 1, (flags >> 1) & 1, 0) == 1) ||
                              g_ElementModelDrawn;
      }
    }
    if (!(flags & 4)) ResetDrawOverrides();
    if (g_Gfx) g_Gfx->sceneMaterialOverride = nullptr;
  }
  // While the model stands placed: does it hide the look-at point from the camera?
  if (animating) UpdateInView();
  SetTransformationCleanUp();
  ComputeCenter();
  // Drawn on its own (bit 0) the model stands at its local placement, not in the world.
  if (!(flags & 1)) UpdateHeadPoint();
  if (animating) DrawGlow(heightOffset, opacity);
  if (drawModel && animating) RestoreDrawStates();
  if (flags == 0) DrawLabels();
}

void ItemObj::DrawGlow(float heightOffset, float visibility) {
  if (!world || !g_Gfx) return;
  const bool lootable = simulateCreature && GetInventory() && GetInventory()->GetCount() > 0;
  if (glowType <= 0 && !lootable) return;
  // A glow under an element before this one left the alpha test off.
  if (g_AlphaTestChanged) {
    g_Gfx->SetAlphaTest(1, 0);
    g_AlphaTestChanged = false;
  }
  if (glowType <= 0) {
    DrawGroundGlow(heightOffset, visibility);
    g_LootGlintDrawn = true;
    return;
  }
  // A pulse between three quarters and all of the glow's visibility.
  const float k = (1.0f - (std::sin(2.0f * aniTime) + 1.0f) * 0.125f) * GetGlowAlpha(heightOffset);
  if (k > 0.001f) {
    const Vec2 p = GetPos();
    const float a = GetAngle(), c = std::cos(a), n = std::sin(a);
    const float gx = glowPos.x * scale.x, gy = glowPos.y * scale.y;
    const Vec3 point{p.x + gx * c - gy * n, p.y + gx * n + gy * c, GetZ() + heightOffset + glowPos.z * scale.z};
    const uint32_t alpha = uint32_t(std::clamp(float(glowColor >> 24) * k, 0.0f, 255.0f));
    uint32_t colour = (glowColor & 0x00ffffffu) | alpha << 24;
    world->DrawGlowBillboard(glowType, point, glowSize, colour, vsize * 0.3f + 10.0f);
  }
  g_LootGlintDrawn = true;
}
