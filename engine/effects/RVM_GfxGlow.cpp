// Glow and blur passes between two render targets through the fixed-function texture stages.
#include "engine/effects/RVM_GfxGlow.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_Mesh.h"

namespace {

// Samples a quarter texel inside each texel's corner, and stop short of the far edge.
constexpr float kTexelInset = 0.25f;
constexpr float kFarEdgeInset = 0.02f;
// Keeps the far corners just short of the full width and height.
constexpr float kQuadEdge = 0.01f;
// Direct3D 9 has pixel centres at whole coordinates. Starting the quad 0.281 before pixel 0, with
// the texture starting at texel position 0.25, makes that pixel sample at about 0.53, close to the
// centre of texel 0. A change to this value or to kTexelInset moves the image a little in every
// half pass.
constexpr float kQuadShift = 0.281f;
// Pixels of the view by which a rectangle may reach beyond the view's edges.
constexpr float kRectMargin = 128.0f;
// The narrowest rectangle, in normalized device units.
constexpr float kMinRectSize = 0.3f;
// Depth units (of the view's range) that the composite stands in front of the object's centre.
constexpr float kCompositeDepthOffset = 24.0f;

// A point through the matrix with the perspective divide.
Vec3 Project(const RVM_Matrix& m, const Vec3& p) {
  const float x = p.x * m.m11 + p.y * m.m21 + p.z * m.m31 + m.m41;
  const float y = p.x * m.m12 + p.y * m.m22 + p.z * m.m32 + m.m42;
  const float z = p.x * m.m13 + p.y * m.m23 + p.z * m.m33 + m.m43;
  const float w = p.x * m.m14 + p.y * m.m24 + p.z * m.m34 + m.m44;
  // A w of zero leaves the point undivided instead of dividing by zero.
  const float k = w != 0.0f ? 1.0f / w : 1.0f;
  return {x * k, y * k, z * k};
}

}  // namespace

RVM_GfxGlow::RVM_GfxGlow() {
  SetClassName("RVM_GfxGlow");
  source = &textures[0];
  destination = &textures[1];
}

// Creates the quad, two colour targets of the same size and the depth surface for the capture. The
// stage count is capped at 8, the most that SetupBlurStages handles.
void RVM_GfxGlow::Init(RVM_Gfx* device, int w, int h) {
  gfx = device;
  width = w;
  height = h;
  const D3DCAPS9& caps = gfx->GetDeviceCaps();
  maxStages = int(std::min(caps.MaxSimultaneousTextures, 8u));
  if (maxStages < 2) Error("Hardware does not support multiple texture stages!");
  quad.SetPrimitiveType(D3DPT_TRIANGLESTRIP);
  quad.SetFormat(RVM_GfxGlowVertex::kFvf);
  gfx->CreateVertexList(&quad, 4, -1, true);
  for (RVM_Texture& t : textures) gfx->CreateTexture(&t, width, height, 3, D3DFMT_R5G6B5, 1);
  gfx->CreateDepthStencilSurface(&depthSurface, width, height);
  auto* v = static_cast<RVM_GfxGlowVertex*>(quad.Lock(4));
  if (!v) Error("Lock failed: %s", "no vertex buffer");
  for (int i = 0; i < 4; ++i) {
    // Depth, rhw and the white diffuse colour are written only here. Later locks change just the
    // positions or one stage's coordinates and rely on the buffer keeping the rest.
    v[i] = RVM_GfxGlowVertex{};
    v[i].z = 1.0f;
    v[i].rhw = 1.0f;
    v[i].diffuse = 0xFFFFFFFFu;
  }
  quad.Unlock();
  source = &textures[sourceIndex];
  destination = &textures[destinationIndex];
  // Until the first capture the rectangle limits refer to the device's viewport.
  const D3DVIEWPORT9& vp = gfx->GetViewport();
  // Right and bottom are stored as edges, not sizes, in the form in which EndCapture passes them
  // to SetViewport.
  savedViewport = Viewport{int(vp.X), int(vp.Y), int(vp.X + vp.Width), int(vp.Y + vp.Height), vp.MinZ, vp.MaxZ};
  SetQuadPositions();
}

void RVM_GfxGlow::SetQuadPositions() {
  auto* v = static_cast<RVM_GfxGlowVertex*>(quad.Lock(4));
  if (!v) Error("Lock failed: %s", "no vertex buffer");
  const float x1 = float(width) - kQuadEdge, y1 = float(height) - kQuadEdge;
  // Strip order: top left, bottom left, top right, bottom right. SetStageOffset lists its texture
  // coordinates in the same order, so the two must change together.
  const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, y1}, {x1, 0.0f}, {x1, y1}};
  for (int i = 0; i < 4; ++i) {
    v[i].x = corners[i][0] - kQuadShift;
    v[i].y = corners[i][1] - kQuadShift;
  }
  quad.Unlock();
}

void RVM_GfxGlow::CalcMeshScreenRect(RVM_Mesh* mesh, const RVM_Matrix* extra) {
  if (!mesh) return;
  // The extra matrix acts after the mesh's own world matrix. Without a mesh the previous rectangle
  // stays in force.
  const RVM_Matrix world = extra ? mesh->worldMatrix * *extra : mesh->worldMatrix;
  CalcScreenRect(world, mesh->boxMin, mesh->boxMax);
}

void RVM_GfxGlow::CalcSceneScreenRect(RVM_3dScene* scene) {
  if (!scene) return;
  const Vec3 zero{0, 0, 0};
  // Two zero corners are taken to mean that the bounds haven't been computed yet.
  if (scene->boxMin == zero && scene->boxMax == zero) scene->CalcBounds();
  CalcScreenRect(scene->worldMatrix, scene->boxMin, scene->boxMax);
}

// Sets the two results the later steps work from: screenRect, in normalized device units, for
// SetZoomProjection and Composite, and centreDepth for Composite. It reads the device's current
// view and projection, so it has to run before the zoom projection is set.
void RVM_GfxGlow::CalcScreenRect(const RVM_Matrix& world, const Vec3& boxMin, const Vec3& boxMax) {
  screenRect = ScreenRect{9e9f, 9e9f, -9e9f, -9e9f};
  RVM_Matrix inverseView = gfx->GetViewMatrix();
  inverseView.Invert();
  // The second row of the inverse view matrix is the camera's up axis in world space.
  Vec3 up{inverseView.m21, inverseView.m22, inverseView.m23};
  const float upLength = Length(up);
  if (upLength > 0.0f) up = up / upLength;
  RVM_Matrix projection;
  gfx->GetProjectionMatrix(projection);
  const RVM_Matrix viewProjection = gfx->GetViewMatrix() * projection;
  const Vec3 centre = TransformCoord(world, (boxMin + boxMax) * 0.5f);
  centreDepth = Project(viewProjection, centre).z;
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 local{corner & 1 ? boxMax.x : boxMin.x, corner & 2 ? boxMax.y : boxMin.y,
                     corner & 4 ? boxMax.z : boxMin.z};
    const Vec3 c = TransformCoord(world, local);
    // Each box corner is tested glowSize below and above itself along the camera's up axis, 16
    // points in all, to leave room for the glow.
    for (const Vec3& widened : {c - up * glowSize, c + up * glowSize}) {
      const Vec3 p = Project(viewProjection, widened);
      if (p.z < 0.0f) continue;
      screenRect.xmin = std::min(screenRect.xmin, p.x);
      screenRect.xmax = std::max(screenRect.xmax, p.x);
      screenRect.ymin = std::min(screenRect.ymin, p.y);
      screenRect.ymax = std::max(screenRect.ymax, p.y);
    }
  }
  // Grows a narrow range about its middle: 0.1 to 0.2 becomes 0.0 to 0.3.
  auto widen = [](float& low, float& high) {
    if (high - low < kMinRectSize) {
      // An object behind the camera leaves the start values: a small rectangle in the middle.
      const float middle = high < low ? 0.0f : (low + high) * 0.5f;
      low = middle - kMinRectSize * 0.5f;
      high = middle + kMinRectSize * 0.5f;
    }
  };
  widen(screenRect.xmin, screenRect.xmax);
  widen(screenRect.ymin, screenRect.ymax);
  const int w = std::max(savedViewport.right - savedViewport.left, 1);
  const int h = std::max(savedViewport.bottom - savedViewport.top, 1);
  // For a view 1280 pixels wide k1 is 0.1 and the limits are -1.1 and 1.1. Two units span the
  // view, so that is 64 pixels past each edge, 128 for both together.
  const float k1 = kRectMargin / float(w), k2 = kRectMargin / float(h);
  screenRect.xmin = std::clamp(screenRect.xmin, -1.0f - k1, 1.0f + k1);
  screenRect.xmax = std::clamp(screenRect.xmax, -1.0f - k1, 1.0f + k1);
  screenRect.ymin = std::clamp(screenRect.ymin, -1.0f - k2, 1.0f + k2);
  screenRect.ymax = std::clamp(screenRect.ymax, -1.0f - k2, 1.0f + k2);
}

// Saves the projection and viewport before replacing them, for EndCapture to put back. The texture
// order is reset as well, because Blur leaves it swapped.
void RVM_GfxGlow::BeginCapture() {
  gfx->GetProjectionMatrix(savedProjection);
  const D3DVIEWPORT9& vp = gfx->GetViewport();
  savedViewport = Viewport{int(vp.X), int(vp.Y), int(vp.X + vp.Width), int(vp.Y + vp.Height), vp.MinZ, vp.MaxZ};
  SetQuadPositions();
  sourceIndex = 0;
  destinationIndex = 1;
  source = &textures[0];
  destination = &textures[1];
  gfx->SetRenderTargetTexture(source->GetD3DTexture());
  gfx->SetCurrentRenderTargetObject(source);
  gfx->SetDepthStencilSurface(&depthSurface);
  // Set after the render target, since Direct3D 9 resets the viewport when the target changes.
  gfx->SetViewport(0, 0, width, height, 0.0f, 1.0f);
  gfx->Clear(0);
}

// Stretches the rectangle over the whole target, so the object is captured as large as possible. A
// range of 0 to 0.5 gives m11 = 4 and m41 = -1, which takes 0 to -1 and 0.5 to 1. It starts from
// the projection saved by BeginCapture, so repeated calls don't add up.
void RVM_GfxGlow::SetZoomProjection() {
  const float sx = screenRect.xmax - screenRect.xmin, sy = screenRect.ymax - screenRect.ymin;
  RVM_Matrix zoom = RVM_Matrix::Identity();
  zoom.m11 = 2.0f / sx;
  zoom.m22 = 2.0f / sy;
  zoom.m41 = -(screenRect.xmax + screenRect.xmin) / sx;
  zoom.m42 = -(screenRect.ymax + screenRect.ymin) / sy;
  gfx->SetProjectionMatrix(savedProjection * zoom);
}

void RVM_GfxGlow::TargetDestination() {
  gfx->SetRenderTargetTexture(destination->GetD3DTexture());
  gfx->SetCurrentRenderTargetObject(destination);
  // The blur quads need no depth surface; it serves the capture only.
  gfx->SetDepthStencilSurface(nullptr);
}

void RVM_GfxGlow::SetStageOffset(int stage, float du, float dv) {
  // The offsets are in texels. A negative one can start the coordinates below 0, which the clamp
  // mode set in SetupBlurStages turns into a repeat of the edge texel.
  const float ua = (du + kTexelInset) / float(width), va = (dv + kTexelInset) / float(height);
  const float ub = ua + 1.0f - kFarEdgeInset / float(width), vb = va + 1.0f - kFarEdgeInset / float(height);
  auto* v = static_cast<RVM_GfxGlowVertex*>(quad.Lock(4));
  if (!v) Error("Lock failed: %s", "no vertex buffer");
  const float uv[4][2] = {{ua, va}, {ua, vb}, {ub, va}, {ub, vb}};
  for (int i = 0; i < 4; ++i) {
    v[i].uv[stage][0] = uv[i][0];
    v[i].uv[stage][1] = uv[i][1];
  }
  quad.Unlock();
}

// Builds a weighted sum in one draw: stage 0 multiplies its sample by the texture factor, and each
// further stage adds its own sample times the same factor. It binds the current source, so it has
// to run again after every swap.
void RVM_GfxGlow::SetupBlurStages(int taps) {
  taps = std::clamp(taps, 1, 8);
  for (int i = 0; i < taps; ++i) {
    gfx->SetTexture(source, i, 1);
    gfx->SetTextureAddressMode(i, D3DTADDRESS_CLAMP);
  }
  gfx->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  gfx->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  gfx->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  gfx->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  gfx->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  gfx->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  for (int i = 1; i < taps; ++i) {
    gfx->SetTextureStageState(i, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
    gfx->SetTextureStageState(i, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    gfx->SetTextureStageState(i, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    gfx->SetTextureStageState(i, D3DTSS_COLORARG0, D3DTA_CURRENT);
  }
  for (int i = 0; i < taps; ++i) gfx->SetTextureStageState(i, D3DTSS_TEXCOORDINDEX, uint32_t(i));
  // Ends the chain after the last tap. With 8 taps there is no further stage to switch off.
  if (taps <= 7) gfx->SetTextureStageState(taps, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

void RVM_GfxGlow::SetBlurWeight(float weight) {
  // Rounding makes the usual weights add up to slightly more than one: 0.5 becomes 128, so two
  // taps sum to 256/255, as do four of 64 and eight of 32.
  const uint32_t grey = uint32_t(std::clamp(std::lround(weight * 255.0f), 0L, 255L));
  gfx->SetTextureFactorColor(grey << 16 | grey << 8 | grey);
}

void RVM_GfxGlow::DrawQuad() { gfx->DrawVertexList(&quad, 0, -1); }

// Blurs across and then down. The swap after each half lets the second read the result of the
// first, and after both halves the result is in source again.
void RVM_GfxGlow::BlurPass(int taps, float weight) {
  for (int axis = 0; axis < 2; ++axis) {
    TargetDestination();
    for (int i = 0; i < taps; ++i) {
      // Centres the taps on the pixel: two lie at -0.5 and 0.5, four at -1.5, -0.5, 0.5 and 1.5.
      const float offset = float(i) - float(taps) * 0.5f + 0.5f;
      SetStageOffset(i, axis == 0 ? offset : 0.0f, axis == 0 ? 0.0f : offset);
    }
    SetupBlurStages(taps);
    SetBlurWeight(weight);
    DrawQuad();
    SwapTextures();
    ++halfPasses;
  }
}

// Must be paired with EndBlur and not nested, as there is only one saved value each for culling
// and fog.
void RVM_GfxGlow::BeginBlur() {
  ++gfx->screenPassCount;
  savedCullMode = gfx->GetCullMode();
  savedFogEnable = gfx->GetFogEnable();
  gfx->SetCullMode(0);
  gfx->DisableLighting();
  gfx->DisableZBuffer();
  gfx->SetFogEnable(false);
  for (int i = 0; i < maxStages; ++i) gfx->SetTextureFilter(i, 1);
  gfx->SetBlendMode(1, 0);
}

void RVM_GfxGlow::EndBlur() {
  gfx->screenPassCount = std::max(gfx->screenPassCount - 1, 0);
  gfx->SetCullMode(savedCullMode);
  gfx->RestoreLighting();
  gfx->RestoreZBuffer();
  gfx->SetFogEnable(savedFogEnable);
  // Unbinds the further stages, so that a blur texture isn't left bound there when it next becomes
  // a render target.
  for (int i = 1; i < maxStages; ++i) {
    gfx->SetTextureStageState(i, D3DTSS_COLOROP, D3DTOP_DISABLE);
    gfx->SetTexture(nullptr, i);
  }
  gfx->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  gfx->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
}

// Bit 0 asks for a two-tap pass, bit 1 for a four-tap pass, and the remaining bits count eight-tap
// passes: 13 means one two-tap and three eight-tap passes. A device with fewer stages runs several
// smaller passes instead.
void RVM_GfxGlow::Blur(int flags) {
  const int t = maxStages;
  BeginBlur();
  if (flags & 1) BlurPass(2, 0.5f);
  if (flags & 2) {
    if (t < 4) {
      BlurPass(2, 0.5f);
      BlurPass(2, 0.5f);
    } else {
      BlurPass(4, 0.25f);
    }
  }
  for (int n = flags >> 2; n > 0; --n) {
    if (t < 4) {
      for (int i = 0; i < 4; ++i) BlurPass(2, 0.5f);
    } else if (t < 8) {
      BlurPass(4, 0.25f);
      BlurPass(4, 0.25f);
    } else {
      BlurPass(8, 0.125f);
    }
  }
  // Moves the result to destination, where Composite reads it; with no passes at all that is the
  // capture itself. Source then holds the other image until the next BeginCapture.
  SwapTextures();
  EndBlur();
}

void RVM_GfxGlow::BlurHighlight(int iterations) {
  const int t = maxStages;
  BeginBlur();
  if (t <= 3) {
    // Two taps of 0.78 add up to 1.56, so each half pass brightens the image as well as spreading
    // it, up to full white.
    for (int i = 0; i < 4 * iterations; ++i) BlurPass(2, 0.78f);
  } else {
    // More taps mean fewer passes: one iteration takes two passes with 4 stages and one with 8.
    // The weights then sum to half the stage count.
    for (int i = 0; i < (8 * iterations) / t; ++i) BlurPass(t, 0.5f);
  }
  SwapTextures();
  EndBlur();
}

// Draws the blurred image over the object's rectangle. It uses the viewport current at the call,
// so EndCapture has to come first for the glow to land in the original view.
void RVM_GfxGlow::Composite(uint32_t colour) {
  gfx->SetTextureAddressMode(0, D3DTADDRESS_CLAMP);
  const float W = float(std::max(destination->GetWidth(), 1)), H = float(std::max(destination->GetHeight(), 1));
  const float region[6] = {kTexelInset / W, kTexelInset / H, (float(width) - kFarEdgeInset) / W, 0.0f,
                           0.0f, (float(height) - kFarEdgeInset) / H};
  destination->SetUVMapping(region);
  gfx->SetTexture(destination, -1, 1);
  // The glow's colour and strength: the image times the colour, alpha from the colour.
  gfx->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  gfx->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  gfx->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // The 5-6-5 targets store no alpha and sample as 1, so the product is the alpha of the colour.
  gfx->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  gfx->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  gfx->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  const D3DVIEWPORT9& vp = gfx->GetViewport();
  auto px = [&](float x) { return int(std::lround(float(vp.X) + (x + 1.0f) * float(vp.Width) * 0.5f)); };
  // Screen y runs downwards, so ymax becomes the top edge in the call below.
  auto py = [&](float y) { return int(std::lround(float(vp.Y) + (1.0f - y) * float(vp.Height) * 0.5f)); };
  float nearClip = 1.0f, farClip = 2.0f;
  gfx->GetNearFar(nearClip, farClip);
  const float range = farClip - nearClip;
  // Moves the quad towards the camera so that the object is less likely to hide its own glow. A
  // clip range of 2400 units gives a step of 0.01; an empty range gives none.
  const float z = centreDepth - (range != 0.0f ? kCompositeDepthOffset / range : 0.0f);
  const bool depthTest = gfx->keepZBufferForQuads;
  // Forced on for this quad alone and put back afterwards.
  gfx->keepZBufferForQuads = true;
  gfx->DrawScreenQuad(px(screenRect.xmin), py(screenRect.ymax), px(screenRect.xmax), py(screenRect.ymin), colour, z,
                      z, z, z);
  gfx->keepZBufferForQuads = depthTest;
}

// The target is restored before the viewport, because the change of target would reset the
// viewport again.
void RVM_GfxGlow::EndCapture() {
  gfx->RestoreRenderTarget();
  gfx->SetProjectionMatrix(savedProjection);
  gfx->SetViewport(savedViewport.left, savedViewport.top, savedViewport.right, savedViewport.bottom,
                   savedViewport.minZ, savedViewport.maxZ);
}

// Does nothing before Init. The contents of the targets don't need saving, since each capture
// draws them anew.
void RVM_GfxGlow::RecreateDeviceObjects() {
  if (!gfx) return;
  for (RVM_Texture& t : textures) gfx->RecreateTexture(&t);
  gfx->RecreateSurface(&depthSurface);
}

// The indices and pointers have to change together. A full BlurPass swaps twice and so leaves the
// order as it found it.
void RVM_GfxGlow::SwapTextures() {
  std::swap(sourceIndex, destinationIndex);
  source = &textures[sourceIndex];
  destination = &textures[destinationIndex];
}
