// The world's drawing, once per frame: the view from the level view's camera, the backdrop
// scene around the eye and the environment objects, the draw lists of the walls, elements and
// effects near the view, the first pass before the floor, the floor, the shadows and the
// second pass after it, the device states the frame leaves behind, the screen fade, the floor
// texture window, the debug markers, the frame's sound volumes and the full-screen passes
// after the scene; and the 2D layers over it: the message log and the received item's image.
#include <algorithm>
#include <cmath>

#include "core/Time.h"
#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Matrix.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "engine/gfx/RVM_Texture.h"
#include "game/control/GameCtrl.h"
#include "game/data/EngineSettings.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/SceneObject.h"

namespace {
// How far above the free camera's look-at point its debug marker reaches.
constexpr float kLookAtMarkerHeight = 100.0f;
// The message log: at most six lines of 14 pixels, their text 11 pixels right of the log
// area's left edge.
constexpr int kLogLines = 6;
constexpr int kLogLineHeight = 14;
// A line in its last 0.4 s moves the lines above it down by remaining x 14 x 2.5 pixels.
constexpr float kLogSlideOut = 0.4f;
constexpr float kLogSlidePixels = kLogLineHeight * 2.5f;
constexpr uint32_t kLogTextColour = 0xfffadc96u;
constexpr int kLogTextIndent = 11;
}  // namespace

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
  const bool frozen = gameCtrl && gameCtrl->IsGameFrozen();
  if (mode >= 0 && mode <= 2 && (!frozen || force)) RenderScene();
  if (mode == 2) DrawInteractiveSceneView();
  if (frozen) return;
  // The loop channels asked for while the elements were collected, and the sounds that
  // follow elements, take this frame's volumes and pans.
  UpdateSoundFades();
  UpdateTiedSounds();
  // The level's full-screen passes in the order of their shaders' ranks (enabling order among
  // equal ranks).
  if (postRenderEffects.empty()) return;
  std::stable_sort(postRenderEffects.begin(), postRenderEffects.end(),
                   [](const PostRenderEffect& a, const PostRenderEffect& b) { return a.shader->rank < b.shader->rank; });
  const bool noShaders = gameCtrl && gameCtrl->noPRShader;
  if (noShaders) return;
  for (PostRenderEffect& pass : postRenderEffects) {
    ShaderParamSet* set = pass.shader;
    if (!set->effect || set->invalid) continue;
    set->Apply();
    g_Gfx->DrawFullScreenEffect(set->effect.get(), nullptr);
  }
}

void WorldCtrl::DrawCornerImage() {
  const int mode = gameCtrl ? gameCtrl->gameMode : 0;
  if ((mode != 0 && mode != 2) || receivedItems.GetCount() == 0 || !g_Gfx || !g_Gfx->IsDeviceCreated()) return;
  const ItemReceivedData* notice = receivedItems.GetSlot(receivedItems.GetIdAt(0));
  RVM_Texture* image = notice ? notice->image : nullptr;
  if (!image || !image->HasData()) return;
  RVM_Gfx& gfx = *g_Gfx;
  gfx.SetTextureFilter(0, 1);
  gfx.SetTexture(image, 0);
  // The notice fades out over its last half second.
  const float a = notice->remaining < 0.5f ? std::max(notice->remaining * 2.0f, 0.0f) : 1.0f;
  const uint32_t colour = uint32_t(std::lround(a * 255.0f)) << 24 | 0xffffffu;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  image->GetSourceRect(x0, y0, x1, y1);
  float width = float(x1 - x0), height = float(y1 - y0);
  if (width <= 0.0f || height <= 0.0f) width = image->GetImageWidth(), height = image->GetImageHeight();
  gfx.DrawScreenQuadScaled(colour, 0.0f, 0.0f, float(resX) - width - 398.0f, float(resY) - height - 2.0f, 1.0f);
}

WorldCtrl::LogLayout WorldCtrl::LayOutLogLines(int screenHeight) const {
  LogLayout layout;
  const int total = logMessages.GetCount();
  layout.count = std::min(total, kLogLines);
  const int first = total - layout.count;
  // The background's top starts three pixels lower than the text's lines and rises with them.
  float line = std::trunc(float(screenHeight - 4) - logPosition[1]);
  float top = std::trunc(float(screenHeight - 1) - logPosition[1]);
  for (int k = 0; k < layout.count; ++k) {
    const float remaining = logMessages.GetAt(first + k)->remaining;
    layout.index[k] = first + k;
    if (remaining > kLogSlideOut) {
      line -= float(kLogLineHeight);
      top -= float(kLogLineHeight);
      layout.y[k] = int(line);
    } else {
      line = std::trunc(line - remaining * kLogSlidePixels);
      top = std::trunc(top - remaining * kLogSlidePixels);
      layout.y[k] = -1;
    }
  }
  layout.backgroundTop = int(top);
  layout.textTop = int(line);
  return layout;
}

void WorldCtrl::DrawMessageOverlay() {
  RVM_Gfx* gfx = g_Gfx;
  if (!gfx || !gfx->IsDeviceCreated()) return;
  gfx->SetTextureFilter(0, 1);
  const int mode = gameCtrl ? gameCtrl->gameMode : 0;
  if (!showLogMessages || (mode != 0 && mode != 2)) return;
  const LogLayout layout = LayOutLogLines(resY);
  if (layout.count == 0) return;
  gfx->SetFont(g_DefaultFont, 1.0f, kLogTextColour);
  gfx->SetBlendMode(9);
  const int x0 = int(std::trunc(float(resX) - logPosition[0]));
  const int y0 = layout.backgroundTop;
  // The lines are clipped to the background; without its picture they are drawn unclipped.
  RVM_Texture* background = gameCtrl ? &gameCtrl->GetInfoAreaBackground() : nullptr;
  if (background && !background->HasData()) background = nullptr;
  const D3DVIEWPORT9 view = gfx->GetViewport();
  bool clipped = false;
  if (background) {
    const int w = int(background->GetImageWidth()), h = int(background->GetImageHeight());
    gfx->SetTexture(background, 0);
    gfx->DrawScreenQuadScaled(0xFFFFFFFFu, 0.0f, 0.0f, float(x0), float(y0), 1.0f);
    // The clip keeps the lines inside the background's columns and below it, but not the
    // uppermost line's first rows, which start 3 pixels above the background's top.
    const int left = std::max(x0, int(view.X)), top0 = std::max(std::min(y0, layout.textTop), int(view.Y));
    const int right = std::min(x0 + w, int(view.X + view.Width));
    const int bottom = std::min(y0 + h + 1, int(view.Y + view.Height));
    if (right <= left || bottom <= top0) return;  // the background lies outside the view
    clipped = gfx->SetViewport(left, top0, right, bottom, view.MinZ, view.MaxZ) != 0;
  }
  // The lines print from the oldest to the newest.
  const int x = int(std::trunc(float(resX) - logPosition[0] + float(kLogTextIndent)));
  for (int k = 0; k < layout.count; ++k)
    if (layout.y[k] >= 0) gfx->PrintfW(x, layout.y[k], u"%s", logMessages.GetAt(layout.index[k])->text.CStr());
  if (clipped)
    gfx->SetViewport(int(view.X), int(view.Y), int(view.X + view.Width), int(view.Y + view.Height), view.MinZ,
                     view.MaxZ);
}

ShaderParamSet* WorldCtrl::LookupShader(const char* name) { return gameCtrl ? gameCtrl->LookupShader(name) : nullptr; }

void WorldCtrl::RenderScene() {
  RVM_Gfx& gfx = *g_Gfx;
  const EngineSettings& settings = GetEngineSettings();
  const RVM_Matrix cameraView = MatrixLookAtLH(cameraEye, cameraTarget, cameraUp);
  double start = GetTimeSinceStart();
  SetupView();
  gfx.SetTextureFilter(0, 1);
  // Before the element collection, which asks for the elements' loop sounds.
  ClearLoopSoundRequests();
  ClearDrawLists();
  elementDrawList.Clear();
  effectDrawList.Clear();
  mergedDrawList.Clear();
  effectBlock.clear();
  frameCounts = FrameCounts();
  stageTimings = StageTimings();
  DrawEnvironmentObjects();
  const double visibilityStart = GetTimeSinceStart();
  UpdateVisibility();
  stageTimings.visibility = GetTimeSinceStart() - visibilityStart;
  CollectVisibleElements();
  // The walls fade from the state of the frame before by the time that has passed since.
  drawFrameNumber = renderFrameCounter;
  drawFrameStep = g_LastRenderStep;
  CollectWalls();
  PrepareWallDrawList();
  CollectVisibleEffects();
  stageTimings.collection = GetTimeSinceStart() - start - stageTimings.visibility;
  start = GetTimeSinceStart();
  MergeDrawLists();
  stageTimings.merge = GetTimeSinceStart() - start;

  SetupView();
  gfx.SetRenderState(D3DRS_ZWRITEENABLE, 1);
  if (!elementsOff) {
    // The roll of the camera about its view, handed to the effects that turn with it.
    if (cameraUp.z != 1.0f) {
      const float heading = std::atan2(cameraUp.y, cameraUp.x);
      effectRollAngle += (1.0f - cameraUp.z) * AngleDifference(previousCameraHeading, heading);
      previousCameraHeading = heading;
    }
    DrawListPass(true);
    FlushEffectBlock();
  }
  start = GetTimeSinceStart();
  RenderFloor();
  stageTimings.floor = GetTimeSinceStart() - start;
  gfx.SetViewMatrix(cameraView);
  if (!elementsOff) {
    start = GetTimeSinceStart();
    RenderShadowPass();
    stageTimings.shadows = GetTimeSinceStart() - start;
    DrawListPass(false);
    FlushEffectBlock();
  }
  if (lightingOff) gfx.SetRenderState(D3DRS_FOGENABLE, 1);

  gfx.SetBlendMode(9);
  gfx.SetMipMapMode(0, D3DTEXF_LINEAR, settings.mipMapLoD);
  gfx.SetTextureFilter(0, 1);
  gfx.SetTextureFilter(0, 3);
  if (normalMapping) {
    gfx.SetTextureFilter(1, 1);
    gfx.SetTextureFilter(1, 3);
  }
  ++renderFrameCounter;
  gfx.SetSpecularEnable(false);
  gfx.SetLighting(false);
  gfx.SetMipMapMode(0, D3DTEXF_NONE, 0.0f);

  // The screen fade: black over the view, one pixel more at each edge inside the screen.
  if (viewFade < 1.0f) {
    int rect[4] = {0, 0, resX, resY};
    if (gameCtrl) gameCtrl->GetViewRect(rect);
    if (rect[1] > 0) --rect[1];
    if (rect[3] < resY) ++rect[3];
    const uint32_t reference = gfx.GetAlphaTestReference();
    gfx.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    const long a = std::lround((1.0f - viewFade) * 255.0f);
    gfx.DrawRect2D(uint32_t(std::clamp(a, 0L, 255L)) << 24, true, rect[0], rect[1], rect[2], rect[3]);
    gfx.SetAlphaTest(1, reference);
  }
  start = GetTimeSinceStart();
  if (objectsVisible && (!gameCtrl || gameCtrl->IsLocalControl()) && g_GuiSwitch) UpdateFloorTextureWindow();
  stageTimings.map = GetTimeSinceStart() - start;

  if (debugDisplay) {
    for (int n = 0; n < GetLightCount(); ++n) {
      const VSD_LightIntern* light = lights.GetAt(n);
      if (!light) continue;
      VSD_LightIntern& source = *const_cast<VSD_LightIntern*>(light);
      const Vec2 p = source.GetPos();
      const float ground = source.GetGroundZ();
      const Vec3 top{p.x, p.y, ground + source.GetZ()};
      gfx.DrawLine3D(Vec3{p.x, p.y, ground}, top, 0xffffc800u);
      gfx.DrawCircle3D(Vec3{p.x, p.y, top.z + 5.0f}, Vec3{0, 0, 1}, source.maxDist, 0xffffc800u);
    }
    // The free camera's look-at point, which no hero marks.
    if (gameCtrl && gameCtrl->debugFreeCamera)
      gfx.DrawLine3D(cameraTarget, cameraTarget + Vec3{0.0f, 0.0f, kLookAtMarkerHeight}, 0xffc800ffu);
  }
}

void WorldCtrl::UpdateFloorTextureWindow() {
  if (!cameraFollow) return;
  Vec2 centre{cameraTarget.x, cameraTarget.y};
  if (cameraOnHero && gameCtrl)
    if (CreatureObj* hero = gameCtrl->GetMainCharacter()) centre = hero->GetPos();
  UpdateLightTexture(centre.x, centre.y);
}

void WorldCtrl::DrawEnvironmentObjects() {
  const bool backdrop = scene.GetMeshCount() > 0;
  if (alwaysUpdated.GetCount() == 0 && !backdrop) return;
  RVM_Gfx& gfx = *g_Gfx;
  const EngineSettings& settings = GetEngineSettings();
  gfx.SetRenderState(D3DRS_FOGENABLE, 0);
  for (int i = 0; i < 8; ++i) gfx.LightEnable(i, false);
  gfx.SetLighting(false);
  CalcViewRange(true);
  // The backdrop moves with the eye, so the camera never comes nearer to it.
  if (backdrop) {
    scene.Animate(GetGameTime(), 1, 0);
    scene.basePosition = cameraEye;
    scene.UpdateMatrix();
    gfx.RenderScene(&scene, 0, 0, 0);
  }
  if (alwaysUpdated.GetCount() == 0) {
    CalcViewRange(false);
    return;
  }
  if (lightingOff) {
    gfx.SetSpecularEnable(false);
  } else {
    gfx.SetLighting(true);
    gfx.SetSpecularEnable(settings.specularLighting);
  }
  bool farPlane = true;
  // The objects to draw are taken first, in list order, so that what their draws do to the
  // list cannot disturb the walk; entries whose object has gone are then taken out.
  std::vector<SceneObject*> drawn;
  for (int n = 0; n < alwaysUpdated.GetCount(); ++n) {
    WorldElem* element = alwaysUpdated.GetAt(n)->Get();
    auto* object = dynamic_cast<SceneObject*>(element);
    if (!element) continue;
    if (!object || !object->ShouldDraw()) continue;
    drawn.push_back(object);
  }
  for (int n = alwaysUpdated.GetCount() - 1; n >= 0; --n)
    if (!alwaysUpdated.GetAt(n)->Get()) alwaysUpdated.Delete(alwaysUpdated.GetIdAt(n));
  for (SceneObject* object : drawn) {
    if (object->environmentObject == 3) {
      AddElementToDrawList(object);
      continue;
    }
    const bool wanted = object->environmentObject == 1;
    if (wanted != farPlane) {
      farPlane = wanted;
      CalcViewRange(farPlane);
    }
    DrawElementLit(object, object->GetGroundZ());
  }
  for (int i = 0; i < 8; ++i) gfx.LightEnable(i, false);
  gfx.SetLighting(false);
  CalcViewRange(false);
}
