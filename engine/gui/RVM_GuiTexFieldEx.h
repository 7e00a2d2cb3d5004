#pragma once
// A textured window with a close button (hidden until the window shows it): the base of the
// game's full windows and of the text viewers.

#include "engine/gui/RVM_CloseButtonField.h"
#include "engine/gui/RVM_GuiTexField.h"

class RVM_GuiTexFieldEx : public RVM_GuiTexField, public RVM_CloseButtonField {
 public:
  RVM_GuiTexFieldEx();

  void SetSize(int w, int h) override;
  void Draw() override;
};
