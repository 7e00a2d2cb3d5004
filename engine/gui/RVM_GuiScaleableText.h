#pragma once
// A text viewer on a framed panel that sizes itself to its text, up to 512 x 512, and
// scrolls beyond; the GUI manager's tooltip window is one.

#include <cstdint>

#include "engine/gui/RVM_GuiTexFieldScaleable.h"
#include "engine/gui/RVM_GuiTextViewerTmp.h"

class RVM_GuiScaleableText : public RVM_GuiTextViewerTmp<RVM_GuiTexFieldScaleable> {
 public:
  RVM_GuiScaleableText();

  // Sizes the window to the text after laying it out: the width with m_FitWidth, the height
  // (up to m_MaxHeight) with m_FitHeight.
  void Layout() override;
  // Lays out first when a layout is due and the window fits itself; the window's size.
  virtual RVM_Point GetFittedSize();

  // Stores the margins and lays out again.
  void SetMargins(int left, int top, int right, int bottom);
  void SetFit(bool width, bool height) {
    m_FitWidth = width ? 1 : 0;
    m_FitHeight = height ? 1 : 0;
  }
  void SetMaxSize(int width, int height) {
    m_MaxWidth = width;
    m_MaxHeight = height;
  }

  uint8_t m_FitWidth = 1;
  uint8_t m_FitHeight = 1;
  int m_MaxWidth = 512;
  int m_MaxHeight = 512;
};
