/*
 * Draws a text caption over the button logic of its base, with a colour that follows state, hover
 * and blinking. Draw and GetCaptionSize both resolve the font through the manager and apply the
 * button's own scale within a text scope. Colours come from SetFont or, if none is set by then,
 * from the manager when the button is attached.
 */
#include "engine/gui/RVM_GuiFontButton.h"

#include <cmath>

#include "core/Time.h"
#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"

RVM_GuiFontButton::RVM_GuiFontButton() { SetName("RVM_GuiFontButton"); }

void RVM_GuiFontButton::SetGui(RVM_Gui* gui) {
  RVM_GuiField::SetGui(gui);
  // One explicitly set colour is enough to keep the manager's defaults out.
  if (gui && m_NormalColour == kUnsetColour && m_PressedColour == kUnsetColour && m_HoverColour == kUnsetColour) {
    m_NormalColour = gui->GetCaptionColour(0);
    m_PressedColour = gui->GetCaptionColour(1);
    m_HoverColour = gui->GetCaptionColour(2);
  }
}

void RVM_GuiFontButton::SetFont(RVM_Font* font, uint32_t normal, uint32_t pressed, uint32_t hover) {
  m_Font = font;
  m_NormalColour = normal;
  m_PressedColour = pressed;
  m_HoverColour = hover;
  if (font) m_Scale = font->scale;
}

void RVM_GuiFontButton::ResetScale() {
  if (m_Font) m_Scale = m_Font->scale;
}

void RVM_GuiFontButton::SetBlink(uint32_t colour) {
  m_BlinkColour = colour;
  m_BlinkPeriod = 0.8;
}

void RVM_GuiFontButton::StartBlink() {
  // A negative start time means not blinking; a blink already running keeps its phase.
  if (m_BlinkStart < 0.0) m_BlinkStart = m_Gui ? m_Gui->GetTime() : GetTimeSinceStart();
}

bool RVM_GuiFontButton::IsHovered() {
  if (!m_HoverHighlight) return false;
  if (IsVisible() && IsMouseOver(true)) return true;
  // Hovering a visible linked field highlights this button too.
  RVM_GuiField* linked = m_Linked.Get();
  return linked && linked->IsVisible() && linked->IsMouseOver(true);
}

// Hover wins only while the button is up; a pressed or checked button keeps its pressed colour,
// and blinking shows only when neither applies.
uint32_t RVM_GuiFontButton::CurrentCaptionColour() {
  if (m_State == 0 && IsHovered()) return m_HoverColour;
  if (m_State == 1) return m_PressedColour;
  if (m_BlinkStart > 0.0 && m_BlinkPeriod > 0.0) {
    const double now = m_Gui ? m_Gui->GetTime() : GetTimeSinceStart();
    const double cycles = (now - m_BlinkStart) / m_BlinkPeriod;
    // The first half of each period shows the blink colour. With period 0.8 and start 10.0, time
    // 11.0 gives 1.25 cycles and phase 0.25, so blink colour; 11.3 gives phase 0.625, so normal.
    const double phase = cycles - std::floor(cycles);
    return phase <= 0.5 ? m_BlinkColour : m_NormalColour;
  }
  return m_NormalColour;
}

RVM_Point RVM_GuiFontButton::GetCaptionSize() {
  RVM_Font* font = GuiResolveFont(m_Gui, m_Font);
  if (!font) return {};
  GuiTextScope scope(m_Gfx, font, m_Scale, 0, 0);
  return scope.Measure(GetSize().x, m_Caption.CStr());
}

void RVM_GuiFontButton::Draw() {
  RVM_Font* font = m_Caption.IsEmpty() ? nullptr : GuiResolveFont(m_Gui, m_Font);
  if (font && m_Gfx) {
    const uint32_t colour = CurrentCaptionColour();
    GuiTextScope scope(m_Gfx, font, m_Scale, colour, 0);
    if (scope.IsActive()) {
      const RVM_TextSize size = m_Gfx->GetPrintfExtentW(u"%s", m_Caption.CStr());
      const RVM_Point own = GetSize();
      // Alignment 2 centres, 3 aligns right, anything else left: text 80 wide in a 200 wide button
      // starts at 60, 120 or 0.
      const int x = m_CaptionAlign == 2 ? (own.x - size.width) / 2 : m_CaptionAlign == 3 ? own.x - size.width : 0;
      const int y = (own.y - size.height) / 2;
      const RVM_Point screen = GetScreenPos();
      // The caption is passed as an argument, so percent signs in it are printed and not read as
      // formats.
      m_Gfx->PrintfW(screen.x + x + m_CaptionOffsetX, screen.y + y + m_CaptionOffsetY, u"%s", m_Caption.CStr());
    }
  }
  RVM_GuiField::Draw();
}
