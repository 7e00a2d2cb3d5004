// The controller's part of every frame: the game step, the level render with fog and fade,
// the engine's default scene render, and the binding of the player's creature.

#include "core/Time.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"
#include "game/control/GameCtrl.h"
#include "world/creatures/InputCtrl.h"

bool g_GuiSwitch = true;
uint32_t g_GameUpdateCounter = 0;
float g_LastRenderStep = 0.0f;

namespace {
const char16_t kMainCharLightName[] = u"__MainCharLight__";
}  // namespace

// One game step. A frozen game steps by 0: the world waits, the rest of the frame goes on.
void GameCtrl::GameMove(float seconds) {
  frameTime = GetTimeSinceStart();
  if (IsGameFrozen()) seconds = 0.0f;
  const float t0 = GetDebugInfoClock();
  // The world times its walls' obstruction tests and its ground queries while the debug
  // information is shown.
  world.profilerActive = t0 > 0.0f;
  UpdateActiveArea();
  RunKeyScripts();
  if (seconds > 0.0f) {
    for (int i = 0; i < inputCtrls.GetCount(); ++i) inputCtrls.GetAt(i)->Update(seconds);
    inputCtrlTime = GetDebugInfoClock() - t0;
    const float t1 = GetDebugInfoClock();
    world.Update(seconds);
    world.EndFrameUpdate();
    worldUpdateTime = GetDebugInfoClock() - t1;
  }
  ++g_GameUpdateCounter;
  AddGameTime(seconds);
  freshLevel = false;
  guiTimeAccumulator += seconds;
}

void GameCtrl::RenderLevel() {
  frameTime = GetTimeSinceStart();
  float step = 0.0f;
  if (lastRenderTime > 0.0) {
    step = float(frameTime - lastRenderTime);
    if (step > 0.2f) step = 0.2f;
    if (step < 0.0f) step = 0.0f;
  }
  g_LastRenderStep = step;
  if (screenFadeLevel < 1.0f && !IsJoiningNetworkGame(0)) {
    screenFadeLevel += screenFadeSpeed * step;
    if (screenFadeLevel < 0.0f) screenFadeLevel = 0.0f;
    if (screenFadeLevel > 1.0f) screenFadeLevel = 1.0f;
  }
  // The world's view rectangle is the whole screen.
  world.screenRect[0] = 0;
  world.screenRect[1] = 0;
  world.screenRect[2] = resX;
  world.screenRect[3] = resY;
  if (g_Gfx && g_Gfx->IsDeviceCreated()) {
    if (wireFrame) g_Gfx->SetFillMode(D3DFILL_WIREFRAME);
    RVM_FogRecord fog;
    fog.colour = fogColor;
    fog.mode = 3;
    fog.start = g_FogStart * world.cameraFarDistance;
    fog.end = world.cameraFarDistance;
    fog.density = 0.001f;
    g_Gfx->SetFog(fog);
    g_Gfx->SetFogEnable(true);
    world.Render(renderFrozenWorld);
    g_Gfx->SetViewport(0, 0, resX, resY, 0.0f, 1.0f);
    if (g_Gui) g_Gui->UpdateScreen();
    if (wireFrame) g_Gfx->SetFillMode(D3DFILL_SOLID);
  }
  lastRenderTime = frameTime;
}

bool GameCtrl::CaptureFrozenFrame() {
  if (!g_Gfx || !g_Gfx->IsDeviceCreated()) return false;
  // Made at the back buffer's size on first use and again after the device was reset.
  if (!frozenFrame) {
    frozenFrame = std::make_unique<RVM_Texture>();
    g_Gfx->CreateScreenSizedTexture(frozenFrame.get());
  }
  g_Gfx->CopyRenderTargetToTexture(frozenFrame.get());
  frozenFrameValid = true;
  return true;
}

void GameCtrl::UpdateFrameWindows() {
  if (g_Gui) g_Gui->SetTime(frameTime);
  world.UpdateTextMessages(g_LastRenderStep);
  UpdateMessageBox();
  UpdateCountdownBar();
}

void GameCtrl::RenderScene() {
  UpdateFrameWindows();
  if (gameMode == 1) {
    DrawScriptedSequenceWindows(scriptedSequenceMenu);
    return;
  }
  modalGuiOpen = IsModalGuiOpen(0) != 0;
  if (!g_GuiSwitch) {
    // Without the GUI the windows still take input, but nothing of them is drawn.
    if (g_Gui) g_Gui->Run(1, 0);
    return;
  }
  RefreshDevelopmentWindows();
  if (g_Gui) g_Gui->Run(modalGuiOpen ? 1 : 0, 1);
  world.DrawMessageOverlay();
  world.DrawCornerImage();
}

// A scripted sequence shows only the message box, the console, the bar, the debug information
// (refilled first), the game's menu when it has one, and the error window; then the GUI's pass
// without its windows (input and cursor only for the menu or the error window), and the
// subtitles over all.
void GameCtrl::DrawScriptedSequenceWindows(RVM_GuiField* menu) {
  RVM_GuiField* const windows[] = {&messageBoxGui, &consoleGui, &barGui, &textViewers[kViewerDebugInfo],
                                   menu, &errorMsgGui};
  const bool device = g_Gfx && g_Gfx->IsDeviceCreated();
  if (device) GuiSetRenderState(g_Gfx);
  for (RVM_GuiField* window : windows) {
    if (!window || !window->IsVisible()) continue;
    if (window == &textViewers[kViewerDebugInfo]) DrawDebugInfo();
    if (device) window->Draw();
  }
  const bool input = errorMsgGui.IsVisible() || (menu && menu->IsVisible());
  if (g_Gui) g_Gui->Run(input ? 1 : 0, 0);
  if (device && subTitleGui.IsVisible()) subTitleGui.Draw();
}

void GameCtrl::SetMainCharacter(CreatureObj* creature) {
  InputCtrl* main = mainInputIndex >= 0 ? inputCtrls.GetSlot(mainInputIndex) : nullptr;
  if (main) {
    for (int i = main->elements.GetCapacity() - 1; i >= 0; --i)
      if (main->elements.GetSlot(i)) main->RemoveElementAt(i);
  }
  if (!creature) return;
  if (main) main->SetMainElement(main->AddElement(creature));
  AttachMainCharacter(creature);
  SetMainCharacterLight(this, creature);
}

void SetMainCharacterLight(GameCtrl* controller, CreatureObj* creature) {
  if (!controller || !creature) return;
  // The light of an earlier binding goes first.
  for (int i = creature->children.GetCapacity() - 1; i >= 0; --i) {
    SmartPtr<WorldElemGridBase>* child = creature->children.GetSlot(i);
    auto* element = child ? dynamic_cast<WorldElem*>(child->Get()) : nullptr;
    if (element && element->name == wString(kMainCharLightName)) creature->DeleteChild(i, false);
  }
  const String& entry = controller->mainCharLightEntry;
  if (entry.IsEmpty()) return;
  WorldElemGridBase* light = controller->GetWorldObjectDef(entry.CStr(), nullptr, true, false, true, false, 0.0f,
                                                           nullptr, 0.0f, creature, -1);
  if (!light || light->GetType() == kElemEffect || light->GetType() == kElemNone) return;
  if (auto* element = dynamic_cast<WorldElem*>(light)) element->name = kMainCharLightName;
}
