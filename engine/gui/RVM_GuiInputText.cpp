/*
 * Implements an editable text field: keys and pasted text change a string around a caret index,
 * and Draw prints the string with a blinking caret. Characters pass the filter, the forbidden list
 * and a check for a glyph in the font before they are inserted. Vertical caret moves and mouse
 * clicks both turn a pixel width into a column by measuring prefixes in the field's font. Lines
 * are separated by newline characters, and Enter or Escape ends the input by storing a result.
 */
#include "engine/gui/RVM_GuiInputText.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Time.h"
#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "platform/win32/Clipboard.h"

int g_GuiTextInputFocus = 0;

namespace {

std::u16string Text(const wString& s) { return std::u16string(s.CStr(), size_t(s.GetLength())); }

}  // namespace

RVM_GuiInputText::RVM_GuiInputText() {
  SetName("RVM_GuiInputText");
  Clear();
}

// A field destroyed while it has the focus gets no chance to clear the flag in OnUnfocus, so it is
// cleared here.
RVM_GuiInputText::~RVM_GuiInputText() { g_GuiTextInputFocus = 0; }

void RVM_GuiInputText::Clear() {
  m_Text = u"";
  m_Caret = 0;
  RestartCaretTimer();
}

// The caret is not moved; OnChar clamps it to the new length before using it.
void RVM_GuiInputText::SetText(wString text) { m_Text = std::move(text); }
void RVM_GuiInputText::SetForbidden(wString characters) { m_Forbidden = std::move(characters); }

void RVM_GuiInputText::RestartCaretTimer() { m_CaretStart = GetTimeSinceStart(); }

bool RVM_GuiInputText::IsCaretShown() const {
  if (!m_Active) return false;
  double elapsed = GetTimeSinceStart() - m_CaretStart;
  // Shown while the whole part of the elapsed time is even: 0.7 shows it, 1.3 hides it, 2.1 shows
  // it again. Restarting the timer thus makes the caret visible at once after an edit.
  return int64_t(std::floor(elapsed)) % 2 == 0;
}

bool RVM_GuiInputText::Admits(char16_t c) const {
  // The forbidden characters are refused under every filter; filters 1 and 2 then narrow the rest
  // to ASCII letters, digits, space, underscore and hyphen.
  for (int i = 0; i < m_Forbidden.GetLength(); ++i)
    if (m_Forbidden.CStr()[i] == c) return false;
  if (m_Filter == 1 || m_Filter == 2)
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u' ' ||
           c == u'_' || c == u'-';
  return true;
}

bool RVM_GuiInputText::HasGlyph(char16_t c) const { return m_Font && m_Font->HasGlyph(c); }

void RVM_GuiInputText::ApplyReplace() {
  // Works once: the first edit drops the whole old text, later ones add to the new. Callers must
  // read m_Text again afterwards, and plain caret moves leave the request pending.
  if (!m_ReplaceOnInput) return;
  m_ReplaceOnInput = 0;
  m_Text = u"";
  m_Caret = 0;
}

bool RVM_GuiInputText::SelectFont() const {
  if (!m_Font || !m_Gfx || !m_Gfx->IsDeviceCreated() || !m_Font->GetTexture() || !m_Font->GetTexture()->HasData())
    return false;
  // The font stays current after the call; a caller that needs the earlier one must put it back,
  // as PrefixWidth does.
  m_Gfx->SetFont(m_Font, m_Scale, m_Colour);
  return true;
}

float RVM_GuiInputText::PrefixWidth(const char16_t* text, int count) const {
  if (count <= 0) return 0.0f;
  // Measured in the field's font; the font current before stays current.
  RVM_Font* previous = m_Gfx ? m_Gfx->GetFont() : nullptr;
  if (!SelectFont()) return 0.0f;
  std::u16string prefix(text, size_t(count));
  float width = float(m_Gfx->GetPrintfExtentW(u"%s", prefix.c_str()).width);
  if (previous && previous->GetTexture() && previous->GetTexture()->HasData()) m_Gfx->SetFont(previous);
  return width;
}

// Finds the first character whose right edge lies beyond the width and returns the index in front
// of it. With characters 10 wide and a width of 25, the prefixes measure 10, 20 and 30, so the
// result is begin + 2.
int RVM_GuiInputText::ColumnAt(int begin, int end, float width) const {
  const char16_t* text = m_Text.CStr();
  for (int i = begin; i < end; ++i)
    if (PrefixWidth(text + begin, i - begin + 1) > width) return i;
  return end;
}

float RVM_GuiInputText::LineHeight() const {
  if (!m_Font || m_Font->GetGlyphCount() <= 0 || !m_Font->GetGlyphRects()) return 0.0f;
  const RVM_GlyphRect& r = m_Font->GetGlyphRects()[0];
  // A scale of 0 stands for the font's own. A glyph 20 high with spacing 2 at scale 0.5 gives 11.
  float scale = m_Scale != 0.0f ? m_Scale : m_Font->scale;
  return (float(r.bottom - r.top) + m_Font->lineSpacing) * scale;
}

bool RVM_GuiInputText::MoveCaretLine(int direction) {
  std::u16string text = Text(m_Text);
  int caret = std::clamp(m_Caret, 0, int(text.size()));
  // The search starts one before the caret, since a newline at the caret ends this line rather
  // than starting it. In "ab\ncde" with the caret at 5, the line starts at 3, and moving up
  // searches columns 0 to 2. Caret 0 is handled apart because the subtraction would go below zero.
  size_t found = caret > 0 ? text.rfind(u'\n', size_t(caret - 1)) : std::u16string::npos;
  int lineStart = found == std::u16string::npos ? 0 : int(found) + 1;
  size_t endFound = text.find(u'\n', size_t(caret));
  int lineEnd = endFound == std::u16string::npos ? int(text.size()) : int(endFound);
  int begin, end;
  if (direction < 0) {
    if (lineStart == 0) return false;
    end = lineStart - 1;
    size_t previous = end > 0 ? text.rfind(u'\n', size_t(end - 1)) : std::u16string::npos;
    begin = previous == std::u16string::npos ? 0 : int(previous) + 1;
  } else {
    if (lineEnd >= int(text.size())) return false;
    begin = lineEnd + 1;
    size_t next = text.find(u'\n', size_t(begin));
    end = next == std::u16string::npos ? int(text.size()) : int(next);
  }
  float width = PrefixWidth(text.c_str() + lineStart, caret - lineStart);
  m_Caret = ColumnAt(begin, end, width);
  return true;
}

void RVM_GuiInputText::Paste() {
  std::u16string clip;
  if (!platform::IsClipboardTextAvailable() || !platform::GetClipboardText(&clip)) return;
  ApplyReplace();
  int room = m_MaxLength - m_Text.GetLength();
  if (room <= 0) return;
  // The cut comes before the filtering, so refused characters use up room too: with room for 5,
  // two refused among the first five leave 3 inserted.
  if (int(clip.size()) > room) clip.resize(size_t(room));
  std::u16string admitted;
  for (char16_t c : clip) {
    // Done before the checks, so that a tab is judged as a space.
    if (c == u'\t') c = u' ';
    if (HasGlyph(c) && Admits(c)) admitted.push_back(c);
  }
  if (admitted.empty()) return;
  std::u16string text = Text(m_Text);
  int caret = std::clamp(m_Caret, 0, int(text.size()));
  text.insert(size_t(caret), admitted);
  m_Text = text.c_str();
  m_Caret = caret + int(admitted.size());
  RestartCaretTimer();
}

RVM_GuiField* RVM_GuiInputText::OnChar(int code, int keyInfo, int extra) {
  if (RVM_GuiField* r = RVM_GuiTexField::OnChar(code, keyInfo, extra)) return r;
  // Once Enter or Escape has stored a result, further keys are ignored unless m_KeepAccepting is
  // set.
  if (extra != 0 || (m_Result != 0 && !m_KeepAccepting)) return nullptr;
  std::u16string text = Text(m_Text);
  int length = int(text.size());
  m_Caret = std::clamp(m_Caret, 0, length);
  bool restart = true;
  switch (code) {
    case kEnd: {
      size_t next = text.find(u'\n', size_t(m_Caret));
      m_Caret = next == std::u16string::npos ? length : int(next);
      break;
    }
    case kHome: {
      size_t previous = m_Caret > 0 ? text.rfind(u'\n', size_t(m_Caret - 1)) : std::u16string::npos;
      m_Caret = previous == std::u16string::npos ? 0 : int(previous) + 1;
      break;
    }
    case kBackspace:
      // With a replacement pending, this empties the text and sets the caret to 0, so the erase
      // below finds nothing more to remove.
      ApplyReplace();
      text = Text(m_Text);
      if (m_Caret > 0 && !text.empty() && m_Caret <= int(text.size())) {
        text.erase(size_t(m_Caret - 1), 1);
        m_Text = text.c_str();
        --m_Caret;
      }
      break;
    case kEnter:
      m_Result = 1;
      restart = false;
      break;
    case kEscape:
      m_Result = -1;
      restart = false;
      break;
    case kLeft:
      if (m_Caret > 0) --m_Caret;
      break;
    case kRight:
      if (m_Caret < length) ++m_Caret;
      break;
    case kUp:
    case kDown:
      restart = MoveCaretLine(code == kUp ? -1 : 1);
      break;
    case kPaste:
      // Paste restarts the timer itself when it inserts something.
      Paste();
      restart = false;
      break;
    case kDelete:
      ApplyReplace();
      text = Text(m_Text);
      if (m_Caret < int(text.size())) {
        text.erase(size_t(m_Caret), 1);
        m_Text = text.c_str();
      }
      break;
    default: {
      char16_t c = char16_t(code);
      if (!Admits(c) || !HasGlyph(c)) break;
      ApplyReplace();
      text = Text(m_Text);
      int room = m_MaxLength - int(text.size());
      // The low 16 bits of the key info are the repeat count of a held key. A count of 3 with room
      // for 2 inserts 2.
      int count = std::min(keyInfo & 0xFFFF, room);
      if (count <= 0) break;
      int caret = std::clamp(m_Caret, 0, int(text.size()));
      text.insert(size_t(caret), size_t(count), c);
      m_Text = text.c_str();
      m_Caret = caret + count;
      break;
    }
  }
  if (restart) RestartCaretTimer();
  m_Caret = std::clamp(m_Caret, 0, m_Text.GetLength());
  return nullptr;
}

RVM_GuiField* RVM_GuiInputText::OnMouse(int button, int kind, int x, int y) {
  RVM_GuiField* r = RVM_GuiTexField::OnMouse(button, kind, x, y);
  // Only left aligned text is handled, because the column is measured from m_TextX as the line's
  // left edge.
  if (r != this || button != 0 || kind != kPress || m_TextAlign != 1) return r;
  std::u16string text = Text(m_Text);
  float height = LineHeight();
  int line = height > 0.0f ? int(std::floor(float(y - m_TextY) / height)) : 0;
  int begin = 0;
  for (int i = 0; i < line; ++i) {
    size_t next = text.find(u'\n', size_t(begin));
    if (next == std::u16string::npos) break;
    begin = int(next) + 1;
  }
  size_t endFound = text.find(u'\n', size_t(begin));
  int end = endFound == std::u16string::npos ? int(text.size()) : int(endFound);
  m_Caret = ColumnAt(begin, end, float(x - m_TextX));
  RestartCaretTimer();
  return r;
}

void RVM_GuiInputText::Draw() {
  RVM_GuiTexField::Draw();
  // Font and colour are taken together and kept. Until the field has a font, HasGlyph refuses
  // every character.
  if (!m_Font && m_Gui) {
    m_Font = m_Gui->GetDefaultFont();
    m_Colour = m_Gui->GetDefaultTextColour();
  }
  if (!SelectFont()) return;
  RVM_Point origin = GetScreenPos();
  if (!m_Prompt.IsEmpty()) {
    int px = origin.x + m_PromptX, py = origin.y + m_PromptY;
    if (m_PromptAlign == 2) m_Gfx->PrintfCenteredW(px, py, u"%s", m_Prompt.CStr());
    else if (m_PromptAlign == 3) m_Gfx->PrintfRightW(px, py, u"%s", m_Prompt.CStr());
    else m_Gfx->PrintfW(px, py, u"%s", m_Prompt.CStr());
  }
  RVM_PrintfContainer& container = m_Gfx->GetTextContainer();
  container.SaveOptions();
  RVM_PrintfOptions& options = m_Gfx->GetPrintOptions();
  options.wordWrap = true;
  // Typed text is printed literally, so markup in it has no effect. The options are saved first
  // because they are shared with other printing.
  options.markup = false;
  bool caret = IsCaretShown();
  options.cursorPos = caret ? m_Caret : -1;
  // An empty text is still printed while the caret shows, as the print call is what draws the
  // caret.
  if (!m_Text.IsEmpty() || caret) {
    // Characters without a glyph are removed from a copy, so drawing does not change the stored
    // text.
    wString shown = m_Text;
    m_Font->RemoveMissingGlyphs(shown);
    int tx = origin.x + m_TextX, ty = origin.y + m_TextY;
    if (m_ClipWidth != 0 || m_ClipHeight != 0) {
      RECT clip = {tx, ty, tx + m_ClipWidth, ty + m_ClipHeight};
      if (m_TextAlign == 2) m_Gfx->PrintfInRectCenteredW(tx, ty, clip, u"%s", shown.CStr());
      else if (m_TextAlign == 3) m_Gfx->PrintfInRectRightW(tx, ty, clip, u"%s", shown.CStr());
      else m_Gfx->PrintfInRectW(tx, ty, clip, u"%s", shown.CStr());
    } else {
      if (m_TextAlign == 2) m_Gfx->PrintfCenteredW(tx, ty, u"%s", shown.CStr());
      else if (m_TextAlign == 3) m_Gfx->PrintfRightW(tx, ty, u"%s", shown.CStr());
      else m_Gfx->PrintfW(tx, ty, u"%s", shown.CStr());
    }
  }
  container.RestoreOptions();
}

void RVM_GuiInputText::OnFocus() {
  RVM_GuiTexField::OnFocus();
  g_GuiTextInputFocus = 1;
}

void RVM_GuiInputText::OnUnfocus() {
  RVM_GuiTexField::OnUnfocus();
  g_GuiTextInputFocus = 0;
}
