// The options and chat windows in the controller: their creation with the other windows and
// the options window's toggle.

#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_Gui.h"
#include "game/gui/GuiResources.h"
#include "game/rules/KorvexGameCtrl.h"

void KorvexGameCtrl::AddOptionsWindow() {
  if (!g_Gui || optionsGui->GetParent()) return;
  // Hidden before it is in the GUI, so that nothing is saved.
  optionsGui->Show(0);
  g_Gui->AddWindow(optionsGui.get());
  optionsGui->BuildLayout();
  optionsGui->SetRelativePos(0.5f, 0.5f);
}

void KorvexGameCtrl::ToggleOptions() {
  if (optionsGui->IsVisible()) {
    optionsGui->Show(0);
    return;
  }
  // In the middle of the screen as it is now.
  optionsGui->SetRelativePos(0.5f, 0.5f);
  optionsGui->Show(1);
  optionsGui->BringToFront();
}

void KorvexGameCtrl::AddChatWindow() {
  if (!g_Gui || chatGui.GetParent()) return;
  chatGui.Show(0);
  g_Gui->AddWindow(&chatGui);
  RVM_Texture texture;
  LoadOptionalTexture(texture, "graphics\\gui\\ui_window_chat.png");
  chatGui.SetTexture(&texture, false);
  const RVM_Point screen = g_Gui->GetScreenSize();
  chatGui.BuildLayout(screen.x, screen.y);
}
