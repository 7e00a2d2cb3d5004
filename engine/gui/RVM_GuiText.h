#pragma once
// A one-block text label drawn with a bitmap font: an optional icon before and after the
// text, alignment inside its rectangle, and a counter of the presses it took. The text may
// hold colour markup and "DB:" keys, which the print layer resolves.

#include <cstdint>

#include "core/String.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_GuiField.h"

class RVM_Font;

class RVM_GuiText : public virtual RVM_GuiField {
 public:
  RVM_GuiText();

  // The size the text takes laid out in the label's width; nothing is drawn.
  virtual RVM_Point GetTextSize();

  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override;
  void Draw() override;

  void SetText(wString text);
  wString GetText() const { return m_Text; }
  // A null font only clears the label's font (the manager's default is used again); with a
  // font, a size of 0 takes the font's current scale.
  void SetFont(RVM_Font* font, float size = 0.0f, uint32_t colour = 0xFFC8C8C8);
  RVM_Font* GetFont() const { return m_Font; }
  // Horizontal 2 centred, 3 right, else left; vertical 2 centred, 5 bottom, else top.
  void SetAlignment(int horizontal, int vertical) {
    m_HAlign = horizontal;
    m_VAlign = vertical;
  }
  // The icon before is the texture, the icon after the same image mirrored left to right.
  void SetIcons(RVM_Texture* texture);
  void SetColour(uint32_t colour) { m_Colour = colour; }
  uint32_t GetColour() const { return m_Colour; }
  void SetOffset(int x, int y) {
    m_OffsetX = x;
    m_OffsetY = y;
  }
  void SetIconShift(float shift) { m_IconShift = shift; }
  void SetStyle(uint8_t style) { m_Style = style; }
  int GetPressCount() const { return m_PressCount; }
  void ClearPressCount() { m_PressCount = 0; }

 protected:
  // The font to print with and, when it is the default one, the manager's text colour.
  RVM_Font* ResolveFont(uint32_t& colour);

  wString m_Text;
  RVM_Font* m_Font = nullptr;  // not owned; null: the manager's default font
  uint32_t m_Colour = 0xFFC8C8C8;
  RVM_Texture m_IconBefore;
  RVM_Texture m_IconAfter;
  int m_OffsetX = 0, m_OffsetY = 0;
  float m_Size = 0.0f;
  float m_IconShift = 0.5f;
  int m_PressCount = 0;
  int m_HAlign = 1;
  int m_VAlign = 4;
  uint8_t m_Style = 0;
};
