#pragma once
// An interactive text viewer: the line under the cursor is drawn in the highlight colour,
// a click records it for the owner, and an optional bullet character stands before every
// line. The script's choice menu is one.

#include <cstdint>

#include "engine/gui/RVM_GuiTextViewerTmp.h"

class RVM_GuiTextViewerIA : public RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx> {
 public:
  RVM_GuiTextViewerIA();

  void BeforeLine(int index) override;
  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override;
  void Draw() override;

  // The line last clicked (-1: none or outside every line); the owner resets it.
  int m_ClickedLine = -1;
  uint32_t m_HighlightColour = 0xFFFFFFFF;
  // The character drawn before every line; below 1 none.
  int m_Bullet = -1;
};
