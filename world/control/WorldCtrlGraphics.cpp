// The world's device resources: what the level view needs, the two glow images, the shadow
// render target with its floor patch mesh and staging surface, the effect definitions and a
// screen quad; and their re-creation after a device reset.
#include <cmath>

#include "engine/gfx/RVM_Gfx.h"
#include "game/control/GameCtrl.h"
#include "game/data/EngineSettings.h"
#include "world/control/WorldCtrl.h"

namespace {

// A screen-quad vertex: position, diffuse, specular, one texture coordinate (FVF 0x1c2).
struct QuadVertex {
  float x, y, z;
  uint32_t diffuse, specular;
  float u, v;
};
constexpr uint32_t kQuadFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
static_assert(kQuadFormat == 0x1c2, "the screen quad's vertex format");
constexpr uint32_t kShadowPatchFormat = D3DFVF_XYZ | D3DFVF_TEX1;
static_assert(kShadowPatchFormat == 0x102, "the shadow patch's vertex format");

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

  if (device) effectSystem.Init(gfx);
  ReportLoadProgress(18);
  ReportLoadProgress(25);
  ReportLoadProgress(39);

  if (!device) return;
  screenQuad = std::make_unique<RVM_VertexList>();
  screenQuad->SetPrimitiveType(D3DPT_TRIANGLESTRIP);
  screenQuad->SetFormat(kQuadFormat);
  gfx->CreateVertexList(screenQuad.get(), 4, -1, false);
  auto* v = static_cast<QuadVertex*>(screenQuad->Lock(4));
  if (!v) Error("Lock failed: %s", "no vertex buffer");
  const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int i = 0; i < 4; ++i) v[i] = QuadVertex{0.0f, 0.0f, 0.0f, 0xffffffffu, 0u, uv[i][0], uv[i][1]};
  screenQuad->Unlock();
}

void WorldCtrl::RecreateGraphics() {
  RVM_Gfx* gfx = g_Gfx;
  if (!gfx || !gfx->IsDeviceCreated()) return;
  if (glowTextures[0] && glowTextures[0]->HasData() && !glowTextures[0]->IsValid()) gfx->RecreateTexture(glowTextures[0].get());
  // The level view's default-pool textures: the light texture of the floor.
  RestoreLightTexture();
}
