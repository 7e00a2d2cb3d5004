#pragma once
// The subtitle box of spoken lines: one line, revealed at the pace of its speech by the
// viewer's automatic scroll. The box keeps the line being revealed in view and hides itself
// once the reveal, and holdTime seconds after it, are over. The engine's controller holds it,
// so it is built here in full, on the GUI toolkit alone.

#include <algorithm>
#include <cmath>

#include "core/Time.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiTextViewerTmp.h"

class SubTitleGui : public RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx> {
 public:
  SubTitleGui() {
    SetName("SubTitleGui");
    RVM_GuiField::Show(0);
  }

  void Draw() override {
    RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx>::Draw();
    if (m_ScrollStart < 0.0) {
      Show(0);
      return;
    }
    RVM_Gui* gui = GetGui();
    double now = gui ? gui->GetTime() : -1.0;
    if (now < 0.0) now = GetTimeSinceStart();
    if ((now - m_ScrollStart - double(holdTime)) * double(m_ScrollSpeed) > double(GetRevealLength())) {
      Show(0);
      return;
    }
    const int top = m_Layout.revealLineTop, bottom = m_Layout.revealLineBottom;
    if (top == 0 && bottom == 0) return;
    const int s = int(GetScroll());
    const int visible = GetSize().y - m_MarginTop - m_MarginBottom;
    const auto clamped = [this](float v) { return std::clamp(v, GetScrollBar().GetMinValue(), GetScrollMax()); };
    if (top < s) SetScroll(clamped(float(top)));
    if (bottom > s + visible) SetScroll(clamped(float(bottom - visible)));
  }

  float holdTime = 0.0f;
};
