/*
 * Fits the console box to its typed text and hands focus to its input. FitSize runs at
 * construction, on focus and before each draw, so edited text gets its new height at the next
 * draw.
 */
#include "game/control/CConsoleGui.h"

#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"

CConsoleGui::CConsoleGui() {
  SetName("CConsoleGui");
  FitSize();
  input.SetPos(10, 10);
  input.HideTexture();
  input.SetTextPos(0, 0);
  input.SetPromptPos(0, 0);
  input.SetClipSize(0, 0);
  AddChild(&input);
  // The console starts closed.
  Show(0);
}

void CConsoleGui::FitSize() {
  // Without a GUI the global graphics object and a 1024x768 screen stand in: the text width is
  // then 1024 - 327 = 697, the box 717.
  RVM_Gfx* gfx = GetGui() ? GetGui()->GetGfx() : g_Gfx;
  int screenWidth = 1024, screenHeight = 768;
  if (GetGui()) {
    const RVM_Point screen = GetGui()->GetScreenSize();
    screenWidth = screen.x, screenHeight = screen.y;
  }
  const int w = screenWidth - 327;
  int h = 100;
  RVM_Font* font = input.GetFont();
  if (font && gfx && gfx->IsDeviceCreated()) {
    // The measuring call takes no font, so the input's font is selected first.
    gfx->SetFont(font, 0.0f);
    h = gfx->GetPrintfExtentInWidthW(w, u"%S", input.GetTextBuffer()).height;
    if (font->GetGlyphCount() > 0 && font->GetGlyphRects()) {
      const RVM_GlyphRect& r = font->GetGlyphRects()[0];
      const int line = int((float(r.bottom - r.top) + font->lineSpacing) * font->scale);
      // Raises a smaller measured height to one line, taken from the first glyph.
      if (line > h) h = line;
    }
  }
  const int top = GetPos().y;
  if (top + h + 30 >= screenHeight) h = screenHeight - top - 30;
  SetSize(w + 20, h + 20);
  const RVM_Point size = GetSize();
  input.SetSize(size.x - 20, size.y - 20);
}

void CConsoleGui::SetSize(int w, int h) { RVM_GuiTexFieldScaleable::SetSize(w, h); }

void CConsoleGui::Draw() {
  FitSize();
  RVM_GuiTexFieldScaleable::Draw();
}

void CConsoleGui::OnFocus() {
  FitSize();
  m_Active = 1;
  if (m_FocusedChild) m_FocusedChild->OnFocus();
  if (RVM_Gui* gui = GetGui()) gui->ActivateField(&input, true);
}
