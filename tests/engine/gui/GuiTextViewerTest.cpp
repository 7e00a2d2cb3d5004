// The text viewers: layout and wrapping, scrolling by wheel, hover lines, clicks, the info
// window, fitting and the automatic scroll.
#include <gtest/gtest.h>

#include "GuiWidgetSupport.h"
#include "core/Utf8.h"
#include "engine/gui/RVM_GuiScaleableText.h"
#include "engine/gui/RVM_GuiTextViewerIA.h"
#include "engine/gui/RVM_GuiTextViewerScl.h"
#include "engine/gui/RVM_GuiTextViewerTmp.h"

namespace {

using Viewer = RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx>;

class TextViewerTest : public WidgetTest {
 protected:
  void SetUp() override {
    Start(true);  // the wheel comes from the DirectInput mouse
    lineHeight = gfx->GetPrintfExtentW(u"A\nA").height - gfx->GetPrintfExtentW(u"A").height;
    advance = gfx->GetPrintfExtentW(u"AA").width - gfx->GetPrintfExtentW(u"A").width;
    glyphHeight = gfx->GetPrintfExtentW(u"A").height;
  }
  // The laid-out height of n lines: the last one ends at its glyphs.
  int Height(int lines) const { return (lines - 1) * lineHeight + glyphHeight; }
  // A viewer of 200 x 120 at (20, 20): margins 16, 32, 16, 16 give a text area of 168 x 72.
  void Place(Viewer& viewer) {
    viewer.SetRect(20, 20, 220, 140);
    gui->AddWindow(&viewer);
  }
  // A hover-tracking viewer from (20, top) to (220, bottom) whose first line has a tip.
  void PlaceWithTip(Viewer& viewer, int top, int bottom, const char16_t* line, const char16_t* tip) {
    viewer.m_TrackHover = 1;
    viewer.SetRect(20, top, 220, bottom);
    gui->AddWindow(&viewer);
    viewer.AddLine(line);
    viewer.GetEntry(0)->tooltip = tip;
  }
  int lineHeight = 0, advance = 0, glyphHeight = 0;
};

TEST_F(TextViewerTest, ATextThatFitsNeedsNoScrollBarAndIgnoresTheWheel) {
  Viewer viewer;
  Place(viewer);
  viewer.AddLine(u"ONE LINE");
  MoveTo(100, 80);
  EXPECT_FALSE(viewer.GetScrollBar().IsVisible());
  EXPECT_FLOAT_EQ(viewer.GetScrollMax(), 0.0f);
  Wheel(-1);
  EXPECT_FLOAT_EQ(viewer.GetScroll(), 0.0f);
  EXPECT_FLOAT_EQ(viewer.m_VCentreOffset, 0.0f);
  viewer.m_CentreVertically = 1;
  viewer.MarkForLayout();
  Frame();
  EXPECT_FLOAT_EQ(viewer.m_VCentreOffset, float(72 - Height(1)) / 2);
}

TEST_F(TextViewerTest, TheWheelScrollsByThirtyFivePixelsWithinTheRange) {
  Viewer viewer;
  Place(viewer);
  viewer.AddLine(u"FIRST");
  Frame();
  EXPECT_FALSE(viewer.GetScrollBar().IsVisible());
  for (int i = 0; i < 40; ++i) viewer.AddLine(u"LINE");
  MoveTo(100, 80);
  // The bar hidden while nothing was to scroll shows again, and the text is laid out
  // beside it.
  EXPECT_TRUE(viewer.GetScrollBar().IsVisible());
  Frame();
  EXPECT_EQ(viewer.GetTextRect().right, 200 - 16 - 16);
  const float range = viewer.GetScrollMax();
  ASSERT_GT(range, 105.0f);
  struct Case {
    int notches;
    float scroll;
  } cases[] = {{-1, 35}, {-3, 70}, {1, 35}, {1, 0}, {1, 0}, {-1, 35}};
  for (const Case& c : cases) {
    Wheel(c.notches);
    EXPECT_FLOAT_EQ(viewer.GetScroll(), c.scroll) << c.notches;
  }
  for (int i = 0; i < 20; ++i) Wheel(-1);
  EXPECT_FLOAT_EQ(viewer.GetScroll(), range);
  // Away from the viewer the wheel does nothing.
  MoveTo(300, 200);
  Wheel(1);
  EXPECT_FLOAT_EQ(viewer.GetScroll(), range);
}

TEST_F(TextViewerTest, LongLinesWrapAtTheTextWidth) {
  Viewer viewer;
  Place(viewer);
  // Four words of four capitals; the width decides how many fit on a line.
  struct Case {
    int width;  // of the text area, in characters
    int lines;
  } cases[] = {{30, 1}, {15, 2}, {10, 2}, {9, 2}, {8, 4}, {5, 4}};
  for (const Case& c : cases) {
    viewer.ClearText();
    viewer.SetSize(c.width * advance + 32, 200);
    viewer.AddLine(u"AAAA BBBB CCCC DDDD");
    viewer.AddLine(u"NEXT");
    Frame();
    ASSERT_EQ(viewer.GetLineCount(), 2);
    EXPECT_FLOAT_EQ(viewer.GetEntry(0)->height, float(Height(c.lines))) << c.width;
    EXPECT_FLOAT_EQ(viewer.GetEntry(1)->top, viewer.GetEntry(0)->top + float(c.lines * lineHeight)) << c.width;
  }
}

TEST_F(TextViewerTest, InteractiveLinesHighlightAndRecordClicks) {
  RVM_GuiTextViewerIA menu;
  Place(menu);
  menu.AddLine(u"FIRST");
  menu.AddLine(u"SECOND");
  menu.AddLine(u"THIRD");
  Frame();
  const int top = 20 + 32;
  struct Case {
    int y;
    int line;
  } cases[] = {{top + 1, 0}, {top + lineHeight + 1, 1}, {top + 2 * lineHeight + 1, 2}, {top + 5 * lineHeight, -1},
               {top - 3, -1}};
  int x = 60;
  for (const Case& c : cases) {
    menu.m_ClickedLine = 7;
    x = x == 60 ? 100 : 60;  // never a double click
    Click(x, c.y);
    EXPECT_EQ(menu.GetHoverLine(), c.line) << c.y;
    EXPECT_EQ(menu.m_ClickedLine, c.line) << c.y;
  }
}

TEST_F(TextViewerTest, TheInfoWindowShowsTheHoveredLinesSecondText) {
  Viewer viewer;
  PlaceWithTip(viewer, 20, 200, u"WITH TIP", u"THE TIP");
  viewer.AddLine(u"WITHOUT");
  Frame();
  EXPECT_EQ(viewer.GetInfoWindow(), nullptr);
  const int top = 20 + 32;
  MoveTo(60, top + 1);
  Frame();
  auto* info = viewer.GetInfoWindow();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->IsVisible());
  ASSERT_EQ(info->GetLineCount(), 1);
  EXPECT_TRUE(info->GetLine(0) == u"THE TIP");
  EXPECT_TRUE(info->IsAlwaysOnTop());
  // In the upper half of the screen the window hangs 16 pixels below the cursor.
  EXPECT_EQ(info->GetPos().y, top + 1 + 16);
  // 384 wide on a 320-pixel screen: kept on it against the right edge.
  EXPECT_EQ(info->GetRect().right, kScreenW);
  EXPECT_EQ(info->GetSize().y, 100);  // the minimum height
  MoveTo(60, top + lineHeight + 1);
  Frame();
  EXPECT_FALSE(info->IsVisible());
  MoveTo(60, top + 1);
  Frame();
  EXPECT_TRUE(info->IsVisible());
  viewer.Show(0);
  EXPECT_FALSE(info->IsVisible());
}

TEST_F(TextViewerTest, TheInfoWindowStandsAboveTheCursorInTheLowerHalf) {
  Viewer viewer;
  PlaceWithTip(viewer, 130, 230, u"TIP", u"BELOW");
  MoveTo(60, 130 + 32 + 1);
  Frame();
  ASSERT_NE(viewer.GetInfoWindow(), nullptr);
  EXPECT_EQ(viewer.GetInfoWindow()->GetRect().bottom, 130 + 32 + 1 - 16);
}

TEST_F(TextViewerTest, FittingViewersGrowUpToTheirMaximumAndThenScroll) {
  RVM_GuiScaleableText fitting;
  gui->AddWindow(&fitting);
  fitting.AddLine(u"SHORT");
  RVM_Point size = fitting.GetFittedSize();
  EXPECT_NEAR(size.x, gfx->GetPrintfExtentW(u"SHORT").width + 32, 1);
  EXPECT_EQ(size.y, Height(1) + 32);
  fitting.ClearText();
  for (int i = 0; i < 200; ++i) fitting.AddLine(u"A RATHER LONG LINE OF TEXT THAT WRAPS IN THE WINDOW");
  size = fitting.GetFittedSize();
  EXPECT_EQ(size.y, 512);
  EXPECT_LE(size.x, 512 + fitting.GetScrollBar().GetSize().x);
  EXPECT_GT(fitting.GetScrollMax(), 0.0f);
  // The development viewer keeps the size its owner gives it.
  RVM_GuiTextViewerScl fixed;
  fixed.SetSize(100, 80);
  gui->AddWindow(&fixed);
  fixed.AddPrintfLine("%s", "A LINE");
  EXPECT_EQ(fixed.GetFittedSize().x, 100);
  EXPECT_EQ(fixed.GetFittedSize().y, 80);
}

TEST_F(TextViewerTest, FitHeightToTextKeepsWithinItsBounds) {
  Viewer viewer;
  Place(viewer);
  struct Case {
    int lines, extra, min, max;
    int height;
  } cases[] = {{1, 0, 10, 500, -1}, {1, 4, 100, 500, 100}, {100, 0, 10, 300, 300}};
  for (const Case& c : cases) {
    viewer.ClearText();
    for (int i = 0; i < c.lines; ++i) viewer.AddLine(u"LINE");
    viewer.FitHeightToText(c.extra, c.min, c.max);
    const int expected = c.height >= 0 ? c.height : Height(c.lines) + 48 + c.extra;
    EXPECT_EQ(viewer.GetSize().y, expected) << c.lines;
    EXPECT_EQ(viewer.GetSize().x, 200);
  }
}

TEST_F(TextViewerTest, TheAutomaticScrollRevealsTheLastLineOnly) {
  Viewer viewer;
  Place(viewer);
  viewer.AddLine(u"EARLIER");
  viewer.AddLine(u"MIDDLE");
  viewer.AddLine(u"REVEALED");
  gui->SetTime(100.0);
  viewer.StartScroll(99.0, 10.0f, 10.0f);
  Frame();
  PrintfBlock& block = viewer.GetLayoutBlock();
  EXPECT_FLOAT_EQ(block.revealStart, 10.0f);
  EXPECT_FLOAT_EQ(block.revealEnd, 20.0f);
  EXPECT_EQ(block.revealParagraph, 2);
  viewer.ClearText();
  EXPECT_LT(viewer.m_ScrollStart, 0.0);
  viewer.AddLine(u"ALL");
  Frame();
  EXPECT_EQ(viewer.GetLayoutBlock().revealParagraph, -1);
}

// The reveal length counts the last line's characters and its pause codes' positions; the
// reveal is complete once the positions revealed pass it (never started counts as complete).
TEST_F(TextViewerTest, TheRevealIsCompleteOnceItPassesTheLastLinesLength) {
  Viewer viewer;
  Place(viewer);
  struct Case {
    const char16_t* line;
    int length;
  } cases[] = {{u"ABCDEFGHIJ", 10}, {u"ABC|p05DEF", 11}, {u"|cAAAABCD", 4}};
  for (const Case& c : cases) {
    viewer.ClearText();
    viewer.AddLine(u"EARLIER LINE");
    viewer.AddLine(c.line);
    EXPECT_EQ(viewer.GetRevealLength(), c.length) << WideToUtf8(c.line);
    EXPECT_TRUE(viewer.IsRevealComplete(0.0));
    gui->SetTime(100.0);
    viewer.StartScroll(100.0, 2.0f, 10.0f);
    // At 2 positions a second: not complete at length / 2 seconds, complete just after.
    gui->SetTime(100.0 + c.length / 2.0);
    EXPECT_FALSE(viewer.IsRevealComplete(0.0)) << WideToUtf8(c.line);
    gui->SetTime(100.0 + c.length / 2.0 + 0.1);
    EXPECT_TRUE(viewer.IsRevealComplete(0.0)) << WideToUtf8(c.line);
    // The offset moves the end later.
    EXPECT_FALSE(viewer.IsRevealComplete(1.0)) << WideToUtf8(c.line);
  }
}

}  // namespace

namespace {

// The fixed-size scalable viewer and the viewer on a window both close by their close button,
// which keeps its place in proportion when the window is resized.
TEST_F(TextViewerTest, CloseButtonsHideTheirViewers) {
  RVM_GuiTextViewerScl scalable;
  scalable.SetRect(20, 20, 220, 140);
  scalable.ShowCloseButton(160, 10, 30, 20, u"X");
  scalable.SetSize(400, 240);
  EXPECT_EQ(scalable.GetCloseButton().GetPos().x, 320);
  EXPECT_EQ(scalable.GetCloseButton().GetPos().y, 20);
  scalable.SetSize(200, 120);
  gui->AddWindow(&scalable);
  scalable.AddLine(u"CLOSE ME");
  Viewer windowed;
  windowed.SetRect(20, 150, 220, 230);
  windowed.ShowCloseButton(160, 10, 30, 20, u"X");
  gui->AddWindow(&windowed);
  Frame();
  ASSERT_TRUE(scalable.IsVisible());
  ASSERT_TRUE(windowed.IsVisible());
  Click(20 + 175, 20 + 20);
  Frame();
  EXPECT_FALSE(scalable.IsVisible());
  EXPECT_TRUE(windowed.IsVisible());
  Click(20 + 175, 150 + 20);
  Frame();
  EXPECT_FALSE(windowed.IsVisible());
}

}  // namespace
