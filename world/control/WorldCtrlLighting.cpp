// How the client lights each element as it is drawn, and the ground shadows of creatures and
// items. The hero's creatures and items take two directional lights coloured by the level
// lighting in front of and behind them; every other element takes the level's nearby lights.
// Shadows are either the element's own shadow texture or its silhouette drawn into the
// world's shadow texture, projected onto a patch of floor under it and multiplied into the
// frame.
#include <algorithm>
#include <cmath>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Material.h"
#include "engine/gfx/RVM_Matrix.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_Mesh.h"
#include "game/control/GameCtrl.h"
#include "game/data/EngineSettings.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"

namespace {

// The device's light slots.
constexpr int kDeviceLightSlots = 8;

// A zero vector comes back unchanged, so nothing is divided by a length of 0.
Vec2 Unit(Vec2 v) {
  const float l = Length(v);
  return l > 0.0f ? v / l : v;
}

// The colour's red, green and blue scaled by k (alpha 0).
void ScaledColour(uint32_t colour, float k, float out[4]) {
  // The channels run from 0 to 255, so callers fold 1/255 into k to get light colours from 0 to 1.
  out[0] = float((colour >> 16) & 0xffu) * k;
  out[1] = float((colour >> 8) & 0xffu) * k;
  out[2] = float(colour & 0xffu) * k;
  out[3] = 0.0f;
}

}  // namespace

const EngineSettings& WorldCtrl::GetRenderSettings() const { return GetEngineSettings(); }

// Runs after each element's draw and before the shadows, so that one element's lights never reach
// the next thing drawn.
void WorldCtrl::SwitchOffElementLights() {
  RVM_Gfx* gfx = g_Gfx;
  if (!gfx) return;
  // A MaxObjLights setting beyond the device's lights switches off what the device has.
  const int count = std::min(GetRenderSettings().maxObjLights, kDeviceLightSlots);
  for (int i = 0; i < count; ++i) gfx->LightEnable(i, false);
}

// Fills device slots 0 and 1 by reusing the one member light: each setup has to be handed over
// with SetLight before the next SetDirectional overwrites it. Returns the number of lights set.
int WorldCtrl::SetHeroElementLights(WorldElemBase& element) {
  const EngineSettings& settings = GetRenderSettings();
  Vec2 position = element.GetPos();
  // An item carried by a creature is lit where its carrier stands.
  if (auto* item = dynamic_cast<WorldElem*>(&element); item && item->elementType == kElemItem) {
    if (WorldElemGridBase* carrier = item->parent.Get()) position = carrier->GetPos();
  }
  const float a = element.GetAngle();
  // The facing for angle a: angle 0 looks along +y, and a quarter turn (a = pi/2) looks along -x.
  const Vec2 f{-std::sin(a), std::cos(a)};
  const float ks = settings.specularLighting ? settings.specularFactor : 0.0f;
  const float ka = settings.ambiLightFactor;
  // The floor colour is sampled 33 units ahead of and behind the position, so an element standing
  // between a bright and a dark place is lit differently on its two sides.
  const Vec2 front = position + f * 33.0f, back = position - f * 33.0f;
  // Opaque black to start with, so a sample that writes no colour adds no light.
  uint32_t c1 = 0xff000000u, c2 = 0xff000000u;
  GetFloorLightColor(front.x, front.y, c1);
  GetFloorLightColor(back.x, back.y, c2);
  float diffuse[4], specular[4], ambient[4];
  ScaledColour(c1, 1.0f / 255.0f, diffuse);
  ScaledColour(c1, ks / 255.0f, specular);
  // The factor comes to ka / 765: a full channel of 255 with ka = 1 gives an ambient share of one
  // third.
  ScaledColour(c1, ka * 0.5f / 382.5f, ambient);
  light.SetDirectional(diffuse, specular, ambient);
  // The front light shines against the facing, from the sampled point ahead back onto the element.
  // The second light below shines along the facing, from behind.
  const Vec2 d1 = Unit(Vec2{-f.x, -f.y});
  light.targetVector = Vec3{d1.x, d1.y, 0.0f};
  light.LookAtTarget();
  light.Transform(nullptr);
  RVM_Gfx* gfx = g_Gfx;
  if (gfx) {
    gfx->SetLight(0, light, false);
    gfx->LightEnable(0, true);
  }
  ScaledColour(c2, 1.0f / 255.0f, diffuse);
  ScaledColour(c2, ks / 255.0f, specular);
  // Ambient is carried by the front light alone; giving it to the second as well would count it
  // twice.
  const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  light.SetDirectional(diffuse, specular, none);
  const Vec2 d2 = Unit(f);
  light.targetVector = Vec3{d2.x, d2.y, 0.0f};
  light.LookAtTarget();
  light.Transform(nullptr);
  if (gfx) {
    gfx->SetLight(1, light, false);
    gfx->LightEnable(1, true);
    // Slots 2 and up may still hold lights of an element drawn earlier.
    for (int i = 2; i < std::min(settings.maxObjLights, kDeviceLightSlots); ++i) gfx->LightEnable(i, false);
  }
  return 2;
}

// Sets up the light, draws the element and puts the light states back before returning. With
// lightingOff no light is chosen: full white ambient stands in for them and is set to 0 again
// after the draw.
void WorldCtrl::DrawElementLit(WorldElemBase* element, float groundHeight) {
  if (!element) return;
  RVM_Gfx* gfx = g_Gfx;
  const Vec2 p = element->GetPos();
  drawStatisticsRaised = false;
  const int type = element->GetType();
  int lit = 1;
  if (!lightingOff) {
    auto* e = dynamic_cast<WorldElem*>(element);
    // Only a creature or item whose reveal is set takes the two directional lights; other
    // creatures and items go through UpdateLights like everything else.
    if ((type == kElemCreature || type == kElemItem) && e && e->reveal)
      SetHeroElementLights(*element);
    else
      lit = UpdateLights(*element) > 0 ? 1 : 0;
  } else if (gfx) {
    gfx->SetRenderState(D3DRS_AMBIENT, 0xffffffffu);
  }
  // An element that no light reaches is drawn with the device's lighting off.
  if (!lit && gfx) gfx->SetLighting(false);
  element->Draw(groundHeight, 0, true);
  if (!lit && gfx) gfx->SetLighting(true);
  if (lightingOff && gfx) gfx->SetRenderState(D3DRS_AMBIENT, 0);
  SwitchOffElementLights();
  // The debug display: the element's collision circles and its facing. An item whose wall box
  // carries its solidity has no collision circle: its walls are its outline.
  if (debugDisplay && gfx) {
    auto* e = dynamic_cast<WorldElem*>(element);
    const float r = e ? e->size : 0.0f;
    if (!ItemObj::HasWallBox(element)) {
      gfx->DrawCircle3D(Vec3{p.x, p.y, groundHeight + 5.0f}, Vec3{0, 0, 1}, r, 0xffffffffu);
      const float a = element->GetAngle();
      const Vec2 f{-std::sin(a), std::cos(a)};
      // The facing mark is a short line across the circle's edge, from 1.1 to 0.7 radii: with r =
      // 20 it runs from 22 to 14 units from the centre.
      gfx->DrawLine3D(Vec3{p.x + f.x * 1.1f * r, p.y + f.y * 1.1f * r, groundHeight + 5.0f},
                      Vec3{p.x + f.x * 0.7f * r, p.y + f.y * 0.7f * r, groundHeight + 5.0f}, 0xffffffffu);
    }
    // The movement circle is drawn only where it would not coincide with the size circle.
    if (e && e->movementSize > 0.0f && e->movementSize != e->size)
      gfx->DrawCircle3D(Vec3{p.x, p.y, groundHeight + 5.0f}, Vec3{0, 0, 1}, e->movementSize, 0xff969696u);
  }
}

// Fog is off while the shadows are drawn, since they are multiplied into a frame that already has
// its fog, and is switched on again whatever it was before. Culling and specular are not put back
// here.
void WorldCtrl::RenderShadowPass() {
  if (GetRenderSettings().castShadows != 2 || shadowOff) return;
  RVM_Gfx* gfx = g_Gfx;
  if (!gfx) return;
  gfx->SetCullMode(-1);
  gfx->SetLighting(true);
  gfx->SetSpecularEnable(false);
  gfx->SetRenderState(D3DRS_FOGENABLE, 0);
  DrawShadows();
  gfx->SetRenderState(D3DRS_FOGENABLE, 1);
}

// Returns the factor for the shadow colour, 0 meaning no shadow. The tests for kind and settings
// come first; then the entry's opacity is multiplied by one fade after another, so several partial
// fades add to each other's effect.
float WorldCtrl::GetShadowStrength(WorldElem& element, float opacity) {
  const EngineSettings& settings = GetRenderSettings();
  const int type = element.GetType();
  if (type == kElemWall) return 0.0f;
  if (type == kElemItem) {
    auto* item = dynamic_cast<ItemObj*>(&element);
    if (item && item->specialEffect != 0) return 0.0f;
  } else if (type != kElemCreature) {
    return 0.0f;
  }
  // At shadow detail 5 the player is the only creature with a shadow; items keep theirs.
  if (settings.shadowDetails == 5 && type == kElemCreature && !element.IsPlayer()) return 0.0f;
  auto* object = dynamic_cast<SceneObject*>(&element);
  if (!object || object->castShadow == 0) return 0.0f;
  // The low four bits are the level that LevelOf reports. An element on a level other than 0 has a
  // shadow only if bit 0x10 is set too.
  if ((element.groundFlags & 0x0F) != 0 && !(element.groundFlags & 0x10)) return 0.0f;
  float s = opacity;
  const auto* creature = dynamic_cast<CreatureObj*>(&element);
  const float h = creature ? creature->timeDead : 0.0f;
  if (h >= 10.0f) return 0.0f;
  // A dead creature's shadow stays whole for 6 units of timeDead and then fades until 10: at 8 the
  // factor is (10 - 8) * 0.25 = 0.5.
  if (h > 6.0f) s *= (10.0f - h) * 0.25f;
  const Vec2 p = element.GetPos();
  if (fogDistance > 0.0f) {
    // The distance from the camera is measured as a fraction of the fog distance, and the shadow
    // fades over the last 0.15 before R. With R = 1 and d = 0.925 the factor is 1 - 0.075 *
    // 6.6667, about 0.5.
    const float d = Length(Vec3{p.x, p.y, element.GetZ()} - cameraEye) / fogDistance;
    const float R = shadowRangeFactor;
    if (d >= R) return 0.0f;
    if (d > R - 0.15f) s *= 1.0f - (d - (R - 0.15f)) * 6.6667f;
  }
  const float g = element.GetZ() - element.GetVSize();
  if (g > maxShadowHeight) return 0.0f;
  // Full strength up to half the height limit, then a linear fade: with a limit of 100, a height
  // of 75 gives 0.5.
  if (g > maxShadowHeight * 0.5f) s *= 1.0f - (g - maxShadowHeight * 0.5f) / (maxShadowHeight * 0.5f);
  s *= 1.0f - GetViewDepth(p.x, p.y, GetFloorHeight(p.x, p.y));
  return s > 0.0f ? s : 0.0f;
}

// Walks the merged draw list and passes each shadow's strength on through the device's ambient
// colour. The element lights go off first, because any light left on would add to that ambient.
void WorldCtrl::DrawShadows() {
  if (GetRenderSettings().shadowDetails == 0) return;
  RVM_Gfx* gfx = g_Gfx;
  SwitchOffElementLights();
  for (int n = 0; n < mergedDrawList.GetCount(); ++n) {
    DrawListData* entry = mergedDrawList.GetAt(n);
    if (!entry || !entry->object) continue;
    auto* element = dynamic_cast<WorldElem*>(entry->object);
    if (!element) continue;
    const float s = GetShadowStrength(*element, entry->alpha);
    // Written as a negated test so that a strength that is not a number is skipped too.
    if (!(s > 0.0f)) continue;
    auto* object = dynamic_cast<SceneObject*>(element);
    // The cast needs no null check: GetShadowStrength returns more than 0 only for an element that
    // is a SceneObject.
    const uint32_t c = object->shadowColor;
    auto scale = [s](uint32_t v) { return uint32_t(std::min(255.0f, float(v & 0xffu) * s)); };
    // Red, green and blue are scaled and alpha is kept: a channel of 200 at strength 0.5 becomes
    // 100.
    const uint32_t ambient = (c & 0xff000000u) | scale(c >> 16) << 16 | scale(c >> 8) << 8 | scale(c);
    if (gfx) gfx->SetRenderState(D3DRS_AMBIENT, ambient);
    if (object->shadowTexture)
      DrawTextureShadow(element);
    else
      DrawDynamicShadow(element);
  }
  if (gfx) gfx->SetRenderState(D3DRS_AMBIENT, 0);
}

// Collects the floor grid points covering the square of half-width e around (px, py), and returns
// the number of tiles between them, or 0 if there is nothing to draw. Callers must test for 0
// before using the points, which may not have been refilled.
int WorldCtrl::BuildShadowPatch(float px, float py, float e, bool textureKind, std::vector<Vec3>& points,
                                int& across, int& down, int& x0, int& y0) const {
  const float tx = tileW, ty = tileH;
  if (!(tx > 0.0f) || !(ty > 0.0f)) return 0;
  // The low side rounds down and the high side up, so the patch covers the whole square. With
  // tiles of 64, px = 100 and e = 40, the span 60 to 140 takes grid points 0 to 3.
  x0 = std::max(0, int((px - e) / tx));
  y0 = std::max(0, int((py - e) / ty));
  int x1 = std::min(int(W), int((px + e + tx - 1.0f) / tx));
  int y1 = std::min(int(H), int((py + e + ty - 1.0f) / ty));
  // A patch over the limit keeps its middle: of the k points too many, k / 2 go below and
  // the rest above (one less above in y for the texture kind, which keeps a row more).
  const int n = shadowPatchLimit;
  auto limit = [n](int& lo, int& hi, int spareHigh) {
    // With a limit of 8 and points 0 to 10, k is 3: lo becomes 1 and hi becomes 8. With a spare of
    // 1, hi stays at 9 and nine points remain.
    const int k = hi - lo + 1 - n;
    if (k <= 0) return;
    lo += k / 2;
    hi -= std::max(k - k / 2 - spareHigh, 0);
  };
  limit(x0, x1, 0);
  limit(y0, y1, textureKind ? 1 : 0);
  across = x1 - x0 + 1;
  down = y1 - y0 + 1;
  // Also catches a square that lies off the map, where the clamped high end falls below the low
  // one.
  if (across < 2 || down < 2) return 0;
  points.clear();
  // Row by row, x running fastest: ProjectShadowPatch finds a point at x + y * across. The 0.2
  // lifts the patch off the floor it would otherwise share its depth with.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) points.push_back(Vec3{float(x) * tx, float(y) * ty, GetHeightAt(x, y) + 0.2f});
  return (across - 1) * (down - 1);
}

// Writes the patch into the shared shadow mesh and draws it with the texture. It needs one uv for
// each point, in the same order. The mesh is overwritten by each shadow, so a patch must be drawn
// before the next is built.
void WorldCtrl::ProjectShadowPatch(RVM_Texture* texture, const std::vector<Vec3>& points,
                                   const std::vector<Vec2>& uv, int across, int down) {
  RVM_Gfx* gfx = g_Gfx;
  if (!gfx || !shadowMesh) return;
  RVM_MeshBase& mesh = *shadowMesh;
  const int tiles = (across - 1) * (down - 1);
  // A patch larger than the mesh's buffers is not drawn at all, rather than written past their
  // end.
  if (tiles <= 0 || int(points.size()) > mesh.vertexCount || tiles * 2 > mesh.faceCount) return;
  mesh.LockBuffers(0);
  if (mesh.vertexData && mesh.indexData) {
    for (int i = 0; i < int(points.size()); ++i) {
      *mesh.Position(i) = points[size_t(i)];
      mesh.TexCoords(i)[0] = uv[size_t(i)].x;
      mesh.TexCoords(i)[1] = uv[size_t(i)].y;
    }
    int face = 0;
    for (int y = 0; y + 1 < down; ++y)
      for (int x = 0; x + 1 < across; ++x) {
        const int v = x + y * across, w = across;
        // Each tile is two triangles sharing a diagonal: with across = 4 the first tile has the
        // corners 0, 1, 4 and 1, 5, 4.
        const int tri[2][3] = {{v, v + 1, v + w}, {v + 1, v + 1 + w, v + w}};
        for (const auto& t : tri) {
          uint16_t* f = mesh.Face(face);
          f[0] = uint16_t(t[0]), f[1] = uint16_t(t[1]), f[2] = uint16_t(t[2]);
          if (mesh.attributeData) *mesh.Attribute(face) = 0;
          ++face;
        }
      }
  }
  mesh.UnlockBuffers();
  gfx->SetColorOp(0, D3DTOP_MODULATE);
  gfx->SetColorArg1(0, D3DTA_TEXTURE);
  gfx->SetColorArg2(0, D3DTA_DIFFUSE);
  gfx->SetTexture(texture, 0);
  SetupView();
  gfx->SetBlendMode(11);
  gfx->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  gfx->SetWorldMatrix(0, floorWorldMatrix);
  // The patch reaches past the shadow's square, where uv leaves 0 to 1; wrapping would repeat the
  // shadow there, while clamping stretches the border texels.
  gfx->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  gfx->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  RVM_Material white;
  white.Set(1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0);
  gfx->SetMaterial(white);
  // The patch tests depth without leaving any, so overlapping shadows and later draws close to the
  // floor are not hidden by it.
  gfx->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  gfx->DrawMeshPrimitives(&mesh, 0, tiles * 2, 0);
  gfx->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  gfx->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  gfx->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  gfx->SetBlendMode(9);
}

// Works in two stages: the element is drawn flattened into the shadow texture, then that texture
// is laid over the floor patch. The render target, view and projection are changed for the first
// stage and must be back before the second.
void WorldCtrl::DrawDynamicShadow(WorldElem* element) {
  auto* object = dynamic_cast<SceneObject*>(element);
  RVM_Gfx* gfx = g_Gfx;
  if (!object || !gfx || !shadowTexture) return;
  const Vec2 p = element->GetPos();
  // BlurShadowTexture blurs only while shadowTexture is the blur's source, so the source is chosen
  // again for each shadow.
  if (shadowBlur.IsInitialised()) shadowTexture = shadowBlur.GetSource();
  gfx->SetRenderTargetTexture(shadowTexture->GetD3DTexture());
  gfx->SetDepthStencilSurface(nullptr);
  gfx->Clear(0);
  const int S = std::min(int(std::lround(object->shadowTexSize)), shadowTextureSize);
  // Leaves a border of one texel undrawn, which clamped addressing relies on.
  gfx->SetViewport(1, 1, S - 1, S - 1, 0.0f, 1.0f);
  const float r = object->shadowSize + 32.0f;
  // Texels per world unit, never above 1. With r = 128 and S = 128 the 256 units across are
  // squeezed to q = 0.5; with S = 256, q is 1.
  const float q = r * 2.0f <= float(S) ? 1.0f : float(S) / (r * 2.0f);
  Vec3 d;
  if (!(object->shadowDir == Vec3{0, 0, 0})) {
    d = Vec3{object->shadowDir.x, object->shadowDir.y, -object->shadowDir.z};
  } else {
    const Vec3 L = GetFloorLightDir(p.x, p.y);
    // Halfway between the light's direction and straight up, which keeps low light from stretching
    // the shadow without end: a level L of (1, 0, 0) gives a slant of 45 degrees.
    Vec3 v{0.5f * L.x, 0.5f * L.y, 0.5f * (L.z + 1.0f)};
    Vec3Normalize(v);
    d = Vec3{v.x, -v.y, -v.z};
  }
  const float k = float(S - 2) * 0.5f / q;
  RVM_Matrix m = RVM_Matrix::Identity();
  m.m11 = k;
  m.m22 = k;
  // With the shadow direction as third row, the inverse slides each point along d according to its
  // height and divides by k. For d = (0.707, 0, -0.707), a point 10 units higher lands 10 units
  // further along x before that scaling.
  m.m31 = d.x, m.m32 = d.y, m.m33 = d.z;
  m.m43 = 1000.0f;
  m.Invert();
  // Replaces the inverse's depth column so that depth follows height alone: a height of 1 gives 0
  // and 1000 gives 1.
  m.m13 = 0.0f, m.m23 = 0.0f, m.m33 = 1.0f / 999.0f, m.m43 = -1.0f / 999.0f;
  gfx->SetWorldMatrix(0, m);
  const RVM_Matrix savedView = gfx->GetViewMatrix();
  RVM_Matrix savedProjection;
  gfx->GetProjectionMatrix(savedProjection);
  gfx->SetViewMatrix(MatrixLookAtLH(Vec3{0, 0, 1000}, Vec3{0, 0, 0}, Vec3{0, -1, 0}));
  // The silhouette square fills the viewport.
  SetSilhouetteDrawStates(*gfx);
  gfx->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  // The scene draw places the model by its scene's matrix: the element stands at its local
  // placement and the silhouette matrix follows it there.
  object->SetTransformation(0.0f, true);
  if (RVM_3dScene* scene = object->GetScene()) scene->MultiplyMatrix(m, 0);
  if (RVM_3dScene* back = object->GetBackScene()) back->MultiplyMatrix(m, 0);
  const bool silhouetteTechnique = GetMeshShaderTechniqueCount() > 2;
  // Technique 2 is chosen only where more than two exist, and 0 is selected again at once so that
  // later meshes are not drawn with it.
  if (silhouetteTechnique) SelectMeshShaderTechnique(2);
  element->Draw(0.0f, 1, false);
  if (silhouetteTechnique) SelectMeshShaderTechnique(0);
  if (object->transformationSet) object->SetTransformationCleanUp();
  gfx->SetProjectionMatrix(savedProjection);
  gfx->SetViewMatrix(savedView);
  RVM_Texture* shadow = shadowTexture;
  // Has to come before RestoreRenderTarget, as the border is drawn into the current target.
  if (GetRenderSettings().blurShadows > 0) shadow = BlurShadowTexture(S, S, GetRenderSettings().blurShadows);
  gfx->SetLighting(true);
  gfx->SetZBufferMode(1);
  gfx->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  std::vector<Vec3> points;
  int across = 0, down = 0, x0 = 0, y0 = 0;
  // Restored before the patch is built, so that the early return below does not leave the shadow
  // texture as the target.
  gfx->RestoreRenderTarget();
  if (BuildShadowPatch(p.x, p.y, r, false, points, across, down, x0, y0) == 0) return;
  std::vector<Vec2> uv(points.size());
  const float size = float(shadowTextureSize);
  // The element's position maps to the middle of the S by S square in use. With a texture of 256,
  // S = 128 and q = 0.5, a point 128 units along x gives 64 / 256 + 0.25 = 0.5, the square's right
  // edge.
  for (size_t i = 0; i < points.size(); ++i)
    uv[i] = Vec2{(points[i].x - p.x) * q / size + float(S) / (size * 2.0f),
                 (points[i].y - p.y) * q / size + float(S) / (size * 2.0f)};
  ProjectShadowPatch(shadow, points, uv, across, down);
}

// Needs no render target: the element's own texture is turned, mirrored and scaled over the patch
// through the uv alone.
void WorldCtrl::DrawTextureShadow(WorldElem* element) {
  auto* object = dynamic_cast<SceneObject*>(element);
  if (!object || !object->shadowTexture || !object->shadowTexture->HasData()) return;
  const Vec2 p = element->GetPos();
  const float a = element->GetAngle();
  const float sx = object->shadowExtent[0] * object->scale.x, sy = object->shadowExtent[1] * object->scale.y;
  // Both extents are divisors in the uv below.
  if (!(std::fabs(sx) > 0.0f) || !(std::fabs(sy) > 0.0f)) return;
  // Half the longer side plus one tile as a margin, since the square patch does not turn with the
  // element.
  const float e = std::max(sx, sy) * 0.5f + tileW;
  std::vector<Vec3> points;
  int across = 0, down = 0, x0 = 0, y0 = 0;
  if (BuildShadowPatch(p.x, p.y, e, true, points, across, down, x0, y0) == 0) return;
  const float mx = object->mirror.x < 0.0f ? -1.0f : 1.0f, my = object->mirror.y < 0.0f ? -1.0f : 1.0f;
  const float c = std::cos(-a), s = std::sin(-a);
  std::vector<Vec2> uv(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const float dx = points[i].x - p.x, dy = points[i].y - p.y;
    // Turning by -a brings the offset into the element's own axes. At a quarter turn an offset of
    // (0, 10) becomes (10, 0); with sx = 40 and no mirroring, u is 0.25 + 0.5 = 0.75.
    uv[i] = Vec2{(dx * c - dy * s) * mx / sx + 0.5f, (dx * s + dy * c) * my / sy + 0.5f};
  }
  ProjectShadowPatch(object->shadowTexture, points, uv, across, down);
}

// Returns the texture to project: the blur's destination, or shadowTexture itself when the blur is
// not set up for it. Callers must use the result and not assume shadowTexture.
RVM_Texture* WorldCtrl::BlurShadowTexture(int w, int h, int flags) {
  RVM_Gfx* gfx = g_Gfx;
  if (!gfx) return shadowTexture;
  // The border stays shadow-free under clamped addressing.
  gfx->DrawRect2D(0xff000000u, false, 0, 0, w - 1, h - 1);
  if (!shadowBlur.IsInitialised() || shadowTexture != shadowBlur.GetSource()) return shadowTexture;
  // The passes cover the whole pair of targets.
  gfx->SetViewport(0, 0, shadowTextureSize, shadowTextureSize, 0.0f, 1.0f);
  shadowBlur.Blur(flags);
  return shadowBlur.GetDestination();
}
