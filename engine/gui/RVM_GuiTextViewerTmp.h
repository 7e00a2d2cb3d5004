#pragma once
// A text viewer: a list of text lines laid out with the print layout (word wrap, colour
// markup, "DB:" keys and inline images), drawn inside the margins of its frame and scrolled
// by its slider and the mouse wheel. It can track the line under the cursor, show a line's
// second text in its info window, and reveal its last line character by character.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/Error.h"
#include "core/String.h"
#include "engine/gfx/RVM_PrintfContainer.h"
#include "engine/gui/RVM_GuiInfoWindowBase.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiTexFieldScaleable.h"
#include "engine/gui/RVM_GuiTextViewerBaseTmp.h"

template <class T>
class RVM_GuiTextViewerTmp : public RVM_GuiTextViewerBaseTmp<T>, public RVM_GuiInfoWindowBase {
 public:
  struct TextEntry {
    wString text;
    wString tooltip;  // the text for the info window, or empty
    float top = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
  };
  // The characters per second of the automatic scroll by default.
  static constexpr float kDefaultScrollSpeed = 10.0f;
  // The longest line AddPrintfLine keeps, in characters.
  static constexpr int kMaxLineLength = 8191;

  RVM_GuiTextViewerTmp();

  void OnShowChanged(int shown) override { RVM_GuiInfoWindowBase::OnShowChanged(shown); }
  void Show(int show) override { RVM_GuiField::Show(show); }
  void SetSize(int w, int h) override;
  void Draw() override;
  void CreateInfoWindow() override;

  // Called before each line is laid out (and before each bullet is drawn): may select
  // another font or colour for it.
  virtual void BeforeLine(int index) { (void)index; }
  virtual void Layout();

  // Appends a line and requests a layout; returns its index (-1 when the list is full).
  int AddLine(const char16_t* text);
  // Appends a printf-formatted line (at most kMaxLineLength characters; a formatting error
  // gives an empty line).
  int AddPrintfLine(const char* format, ...) BRASK_PRINTF(2, 3);
  // Removes every line, clears the layout and stops the automatic scroll.
  void ClearText();
  // Sizes the height to the laid-out text plus the margins and extra, within min and max.
  void FitHeightToText(int extra, int min, int max);
  int GetLineCount() const { return m_Lines.GetCount(); }
  TextEntry* GetEntry(int index) { return m_Lines.GetAt(index); }
  const wString& GetLine(int index) const { return m_Lines.GetAt(index)->text; }
  void MarkForLayout() { m_NeedsLayout = 1; }
  bool NeedsLayout() const { return m_NeedsLayout != 0; }
  int GetHoverLine() const { return m_HoverLine; }
  float GetScroll() const { return this->m_ScrollBar.GetValue(); }
  void SetScroll(float value) { this->m_ScrollBar.SetValue(value); }
  float GetScrollMax() const { return this->m_ScrollBar.GetMaxValue(); }
  // The reveal of the last line from now, at speed characters per second, fading over
  // window characters.
  void StartScroll(double start, float speed, float window) {
    m_ScrollStart = start;
    m_ScrollSpeed = speed;
    m_ScrollWindow = window;
  }
  // The reveal positions of the laid-out last line: its characters plus the pauses of its
  // markup (the count after its last character). Lays the text out first when it needs it.
  int GetRevealLength() {
    if (m_NeedsLayout) Layout();
    return m_Layout.charIndex;
  }
  // Whether the reveal of the last line is over offset seconds ago (or was never started).
  bool IsRevealComplete(double offset) {
    if (m_ScrollStart < 0.0) return true;
    return (Now() - m_ScrollStart - offset) * double(m_ScrollSpeed) > double(GetRevealLength());
  }
  PrintfBlock& GetLayoutBlock() { return m_Layout; }
  // The text rectangle relative to the window.
  RVM_Rect GetTextRect() const { return m_TextRect; }

  DynaMem<TextEntry, 256, 1> m_Lines;
  PrintfBlock m_Layout;
  float m_PrintValue = 0.0f;
  float m_VCentreOffset = 0.0f;
  int m_Alignment = 0;
  int m_HoverLine = -1;
  uint8_t m_NeedsLayout = 1;
  uint8_t m_TrackHover = 0;
  double m_ScrollStart = -1.0;
  float m_ScrollSpeed = kDefaultScrollSpeed;
  float m_ScrollWindow = 0.0f;
  uint8_t m_CentreVertically = 0;

 protected:
  // Selects the viewer's font (the GUI manager's default at first, with its text colour);
  // false without a device or a usable font.
  bool SelectFont();
  // The scroll range and centring that the laid-out height gives in a text area of that height.
  void ApplyOverflow(float textHeight);
  // The line whose band holds the cursor, -1 for none.
  int FindHoverLine();
  // The time the automatic scroll runs on: the GUI's frame time.
  double Now() const;

  RVM_Rect m_TextRect;
  // The laid-out text's extent.
  float m_TotalHeight = 0.0f;
  float m_TotalWidth = 0.0f;
};

extern template class RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx>;
extern template class RVM_GuiTextViewerTmp<RVM_GuiTexFieldScaleable>;
