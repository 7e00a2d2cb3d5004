// The widgets drawn into the back buffer in their states, compared with stored images.
#include <gtest/gtest.h>

#include "GuiWidgetSupport.h"
#include "engine/gui/RVM_GuiInputText.h"
#include "engine/gui/RVM_GuiProgressBar.h"
#include "engine/gui/RVM_GuiScrollBar.h"
#include "engine/gui/RVM_GuiScrollFieldTmp.h"
#include "engine/gui/RVM_GuiSlider.h"
#include "engine/gui/RVM_GuiTextViewerIA.h"
#include "engine/gui/RVM_GuiTextViewerTmp.h"

namespace {

constexpr int kImageW = 160, kImageH = 120;

// The software OpenGL driver keeps two small blocks of its first draw call unreachable, which
// the leak checker of the sanitizer build reports; the images are checked without it.
#if !defined(__SANITIZE_ADDRESS__)

// A texture with a vertical gradient from top to bottom, so that a squeezed or a revealed
// image tell apart.
void MakeStripes(RVM_Gfx& gfx, RVM_Texture& texture, int w, int h) {
  gfx.CreateTexture(&texture, w, h, 4, D3DFMT_A8R8G8B8, 1);
  D3DLOCKED_RECT locked;
  texture.LockRect(locked);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch)[x] =
          (x / 4) % 2 ? 0xFFF0C040u : 0xFF4080F0u;
  texture.UnlockRect();
}

TEST_F(WidgetTest, BarsSlidersAndProgressInTheirStates) {
  RVM_Texture thumb, arrow, pressedArrow, track, knob, background, fill, barBack;
  MakeTexture(thumb, 12, 20, 0xFF30C030u);
  MakeTexture(arrow, 12, 12, 0xFF3030C0u);
  MakeTexture(pressedArrow, 12, 12, 0xFFC03030u);
  MakeTexture(track, 8, 8, 0xFF505050u);
  MakeTexture(knob, 10, 14, 0xFFE0E0E0u);
  MakeTexture(background, 8, 4, 0xFF8080A0u);
  MakeStripes(*gfx, fill, 64, 8);
  MakeTexture(barBack, 8, 8, 0xFF303030u);

  // A vertical bar three quarters down, its second arrow held.
  RVM_GuiScrollBar vertical;
  vertical.SetVertical(true);
  vertical.SetRect(4, 4, 16, 104);
  vertical.SetScrollTextures(&thumb, &arrow, &pressedArrow);
  vertical.SetTexture(&track);
  vertical.SetValue(75);
  gui->AddWindow(&vertical);
  // A horizontal bar with the manager's built-in defaults (a track, no thumb or arrow
  // images), at its start.
  RVM_GuiScrollBar horizontal;
  horizontal.SetRect(24, 4, 154, 20);
  gui->AddWindow(&horizontal);
  // A slider a third along.
  RVM_GuiSlider slider;
  slider.SetKnobTexture(&knob, 0, 0);
  slider.SetRect(24, 28, 124, 42);
  slider.SetBackgroundTexture(&background, 0, 0);
  slider.SetBackgroundOffset(5);
  slider.SetValue(1.0f / 3.0f);
  gui->AddWindow(&slider);
  // Progress bars at 0, a half and full: the fill is revealed, not squeezed.
  RVM_GuiProgressBar bars[3];
  const float progress[3] = {0.0f, 0.5f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    bars[i].SetTexture(&barBack);
    bars[i].SetFillTexture(&fill);
    bars[i].SetFillRect(2, 2, 62, 10);
    bars[i].SetProgress(progress[i]);
    bars[i].SetRect(24, 50 + 16 * i, 88, 62 + 16 * i);
    gui->AddWindow(&bars[i]);
  }
  Frame();
  PushMotion(window, 10, 100, 0, 0);
  PushButton(window, SDL_BUTTON_LEFT, true, 10, 100);
  Frame();
  ExpectImage("widgets_bars", ReadBack(kImageW, kImageH), kImageW, kImageH);
  PushButton(window, SDL_BUTTON_LEFT, false, 10, 100);
  Frame();
}

TEST_F(WidgetTest, TextInputViewerAndClippedScrollField) {
  RVM_Texture back;
  MakeTexture(back, 8, 8, 0xFF202040u);
  // A text input with its prompt, not focused: no caret.
  RVM_GuiInputText input;
  input.SetTexture(&back);
  input.SetRect(4, 4, 156, 30);
  input.SetPromptPos(4, 3);
  input.SetTextPos(4, 15);
  input.SetPrompt(u"NAME:");
  input.SetText(u"HERO 7");
  gui->AddWindow(&input);
  // An interactive viewer with wrapped lines and bullets, scrolled by 4 pixels, the cursor
  // over the third screen line of the first (wrapped) entry.
  RVM_GuiTextViewerIA viewer;
  viewer.SetTexture(&back);
  viewer.SetRect(4, 36, 100, 96);
  viewer.m_MarginTop = 6;
  viewer.m_MarginLeft = 12;
  viewer.SetSize(96, 60);
  viewer.m_Bullet = '*';
  viewer.m_HighlightColour = 0xFFFF4040u;
  viewer.AddLine(u"FIRST LINE WRAPS HERE");
  viewer.AddLine(u"SECOND");
  viewer.AddLine(u"THIRD LINE");
  for (int i = 0; i < 6; ++i) viewer.AddLine(u"MORE");
  gui->AddWindow(&viewer);
  // A scroll field whose content is larger: the child is clipped at its edges.
  RVM_GuiScrollFieldTmp<RVM_GuiField> area;
  area.SetRect(108, 36, 156, 96);
  gui->AddWindow(&area);
  RVM_GuiTexField child;
  child.SetTexture(&back);
  child.SetRect(10, 10, 90, 50);
  area.AddChild(&child);
  area.SetContentSize(100, 100);
  area.GetVScroll().SetValue(20.0f);
  area.GetHScroll().SetValue(15.0f);
  Frame();
  viewer.SetScroll(4.0f);
  const int line = gfx->GetPrintfExtentW(u"A\nA").height - gfx->GetPrintfExtentW(u"A").height;
  MoveTo(40, 36 + 6 + 2 * line + 1);
  Frame();
  ExpectImage("widgets_text", ReadBack(kImageW, kImageH), kImageW, kImageH);
}

TEST_F(WidgetTest, TheRevealFadesTheLastLine) {
  RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx> viewer;
  viewer.SetRect(0, 0, 160, 60);
  viewer.m_MarginTop = 4;
  viewer.AddLine(u"EARLIER LINE IN FULL");
  viewer.AddLine(u"0123456789ABCDEFGHIJKLMN");
  gui->AddWindow(&viewer);
  gui->SetTime(50.0);
  viewer.StartScroll(49.0, 10.0f, 10.0f);
  Frame();
  ExpectImage("widgets_reveal", ReadBack(kImageW, 40), kImageW, 40);
}

#endif

}  // namespace
