// The outline glow of highlighted objects: the shader path (the silhouette into the device's
// screen buffer, the highlight shader over the object's screen rectangle) and the glow path
// (the silhouette into the small target of the highlight glow, blurred and added over the
// object).
#include <algorithm>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_Mesh.h"
#include "game/control/GameCtrl.h"
#include "game/data/EngineSettings.h"
#include "world/control/WorldCtrl.h"

namespace {

// The silhouette: stage 0 gives the diffuse colour alone.
void SilhouetteStages(RVM_Gfx& gfx) {
  gfx.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  gfx.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

// Sets texture times diffuse as fixed values rather than restoring what was there, so any other
// stage 0 set-up of a caller is lost after a highlight.
void NormalStages(RVM_Gfx& gfx) {
  gfx.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  gfx.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  gfx.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

}  // namespace

void WorldCtrl::SelectMeshShaderTechnique(int index) {
  ShaderParamSet* shader = gameCtrl ? gameCtrl->GetFixedFunctionShader() : nullptr;
  if (!shader || !shader->effect) return;
  // The index is kept in the parameter set as well as set on the effect, so the two stay in
  // agreement.
  shader->technique = index;
  shader->effect->SetTechnique(index);
}

// Returns 0 without a controller, shader or effect, so a caller's test for a further technique
// simply fails.
int WorldCtrl::GetMeshShaderTechniqueCount() const {
  const ShaderParamSet* shader = gameCtrl ? gameCtrl->GetFixedFunctionShader() : nullptr;
  return shader && shader->effect ? shader->effect->GetTechniqueCount() : 0;
}

RVM_GfxGlow* WorldCtrl::GetHighlightGlow() {
  RVM_Gfx* gfx = g_Gfx;
  if (!gfx || !gfx->IsDeviceCreated()) return nullptr;
  if (!glow.IsInitialised()) {
    // The size comes from the game constants but is at least 8: a configured 4 gives 8. It is read
    // only at the first initialisation, so a later change has no effect on an initialised glow.
    const int size = gameCtrl ? std::max(gameCtrl->gameConstants.highlightGlowTexSize, 8) : 128;
    glow.Init(gfx, size, size);
  }
  return &glow;
}

void WorldCtrl::DrawObjectHighlight(int kind, RVM_3dScene* scene) {
  if (!scene) return;
  const EngineSettings& settings = GetEngineSettings();
  // Kinds 1 to 3 each have their own switch, stored at index kind - 1. A switch that is off
  // suppresses the highlight entirely, with no fallback to the glow.
  if (kind >= 1 && kind <= 3 && !settings.useHighlightShaderKind[kind - 1]) return;
  // The shader path returns false only before it has changed any device state, so the glow path
  // can start from an unchanged device.
  if (settings.useHighlightShader && DrawShaderHighlight(kind, scene)) return;
  DrawGlowHighlight(scene);
}

bool WorldCtrl::DrawShaderHighlight(int kind, RVM_3dScene* scene) {
  RVM_Gfx* gfx = g_Gfx;
  if (kind < 1 || !scene || !gfx || !gfx->IsDeviceCreated() || !gameCtrl) return false;
  // Kinds above 4 share the fourth shader: kind 7 uses 4.
  const int i = std::min(kind, 4);
  ShaderParamSet* params = gameCtrl->GetHighlightShader(i);
  if (!params || !params->effect || params->invalid) return false;
  params->Apply();
  // The test for kind 3 and above comes first, so highlightMode is read only at index 1 or 2.
  const bool depthFlag = kind >= 3 || gameCtrl->gameConstants.highlightMode[kind] == 1;

  const bool fog = gfx->GetFogEnable();
  const bool lighting = gfx->GetRequestedLighting();
  SilhouetteStages(*gfx);
  gfx->SetLighting(false);
  gfx->SetFogEnable(false);
  uint32_t zFunc = D3DCMP_LESSEQUAL;
  if (depthFlag) {
    // The depth function is saved only when it is about to be replaced, and is put back under the
    // same condition below.
    zFunc = gfx->GetRenderState(D3DRS_ZFUNC);
    gfx->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  }
  gfx->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  SelectMeshShaderTechnique(2);

  IDirect3DTexture9* buffer = gfx->GetScreenBufferTexture(2, 0);
  gfx->SetRenderTargetTexture(buffer);
  gfx->Clear(0);
  gfx->RenderScene(scene, 0, 0, 0);
  RECT rect = gfx->CalcSceneRectOnScreen(scene);
  float width = 0.0f;
  if (const int handle = gameCtrl->GetHighlightGlowSizeHandle(i))
    if (const float* value = params->effect->GetValue(handle)) width = value[0];
  // The rectangle grows by the glow width in whole pixels plus one, so that the outline is not cut
  // off: a width of 3.5 gives 4, and a missing value gives 1.
  const int grow = int(width) + 1;
  rect.left -= grow;
  rect.top -= grow;
  rect.right += grow;
  rect.bottom += grow;
  params->Apply();
  // The normal target must be back before the effect is drawn, or the outline would go into the
  // silhouette buffer.
  gfx->RestoreRenderTarget();
  gfx->DrawFullScreenEffect(params->effect.get(), &rect);

  gfx->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  if (depthFlag) gfx->SetRenderState(D3DRS_ZFUNC, zFunc);
  SelectMeshShaderTechnique(0);
  NormalStages(*gfx);
  gfx->SetLighting(lighting);
  gfx->SetFogEnable(fog);
  return true;
}

void WorldCtrl::DrawGlowHighlight(RVM_3dScene* scene) {
  RVM_GfxGlow* highlight = GetHighlightGlow();
  RVM_Gfx* gfx = g_Gfx;
  // A glow is returned only when the device exists, so this check covers gfx as well.
  if (!highlight || !scene) return;
  const bool fog = gfx->GetFogEnable();
  const bool lighting = gfx->GetRequestedLighting();
  highlight->CalcSceneScreenRect(scene);
  highlight->BeginCapture();
  highlight->SetZoomProjection();
  SilhouetteStages(*gfx);
  gfx->SetLighting(false);
  if (fog) gfx->SetFogEnable(false);
  gfx->RenderScene(scene, 1, 0, 0);
  NormalStages(*gfx);
  gfx->SetLighting(true);
  FinishGlowHighlight(*highlight);
  gfx->SetFogEnable(fog);
  gfx->SetLighting(lighting);
}

void WorldCtrl::DrawSkinnedMeshHighlight(RVM_Mesh* mesh, const RVM_Matrix& matrix) {
  RVM_GfxGlow* highlight = GetHighlightGlow();
  RVM_Gfx* gfx = g_Gfx;
  if (!highlight || !mesh) return;
  const bool fog = gfx->GetFogEnable();
  highlight->CalcMeshScreenRect(mesh, &matrix);
  highlight->BeginCapture();
  highlight->SetZoomProjection();
  SilhouetteStages(*gfx);
  gfx->SetLighting(false);
  if (fog) gfx->SetFogEnable(false);
  // Technique 1 is selected only if the shader has it. Technique 0 is selected again straight
  // after the draw so that later meshes are not drawn flat.
  const bool flatTechnique = GetMeshShaderTechniqueCount() > 1;
  if (flatTechnique) SelectMeshShaderTechnique(1);
  gfx->DrawMesh(mesh, &matrix, 3, 1, 1, nullptr, 0);
  if (flatTechnique) SelectMeshShaderTechnique(0);
  NormalStages(*gfx);
  FinishGlowHighlight(*highlight);
  gfx->SetLighting(true);
  gfx->SetFogEnable(fog);
}

// Shared end of both glow paths: blurs the captured silhouette, leaves the capture, then blends
// the result over the picture. It ends with blend mode 9 and depth writes on, whatever was set
// before.
void WorldCtrl::FinishGlowHighlight(RVM_GfxGlow& highlight) {
  RVM_Gfx* gfx = g_Gfx;
  // A negative iteration count is treated as 0; without a controller one iteration is used.
  highlight.BlurHighlight(gameCtrl ? std::max(gameCtrl->gameConstants.highlightGlowNrIteration, 0) : 1);
  highlight.EndCapture();
  gfx->SetBlendMode(3);
  gfx->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  highlight.Composite(gameCtrl ? gameCtrl->gameConstants.highlightGlowColor : 0x64DC960Au);
  gfx->SetBlendMode(9);
  gfx->SetRenderState(D3DRS_ZWRITEENABLE, 1);
}
