#pragma once
// The textured button used everywhere: any texture it lacks when it is drawn comes from the
// manager's defaults (the toggle-button set for a toggle button, else the button set).

#include "engine/gui/RVM_GuiTexButtonBase.h"

class RVM_GuiTexButton : public RVM_GuiTexButtonBase {
 public:
  RVM_GuiTexButton() = default;

  void Draw() override;

 protected:
  // Fills the missing textures from the manager's defaults.
  void TakeDefaultTextures();
};
