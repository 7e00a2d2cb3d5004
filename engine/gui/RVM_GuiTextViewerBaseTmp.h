#pragma once
// The frame of a text viewer with its vertical scroll slider, font, colour, scale and the
// margins between the window's sides and the text. T is the frame class.

#include <cstdint>

#include "engine/gui/RVM_GuiSliderEx.h"

class RVM_Font;

template <class T>
class RVM_GuiTextViewerBaseTmp : public T {
 public:
  RVM_GuiTextViewerBaseTmp();

  // The frame's sizing; the scroll slider keeps its width and spans the height between the
  // top and bottom margins.
  void SetSize(int w, int h) override;
  void Draw() override { T::Draw(); }

  void SetFont(RVM_Font* font) { m_Font = font; }
  RVM_Font* GetFont() const { return m_Font; }
  void SetColour(uint32_t colour) { m_Colour = colour; }
  uint32_t GetColour() const { return m_Colour; }
  void SetScale(float scale) { m_Scale = scale; }
  RVM_GuiSliderEx& GetScrollBar() { return m_ScrollBar; }

  RVM_GuiSliderEx m_ScrollBar;
  RVM_Font* m_Font = nullptr;  // not owned; null takes the GUI manager's default font
  uint32_t m_Colour = 0xFF000000;
  float m_Scale = 1.0f;
  int m_MarginLeft = 16, m_MarginTop = 32, m_MarginRight = 16, m_MarginBottom = 16;
};

template <class T>
RVM_GuiTextViewerBaseTmp<T>::RVM_GuiTextViewerBaseTmp() {
  this->SetName("RVM_GuiTextViewerBaseTmp");
  m_ScrollBar.SetSize(16, 256);
  m_ScrollBar.SetVertical(true);
  this->AddChild(&m_ScrollBar);
  RVM_GuiTextViewerBaseTmp::SetSize(300, 400);
}

template <class T>
void RVM_GuiTextViewerBaseTmp<T>::SetSize(int w, int h) {
  T::SetSize(w, h);
  m_ScrollBar.SetSize(m_ScrollBar.GetSize().x, h - m_MarginTop - m_MarginBottom);
}
