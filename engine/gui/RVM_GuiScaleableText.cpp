#include "engine/gui/RVM_GuiScaleableText.h"

RVM_GuiScaleableText::RVM_GuiScaleableText() {
  SetName("RVM_GuiScaleableText");
  m_MarginLeft = m_MarginTop = m_MarginRight = m_MarginBottom = 16;
  SetSize(GetSize().x, GetSize().y);
}

void RVM_GuiScaleableText::SetMargins(int left, int top, int right, int bottom) {
  m_MarginLeft = left;
  m_MarginTop = top;
  m_MarginRight = right;
  m_MarginBottom = bottom;
  SetSize(GetSize().x, GetSize().y);
}

void RVM_GuiScaleableText::Layout() {
  if (!GetGui()) return;
  if (m_FitHeight) SetSize(m_MaxWidth, m_MaxHeight);
  RVM_GuiTextViewerTmp<RVM_GuiTexFieldScaleable>::Layout();
  RVM_Point size = GetSize();
  int scrollWidth = m_ScrollBar.IsVisible() && m_ScrollBar.GetMaxValue() != 0.0f ? m_ScrollBar.GetSize().x : 0;
  int width = m_FitWidth ? int(m_TotalWidth) + m_MarginLeft + m_MarginRight + scrollWidth : size.x;
  int height = size.y;
  if (m_FitHeight) {
    height = int(m_TotalHeight) + m_MarginTop + m_MarginBottom;
    if (height > m_MaxHeight) height = m_MaxHeight;
  }
  SetSize(width, height);
  ApplyOverflow(float(height - m_MarginTop - m_MarginBottom));
  m_NeedsLayout = 0;
}

RVM_Point RVM_GuiScaleableText::GetFittedSize() {
  if (m_NeedsLayout && (m_FitWidth || m_FitHeight)) Layout();
  return GetSize();
}
