#pragma once
// A button with a text caption whose colour follows the button's state, the hover state and
// an optional blink. The colour 0xFF010203 stands for "not set": a caption whose three
// colours all hold it takes the manager's default caption colours when it is attached.

#include <cstdint>

#include "core/SmartPtr.h"
#include "core/String.h"
#include "engine/gui/RVM_GuiButton.h"

class RVM_Font;

class RVM_GuiFontButton : public RVM_GuiButton {
 public:
  static constexpr uint32_t kUnsetColour = 0xFF010203;

  RVM_GuiFontButton();

  // The size the caption takes laid out in the button's width; nothing is drawn.
  virtual RVM_Point GetCaptionSize();

  void SetGui(RVM_Gui* gui) override;
  void Draw() override;

  void SetCaption(const char16_t* caption) { m_Caption = caption ? caption : u""; }
  void SetCaption(const char* caption) { m_Caption = caption ? caption : ""; }
  void SetCaption(const wString& caption) { m_Caption = caption; }
  const wString& GetCaption() const { return m_Caption; }
  // With a font the scale becomes the font's current one.
  void SetFont(RVM_Font* font, uint32_t normal, uint32_t pressed, uint32_t hover);
  RVM_Font* GetFont() const { return m_Font; }
  void ResetScale();
  void SetScale(float scale) { m_Scale = scale; }
  // The blink colour, with a period of 0.8 s; StartBlink starts it once (until m_BlinkStart
  // is set back to -1 by StopBlink).
  void SetBlink(uint32_t colour);
  void StartBlink();
  void StopBlink() { m_BlinkStart = -1.0; }
  void SetHoverHighlight(bool on) { m_HoverHighlight = on ? 1 : 0; }
  void SetCaptionOffset(int x, int y) {
    m_CaptionOffsetX = x;
    m_CaptionOffsetY = y;
  }
  // 2 centred, 3 right, else left; the caption is always centred vertically.
  void SetCaptionAlign(int align) { m_CaptionAlign = align; }
  // Hovering that field counts as hovering this button.
  void SetLinked(RVM_GuiField* field) { m_Linked = field; }
  uint32_t GetCaptionColour(int which) const {
    return which == 1 ? m_PressedColour : which == 2 ? m_HoverColour : m_NormalColour;
  }
  // Whether the button counts as hovered for its colour and texture.
  bool IsHovered();
  // The colour the caption is drawn in now.
  uint32_t CurrentCaptionColour();

 protected:
  RVM_Font* m_Font = nullptr;  // not owned; null: the manager's default font
  uint32_t m_NormalColour = kUnsetColour;
  uint32_t m_PressedColour = kUnsetColour;
  uint32_t m_HoverColour = kUnsetColour;
  uint32_t m_BlinkColour = 0xFF000000;
  double m_BlinkPeriod = -1.0;
  double m_BlinkStart = -1.0;
  wString m_Caption;
  float m_Scale = 1.0f;
  int m_HoverHighlight = 0;
  int m_CaptionOffsetX = 0, m_CaptionOffsetY = 0;
  SmartPtr<RVM_GuiField> m_Linked;
  int m_CaptionAlign = 1;
};
