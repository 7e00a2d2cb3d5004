// The world's drawing, once per frame: the view from the level view's camera, the walls of
// the cells around it collected into their draw list, the floor, then the walls back faces
// first, and the device states the frame leaves behind. The element and effect draw lists,
// shadows, environment objects and post-render effects take their places in this order as
// their classes arrive.
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Matrix.h"
#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"

void WorldCtrl::SetupView() {
  int rect[4] = {0, 0, resX, resY};
  if (gameCtrl) gameCtrl->GetViewRect(rect);
  g_Gfx->SetViewport(rect[0], rect[1], rect[2], rect[3], 0.0f, 1.0f);
  CalcViewRange(false);
  g_Gfx->SetViewMatrix(MatrixLookAtLH(cameraEye, cameraTarget, cameraUp));
}

void WorldCtrl::Render(bool force) {
  if (!graphicsInitialised || !g_Gfx || !g_Gfx->IsDeviceCreated()) return;
  const int mode = gameCtrl ? gameCtrl->gameMode : 0;
  if (mode < 0 || mode > 2) return;
  const bool frozen = gameCtrl && gameCtrl->IsGameFrozen();
  if (!frozen || force) RenderScene();
}

void WorldCtrl::RenderScene() {
  RVM_Gfx& gfx = *g_Gfx;
  SetupView();
  gfx.SetTextureFilter(0, 1);
  ClearDrawLists();
  UpdateVisibility();
  CollectWalls();

  SetupView();
  gfx.SetRenderState(D3DRS_ZWRITEENABLE, 1);
  RenderFloor();
  gfx.SetViewMatrix(MatrixLookAtLH(cameraEye, cameraTarget, cameraUp));
  for (int n = 0; n < wallDrawList.GetCount(); ++n) {
    const DrawListData& entry = *wallDrawList.GetAt(n);
    RenderWalls(entry.wallId, entry.alpha * entry.backAlpha, true);
    RenderWalls(entry.wallId, entry.alpha * entry.frontAlpha, false);
  }

  gfx.SetBlendMode(9);
  gfx.SetTextureFilter(0, 1);
  gfx.SetTextureFilter(0, 3);
  ++renderFrameCounter;
  gfx.SetSpecularEnable(false);
  gfx.SetLighting(false);
  UpdateLightTexture(viewCentre.x, viewCentre.y);
}
