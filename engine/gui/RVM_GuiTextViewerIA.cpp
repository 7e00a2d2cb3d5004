/*
 * Adds a hover highlight, click recording and bullets to the base viewer. The base Draw finds the
 * hover line and requests a layout when it changes; that layout calls BeforeLine ahead of each
 * line, which is how the colour gets into the text. OnMouse copies the same hover line, so a click
 * refers to the line found by the last Draw.
 */
#include "engine/gui/RVM_GuiTextViewerIA.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"

RVM_GuiTextViewerIA::RVM_GuiTextViewerIA() {
  SetName("RVM_GuiTextViewerIA");
  m_TrackHover = 1;
}

void RVM_GuiTextViewerIA::BeforeLine(int index) {
  RVM_Gfx* gfx = GetGui() ? GetGui()->GetGfx() : nullptr;
  if (!gfx || !m_Font) return;
  gfx->SetFont(m_Font, m_Scale, index == m_HoverLine ? m_HighlightColour : m_Colour);
}

RVM_GuiField* RVM_GuiTextViewerIA::OnMouse(int button, int kind, int x, int y) {
  if (button == 0 && kind == kClick) m_ClickedLine = m_HoverLine;
  return RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx>::OnMouse(button, kind, x, y);
}

void RVM_GuiTextViewerIA::Draw() {
  RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx>::Draw();
  RVM_Gfx* gfx = GetGui() ? GetGui()->GetGfx() : nullptr;
  if (m_Bullet < 1 || GetLineCount() == 0 || !gfx || !gfx->IsDeviceCreated() || !SelectFont()) return;
  RVM_Point origin = GetScreenPos();
  const int top = origin.y + m_TextRect.top, bottom = origin.y + m_TextRect.bottom;
  const D3DVIEWPORT9 saved = gfx->GetViewport();
  // Only the height is narrowed: the bullets stand left of the text rectangle.
  const int viewTop = std::max(top, int(saved.Y)), viewBottom = std::min(bottom, int(saved.Y + saved.Height));
  // Nothing of the text area is visible; returning before the viewport is changed leaves nothing
  // to restore.
  if (viewBottom <= viewTop) return;
  gfx->SetViewport(int(saved.X), viewTop, int(saved.X + saved.Width), viewBottom, saved.MinZ, saved.MaxZ);
  char16_t bullet[2] = {char16_t(m_Bullet), 0};
  const float bulletWidth = float(gfx->GetPrintfExtentW(u"%s", bullet).width);
  const float spaceWidth = float(gfx->GetPrintfExtentW(u" ").width);
  // A 6-pixel bullet and a 4-pixel space put the bullet 10 pixels left of the text edge.
  const int x = origin.x + m_TextRect.left - int(std::lround(bulletWidth + spaceWidth));
  for (int i = 0; i < GetLineCount(); ++i) {
    BeforeLine(i);
    const int y = top + int(std::lround(GetEntry(i)->top)) - int(GetScroll());
    gfx->PrintfW(x, y, u"%s", bullet);
  }
  gfx->SetViewport(int(saved.X), int(saved.Y), int(saved.X + saved.Width), int(saved.Y + saved.Height), saved.MinZ,
                   saved.MaxZ);
}
