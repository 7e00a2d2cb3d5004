// The pause menu and the help window of the game's controller: their creation and places,
// the Escape action that opens and closes the menu, and the help action.
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "game/gui/GuiResources.h"
#include "game/rules/KorvexGameCtrl.h"
#include "platform/dinput/ScanCodes.h"

void KorvexGameCtrl::EscapeAction() {
  if (errorMsgGui.IsVisible()) {
    errorMsgGui.Show(false);
    return;
  }
  TogglePause();
}

void KorvexGameCtrl::TogglePause() {
  characterGui->Show(false);
  skillTreeGui.Show(false);
  missionLogGui.Show(false);
  chatGui.Collapse();
  if (optionsGui->IsVisible()) {
    optionsGui->Show(false);
    return;
  }
  const bool show = !pauseMenuGui.IsVisible();
  pauseMenuGui.Show(show ? 1 : 0);
  if (show) pauseMenuGui.BringToFront();
  // The game is paused exactly while the menu shows.
  if ((pauseByte != 0) != show) ToggleFreeze();
}

void KorvexGameCtrl::ToggleHelp() {
  characterGui->Show(false);
  skillTreeGui.Show(false);
  missionLogGui.Show(false);
  chatGui.Collapse();
  const bool show = !helpGui.IsVisible();
  helpGui.Show(show ? 1 : 0);
  if (show) helpGui.BringToFront();
  if ((pauseByte != 0) != (helpGui.IsVisible() != 0)) ToggleFreeze();
}

void KorvexGameCtrl::UpdatePauseWindows() {
  // The Escape that closes the open console is the console's alone.
  if (g_Keyboard && g_Keyboard->GetKeyHits(platform::DIK_ESCAPE) > 0 && !IsEscapeBlocked() && !consoleGui.IsVisible())
    EscapeAction();
  pauseMenuGui.ProcessClicks();
}

#if !BRASK_DEDICATED_SERVER

void KorvexGameCtrl::CreatePauseWindows() {
  if (!g_Gui) return;
  // The pause menu: its picture and size, the close button at (835, 32).
  if (!GiveWindowTexture(pauseMenuGui, kPauseWindowPicture)) pauseMenuGui.SetSize(900, 400);
  pauseMenuGui.GetCloseButton().SetPos(835, 32);
  pauseMenuGui.GetCloseButton().SetSize(21, 21);
  pauseMenuGui.GetCloseButton().Show(1);
  pauseMenuGui.RVM_GuiField::Show(0);
  g_Gui->AddWindow(&pauseMenuGui);
  pauseMenuGui.BuildLayout();
  helpGui.RVM_GuiField::Show(0);
  g_Gui->AddWindow(&helpGui);
  helpGui.BuildLayout();
}

void KorvexGameCtrl::LayoutPauseWindows() {
  pauseMenuGui.SetRelativePos(0.5f, 0.5f);
  helpGui.SetRelativePos(0.5f, 0.5f);
}

#else

void KorvexGameCtrl::CreatePauseWindows() {}
void KorvexGameCtrl::LayoutPauseWindows() {}

#endif
