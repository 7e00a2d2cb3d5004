// The in-game keyboard commands: the camera's scroll, zoom and rotation, quick save and quick
// load, the screenshot key, the potions, the help window, the pause key, the chat input and the
// development console, read through the action table (two bindings per action, keyboard or
// mouse), and the fixed development keys of debug mode.

#include <algorithm>
#include <cmath>

#include "engine/gui/Controls.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiField.h"
#include "engine/gui/RVM_GuiInputText.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "game/control/ProgramEntry.h"
#include "game/rules/KorvexGameCtrl.h"
#include "platform/dinput/ScanCodes.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/KorvexInputCtrl.h"
#include "world/view/VSD_LightSource.h"

namespace {

constexpr int kKeyEscape = 1, kKeyMinus = 12, kKeyEquals = 13, kKeyTab = 15, kKeyE = 18, kKeyR = 19, kKeyU = 22,
              kKeyI = 23, kKeyO = 24, kKeyA = 30, kKeyS = 31, kKeyD = 32, kKeyF = 33, kKeyJ = 36, kKeyK = 37,
              kKeyL = 38, kKeyConsole = 39, kKeyApostrophe = 40, kKeyX = 45, kKeyV = 47, kKeyB = 48, kKeyF5 = 63, kKeyF6 = 64,
              kKeyF7 = 65, kKeyF8 = 66, kKeyF9 = 67, kKeyF10 = 68, kKeyF11 = 87, kKeyF12 = 88;
constexpr int kKeyLeftShift = 42, kKeyRightShift = 54, kKeyLeftCtrl = 29, kKeyRightCtrl = 157;
constexpr int kKeyLeftAlt = 56, kKeyRightAlt = 184;
// The keypad's 1 to 9 in the order of the debug scripts they run.
constexpr int kKeyPadDigits[9] = {79, 80, 81, 75, 76, 77, 71, 72, 73};

bool KeyHeld(int code) { return g_Keyboard && g_Keyboard->IsKeyDown(code); }
bool KeyHit(int code) { return g_Keyboard && g_Keyboard->GetKeyHits(code) > 0; }

// One binding of an action: a key pressed since the last frame, or a mouse button held while
// the cursor is not over a window.
bool BindingHit(const KeyCode& binding, bool mouseOverGui) {
  if (binding.kind == 1) return KeyHit(binding.code);
  if (binding.kind == 2) return g_Mouse && g_Mouse->GetButton(binding.code) != 0 && !mouseOverGui;
  return false;
}

// The same with the key's state instead of its presses.
bool BindingHeld(const KeyCode& binding, bool mouseOverGui) {
  if (binding.kind == 1) return KeyHeld(binding.code);
  if (binding.kind == 2) return g_Mouse && g_Mouse->GetButton(binding.code) != 0 && !mouseOverGui;
  return false;
}

// An angle brought into plus or minus 3.14 by whole turns.
float WrapRotation(float angle) {
  constexpr float kTurn = 6.2831855f;
  if (!std::isfinite(angle)) return 0.0f;
  while (angle > 3.14f) angle -= kTurn;
  while (angle < -3.14f) angle += kTurn;
  return angle;
}

// The key of a property window: a shown window is hidden (false), a hidden one is shown in front
// (true).
bool ShowInFrontOrHide(RVM_GuiField& window) {
  if (window.IsVisible()) {
    window.Show(0);
    return false;
  }
  window.Show(1);
  window.BringToFront();
  return true;
}

}  // namespace

bool KorvexGameCtrl::IsActionHit(int action) {
  if (action < 0 || action >= kActionCount) return false;
  const ActionKeys& keys = g_Controls.GetAction(action);
  return BindingHit(keys.first, mouseOverGui) || BindingHit(keys.second, mouseOverGui);
}

bool KorvexGameCtrl::IsActionHeld(int action) {
  if (action < 0 || action >= kActionCount) return false;
  const ActionKeys& keys = g_Controls.GetAction(action);
  return BindingHeld(keys.first, mouseOverGui) || BindingHeld(keys.second, mouseOverGui);
}

void KorvexGameCtrl::HandleCameraKeys(double frameSeconds, bool ctrlHeld, bool altHeld) {
  const float dt = float(frameSeconds);
  // Scrolling along the ground in the camera's yaw. The scroll keys are letters that Alt and
  // Ctrl chords share (right Alt + S saves, right Alt + D and A are development switches):
  // a chord does only its own command and leaves the camera where it is.
  const float ca = std::cos(cameraYaw), sa = std::sin(cameraYaw);
  const float scroll = altHeld || ctrlHeld ? 0.0f : dt * engineSettings.screenshotModeMoveSpeed;
  if (IsActionHeld(kActionUp)) cameraFocusOffset = cameraFocusOffset + Vec2{ca, sa} * scroll;
  if (IsActionHeld(kActionDown)) cameraFocusOffset = cameraFocusOffset - Vec2{ca, sa} * scroll;
  if (IsActionHeld(kActionRight)) cameraFocusOffset = cameraFocusOffset + Vec2{-sa, ca} * scroll;
  if (IsActionHeld(kActionLeft)) cameraFocusOffset = cameraFocusOffset - Vec2{-sa, ca} * scroll;

  // Zoom, or the free camera's height with Ctrl.
  const bool freeHeight = debugFreeCamera && ctrlHeld;
  if (IsActionHeld(kActionCamLower)) {
    if (freeHeight) g_DebugCameraHeight += dt * 200.0f;
    else cameraDistance += dt * kCameraZoomSpeed;
  }
  if (IsActionHeld(kActionCamRaise)) {
    if (freeHeight) g_DebugCameraHeight = std::max(0.0f, g_DebugCameraHeight - dt * 200.0f);
    else cameraDistance -= dt * kCameraZoomSpeed;
  }
  if (g_Gui && IsMainGuiClosed()) {
    const int wheel = g_Gui->GetWheelDelta();
    if (wheel != 0) cameraDistance += (wheel > 0 ? -0.15f : 0.15f) * kCameraZoomSpeed;
  }
  if (!debugFreeCamera) cameraDistance = std::clamp(cameraDistance, engineSettings.minCamHeight,
                                                    std::max(engineSettings.minCamHeight, engineSettings.cameraHeightLimit));
}

void KorvexGameCtrl::HandleCameraRotation() {
  const RVM_Point cursor = g_Gui ? g_Gui->GetMousePos() : RVM_Point{};
  if (IsActionHit(kActionCamRotate) && !cameraRotating) rotateCursor = cursor;
  if (IsActionHeld(kActionCamRotate)) {
    cameraRotating = true;
    const float step = std::clamp(float(cursor.x - rotateCursor.x) * engineSettings.mouseRotSpeed, -3.0f, 3.0f);
    cameraYaw = WrapRotation(cameraYaw + step);
    cameraPitch += float(cursor.y - rotateCursor.y) * engineSettings.mouseRotSpeed * 0.5f;
    rotateCursor = cursor;
    return;
  }
  cameraRotating = false;
  if (!debugFreeCamera) {
    cameraYaw = resetYaw;
    cameraPitch = resetPitch;
  }
}

void KorvexGameCtrl::TurnCameraByDrag(float amount) {
  if (!std::isfinite(amount)) return;
  const float yaw = cameraYaw + std::clamp(amount, -3.0f, 3.0f);
  cameraYaw = std::clamp(yaw, resetYaw - 3.14f, resetYaw + 3.14f);
}

void KorvexGameCtrl::HandleXMove() {
  const RVM_Point cursor = g_Gui ? g_Gui->GetMousePos() : RVM_Point{};
  if (KeyHit(kKeyX)) xMoveCursor = cursor;
  CreatureObj* hero = GetMainCharacter();
  if (!KeyHeld(kKeyX) || !hero) return;
  const float dx = float(cursor.x - xMoveCursor.x), dy = float(cursor.y - xMoveCursor.y);
  xMoveCursor = cursor;
  if (dx == 0.0f && dy == 0.0f) return;
  // The hero follows the cursor across the floor as the camera sees it, dropping what the
  // player's input had it doing.
  if (auto* input = dynamic_cast<KorvexInputCtrl*>(hero->controller)) {
    input->ClearMoveCommand();
    input->StopAttack();
  }
  const float a = cameraYaw + 1.5707963f, c = std::cos(a), s = std::sin(a);
  hero->SetPos(hero->x + dx * c - dy * s, hero->y + dx * s + dy * c);
  const double now = GetTimeSinceStart();
  if (IsMultiplayer() && now - lastXMoveSend >= 0.05) {
    lastXMoveSend = now;
    GameNetworkNode::SendPositionIfMoved(hero);
  }
}

void KorvexGameCtrl::ToggleFreeCamera() {
  debugFreeCamera = !debugFreeCamera;
  g_DebugCameraDetached = debugFreeCamera;
  CreatureObj* hero = GetMainCharacter();
  InputCtrl* input = mainInputIndex >= 0 ? GetInputCtrl(mainInputIndex) : nullptr;
  if (debugFreeCamera) {
    if (hero) cameraTarget = {hero->x, hero->y, hero->z};
    cameraFocusOffset = {0.0f, 0.0f};
    if (input) input->Disable(false);
  } else if (input) {
    input->Enable();
  }
}

void KorvexGameCtrl::HandleDevelopmentKeys(bool shift, bool ctrlHeld, bool leftAlt, bool rightAlt) {
  const bool noModifier = !shift && !ctrlHeld && !leftAlt && !rightAlt;
  for (int i = 0; i < 9; ++i)
    if (KeyHit(kKeyPadDigits[i])) RunDebugScript(i);
  noMeshDrawInverted = KeyHeld(kKeyApostrophe);
  // The render switches: F10 draws without lights, F11 without the elements, F12 without the
  // floor, Shift + F12 adds the light markers and element circles.
  if (KeyHit(kKeyF10)) world.lightingOff = !world.lightingOff;
  if (KeyHit(kKeyF11)) world.elementsOff = !world.elementsOff;
  if (KeyHit(kKeyF12)) {
    if (shift) world.debugDisplay = !world.debugDisplay;
    else world.floorOff = !world.floorOff;
  }
  if (KeyHit(kKeyEquals) && IsMainGuiClosed()) g_GuiDebugLevel = leftAlt ? (g_GuiDebugLevel + 1) % 3 : (g_GuiDebugLevel == 0 ? 1 : 0);
  if (KeyHit(kKeyJ)) {
    if (rightAlt) {
      fixedTerrainHeight = !fixedTerrainHeight;
      world.ShowMessage(1.0f, fixedTerrainHeight ? u"Fixed terrain height mode ON" : u"Fixed terrain height mode OFF");
    } else {
      ToggleFreeCamera();
    }
  }
  // Shift + L outlines the walls that have no mesh; F6 leaves the walls out; F8 draws the
  // level as wire frame.
  if (shift && !leftAlt && !rightAlt && KeyHit(kKeyL)) world.showWallBoxes = !world.showWallBoxes;
  if (noModifier) {
    if (KeyHit(kKeyF6)) world.wallsOff = !world.wallsOff;
    if (KeyHit(kKeyF7))
      if (CreatureObj* hero = GetMainCharacter()) hero->RaiseToNextLevel();
    if (KeyHit(kKeyF8)) wireFrame = !wireFrame;
  }
  if (!rightAlt) return;
  if (KeyHit(kKeyE)) world.effectSystem.LoadEffects("cfg/effects.cfg", true);
  if (KeyHit(kKeyV)) ToggleVariablesWindow();
  if (KeyHit(kKeyK)) ToggleObjectInfo();
  if (KeyHit(kKeyA)) {
    audioLog = !audioLog;
    world.ShowMessage(3.0f, audioLog ? u"Audio Log ON" : u"Audio Log OFF");
  }
  if (KeyHit(kKeyB)) ShowBalanceSummary();
  if (KeyHit(kKeyD)) {
    engineSettings.debugMessages = !engineSettings.debugMessages;
    world.ShowMessage(1.0f, engineSettings.debugMessages ? u"debug messages ON" : u"debug messages OFF");
  }
  if (KeyHit(kKeyF)) {
    LoadShaders(true);
    world.ShowMessage(1.0f, u"shaders reloaded");
  }
  if (KeyHit(kKeyU)) ToggleLightProperties();
  if (KeyHit(kKeyO)) ToggleSceneObjectProperties();
  (void)KeyHit(kKeyF5);
}

void KorvexGameCtrl::HandleGameKeys(double frameSeconds) {
  if (!g_Keyboard) return;
  const bool shift = KeyHeld(kKeyLeftShift) || KeyHeld(kKeyRightShift);
  const bool ctrlHeld = KeyHeld(kKeyLeftCtrl) || KeyHeld(kKeyRightCtrl);
  const bool leftAlt = KeyHeld(kKeyLeftAlt), rightAlt = KeyHeld(kKeyRightAlt);
  const bool noModifier = !shift && !ctrlHeld && !leftAlt && !rightAlt;
  const bool debug = g_DebugMode != 0;

  // While a text field has the keys (the chat input among them) or a window holds the game's
  // input (the options window waiting for a key), only the chat input can be closed.
  if (g_GuiTextInputFocus != 0 || inputBlockCount != 0) {
    if (noModifier && KeyHit(kKeyTab)) {
      chatGui.Collapse();
      chatTookTab = true;
    }
    if (KeyHit(kKeyEscape)) chatGui.Collapse();
    pauseRequest = 0;
    return;
  }

  HandleCameraKeys(frameSeconds, ctrlHeld, leftAlt || rightAlt);

  // Quick save and quick load with right Alt; Shift loads with the load's second flag in
  // debug mode.
  if (rightAlt && KeyHit(kKeyS)) SaveGame(0, "", -1, nullptr, 0, wString(), 0);
  if (rightAlt && KeyHit(kKeyL)) loadRequest = shift && debug ? 2 : 1;

  // The screenshot, with Shift in its second mode.
  if (!leftAlt && !rightAlt && !ctrlHeld && IsActionHit(kActionScreenShot)) ScreenShot(nullptr, shift ? 1 : 0);

  // The potions of the main character.
  if (auto* hero = dynamic_cast<CreatureObj_KX*>(GetMainCharacter())) {
    if (IsActionHit(kActionHealthQuickUse)) hero->UseHealthPotion();
    if (IsActionHit(kActionManaQuickUse)) hero->UseManaPotion();
  }

  // X drags the main character with the cursor where the settings allow it.
  if (engineSettings.allowXMove) HandleXMove();

  if (leftAlt && KeyHit(kKeyF9)) ToggleDebugInfo();
  if (debug) HandleDevelopmentKeys(shift, ctrlHeld, leftAlt, rightAlt);

  if (!leftAlt && !rightAlt && !ctrlHeld && IsMainGuiClosed() && IsActionHit(kActionHelp)) ToggleHelp();

  if (!cameraRotationLocked) HandleCameraRotation();

  // The development console, where the settings allow it.
  if (engineSettings.allowConsole && KeyHit(kKeyConsole) && (debug || rightAlt || consoleGui.IsVisible()))
    ToggleConsole();

  // Window keys count only without Alt or Ctrl, not while the pause menu is open nor in a
  // scripted sequence.
  if (!leftAlt && !rightAlt && !ctrlHeld && !pauseMenuGui.IsVisible() && gameMode != 1) {
    if (IsActionHit(kActionOptions)) ToggleOptions();
  }
  if (debug && rightAlt && KeyHit(kKeyI) && !pauseMenuGui.IsVisible() && gameMode != 1)
    if (CreatureObj* hero = GetMainCharacter()) {
      hero->immortal = hero->immortal ? 0 : 1;
      world.ShowMessage(1.0f, hero->immortal ? u"immortal" : u"mortal");
    }

  // The pause key: outside a network game and while the chat takes no line.
  if (IsActionHit(kActionTogglePause)) ++pauseRequest;
  if (pauseRequest > 0 && !chatGui.IsExpanded() && !IsMultiplayer()) {
    if (gameMode == 1)
      ToggleFreeze();
    else if (!pauseMenuGui.IsVisible())
      TogglePause();
  }
  pauseRequest = 0;

  if (debug && KeyHit(kKeyMinus)) g_GuiSwitch = !g_GuiSwitch;
  if (engineSettings.quickPause && KeyHit(kKeyR)) quickPauseSwitch = !quickPauseSwitch;

  // Escape closes the options window; the pause menu and the other windows answer it in their
  // own handlers.
  if (KeyHit(kKeyEscape) && optionsGui->IsVisible()) optionsGui->Show(0);

  // Tab opens the chat input only in a network game and closes it in any.
  if (noModifier && KeyHit(kKeyTab)) {
    if (chatGui.IsExpanded()) {
      chatGui.Collapse();
      chatTookTab = true;
    } else if (IsMultiplayer()) {
      chatGui.ToggleExpanded();
      chatTookTab = true;
    }
  }
}

void KorvexGameCtrl::ToggleLightProperties() {
  if (!ShowInFrontOrHide(*lightPropGui)) return;
  // The light that follows the main character.
  VSD_LightSource* light = nullptr;
  if (CreatureObj* hero = GetMainCharacter())
    for (int i = 0; i < hero->children.GetCapacity() && !light; ++i)
      if (SmartPtr<WorldElemGridBase>* child = hero->children.GetSlot(i))
        if (auto* candidate = dynamic_cast<VSD_LightSource*>(child->Get())) light = candidate;
  lightPropGui->SetLight(light);
}

void KorvexGameCtrl::ToggleSceneObjectProperties() {
  if (ShowInFrontOrHide(*sceneObjPropGui)) sceneObjPropGui->SetObject(GetMainCharacter());
}
