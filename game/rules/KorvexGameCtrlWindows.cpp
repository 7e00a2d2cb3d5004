// The game windows of the controller: building the HUD, the mini map and the monster bar
// into the GUI root, placing them for the screen, the toggles of the big windows, the window
// keys and the mouse-over display of the element under the cursor.

#include <cmath>

#include "engine/gui/Controls.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "game/control/StateManager.h"
#include "game/gui/GuiResources.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

// An action of the key table is held when one of its bindings is: a key while right Alt is
// not held, a mouse button while the cursor is not over a window.
bool IsWindowActionHeld(int action, bool mouseOverWindow) {
  const ActionKeys& keys = g_Controls.GetAction(action);
  const auto held = [&](const KeyCode& key) {
    if (key.kind == 1) return g_Keyboard && g_Keyboard->IsKeyDown(key.code) && !g_Keyboard->IsKeyDown(platform::DIK_RMENU);
    if (key.kind == 2) return g_Gui && g_Gui->IsButtonDown(key.code) && !mouseOverWindow;
    return false;
  };
  return held(keys.first) || held(keys.second);
}

// The action's key was hit in this frame.
bool IsWindowActionHit(int action) {
  const ActionKeys& keys = g_Controls.GetAction(action);
  const auto hit = [](const KeyCode& key) { return key.kind == 1 && g_Keyboard && g_Keyboard->GetKeyHits(key.code) > 0; };
  return hit(keys.first) || hit(keys.second);
}

void GiveWindowTexture(RVM_GuiTexField& window, const char* file) {
  RVM_Texture texture;
  if (LoadOptionalTexture(texture, file)) window.SetTexture(&texture, true);
  else window.GetTexture()->Release();
}

}  // namespace

// --- building and layout ----------------------------------------------------------------------

void KorvexGameCtrl::BuildGameWindows() {
  if (!g_Gui) return;
  gameWindowLayer.SetPos(0, 0);
  gameWindowLayer.SetWindowLevel(0);
  gameWindowLayer.SetStaysOpen(true);
  gameWindowLayer.SetPassThrough(true);
  gameWindowLayer.SetHitTest(2);
  if (!gameWindowLayer.GetParent()) g_Gui->AddWindow(&gameWindowLayer);

  RVM_Texture back, front;
  LoadOptionalTexture(back, "graphics\\gui\\ui_load_02_back.png");
  LoadOptionalTexture(front, "graphics\\gui\\ui_load_02_front.png");
  monsterHealthBar.SetTextures(&back, &front);
  barGui.SetTextures(&back, &front);
  if (monsterHealthBar.GetWindowLevel() == 0) monsterHealthBar.SetWindowLevel(1);
  if (!monsterHealthBar.GetParent()) g_Gui->AddWindow(&monsterHealthBar);
  monsterHealthBar.Show(false);

  GiveWindowTexture(miniMapGui, MiniMapGui::kWindowTexture);
  miniMapGui.SetWindowLevel(0);
  miniMapGui.SetStaysOpen(true);
  miniMapGui.SetPassThrough(true);
  miniMapGui.SetHitTest(0);
  if (!miniMapGui.GetParent()) g_Gui->AddWindow(&miniMapGui);
  miniMapGui.BuildLayout(world.GetMapTexture());
  miniMapGui.SendToBack();
  miniMapGui.SetFixedOrder(true);
  miniMapGui.Show(false);

  // The character sheet and the skill tree are built by their own windows' builder here.
  BuildSheetWindows();

  BuildHudBar();
}

void KorvexGameCtrl::BuildSheetWindows() {}

void KorvexGameCtrl::BuildHudBar() {
  if (!hudBar.GetParent()) g_Gui->AddWindow(&hudBar);
  hudBar.BuildLayout();
  hudBar.SetWindowLevel(0);
  hudBar.SetStaysOpen(true);
  hudBar.Show(false);
}

void KorvexGameCtrl::LayoutGameWindows() {
  if (!g_Gui) return;
  const RVM_Point screen = g_Gui->GetScreenSize();
  laidOutScreen = screen;
  hudBar.SetRelativePos(0.5f, 1.0f);
  // The windows below are placed in the space above the HUD.
  RVM_GuiField* root = g_Gui->GetRoot();
  root->SetSize(screen.x, screen.y - hudBar.GetSize().y);
  gameWindowLayer.SetSize(screen.x, screen.y);
  monsterHealthBar.SetRelativePos(0.5f, 0.08f);
  miniMapGui.SetRelativePos(1.0f, 0.0f);
  tradeGui.SetRelativePos(0.5f, 0.5f);
  root->SetSize(screen.x, screen.y);
}

// --- toggles ----------------------------------------------------------------------------------

namespace {
// Hides the other two, then shows (in front) or hides the window.
template <class Window, class A, class B>
void ToggleOneOfThree(Window& window, A& otherA, B& otherB) {
  otherA.Show(false);
  otherB.Show(false);
  const bool show = !window.IsVisible();
  window.Show(show);
  if constexpr (requires { window.BringToFront(); })
    if (show) window.BringToFront();
}
}  // namespace

bool KorvexGameCtrl::IsBigWindowToggleRefused() {
  if (pauseMenuGui.IsVisible() || tradeGui.IsVisible()) return true;
  chatGui.inputLineOpen = false;
  return false;
}

void KorvexGameCtrl::ToggleCharacterSheet() {
  if (!IsBigWindowToggleRefused()) ToggleOneOfThree(characterGui, skillTreeGui, missionLogGui);
}
void KorvexGameCtrl::ToggleSkillTree() {
  if (!IsBigWindowToggleRefused()) ToggleOneOfThree(skillTreeGui, characterGui, missionLogGui);
}
void KorvexGameCtrl::ToggleQuestLog() {
  if (!IsBigWindowToggleRefused()) ToggleOneOfThree(missionLogGui, skillTreeGui, characterGui);
}

// The help window is built with the pause menu; until then the key only closes the others.
void KorvexGameCtrl::ToggleHelp() {
  skillTreeGui.Show(false);
  characterGui.Show(false);
  missionLogGui.Show(false);
  chatGui.inputLineOpen = false;
}

void KorvexGameCtrl::RefreshMiniMap() { miniMapGui.RebuildMarks(); }

void KorvexGameCtrl::UpdateGuiElements() {
  KorvexGameCtrlBase::UpdateGuiElements();
  StateManager* manager = GetStateManager();
  if (manager && manager->GetState() == StateManager::kStateGame && !IsDedicatedServer())
    miniMapGui.Show(miniMapSwitch != 0);
}

void KorvexGameCtrl::HandleWindowKeys() {
  if (!IsMainGuiClosed() || (g_Gui && g_Gui->GetKeyboardBlock() > 0)) return;
  if (IsWindowActionHit(kActionCharSheet) || IsWindowActionHit(kActionInventory)) ToggleCharacterSheet();
  if (IsWindowActionHit(kActionSkillTree)) ToggleSkillTree();
  if (IsWindowActionHit(kActionQuestLog)) ToggleQuestLog();
  if (IsWindowActionHit(kActionToggleMap)) {
    miniMapSwitch = !miniMapSwitch;
    miniMapGui.Show(miniMapSwitch != 0);
  }
}

// --- the element under the cursor -------------------------------------------------------------

void KorvexGameCtrl::UpdateMouseOverTarget(bool highlightHeld) {
  CreatureObj* hero = GetMainCharacter();
  WorldElem* hovered = hoveredElement.Get();
  if (!hero || !hovered || (highlightHeld && hovered->GetType() != kElemCreature)) {
    if (highlightHeld && hovered) {
      mouseOverTimer = 1.0;
      mouseOverElement = hovered;
    } else {
      mouseOverTimer = -1.0;
      mouseOverElement = nullptr;
    }
    return;
  }
  const RVM_Point cursor = g_Gui ? g_Gui->GetMousePos() : RVM_Point{};
  if (hovered->GetType() != kElemCreature) {
    const double dx = cursor.x - mouseOverCursor.x, dy = cursor.y - mouseOverCursor.y;
    const bool moved = std::sqrt(dx * dx + dy * dy) > double(mouseOverThreshold);
    if (mouseOverTimer < 0.0 || hovered != mouseOverElement.Get() || (mouseOverTimer <= mouseOverDelay && moved)) {
      mouseOverCursor = cursor;
      mouseOverTimer = 0.0;
      mouseOverElement = hovered;
      return;
    }
    if (mouseOverTimer <= mouseOverDelay) {
      mouseOverTimer += g_LastRenderStep;
      return;
    }
  }
  if (auto* creature = dynamic_cast<CreatureObj_KX*>(hovered); creature && hero->IsHostileTo(creature, true)) {
    monsterHealthBar.SetTarget(creature);
    monsterHealthBar.Show(true);
  }
}

void KorvexGameCtrl::DrawGameWindowsFrame() {
  // The screen's size is known once the GUI has seen a frame; the windows follow a change.
  if (g_Gui) {
    const RVM_Point screen = g_Gui->GetScreenSize();
    if (screen.x != laidOutScreen.x || screen.y != laidOutScreen.y) LayoutGameWindows();
  }
  monsterHealthBar.Show(false);
  const bool highlight = IsMainGuiClosed() && IsWindowActionHeld(kActionHighLight, mouseOverGui);
  if (gameMode == 0) {
    UpdateMouseOverTarget(highlight);
    HandleWindowKeys();
  }
}
