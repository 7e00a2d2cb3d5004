/*
 * Parses the list of lines into one print block and draws that block scrolled. AddLine, ClearText,
 * SetSize and a changed hover line set m_NeedsLayout; the layout then runs at the start of the
 * next Draw, or earlier when a caller asks for a fitted height or the reveal length. Layout stores
 * each entry's top and height, which the hover test reads, and ends in ApplyOverflow, which sets
 * the slider's range. The slider narrows the text once it shows, so text that outgrows its area
 * takes a second layout.
 */
#include "engine/gui/RVM_GuiTextViewerTmp.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/Time.h"
#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"

template <class T>
RVM_GuiTextViewerTmp<T>::RVM_GuiTextViewerTmp() {
  this->SetName("RVM_GuiTextViewerTmp");
}

template <class T>
void RVM_GuiTextViewerTmp<T>::SetSize(int w, int h) {
  RVM_GuiTextViewerBaseTmp<T>::SetSize(w, h);
  m_NeedsLayout = 1;
}

template <class T>
int RVM_GuiTextViewerTmp<T>::AddLine(const char16_t* text) {
  int index = m_Lines.Add();
  if (index < 0) return -1;
  m_Lines.GetSlot(index)->text = text ? text : u"";
  m_NeedsLayout = 1;
  return index;
}

template <class T>
int RVM_GuiTextViewerTmp<T>::AddPrintfLine(const char* format, ...) {
  char buffer[kMaxLineLength + 1];
  buffer[0] = 0;
  if (format) {
    va_list args;
    va_start(args, format);
    // An overlong text is cut to fit and still terminated; the result is then the length it
    // wanted, so only a negative result means an error.
    int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (written < 0) buffer[0] = 0;
  }
  return AddLine(wString(buffer).CStr());
}

template <class T>
void RVM_GuiTextViewerTmp<T>::ClearText() {
  m_Lines.Clear();
  m_Layout.Clear();
  m_Layout.totalChars = -1;
  m_ScrollStart = -1.0;
  m_ScrollSpeed = kDefaultScrollSpeed;
  m_NeedsLayout = 1;
}

template <class T>
bool RVM_GuiTextViewerTmp<T>::SelectFont() {
  RVM_Gui* gui = this->GetGui();
  RVM_Gfx* gfx = gui ? gui->GetGfx() : nullptr;
  // The default font is taken once, when none is set, and its colour comes with it: a colour set
  // without a font is replaced here.
  if (!this->m_Font && gui) {
    this->m_Font = gui->GetDefaultFont();
    this->m_Colour = gui->GetDefaultTextColour();
  }
  RVM_Font* font = this->m_Font;
  if (!gfx || !gfx->IsDeviceCreated() || !font || !font->GetTexture() || !font->GetTexture()->HasData()) return false;
  gfx->SetFont(font, this->m_Scale, this->m_Colour);
  return true;
}

template <class T>
void RVM_GuiTextViewerTmp<T>::ApplyOverflow(float textHeight) {
  float overflow = m_TotalHeight - textHeight;
  RVM_GuiSliderEx& bar = this->m_ScrollBar;
  // Text 300 high in an area of 200 gives a scroll range of 100 and no offset. Text 120 high gives
  // an overflow of -80, so no range, and a 40-pixel offset when centred.
  if (overflow >= 0.0f) {
    bar.SetMaxValue(overflow);
    m_VCentreOffset = 0.0f;
  } else {
    bar.SetMaxValue(0.0f);
    m_VCentreOffset = m_CentreVertically ? -overflow * 0.5f : 0.0f;
  }
  bar.SetMinValue(0.0f);
  bar.SetValue(bar.GetValue());
}

template <class T>
void RVM_GuiTextViewerTmp<T>::Layout() {
  if (!this->GetGui()) return;
  RVM_Point size = this->RVM_GuiField::GetSize();
  int right = this->m_MarginRight;
  RVM_GuiSliderEx& bar = this->m_ScrollBar;
  // The slider takes width only while it is shown and has a range, both as the previous layout and
  // Draw left them. With a width of 400, side margins of 16 and a 20-pixel bar, the text runs from
  // 16 to 364.
  if (bar.IsVisible() && bar.GetMaxValue() != 0.0f) right += bar.GetSize().x;
  m_TextRect = {this->m_MarginLeft, this->m_MarginTop, size.x - right, size.y - this->m_MarginBottom};
  const int textWidth = m_TextRect.right - m_TextRect.left, textHeight = m_TextRect.bottom - m_TextRect.top;

  m_Layout.Clear();
  RVM_PrintfOptions& o = m_Layout.options;
  o = RVM_PrintfOptions();
  o.alignment = m_Alignment;
  o.wordWrap = true;
  o.paragraphGap = m_PrintValue;
  o.keepWords = true;
  o.width = textWidth;
  o.height = textHeight;
  o.cursorPos = -1;
  o.markup = true;
  m_Layout.totalChars = -1;

  RVM_Gui* gui = this->GetGui();
  RVM_Gfx* gfx = gui->GetGfx();
  m_TotalHeight = m_TotalWidth = 0.0f;
  if (SelectFont()) {
    for (int i = 0; i < m_Lines.GetCount(); ++i) {
      TextEntry* entry = m_Lines.GetAt(i);
      // The font is selected once before the loop and not again per line, so an override that
      // changes it for one line must also set it for the others.
      BeforeLine(i);
      RECT r = gfx->ParseTextIntoBlock(m_Layout, entry->text.CStr());
      entry->top = float(r.top);
      entry->height = float(r.bottom - r.top);
    }
    gfx->GetTextContainer().AlignLines(m_Layout);
    if (!m_Layout.lines.empty()) {
      RECT extent = gfx->GetTextContainer().GetExtent(m_Layout, 0, -1);
      m_TotalHeight = float(extent.bottom - extent.top);
      m_TotalWidth = float(extent.right - extent.left);
    }
  }
  m_NeedsLayout = 0;
  ApplyOverflow(float(textHeight));
}

template <class T>
void RVM_GuiTextViewerTmp<T>::FitHeightToText(int extra, int min, int max) {
  if (m_NeedsLayout) Layout();
  int needed = int(m_TotalHeight) + this->m_MarginTop + this->m_MarginBottom + extra;
  // Text of 180 with margins of 16 and 16 and an extra of 8 needs 220, which a max of 200 cuts to
  // 200. min is tested first, so it wins if it exceeds max.
  int height = needed < min ? min : (needed < max ? needed : max);
  this->SetSize(this->RVM_GuiField::GetSize().x, height);
}

template <class T>
double RVM_GuiTextViewerTmp<T>::Now() const {
  RVM_Gui* gui = this->GetGui();
  return gui ? gui->GetTime() : GetTimeSinceStart();
}

template <class T>
int RVM_GuiTextViewerTmp<T>::FindHoverLine() {
  RVM_Gui* gui = this->GetGui();
  if (!gui || !this->IsVisible() || !this->IsMouseOver(false)) return -1;
  RVM_Point local = this->GetLocalMousePos();
  if (local.x < m_TextRect.left || local.x >= m_TextRect.right || local.y < m_TextRect.top ||
      local.y >= m_TextRect.bottom)
    return -1;
  float y = float(local.y - m_TextRect.top);
  float scroll = GetScroll();
  for (int i = 0; i < m_Lines.GetCount(); ++i) {
    const TextEntry* entry = m_Lines.GetAt(i);
    // Entry tops are unscrolled: with a scroll of 30, a line at top 40 and height 16 covers y from
    // 10 up to, but not including, 26.
    float top = entry->top - scroll;
    if (y >= top && y < top + entry->height) return i;
  }
  return -1;
}

template <class T>
void RVM_GuiTextViewerTmp<T>::Draw() {
  if (m_NeedsLayout) Layout();
  if (m_TrackHover) {
    int hover = FindHoverLine();
    if (hover != m_HoverLine) {
      m_HoverLine = hover;
      // The layout above has already run, so the new hover line reaches the text's colours in the
      // next Draw.
      m_NeedsLayout = 1;
    }
  }
  RVM_GuiSliderEx& bar = this->m_ScrollBar;
  RVM_Point size = this->RVM_GuiField::GetSize();
  bar.SetPos(size.x - this->m_MarginRight / 2 - bar.GetSize().x, this->m_MarginTop);
  RVM_Gui* gui = this->GetGui();
  int wheel = GuiWheelScroll(gui);
  if (wheel != 0 && this->IsVisible() && this->IsMouseOver(false)) bar.SetValue(bar.GetValue() + float(wheel));
  // The scroll bar shows while there is something to scroll. Shown again, it narrows the
  // text, so the text is laid out anew.
  if (bar.GetMaxValue() == 0.0f) {
    bar.Show(0);
  } else if (!bar.IsVisible()) {
    bar.Show(1);
    m_NeedsLayout = 1;
  }

  RVM_GuiTextViewerBaseTmp<T>::Draw();

  if (m_ScrollStart >= 0.0 && m_Lines.GetCount() > 0) {
    // At 10 characters per second, 2 seconds after the start, with a window of 5, the reveal runs
    // from 20 to 25. The paragraph index below restricts it to the last line.
    float from = m_ScrollSpeed * float(Now() - m_ScrollStart);
    m_Layout.revealStart = from;
    m_Layout.revealEnd = from + m_ScrollWindow;
    m_Layout.revealParagraph = m_Lines.GetCount() - 1;
  } else {
    m_Layout.revealParagraph = -1;
  }

  RVM_Gfx* gfx = gui ? gui->GetGfx() : nullptr;
  if (gfx && gfx->IsDeviceCreated() && !m_Layout.lines.empty()) {
    RVM_Point origin = this->GetScreenPos();
    gfx->RenderTextBlock(m_Layout, origin.x + this->m_MarginLeft,
                         origin.y + this->m_MarginTop + int(std::lround(m_VCentreOffset)), 0, int(GetScroll()));
  }

  const TextEntry* hovered = m_HoverLine >= 0 ? m_Lines.GetAt(m_HoverLine) : nullptr;
  if (this->IsVisible() && hovered && !hovered->tooltip.IsEmpty() && this->IsMouseOver(false)) {
    if (!m_InfoWindow) CreateInfoWindow();
    ShowInfoWindow(true);
    SetInfoText(hovered->tooltip.CStr());
    PositionInfoWindow();
  } else if (m_InfoWindow) {
    ShowInfoWindow(false);
  }
}

template <class T>
void RVM_GuiTextViewerTmp<T>::CreateInfoWindow() {
  RVM_GuiInfoWindowBase::CreateInfoWindow();
  m_InfoOffsetX = this->m_MarginLeft;
  SetInfoFont(this->m_Font, this->m_Scale, this->m_Colour);
}

// The member bodies exist only in this file, so a viewer over another base type needs its
// instantiation here and the matching extern declaration in the header.
template class RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx>;
template class RVM_GuiTextViewerTmp<RVM_GuiTexFieldScaleable>;
