// The world's device resources: what the level view needs, the two glow images, the shadow
// render target with its floor patch mesh and staging surface, the effect definitions and a
// screen quad; and their re-creation after a device reset.
#include <algorithm>
#include <cmath>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Matrix.h"
#include "engine/gfx/RVM_Surface.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/control/GameCtrl.h"
#include "game/data/EngineSettings.h"
#include "world/control/WorldCtrl.h"

namespace {

// The screen quad's lit vertices and the shadow patch's position-texture vertices.
constexpr uint32_t kQuadFormat = RVM_LVertex::kFvf;
constexpr uint32_t kShadowPatchFormat = RVM_VertexPosTex::kFvf;

// The game's settings that the set-up may change (shadows without a render target).
EngineSettings* WritableSettings(GameCtrl* ctrl) { return ctrl ? &ctrl->engineSettings : nullptr; }

}  // namespace

void WorldCtrl::InitGraphics() {
  VSD_Viewer::InitGraphics();
  graphicsInitialised = true;
  RVM_Gfx* gfx = g_Gfx;
  const bool device = gfx && gfx->IsDeviceCreated();
  static const char* const kGlowFiles[2] = {"graphics\\effects\\glow1.jpg", "graphics\\effects\\glow2.jpg"};
  for (int slot = 1; slot <= 2; ++slot) {
    glowTextures[slot] = std::make_unique<RVM_Texture>();
    glowPivots[slot] = Vec2{0.0f, 0.0f};
    if (!device) continue;
    // The glow images serve the highlights; a demo without them draws none.
    if (gfx->FindTextureFile(kGlowFiles[slot - 1]).IsEmpty()) {
      Warning("Glow texture '%s' not found", kGlowFiles[slot - 1]);
      continue;
    }
    gfx->LoadTexture(glowTextures[slot].get(), kGlowFiles[slot - 1]);
    glowPivots[slot] = Vec2{float(int(glowTextures[slot]->GetImageWidth()) / 2), float(int(glowTextures[slot]->GetImageHeight()) / 2)};
  }
  ReportLoadProgress(16);

  EngineSettings* settings = WritableSettings(gameCtrl);
  const EngineSettings& current = GetEngineSettings();
  D3DCAPS9 caps = {};
  if (device) caps = gfx->GetDeviceCaps();
  if (settings && caps.PixelShaderVersion < D3DPS_VERSION(1, 1)) settings->blurShadows = 0;
  if (current.castShadows == 2) {
    bool supported = false;
    if (device && gfx->GetDirect3D()) {
      D3DFORMAT display = gfx->GetDisplayMode().Format;
      if (display == D3DFMT_UNKNOWN) display = D3DFMT_X8R8G8B8;
      supported = gfx->GetDirect3D()->CheckDeviceFormat(gfx->adapter, gfx->deviceType, display, D3DUSAGE_RENDERTARGET,
                                                        D3DRTYPE_TEXTURE, D3DFMT_R5G6B5) == D3D_OK;
      if (!supported) Warning("Texture format %i mode %i not supported by device", int(D3DFMT_R5G6B5), 1);
    }
    if (supported) {
      // Without the blur glow of the effect system the plain target serves both settings.
      glowTextures[0] = std::make_unique<RVM_Texture>();
      gfx->CreateTexture(glowTextures[0].get(), shadowTextureSize, shadowTextureSize, 3, D3DFMT_R5G6B5, 1);
      shadowTexture = glowTextures[0].get();
      // Blurred shadows are drawn into the shadow blur's own pair of targets (a device with a
      // single texture stage cannot blur, and keeps them sharp).
      if (current.blurShadows > 0 && caps.MaxSimultaneousTextures >= 2) {
        shadowBlur.Init(gfx, shadowTextureSize, shadowTextureSize);
        shadowTexture = shadowBlur.GetSource();
      }
      const int n = shadowPatchLimit;
      shadowMesh = std::make_unique<RVM_Mesh>();
      shadowMesh->SetObjectName("shadow patch");
      shadowMesh->CreateDeviceMesh(gfx, 4 * n * n, (n + 1) * (n + 1) + n * n, 1, kShadowPatchFormat, false, 0, true,
                                   false);
      objectRenderSurface = std::make_unique<RVM_Surface>();
      gfx->CreateSurface(objectRenderSurface.get(), shadowTextureSize, shadowTextureSize, D3DFMT_R5G6B5);
    } else {
      if (settings) settings->castShadows = 0;
      Warning("Render target not supported - shadows disabled");
    }
  }

  if (device) {
    effectSystem.Init(gfx, current.effectVBType);
    ReportLoadProgress(18);
    effectSystem.LoadEffects("cfg\\effects.cfg", false);
  } else {
    ReportLoadProgress(18);
  }
  ReportLoadProgress(25);
  // The highlight glow is made with the other device resources, not at its first highlight.
  GetHighlightGlow();
  ReportLoadProgress(39);

  if (!device) return;
  screenQuad = std::make_unique<RVM_VertexList>();
  screenQuad->SetPrimitiveType(D3DPT_TRIANGLESTRIP);
  screenQuad->SetFormat(kQuadFormat);
  gfx->CreateVertexList(screenQuad.get(), 4, -1, false);
  auto* v = static_cast<RVM_LVertex*>(screenQuad->Lock(4));
  if (!v) Error("Lock failed: %s", "no vertex buffer");
  const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int i = 0; i < 4; ++i) v[i] = RVM_LVertex{0.0f, 0.0f, 0.0f, 0xffffffffu, 0u, uv[i][0], uv[i][1]};
  screenQuad->Unlock();
}

void WorldCtrl::RecreateGraphics() {
  RVM_Gfx* gfx = g_Gfx;
  if (!gfx || !gfx->IsDeviceCreated()) return;
  // The shadow target lives in the default pool: a reset loses its image.
  if (glowTextures[0] && glowTextures[0]->HasData()) gfx->RecreateTexture(glowTextures[0].get());
  if (glow.IsInitialised()) glow.RecreateDeviceObjects();
  // The shadow blur's pair, which the shadows are drawn into when they are blurred.
  if (shadowBlur.IsInitialised()) shadowBlur.RecreateDeviceObjects();
  // The level view's default-pool textures: the light texture of the floor.
  RecreateFloorGraphics();
}

void WorldCtrl::DrawGlowBillboard(int index, const Vec3& position, float size, uint32_t& colour, float offset) {
  RVM_Gfx* gfx = g_Gfx;
  // Without its image (a game without the glow files) no quad is drawn.
  if (!gfx || index < 0 || index > 2 || !glowTextures[index] || !glowTextures[index]->HasData()) return;
  gfx->SetTexture(glowTextures[index].get());
  gfx->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  gfx->SetBlendMode(3);
  const Vec3 up = GetCameraUp();
  gfx->DrawBillboard(position, offset, size, colour, up.x + 2.0f * up.y);
  gfx->SetRenderState(D3DRS_ZWRITEENABLE, 1);
}

void WorldCtrl::SetSilhouetteDrawStates(RVM_Gfx& gfx) {
  RVM_Matrix ortho = RVM_Matrix::Identity();
  ortho.m33 = 1.0f / 1999.0f;
  ortho.m43 = -1.0f / 1999.0f;
  gfx.SetProjectionMatrix(ortho);
  gfx.SetColorOp(0, D3DTOP_SELECTARG2);
  gfx.SetColorArg2(0, D3DTA_DIFFUSE);
  gfx.SetZBufferMode(0);
  gfx.SetLighting(false);
}

void WorldCtrl::RenderObjectToTexture(RVM_Texture* destination, RVM_3dScene* scene, int blur, float dirX, float dirY,
                                      float dirZ, float sizeX, float sizeY) {
  RVM_Gfx* gfx = g_Gfx;
  // Without the shadow target (no device, or shadows switched off by the set-up) nothing is baked.
  if (!gfx || !destination || !destination->HasData() || !scene || !shadowTexture || !shadowTexture->HasData() ||
      !objectRenderSurface || !objectRenderSurface->HasData())
    return;
  const int cull = gfx->GetRequestedCullMode();
  const bool ownScene = !gfx->IsInScene();
  if (ownScene) gfx->BeginScene();
  const int w = std::min(destination->GetWidth(), int(shadowTextureSize));
  const int h = std::min(destination->GetHeight(), int(shadowTextureSize));

  if (shadowBlur.IsInitialised()) shadowTexture = shadowBlur.GetSource();
  gfx->SetRenderTargetTexture(shadowTexture->GetD3DTexture());
  gfx->SetDepthStencilSurface(nullptr);
  gfx->Clear(0);
  gfx->SetViewport(1, 1, w - 1, h - 1, 0.0f, 1.0f);
  const RVM_Matrix savedView = gfx->GetViewMatrix();
  gfx->SetViewMatrix(MatrixLookAtLH(Vec3{0, 0, 1000}, Vec3{0, 0, 0}, Vec3{0, -1, 0}));
  Vec3 d{dirX, dirY, dirZ};
  if (d == Vec3{0, 0, 0}) d = Vec3{0, 0, 1};
  Vec3Normalize(d);
  RVM_Matrix m = RVM_Matrix::Identity();
  m.m11 = sizeX / 2.0f;
  m.m22 = sizeY / 2.0f;
  m.m31 = d.x, m.m32 = d.y, m.m33 = -d.z;
  m.m43 = 1000.0f;
  m.Invert();
  m.m13 = 0.0f, m.m23 = 0.0f, m.m33 = 1.0f / 1999.0f, m.m43 = -1.0f / 1999.0f;
  // The scene draw places its meshes by the scene's matrix: the bake's matrix goes there.
  // An orthographic projection maps the baked square onto the viewport.
  RVM_Matrix savedProjection;
  gfx->GetProjectionMatrix(savedProjection);
  SetSilhouetteDrawStates(*gfx);
  // The scene stands at the origin in its own size, whatever a last draw left.
  scene->basePosition = Vec3{0, 0, 0};
  scene->extraScale = Vec3{1, 1, 1};
  scene->MultiplyMatrix(m, 1);
  const bool silhouetteTechnique = GetMeshShaderTechniqueCount() > 2;
  if (silhouetteTechnique) SelectMeshShaderTechnique(2);
  gfx->RenderScene(scene, 1, 0, 1);
  if (silhouetteTechnique) SelectMeshShaderTechnique(0);
  scene->UpdateMatrix();
  gfx->SetProjectionMatrix(savedProjection);
  gfx->SetViewMatrix(savedView);
  RVM_Texture* baked = shadowTexture;
  if (blur > 0 && GetRenderSettings().blurShadows > 0) baked = BlurShadowTexture(w, h, blur);
  gfx->RestoreRenderTarget();

  // Target, staging surface, destination: the baked region only.
  gfx->CopyRenderTargetData(baked, objectRenderSurface.get());
  RVM_Surface& staging = *objectRenderSurface;
  if (staging.LockRect(nullptr, D3DLOCK_READONLY) == 1) {
    D3DLOCKED_RECT locked = {};
    if (destination->LockRect(locked, 0) == 1) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) destination->SetPixel(x, y, staging.GetPixel(x, y));
      destination->UnlockRect();
    }
    staging.UnlockRect();
  }
  destination->SetSourceRect(0, 0, w, h);

  gfx->SetLighting(true);
  gfx->SetZBufferMode(1);
  gfx->SetCullMode(cull);
  gfx->SetColorOp(0, D3DTOP_MODULATE);
  gfx->SetColorArg1(0, D3DTA_TEXTURE);
  gfx->SetColorArg2(0, D3DTA_DIFFUSE);
  if (ownScene) gfx->EndScene();
}
