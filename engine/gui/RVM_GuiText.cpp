#include "engine/gui/RVM_GuiText.h"

#include <cmath>
#include <utility>

#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"

namespace {

int RoundHalfAway(float value) { return static_cast<int>(std::lround(value)); }

}  // namespace

RVM_GuiText::RVM_GuiText() {
  SetName("RVM_GuiText");
  m_WindowLevel = 0;
}

void RVM_GuiText::SetText(wString text) {
  if (text.CStr() != m_Text.CStr()) m_Text = std::move(text);
}

void RVM_GuiText::SetFont(RVM_Font* font, float size, uint32_t colour) {
  m_Font = font;
  if (!font) return;
  m_Size = size != 0.0f ? size : font->scale;
  m_Colour = colour;
}

void RVM_GuiText::SetIcons(RVM_Texture* texture) {
  GuiShare(m_IconBefore, texture);
  GuiShare(m_IconAfter, texture);
  if (!m_IconAfter.HasData()) return;
  // The image's columns from the right edge back to the left one.
  m_IconAfter.SetSourceRect(m_IconAfter.GetWidth(), 0, 0, m_IconAfter.GetHeight());
  texture->ResetSourceRect();
}

RVM_Font* RVM_GuiText::ResolveFont(uint32_t& colour) {
  bool usedDefault = false;
  RVM_Font* font = GuiResolveFont(m_Gui, m_Font, &usedDefault);
  colour = usedDefault && m_Gui ? m_Gui->GetDefaultTextColour() : m_Colour;
  return font;
}

RVM_Point RVM_GuiText::GetTextSize() {
  uint32_t colour = 0;
  RVM_Font* font = ResolveFont(colour);
  if (!font) return {};
  GuiTextScope scope(m_Gfx, font, m_Size, colour, m_Style);
  return scope.Measure(GetSize().x, m_Text.CStr());
}

RVM_GuiField* RVM_GuiText::OnMouse(int button, int kind, int x, int y) {
  if (kind == kPress) ++m_PressCount;
  return RVM_GuiField::OnMouse(button, kind, x, y);
}

void RVM_GuiText::Draw() {
  RVM_GuiField::Draw();
  uint32_t colour = 0;
  RVM_Font* font = ResolveFont(colour);
  if (!font || !m_Gfx) return;
  GuiTextScope scope(m_Gfx, font, m_Size, colour, m_Style);
  if (!scope.IsActive()) return;
  const RVM_Point text = scope.Measure(GetSize().x, m_Text.CStr());
  const RVM_Rect screen = GetScreenRect();
  int x = screen.left + m_OffsetX, y = screen.top + m_OffsetY;

  // Half a space of the current font (at its scale) between the text and each icon.
  int half = 0;
  if (m_IconBefore.HasData() || m_IconAfter.HasData()) {
    const int space = scope.Measure(0, u"I I").x - scope.Measure(0, u"II").x;
    half = RoundHalfAway(static_cast<float>(space) * 0.5f);
  }
  auto iconRect = [&](RVM_Texture& icon, int left) {
    const int iw = static_cast<int>(icon.GetImageWidth()), ih = static_cast<int>(icon.GetImageHeight());
    const int top = y + (text.y - ih) / 2 - RoundHalfAway(static_cast<float>(ih - text.y) * m_IconShift);
    return RVM_Rect{left, top, left + iw, top + ih};
  };
  const int w = screen.right - screen.left, h = screen.bottom - screen.top;
  const int dx = m_HAlign == 2 ? (w - text.x) / 2 : m_HAlign == 3 ? w - text.x : 0;
  const int dy = m_VAlign == 2 ? (h - text.y) / 2 : m_VAlign == 5 ? h - text.y : 0;
  x += dx;
  y += dy;
  RVM_Rect before{}, after{};
  if (m_IconBefore.HasData()) before = iconRect(m_IconBefore, x - static_cast<int>(m_IconBefore.GetImageWidth()) - half);
  if (m_IconAfter.HasData()) after = iconRect(m_IconAfter, x + text.x + half);

  if (!m_Text.IsEmpty()) {
    RECT clip{screen.left, screen.top, screen.right, screen.bottom};
    m_Gfx->PrintfInRectW(x, y, clip, u"%s", m_Text.CStr());
  }
  if (m_IconBefore.HasData()) GuiDrawTexture(m_Gfx, m_IconBefore, before.left, before.top, before.right, before.bottom, 0xFFFFFFFF);
  if (m_IconAfter.HasData()) GuiDrawTexture(m_Gfx, m_IconAfter, after.left, after.top, after.right, after.bottom, 0xFFFFFFFF);
}
