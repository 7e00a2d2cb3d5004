#pragma once
// Internal to game/gui: the font styles and text placing that the host and join windows share.

#include <cstdint>

#include "core/String.h"
#include "engine/gfx/RVM_FontStyles.h"
#include "engine/gui/RVM_GuiInputText.h"
#include "engine/gui/RVM_GuiText.h"
#include "game/control/Localisation.h"

// A font style of cfg/fonts.cfg; without it null, the manager's default font.
inline RVM_Font* NamedFont(const char* name) {
  FontStyle* style = FindFontStyle(name);
  return style ? &style->font : nullptr;
}

// Places a text of that font, in white, aligned in its rectangle.
inline void PlaceWindowText(RVM_GuiText& text, int x, int y, int w, int h, const char* font, int hAlign, int vAlign,
                            const wString& content) {
  text.SetFont(NamedFont(font), 0.0f, 0xFFFFFFFFu);
  text.SetColour(0xFFFFFFFFu);
  text.SetAlignment(hAlign, vAlign);
  text.SetText(content);
  text.SetPos(x, y);
  text.SetSize(w, h);
}

// Places a one-line text input of the small font, in white, its text 15 by 6 inside.
inline void PlaceTextInput(RVM_GuiInputText& input, int x, int y, int w, int h) {
  input.SetPos(x, y);
  input.SetSize(w, h);
  input.SetFont(NamedFont("Small"));
  input.SetScale(1.0f);
  input.SetColour(0xFFFFFFFFu);
  input.SetTextPos(15, 6);
  input.SetPromptPos(0, 0);
  input.SetClipSize(0, 0);
}

// A whole number as the windows show it ("%d").
inline wString WindowNumber(int value) {
  String text;
  text.Format("%d", value);
  return wString(text.CStr());
}

// The interface text of a numbered key, such as "level_%d".
inline wString NumberedGuiText(const char* section, const char* format, int number) {
  String key;
  key.Format(format, number);
  return GetGuiText(section, key.CStr());
}
