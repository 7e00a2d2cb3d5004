#pragma once
// The developer console: a framed box with one text input whose height follows the typed text.
// The controller opens and closes it, browses the history and runs a confirmed line; the window
// itself shows no output lines.

#include "engine/gui/RVM_GuiInputText.h"
#include "engine/gui/RVM_GuiTexFieldScaleable.h"

class CConsoleGui : public RVM_GuiTexFieldScaleable {
 public:
  CConsoleGui();

  // Width: the screen's less 327; height: the typed text wrapped to that width (at least one
  // line of the input's font, 100 without a font), kept 30 pixels above the screen's bottom;
  // 10 pixels of margin on every side.
  void FitSize();

  void SetSize(int w, int h) override;
  void Draw() override;
  // The typing goes to the input as soon as the console has the focus.
  void OnFocus() override;

  RVM_GuiInputText input;
};
