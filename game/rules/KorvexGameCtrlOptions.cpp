// The options window in the controller: its creation with the other windows and its toggle.

#include "engine/gui/RVM_Gui.h"
#include "game/rules/KorvexGameCtrl.h"

void KorvexGameCtrl::AddOptionsWindow() {
  if (!g_Gui || optionsGui.GetParent()) return;
  // Hidden before it is in the GUI, so that nothing is saved.
  optionsGui.Show(0);
  g_Gui->AddWindow(&optionsGui);
  optionsGui.BuildLayout();
}

void KorvexGameCtrl::ToggleOptions() {
  if (optionsGui.IsVisible()) {
    optionsGui.Show(0);
    return;
  }
  optionsGui.Show(1);
  optionsGui.BringToFront();
}
