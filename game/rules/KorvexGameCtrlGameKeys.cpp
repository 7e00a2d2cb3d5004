// The in-game keyboard commands: the keys of the game's own windows, the potions, the chat
// input and the development console, read through the action table (two bindings per action, keyboard or mouse).

#include "engine/gui/Controls.h"
#include "engine/gui/RVM_GuiInputText.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "game/control/ProgramEntry.h"
#include "game/rules/KorvexGameCtrl.h"
#include "platform/dinput/ScanCodes.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

constexpr int kKeyEscape = 1, kKeyTab = 15, kKeyConsole = 39;
constexpr int kKeyLeftShift = 42, kKeyRightShift = 54, kKeyLeftCtrl = 29, kKeyRightCtrl = 157;
constexpr int kKeyLeftAlt = 56, kKeyRightAlt = 184;

bool KeyHeld(int code) { return g_Keyboard && g_Keyboard->IsKeyDown(code); }
bool KeyHit(int code) { return g_Keyboard && g_Keyboard->GetKeyHits(code) > 0; }

// One binding of an action: a key pressed since the last frame, or a mouse button held while
// the cursor is not over a window.
bool BindingHit(const KeyCode& binding, bool mouseOverGui) {
  if (binding.kind == 1) return KeyHit(binding.code);
  if (binding.kind == 2) return g_Mouse && g_Mouse->GetButton(binding.code) != 0 && !mouseOverGui;
  return false;
}

}  // namespace

bool KorvexGameCtrl::IsActionHit(int action) {
  if (action < 0 || action >= kActionCount) return false;
  const ActionKeys& keys = g_Controls.GetAction(action);
  return BindingHit(keys.first, mouseOverGui) || BindingHit(keys.second, mouseOverGui);
}

void KorvexGameCtrl::HandleGameKeys(double frameSeconds) {
  (void)frameSeconds;
  if (!g_Keyboard) return;
  const bool shift = KeyHeld(kKeyLeftShift) || KeyHeld(kKeyRightShift);
  const bool ctrlHeld = KeyHeld(kKeyLeftCtrl) || KeyHeld(kKeyRightCtrl);
  const bool leftAlt = KeyHeld(kKeyLeftAlt), rightAlt = KeyHeld(kKeyRightAlt);
  const bool noModifier = !shift && !ctrlHeld && !leftAlt && !rightAlt;

  // While a text field has the keys (the chat input among them) or a window holds the game's
  // input (the options window waiting for a key), only the chat input can be closed.
  if (g_GuiTextInputFocus != 0 || inputBlockCount != 0) {
    if (noModifier && KeyHit(kKeyTab)) chatGui.Collapse();
    if (KeyHit(kKeyEscape)) chatGui.Collapse();
    return;
  }

  // The potions of the main character.
  if (auto* hero = dynamic_cast<CreatureObj_KX*>(GetMainCharacter())) {
    if (IsActionHit(kActionHealthQuickUse)) hero->UseHealthPotion();
    if (IsActionHit(kActionManaQuickUse)) hero->UseManaPotion();
  }

  // The development console, where the settings allow it.
  if (engineSettings.allowConsole && KeyHit(kKeyConsole) && (g_DebugMode || rightAlt || consoleGui.IsVisible()))
    ToggleConsole();

  // Window keys count only without Alt or Ctrl.
  if (!leftAlt && !rightAlt && !ctrlHeld) {
    if (IsActionHit(kActionOptions)) ToggleOptions();
  }

  // Escape closes the options window; the pause menu and the other windows answer it in their
  // own handlers.
  if (KeyHit(kKeyEscape) && optionsGui->IsVisible()) optionsGui->Show(0);

  // Tab opens the chat input only in a network game and closes it in any.
  if (noModifier && KeyHit(kKeyTab)) {
    if (chatGui.IsExpanded())
      chatGui.Collapse();
    else if (IsMultiplayer())
      chatGui.ToggleExpanded();
  }
}
