#pragma once
// A one-line text window: a wide text drawn in a font. The GUI toolkit draws it; this form
// keeps what the owners set.

#include "core/String.h"
#include "engine/gui/RVM_GuiField.h"

class RVM_Font;

class RVM_GuiText : public virtual RVM_GuiField {
 public:
  RVM_GuiText();

  void SetFont(RVM_Font* font) { m_Font = font; }
  RVM_Font* GetFont() const { return m_Font; }
  void SetText(const wString& text) { m_Text = text; }
  const wString& GetText() const { return m_Text; }

 protected:
  RVM_Font* m_Font = nullptr;  // not owned
  wString m_Text;
};
