/*
 * Shows chat lines in a window that is moved up and down so that its baseline, the bottom of the
 * text, lies where it is wanted. Draw hands the controller's clock and messages to Update, which
 * picks the lines, adds them through AddLine, fits them with FitLines and passes typed text to the
 * sender.
 */
#include "game/gui/ChatGui.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/gfx/RVM_Font.h"
#include "engine/gui/RVM_Gui.h"
#include "game/gui/GuiResources.h"
#if !BRASK_DEDICATED_SERVER
#include "game/rules/KorvexGameCtrl.h"
#endif

namespace {

constexpr uint32_t kChatWhite = 0xFFFFFFFFu;
constexpr int kMaxLineChars = 8191;

// A player's text shows as typed: each '|' is doubled so that the layout prints it instead of
// reading it as markup, and a leading text key "DB:" is not looked up ("DB?").
wString Literal(const wString& text) {
  wString out;
  if (text.GetLength() >= 3 && text.CStr()[0] == u'D' && text.CStr()[1] == u'B' && text.CStr()[2] == u':') {
    out = u"DB?";
    // The rest is treated again from its start, so "DB:DB:x" becomes "DB?DB?x".
    return out + Literal(wString(text.CStr() + 3));
  }
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c[3] = {text.CStr()[i], text.CStr()[i] == u'|' ? u'|' : u'\0', u'\0'};
    out += c;
  }
  return out;
}

}  // namespace

ChatGui::ChatGui() {
  SetName("ChatGui");
  m_WindowLevel = 0;
}

void ChatGui::BuildLayout(int screenWidth, int screenHeight) {
  SetSize(screenWidth, 800);
  SetPos(0, 0);
  const RVM_Point size = GetSize();
  RVM_Font* medium = FindStyleFont("Medium");

  input.SetSize(size.x - 20, 25);
  input.SetPos(10, size.y - 25 - 10);
  input.SetFont(medium);
  input.SetScale(1.0f);
  input.SetColour(kChatWhite);
  input.SetTextPos(0, 0);
  input.SetPromptPos(0, 0);
  input.SetClipSize(0, 0);
  input.SetKeepAccepting(false);
  input.SetMaxLength(kMaxInputLength);
  input.SetForbidden(u"\n\r\t");
  if (!input.GetParent()) AddChild(&input);

  // With the height of 800 the input starts at 765, so the baselines are 755 expanded and 790
  // collapsed. On a screen 1080 high the offset is 800 - 540 = 260, which puts the window's lower
  // edge at half the screen.
  expandedBaseline = input.GetPos().y - 10;
  collapsedBaseline = size.y - 10;
  expandedOffset = std::max(0, size.y - screenHeight / 2);

  lines.SetSize(size.x - 20, 10);
  lines.SetPos(10, 0);
  lines.SetFont(medium);
  lines.SetScale(1.0f);
  lines.SetColour(kChatWhite);
  lines.m_MarginLeft = lines.m_MarginTop = lines.m_MarginRight = lines.m_MarginBottom = 0;
  if (!lines.GetParent()) AddChild(&lines);

  SetPos(GetPos().x, -GetBaseline());
}

void ChatGui::SetWindowY(int y) { SetPos(GetPos().x, y - GetBaseline()); }

void ChatGui::AddLine(const wString& message, const wString& sender) {
  // Only lines with a sender are made literal; a message without one keeps its markup and text
  // keys.
  wString text = sender.GetLength() > 0 ? Literal(sender) + u": " + Literal(message) : message;
  if (text.GetLength() > kMaxLineChars) text = wString(std::u16string(text.CStr(), kMaxLineChars).c_str());
  lines.AddLine(text.CStr());
  lines.MarkForLayout();
}

void ChatGui::FitLines() {
  // Without margins the fitted height is the laid-out lines' height.
  lines.FitHeightToText(0, 0, 1 << 30);
  const int height = lines.GetSize().y;
  lines.SetPos(lines.GetPos().x, GetBaseline() - height);
  lines.SetScroll(std::clamp(1.0f, 0.0f, std::max(0.0f, lines.GetScrollMax())));
}

int ChatGui::LineFontHeight() const {
  RVM_Font* font = lines.GetFont();
  if (!font || font->GetGlyphCount() <= 0 || !font->GetGlyphRects()) return 0;
  const RVM_GlyphRect& r = font->GetGlyphRects()[0];
  return int((float(r.bottom - r.top) + font->lineSpacing) * font->scale);
}

void ChatGui::EnterExpanded() {
  lines.ClearText();
  // Counting from zero makes Update add the whole list again after this call.
  shownCount = 0;
  SetPos(GetPos().x, -expandedOffset);
  input.Show(1);
  if (RVM_Gui* gui = GetGui()) gui->ActivateField(&input, true);
  input.SetResult(0);
  input.Clear();
}

void ChatGui::TakeInputResult(const SendLine& send) {
  const int result = input.GetResult();
  if (result == 1 && send) send(input.GetText());
  // Any result is cleared once read, or the same text would be sent again on the next frame; only
  // 1 sends.
  if (result != 0) {
    input.SetResult(0);
    input.Clear();
  }
}

void ChatGui::SetSize(int w, int h) { RVM_GuiTexFieldEx::SetSize(w, h); }

void ChatGui::Draw() {
#if !BRASK_DEDICATED_SERVER
  if (KorvexGameCtrl* ctrl = g_KorvexGameCtrl.Get())
    Update(ctrl->GetGameClock(), ctrl->chatMessages, [ctrl](const wString& text) { ctrl->SendChatMessage(text); });
#endif
  RVM_GuiTexFieldEx::Draw();
}
