#include "engine/gui/RVM_GuiScaleableText.h"

RVM_GuiScaleableText::RVM_GuiScaleableText() { SetName("RVM_GuiScaleableText"); }

void RVM_GuiScaleableText::ClearText() {
  m_Lines.clear();
  m_NeedsLayout = 1;
}

void RVM_GuiScaleableText::AddText(const wString& text) { m_Lines.push_back(text); }
