#include "engine/gui/RVM_GuiSlider.h"

#include <cmath>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"

RVM_GuiSlider::RVM_GuiSlider() {
  // The knob first: it is at the front, drawn over the background.
  AddChild(&m_Knob);
  AddChild(&m_Background);
  for (RVM_GuiTexField* child : {&m_Knob, &m_Background}) {
    child->SetHitTest(0);
    child->SetFixedOrder(true);
  }
}

void RVM_GuiSlider::ClampValue() {
  float lo = m_Min < m_Max ? m_Min : m_Max;
  float hi = m_Min < m_Max ? m_Max : m_Min;
  if (m_Value < lo) m_Value = lo;
  if (m_Value > hi) m_Value = hi;
}

void RVM_GuiSlider::SetMinValue(float min) {
  m_Min = min;
  ClampValue();
}

void RVM_GuiSlider::SetMaxValue(float max) {
  m_Max = max;
  ClampValue();
}

void RVM_GuiSlider::SetValue(float value) {
  m_Value = value;
  ClampValue();
}

void RVM_GuiSlider::SetVertical(bool vertical) {
  if ((m_Vertical != 0) == vertical) return;
  m_Vertical = vertical ? 1 : 0;
  for (RVM_GuiTexField* child : {&m_Knob, &m_Background}) {
    RVM_Point p = child->GetPos();
    child->SetPos(p.y, p.x);
  }
}

void RVM_GuiSlider::SetSize(int w, int h) {
  RVM_GuiField::SetSize(w, h);
  if (m_Vertical) m_Background.SetSize(m_BgWidth, h - m_BgInsetStart - m_BgInsetEnd);
  else m_Background.SetSize(w - m_BgInsetStart - m_BgInsetEnd, m_BgHeight);
}

void RVM_GuiSlider::SetBackgroundTexture(const RVM_Texture* texture, int width, int height) {
  m_Background.SetTexture(texture);
  m_BgInsetStart = m_BgInsetEnd = 0;
  if (width != 0 && height != 0) {
    m_BgWidth = width;
    m_BgHeight = height;
  } else {
    RVM_Point size = m_Background.GetTextureSize();
    m_BgWidth = size.x;
    m_BgHeight = size.y;
  }
  RVM_Point p = m_Background.GetPos();
  if (m_Vertical) m_Background.SetPos(p.x, 0);
  else m_Background.SetPos(0, p.y);
  RVM_Point s = GetSize();
  SetSize(s.x, s.y);
}

void RVM_GuiSlider::SetKnobTexture(const RVM_Texture* texture, int width, int height) {
  m_Knob.SetTexture(texture);
  if (width == 0 || height == 0) {
    RVM_Point size = m_Knob.GetTextureSize();
    m_Knob.SetSize(size.x, size.y);
  } else {
    m_Knob.SetSize(width, height);
  }
}

void RVM_GuiSlider::SetBackgroundOffset(int offset) {
  RVM_Point p = m_Background.GetPos();
  if (m_Vertical) m_Background.SetPos(offset, p.y);
  else m_Background.SetPos(p.x, offset);
}

int RVM_GuiSlider::Travel() const {
  RVM_Point s = GetSize(), k = m_Knob.GetSize();
  int length = m_Vertical ? s.y : s.x;
  int knob = m_Vertical ? k.y : k.x;
  return length - knob - m_MarginStart - m_MarginEnd;
}

RVM_GuiField* RVM_GuiSlider::OnMouse(int button, int kind, int x, int y) {
  if (button == 0 && kind == kPress && IsVisible() && m_Knob.ContainsPoint(x, y)) {
    m_Dragging = 1;
    m_GrabX = x - m_Knob.GetPos().x;
    m_GrabY = y - m_Knob.GetPos().y;
  }
  if (button == 0 && kind == kRelease) m_Dragging = 0;
  return RVM_GuiField::OnMouse(button, kind, x, y);
}

void RVM_GuiSlider::Draw() {
  int travel = Travel();
  if (m_Dragging && m_Gui) {
    RVM_Point local = GetLocalMousePos();
    int p = m_Vertical ? local.y - m_GrabY : local.x - m_GrabX;
    float fraction = 0.0f;
    if (travel >= 1) {
      fraction = float(p - m_MarginStart) / float(travel);
      fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    }
    if (m_Max == m_Min) m_Value = m_Min;
    else if (m_Steps >= 2)
      m_Value = m_Min + (m_Max - m_Min) * std::round(fraction * float(m_Steps - 1)) / float(m_Steps - 1);
    else m_Value = m_Min + (m_Max - m_Min) * fraction;
  }
  int along = m_MarginStart + (m_Max == m_Min ? 0 : int(float(travel) * (m_Value - m_Min) / (m_Max - m_Min)));
  RVM_Point k = m_Knob.GetPos();
  if (m_Vertical) m_Knob.SetPos(k.x, along);
  else m_Knob.SetPos(along, k.y);
  RVM_GuiField::Draw();
}

void RVM_GuiSlider::OnShowChanged(int shown) {
  if (!shown) m_Dragging = 0;
  RVM_GuiField::OnShowChanged(shown);
}

void BuildSlider(RVM_GuiSlider& slider, int x, int y) {
  slider.SetVertical(false);
  slider.SetPos(x, y);
  RVM_Gfx* gfx = slider.GetGui() ? slider.GetGui()->GetGfx() : GuiGlobalGfx();
  RVM_Texture image;
  GuiLoadTexture(gfx, image, "graphics\\gui\\ui_slider_bar_h.png");
  slider.SetKnobTexture(&image, 0, 0);
  RVM_Point knob = slider.GetKnob().GetSize();
  slider.SetSize(200, knob.y);
  GuiLoadTexture(gfx, image, "graphics\\gui\\ui_slider_bg_h.png");
  slider.SetBackgroundTexture(&image, 0, 0);
  slider.SetBackgroundOffset((knob.y - slider.GetBackground().GetSize().y) / 2);
}
