/*
 * Runs the close button's scaling and processing ahead of the scaleable text's own, and clears
 * m_FitWidth and m_FitHeight at construction.
 */
#include "engine/gui/RVM_GuiTextViewerScl.h"

RVM_GuiTextViewerScl::RVM_GuiTextViewerScl() {
  SetName("RVM_GuiTextViewerScl");
  m_FitWidth = m_FitHeight = 0;
  AddChild(&m_CloseButton);
  SetMargins(16, 16, 16, 16);
}

void RVM_GuiTextViewerScl::SetSize(int w, int h) {
  ScaleCloseButton(w, h);
  RVM_GuiScaleableText::SetSize(w, h);
}

void RVM_GuiTextViewerScl::Draw() {
  Process();
  RVM_GuiScaleableText::Draw();
}
