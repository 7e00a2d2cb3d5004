// The light texture: the window of the floor light map around the camera (image 0) and, in
// fog-of-war mode 3, the same window of the fog of war (image 1), copied each frame the world
// draws with them; its size and format fixed by the level load, and its device images made
// again after a device reset.
#include <algorithm>
#include <cmath>

#include "core/NumericCast.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Texture.h"
#include "world/view/VSD_Viewer.h"

void VSD_Viewer::CreateLightTexture(int format) {
  lightTextureFormat = format;
  lightTextureSize[0] = lightTextureSize[1] = kLightTextureWindow;
}

bool VSD_Viewer::CalcLightTextureWindow(int cx, int cy, int w, int h, int window[4], int clip[2]) {
  const int halfX = kLightTextureWindow / 2, halfY = kLightTextureWindow / 2;
  int left = cx - halfX, top = cy - halfY, right = halfX + cx, bottom = halfY + cy;
  clip[0] = clip[1] = 0;
  if (left < 0) clip[0] = -left, left = 0;
  if (top < 0) clip[1] = -top, top = 0;
  if (right > w) right = w;
  if (bottom > h) bottom = h;
  window[0] = left;
  window[1] = top;
  window[2] = right;
  window[3] = bottom;
  return left < right && top < bottom;
}

void VSD_Viewer::UpdateLightTexture(float x, float y) {
  if (!g_Gfx || !g_Gfx->IsDeviceCreated() || tileW <= 0.0f || tileH <= 0.0f) return;
  const int cx = RoundToInt(double(x / tileW)), cy = RoundToInt(double(y / tileH));
  lightTextureCentreOffset[0] = x / tileW - float(cx);
  lightTextureCentreOffset[1] = y / tileH - float(cy);
  // The floor lighting makes the light map surface; until it has one there is nothing to copy.
  if (!lightMapSurface || !lightMapSurface->HasData()) return;
  if (lightMapSurface->IsLocked()) lightMapSurface->UnlockRect();
  int w = 0, h = 0;
  lightMapSurface->GetSize(w, h);
  const int half = kLightTextureWindow / 2;
  const bool allSides = cx - half < 0 && cy - half < 0 && half + cx > w && half + cy > h;
  int window[4], clip[2];
  if (!CalcLightTextureWindow(cx, cy, w, h, window, clip)) return;

  if (!lightTexture) lightTexture = std::make_unique<RVM_Texture>();
  for (int image = 0; image < std::max(lightTextureImages, 1); ++image) {
    lightTexture->SelectStage(image);
    if (!lightTexture->HasData())
      g_Gfx->CreateTexture(lightTexture.get(), kLightTextureWindow, kLightTextureWindow, 4, lightTextureFormat, 1);
  }
  const RVM_IntRect source{window[0], window[1], window[2], window[3]};
  lightMapSurface->SetSourceRect(window[0], window[1], window[2], window[3]);
  lightTexture->SelectStage(0);
  if (!allSides) lightTexture->ColorFill(0);
  lightTexture->DrawSurface(*lightMapSurface, 0, 0);
  if (fogOfWar == 3 && fogOfWarSurface && fogOfWarSurface->HasData() && lightTextureImages > 1) {
    lightTexture->SelectStage(1);
    lightTexture->DrawTexture(*fogOfWarSurface, 0, 0, source);
  }
  lightTexture->SelectStage(0);
  lightTextureWindow[0] = window[0];
  lightTextureWindow[1] = window[1];
  lightTextureWindow[2] = clip[0];
  lightTextureWindow[3] = clip[1];
  lightTexture->SetSourceRect(0, 0, window[2] - window[0], window[3] - window[1]);
}

void VSD_Viewer::RecreateFloorGraphics() {
  if (!lightTexture || !g_Gfx) return;
  for (int image = 0; image < 2; ++image) {
    lightTexture->SelectStage(image, 0);
    if (lightTexture->HasData() && !lightTexture->IsValid()) g_Gfx->RecreateTexture(lightTexture.get());
  }
  lightTexture->SelectStage(0, 1);
}
