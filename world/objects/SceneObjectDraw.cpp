// The draw services of scene objects: render states for opacity and blend types, shader
// parameters and the material, the highlight before the model and the text labels and loot
// glint after it. Every state goes through the graphics object.

#include <algorithm>
#include <cmath>

#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Material.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_Mesh.h"
#include "game/control/GameCtrl.h"
#include "game/data/EngineSettings.h"
#include "world/control/WorldCtrl.h"
#include "world/objects/SceneObject.h"

// Prepares the device for drawing one scene object and puts it back afterwards, with the extras
// drawn around the model. SetDrawShaderParams works out the added colour first, because
// ApplyDrawStates reads it when it sets up blend type 1. ApplyDrawStates notes in the shared flags
// what it changed, and RestoreDrawStates undoes just that and clears them. ResetDrawOverrides ends
// the draw by dropping the added colour, shader and material. Without a graphics device the added
// colour and most flags are still computed, but nothing is drawn.
SceneObjectDrawFlags g_SceneObjectDrawFlags;
bool g_ElementModelDrawn = false;
bool g_LootGlintDrawn = false;
bool g_AlphaTestChanged = false;

namespace {

// Rounds to the nearest integer, halves away from zero, and clamps to a byte: 127.5 gives 128, -3
// gives 0 and 300 gives 255.
uint32_t RoundByte(float v) {
  const float r = std::round(v);
  return r < 0.0f ? 0u : (r > 255.0f ? 255u : uint32_t(r));
}

// The common baseline: texture alpha times vertex alpha, blended over the background. It leaves
// depth writing, fog and the alpha test alone, which is why those have their own restore flags.
void SetStandardState(RVM_Gfx& gfx) {
  gfx.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  gfx.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  gfx.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  gfx.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  gfx.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  gfx.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  gfx.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Adds b to a per channel, saturating at 255 (alpha of a).
uint32_t AddSaturated(uint32_t a, uint32_t b) {
  uint32_t out = a & 0xff000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    // Each channel is summed on its own, so a carry can't spill into the next one: 0xf0 + 0x20 =
    // 0x110 is stored as 0xff.
    const uint32_t c = ((a >> shift) & 0xffu) + ((b >> shift) & 0xffu);
    out |= (c > 255u ? 255u : c) << shift;
  }
  return out;
}

}  // namespace

void SceneObject::ApplyDrawStates(float opacity) {
  SceneObjectDrawFlags& flags = g_SceneObjectDrawFlags;
  flags = {};
  RVM_Gfx* gfx = g_Gfx;
  // Without a device (the server, tests) only the flags are kept.
  auto rs = [gfx](D3DRENDERSTATETYPE state, uint32_t value) {
    if (gfx) gfx->SetRenderState(state, value);
  };
  auto ts = [gfx](int stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
    if (gfx) gfx->SetTextureStageState(stage, type, value);
  };
  // A fully opaque object with blend type 0 leaves the states flag unset, so the restore has no
  // blending to undo.
  if (opacity >= 1.0f && blendType == 0) {
    if (gfx) SetStandardState(*gfx);
  } else {
    const uint32_t factor = RoundByte(opacity * 255.0f);
    bool fogOff = false;
    switch (blendType) {
      case 0:
      case 1:
        fogOff = blendType == 1;
        rs(D3DRS_ALPHABLENDENABLE, 1);
        ts(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        ts(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        ts(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        // The opacity travels in the alpha of the texture factor, which replaces the vertex alpha
        // as the second operand. Opacity 0.5 gives 127.5, rounded to 128.
        rs(D3DRS_TEXTUREFACTOR, D3DCOLOR_ARGB(factor, 255, 255, 255));
        if (blendType == 1 && (drawAddedColor & 0x00ffffffu) != 0) {
          // The texture factor now holds white and the opacity, so the colour stage goes back to
          // plain texture times diffuse instead of taking its colour from the factor.
          ts(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
          ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
          ts(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
          ts(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        }
        rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        // Type 1 adds the source, weighted by its alpha, to the background; type 0 mixes the two.
        rs(D3DRS_DESTBLEND, blendType == 1 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
        break;
      case 2:
        fogOff = true;
        // From here on the blend mode decides the mixing: the opacity factor is not used, and
        // opacity only affects the alpha reference below.
        if (gfx) gfx->SetBlendMode(5);
        break;
      default:
        fogOff = true;
        if (gfx) gfx->SetBlendMode(4);
        break;
    }
    if (opacity < 0.99f || blendType != 0) {
      // A see-through surface that wrote depth would hide whatever is drawn behind it later. Blend
      // type 0 at opacity 0.995 still writes depth, although it is already blended.
      rs(D3DRS_ZWRITEENABLE, 0);
      flags.zWrite = true;
    }
    if (fogOff && gfx && gfx->GetFogEnable()) {
      // Fog is switched off, and flagged, only if it was on, so the restore never enables fog that
      // the scene had disabled.
      rs(D3DRS_FOGENABLE, 0);
      flags.fog = true;
    }
    flags.states = true;
  }
  // A threshold of 1, the default, matches neither branch and keeps the current alpha test.
  if (alphaThreshold == 0) {
    rs(D3DRS_ALPHATESTENABLE, 0);
    rs(D3DRS_ALPHAREF, 0);
    flags.alphaTest = true;
    flags.alphaRef = 0;
  } else if (alphaThreshold >= 2) {
    // The reference shrinks with the opacity so that a fading object isn't cut away early:
    // threshold 129 at opacity 0.5 gives 128 * 0.5 = 64.
    flags.alphaRef = RoundByte(float(alphaThreshold - 1) * opacity);
    rs(D3DRS_ALPHATESTENABLE, 1);
    rs(D3DRS_ALPHAREF, flags.alphaRef);
    flags.alphaTest = true;
  }
}

void SceneObject::RestoreDrawStates() {
  SceneObjectDrawFlags& flags = g_SceneObjectDrawFlags;
  RVM_Gfx* gfx = g_Gfx;
  if (gfx) {
    if (flags.states) SetStandardState(*gfx);
    if (flags.zWrite) gfx->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    if (flags.alphaTest) {
      // The test returns to a fixed state, enabled with reference 0, not to the values found
      // before the draw.
      gfx->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
      gfx->SetRenderState(D3DRS_ALPHAREF, 0);
    }
    if (flags.fog) gfx->SetRenderState(D3DRS_FOGENABLE, 1);
  }
  flags = {};
}

void SceneObject::SetDrawShaderParams(uint32_t color) {
  ShaderParamSet* s = GetShader();
  GameCtrl* ctrl = world ? world->gameCtrl : g_GameCtrl;
  if (GetScene() && ctrl &&
      (highlight == 2 || (ctrl->IsSinglePlayerMode() && ctrl->GetInteraction(this) != 0))) {
    const float* h = ctrl->gameConstants.highLightEmissAddCol;
    const uint32_t add = 0xff000000u | RoundByte(h[0] * 255.0f + 0.5f) << 16 | RoundByte(h[1] * 255.0f + 0.5f) << 8 |
                         RoundByte(h[2] * 255.0f + 0.5f);
    color = AddSaturated(color, add);
  }
  // The highlight and the object's own "ColAdd" are both added on top of the caller's colour. This
  // happens before the device check, so ApplyDrawStates sees the same value without a device.
  drawAddedColor = AddSaturated(color, addedColor) & 0x00ffffffu;
  if (RVM_Gfx* gfx = g_Gfx) {
    // The device adds it to every pixel of the scene: the texture binding adds it through the
    // texture factor on the diffuse stage.
    gfx->SetBlendColor(drawAddedColor);
    for (int stage = 0; stage < 3; ++stage) {
      gfx->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
      gfx->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    if (s) {
      // The time has to be stored before the parameters are applied, or this draw would use the
      // old one.
      if (s->gameTimeHandle != 0) s->SetGameTime(GetGameTime());
      gfx->ApplyShaderParams(s);
      // An invalid or missing effect clears the device's shader, so one left by an earlier object
      // can't carry over.
      gfx->SetShaderEffect(s->effect && !s->invalid ? s->effect.get() : nullptr);
    }
  }
}

int SceneObject::GetHighlightKind() {
  if (!GetScene()) return 0;
  if (highlight == 2) return 1;
  GameCtrl* ctrl = world ? world->gameCtrl : g_GameCtrl;
  if (!ctrl || !ctrl->IsSinglePlayerMode()) return 0;
  // Negative interaction values become 0, which DrawHighlight skips.
  return std::max(ctrl->GetInteraction(this), 0);
}

void SceneObject::DrawHighlight() {
  const int kind = GetHighlightKind();
  if (kind <= 0 || !world || !g_Gfx) return;
  world->DrawObjectHighlight(kind, GetScene());
}

void SceneObject::DrawLabels() {
  RVM_Gfx* gfx = g_Gfx;
  if (!world || !gfx) return;
  const bool debugNames = world->debugDisplay;
  const bool editorName = world->GetRenderSettings().showEditName && !editName.IsEmpty();
  if (!debugNames && !editorName && infoTxt.IsEmpty()) return;
  const Vec2 p = GetPos();
  // The centre is relative to the element, so its map position and its height above the ground are
  // added.
  const Vec3 point = centre + Vec3{p.x, p.y, GetGroundZ() + GetZ()};
  if (debugNames) gfx->DrawPoint3D(point + sortPos, 0xff00ffffu);
  // A point behind the eye has no place on the screen.
  if (!(TransformCoord(gfx->GetViewMatrix(), point).z > 0.0f)) return;
  const Vec2 screen = gfx->ProjectToScreen(point);
  const int x = int(screen.x), y = int(screen.y);
  // The labels' smaller print leaves the font's own scale as it was.
  const float fontScale = g_DefaultFont ? g_DefaultFont->scale : 1.0f;
  gfx->SetFont(g_DefaultFont, 0.75f);
  if (debugNames) {
    gfx->PrintfCentered(x, y - 6, "|cFB5%s", editName.IsEmpty() ? cfgID.CStr() : editName.CStr());
    if (!worldID.IsEmpty()) gfx->PrintfCentered(x, y + 6, "|cFB5%s", worldID.CStr());
  } else if (editorName) {
    gfx->PrintfCentered(x, y - 6, "%s", editName.CStr());
  }
  if (!infoTxt.IsEmpty()) gfx->PrintfCentered(x, y - 12, "%s", infoTxt.CStr());
  g_DefaultFont->scale = fontScale;
  SetStandardState(*gfx);
}

void SceneObject::ResetDrawOverrides() {
  drawAddedColor = 0;
  RVM_Gfx* gfx = g_Gfx;
  if (!gfx) return;
  // The texture binding added the colour through the texture factor on stage 0 (and took stage
  // 1 for the diffuse colour): what is drawn next binds its textures on their own.
  if (gfx->GetBlendColor() != 0) {
    gfx->SetColorOp(0, D3DTOP_MODULATE);
    gfx->SetColorArg1(0, D3DTA_TEXTURE);
    gfx->SetColorArg2(0, D3DTA_DIFFUSE);
    gfx->SetColorOp(1, D3DTOP_DISABLE);
  }
  // Cleared only after the test above, which needs the old colour to tell whether the stages were
  // changed.
  gfx->SetBlendColor(0);
  if (GetShader()) gfx->SetShaderEffect(nullptr);
  gfx->sceneMaterialOverride = nullptr;
}

void SceneObject::DrawGroundGlow(float heightOffset, float intensity) {
  if (!world || !g_Gfx) return;
  const Vec2 p = GetPos();
  // The sprite is twice the element's size, capped at 40, and 16 for sizes up to 16: 10 gives 16,
  // 18 gives 36 and 30 gives 40.
  const float quad = size > 16.0f ? std::min(2.0f * size, 40.0f) : 16.0f;
  // Swings between 0.35 and 0.85, so at intensity 1 the alpha moves between about 52 and 128.
  const float pulse = 0.35f + 0.25f * (1.0f + std::sin(2.0f * float(GetGameTime())));
  const uint32_t alpha = RoundByte(intensity * 150.0f * pulse);
  g_Gfx->SetAlphaTest(0, 0);
  g_AlphaTestChanged = true;
  uint32_t colour = D3DCOLOR_ARGB(alpha, 255, 220, 55);
  world->DrawGlowBillboard(1, Vec3{p.x, p.y, GetZ() + heightOffset}, quad, colour, vsize * 0.3f + 10.0f);
}

void SceneObject::UpdateHeadPoint() {
  RVM_3dScene* s = GetScene();
  if (!s || s->meshes.GetCount() == 0) return;
  // The boxes of the meshes as posed and placed for this draw: the middle of them, at the
  // height of the highest corner.
  Vec3 lo{3.0e38f, 3.0e38f, 3.0e38f}, hi{-3.0e38f, -3.0e38f, -3.0e38f};
  for (int i = 0; i < s->meshes.GetCount(); ++i) {
    const RVM_Mesh* mesh = s->meshes.GetAt(i);
    // Mesh offset, mesh pose and scene placement apply in that order. The scene matrix must still
    // hold this draw's placement when this runs.
    const RVM_Matrix placed = mesh->offsetMatrix * mesh->worldMatrix * s->worldMatrix;
    for (int k = 0; k < 8; ++k) {
      // The bits of k pick the corner: k = 5 takes the maximum x, minimum y and maximum z. All
      // eight are transformed because a rotation can make any of them the highest.
      const Vec3 w = TransformCoord(placed, Vec3{k & 1 ? mesh->boxMax.x : mesh->boxMin.x,
                                                 k & 2 ? mesh->boxMax.y : mesh->boxMin.y,
                                                 k & 4 ? mesh->boxMax.z : mesh->boxMin.z});
      lo = Vec3{std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
      hi = Vec3{std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
  }
  headPoint = Vec3{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, hi.z};
}

void SceneObject::SetDrawMaterial(bool neutral) {
  // Static because the device keeps only a pointer to it after this returns. All objects share it,
  // so each call overwrites the previous object's colours.
  static RVM_Material material;
  material = RVM_Material();
  if (!neutral) {
    material.diffuse = {diffuseColor.x, diffuseColor.y, diffuseColor.z, 1.0f};
    material.ambient = {ambientColor.x, ambientColor.y, ambientColor.z, 1.0f};
    material.specular = {specularColor.x, specularColor.y, specularColor.z, 1.0f};
    material.emissive = {emissiveColor.x, emissiveColor.y, emissiveColor.z, 1.0f};
  }
  if (g_Gfx) g_Gfx->sceneMaterialOverride = neutral ? nullptr : &material;
}
