// The world's interactive scene: started by the controller's switch to game mode 2, run and
// drawn in the controller's scene window each frame, and ended through the controller.
#include "core/Log.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"

namespace {

// Marks the scene's own frame: reenter functions are refused while it is set.
struct SceneFrame {
  uint8_t& flag;
  explicit SceneFrame(uint8_t& f) : flag(f) { flag = 1; }
  ~SceneFrame() { flag = 0; }
};

}  // namespace

void WorldCtrl::LoadInteractiveScene(const char* name, bool asScriptCall) {
  if (asScriptCall) {
    if (sceneScript != -1) Error("Can not load interactive scene from another interactive scene as reenter function");
    CheckReenterAllowed();
    sceneScript = GetCurScript();
  } else {
    sceneScript = -1;
  }
  SceneFrame frame(sceneStarting);
  RVM_InteractiveScene_KX& scene = *interactiveScene;
  if (!scene.IsInitialized()) scene.Init();
  // In the game the GUI's cursor is the scene's; the scene draws its background and its
  // script's log lines go to the game's log.
  scene.SetExternalCursor();
  scene.SetDrawBackground(true);
  String loaded(scene.GetFileName());
  if (!debugMode && !loaded.IsEmpty() && loaded.EqualsNoCase(name ? name : ""))
    scene.Restart();
  else
    scene.Load(name);
}

void WorldCtrl::SetInteractiveSceneViewport() {
  IntRect rect{0, 0, resX, resY};
  if (gameCtrl) rect = gameCtrl->GetInteractiveSceneRect();
  if (g_Gfx && g_Gfx->IsDeviceCreated())
    g_Gfx->SetViewport(rect.left, rect.top, rect.right, rect.bottom, 0.0f, 1.0f);
  if (g_Gui) {
    const RVM_Point mouse = g_Gui->GetMousePos();
    interactiveScene->SetCursorPos(float(mouse.x - rect.left), float(mouse.y - rect.top));
  }
}

void WorldCtrl::UpdateInteractiveSceneView(float dt) {
  if (!gameCtrl || gameCtrl->gameMode != 2 || !interactiveScene->IsInitialized()) return;
  bool ended = false;
  {
    SceneFrame frame(sceneStarting);
    SetInteractiveSceneViewport();
    ended = interactiveScene->Update(dt);
  }
  if (ended) gameCtrl->PlayInteractiveScene(0, nullptr, true, 1.0f, 1.25f);
}

void WorldCtrl::DrawInteractiveSceneView() {
  if (!g_Gfx || !g_Gfx->IsDeviceCreated() || !interactiveScene->IsInitialized()) return;
  RVM_Gfx& gfx = *g_Gfx;
  {
    SceneFrame frame(sceneStarting);
    gfx.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    gfx.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    gfx.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    gfx.SetBlendMode(9);
    gfx.SetRenderState(D3DRS_LIGHTING, 1);
    gfx.SetRenderState(D3DRS_SPECULARENABLE, 1);
    SetInteractiveSceneViewport();
    interactiveScene->Render();
  }
  int rect[4] = {0, 0, resX, resY};
  if (gameCtrl) gameCtrl->GetViewRect(rect);
  gfx.SetViewport(rect[0], rect[1], rect[2], rect[3], 0.0f, 1.0f);
}
