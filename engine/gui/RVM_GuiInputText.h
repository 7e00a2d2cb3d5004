#pragma once
// An editable text with a caret: typed and pasted characters through a filter up to a
// maximum length, the navigation keys, and Enter and Escape as a result the owner polls.
// The field's texture is its background; a fixed prompt may be drawn beside the text.

#include <cstdint>

#include "core/String.h"
#include "engine/gui/RVM_GuiTexField.h"

class RVM_Font;

// 1 while a text field has the keyboard focus; the game skips its key actions meanwhile.
extern int g_GuiTextInputFocus;

class RVM_GuiInputText : public RVM_GuiTexField {
 public:
  // The codes OnChar interprets besides the characters to insert.
  enum Key {
    kEnd = 1, kHome = 2, kBackspace = 8, kEnter = 13, kLeft = 17, kUp = 18, kRight = 19, kDown = 20,
    kPaste = 22, kDelete = 24, kEscape = 27
  };

  RVM_GuiInputText();
  ~RVM_GuiInputText() override;

  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override;
  // keyInfo's low 16 bits are the repeat count; events with extra not 0 are ignored.
  RVM_GuiField* OnChar(int code, int keyInfo, int extra) override;
  void Draw() override;
  void OnFocus() override;
  void OnUnfocus() override;

  void Clear();
  wString GetText() const { return m_Text; }
  const char16_t* GetTextBuffer() const { return m_Text.CStr(); }
  // Neither moves the caret; it is kept within the text at the next key.
  void SetText(wString text);
  void SetForbidden(wString characters);
  // 1 after Enter, -1 after Escape; the owner sets it back to 0.
  int GetResult() const { return m_Result; }
  void SetResult(int result) { m_Result = result; }
  void SetMaxLength(int length) { m_MaxLength = length; }
  void SetFilter(int filter) { m_Filter = filter; }
  void ClearFilter() { m_Filter = 0; }
  void CentreText() { m_TextAlign = 2; }
  void SetTextAlign(int align) { m_TextAlign = align; }
  void SetPrompt(const wString& prompt) { m_Prompt = prompt; }
  void SetPromptAlign(int align) { m_PromptAlign = align; }
  void SetTextPos(int x, int y) {
    m_TextX = x;
    m_TextY = y;
  }
  void SetPromptPos(int x, int y) {
    m_PromptX = x;
    m_PromptY = y;
  }
  void SetClipSize(int w, int h) {
    m_ClipWidth = w;
    m_ClipHeight = h;
  }
  void SetKeepAccepting(bool keep) { m_KeepAccepting = keep ? 1 : 0; }
  void SetReplaceOnInput(bool replace) { m_ReplaceOnInput = replace ? 1 : 0; }
  void SetFont(RVM_Font* font) { m_Font = font; }
  RVM_Font* GetFont() const { return m_Font; }
  void SetColour(uint32_t colour) { m_Colour = colour; }
  void SetScale(float scale) { m_Scale = scale; }
  int GetCaret() const { return m_Caret; }
  void SetCaret(int caret) { m_Caret = caret; }
  double GetCaretStart() const { return m_CaretStart; }
  // Whether the caret is drawn at this moment: while active, in the even seconds since the
  // last key.
  bool IsCaretShown() const;

 protected:
  // Whether the filter and the forbidden characters admit c.
  bool Admits(char16_t c) const;
  bool HasGlyph(char16_t c) const;
  void ApplyReplace();
  void RestartCaretTimer();
  void Paste();
  // Moves the caret to the previous (-1) or next (1) line at the same pixel position; false
  // on the first or last line.
  bool MoveCaretLine(int direction);
  // The pixel width of the first count characters of text, in the field's font and scale.
  float PrefixWidth(const char16_t* text, int count) const;
  // The index within [begin, end) of the first character whose prefix from begin (itself
  // included) is wider than width, or end.
  int ColumnAt(int begin, int end, float width) const;
  float LineHeight() const;
  // Selects the field's font on the graphics object; false without device or font.
  bool SelectFont() const;

  wString m_Prompt;
  wString m_Text;
  int m_TextX = 10, m_TextY = 35;
  int m_PromptX = 10, m_PromptY = 10;
  int m_ClipWidth = 0, m_ClipHeight = 0;
  int m_Result = 0;
  uint8_t m_KeepAccepting = 0;
  RVM_Font* m_Font = nullptr;
  uint32_t m_Colour = 0xFF000000;
  float m_Scale = 1.0f;
  double m_CaretStart = 0.0;
  int m_MaxLength = 32;
  int m_Filter = 0;
  int m_Caret = 0;
  wString m_Forbidden;
  int m_TextAlign = 1, m_PromptAlign = 1;
  uint8_t m_ReplaceOnInput = 0;
};
