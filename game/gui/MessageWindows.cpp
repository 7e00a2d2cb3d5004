/*
 * Draws the error window and the fading information box, and holds the blend switches used for
 * fading. ErrorMsgGui shows one message as its first line; ShowMessage puts it there, the copy
 * button reads it back, and PassFocus drops the first queue entry. MessageBoxGui wraps its base
 * drawing in BeginGuiOpacity and EndGuiOpacity.
 */
#include "game/gui/MessageWindows.h"

#include <cmath>
#include <string>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/Localisation.h"
#include "game/gui/MenuWindowText.h"
#include "platform/win32/Clipboard.h"

// The blend mode stays set on the graphics object, so EndGuiOpacity must follow once the faded
// drawing is done.
void BeginGuiOpacity(int a) {
  if (!g_Gfx || !g_Gfx->IsDeviceCreated()) return;
  // Blend mode 7: alpha = texture factor x texture, blended by source alpha.
  g_Gfx->SetBlendMode(7, a < 0 ? 0 : (a > 255 ? 255 : a), 0);
}

void EndGuiOpacity() {
  if (!g_Gfx || !g_Gfx->IsDeviceCreated()) return;
  // Blend mode 9 with factor 0: alpha from the texture and the diffuse colour.
  g_Gfx->SetBlendMode(9, 0, 0);
}

// --- the error window --------------------------------------------------------------------------

ErrorMsgGui::ErrorMsgGui() {
  SetName("ErrorMsgGui");
  RVM_GuiTextViewerScl::SetSize(700, 400);
  // The bottom margin of 50 keeps text clear of the buttons, which Draw puts 38 above the lower
  // edge.
  SetMargins(16, 16, 16, 50);
  constexpr uint32_t kUnset = RVM_GuiFontButton::kUnsetColour;
  // The captions come from the text database once it is open (SetCaptions).
  ShowCloseButton(200, 360, 130, 30, u"");
  m_CloseButton.SetFont(NamedFont("Small"), kUnset, kUnset, kUnset);
  copyButton.SetSize(170, 30);
  copyButton.SetFont(NamedFont("Small"), kUnset, kUnset, kUnset);
  copyButton.ClearTextures(0xFFFFFFFF);
  copyButton.SetHoverHighlight(true);
  AddChild(&copyButton);
  RVM_GuiField::Show(0);
}

void ErrorMsgGui::SetCaptions() {
  m_CloseButton.SetCaption(GetGuiText("errormsg", "close"));
  copyButton.SetCaption(GetGuiText("errormsg", "copyclipbrd"));
}

void ErrorMsgGui::ShowMessage(const String& text) {
  // Read before Show(1), which would make it true. A window already open keeps its position.
  const bool wasVisible = IsVisible() != 0;
  Show(1);
  ClearText();
  AddLine(wString(text.CStr()).CStr());
  if (wasVisible) return;
  RVM_Point area = {0, 0};
  if (RVM_GuiField* parent = GetParent()) area = parent->GetSize();
  else if (RVM_Gui* gui = GetGui()) area = gui->GetScreenSize();
  SetPos((area.x - GetSize().x) / 2, GetPos().y);
}

RVM_GuiField* ErrorMsgGui::OnChar(int code, int keyInfo, int extra) {
  RVM_GuiField* taken = RVM_GuiTextViewerScl::OnChar(code, keyInfo, extra);
  if (code == 13) Show(0);
  return taken;
}

void ErrorMsgGui::Draw() {
  const RVM_Point size = GetSize();
  const RVM_Point close = m_CloseButton.GetSize();
  const int y = size.y - 38;
  m_CloseButton.SetPos((size.x - close.x) / 2, y);
  copyButton.SetPos(size.x - copyButton.GetSize().x - 20, y);
  RVM_GuiTextViewerScl::Draw();
  // TakeClicks comes first, so a click is used up even when there is no line to copy.
  if (copyButton.TakeClicks() != 0 && GetLineCount() > 0) {
    // The clipboard takes the line as 8-bit text, as the error log holds it.
    const String narrow(GetLine(0).CStr());
    const char* bytes = narrow.CStr();
    std::u16string text;
    // Where char is signed, byte 0xE9 would widen to 0xFFE9; the cast to uint8_t keeps it 0x00E9.
    for (; *bytes; ++bytes) text.push_back(char16_t(uint8_t(*bytes)));
    platform::SetClipboardText(text);
  }
}

void ErrorMsgGui::PassFocus() {
  RVM_GuiTextViewerScl::PassFocus();
  if (queue && !queue->IsEmpty()) queue->Delete(queue->GetIdAt(0));
}

// --- the information box -----------------------------------------------------------------------

MessageBoxGui::MessageBoxGui() {
  SetName("MessageBoxGui");
  m_StaysOpen = 1;
  m_AlwaysOnTop = 1;
  m_HitTest = 0;
}

void MessageBoxGui::Draw() {
  // An alpha of 0.5 gives 127.5, rounded to 128.
  if (alpha < 1.0f) BeginGuiOpacity(int(std::lround(alpha * 255.0f)));
  else EndGuiOpacity();
  RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx>::Draw();
  EndGuiOpacity();
}
