// Scroll bars, sliders and the scroll field driven by mouse events through the window layer.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "GuiWidgetSupport.h"
#include "engine/gui/RVM_GuiScrollBar.h"
#include "engine/gui/RVM_GuiScrollFieldTmp.h"
#include "engine/gui/RVM_GuiSlider.h"

namespace {

class ScrollBarTest : public WidgetTest {
 protected:
  // A vertical bar 24 x 200 at (50, 20): arrows 24 x 24 at both ends, a 152-pixel track and
  // a 30-pixel thumb, so the thumb travels 122 pixels.
  void SetUp() override {
    WidgetTest::SetUp();
    MakeTexture(thumb, 24, 30, 0xFF20A020u);
    MakeTexture(arrow, 24, 24, 0xFF2020A0u);
    MakeTexture(pressed, 24, 24, 0xFFA02020u);
    bar.SetVertical(true);
    bar.SetRect(50, 20, 74, 220);
    bar.SetScrollTextures(&thumb, &arrow, &pressed);
    gui->AddWindow(&bar);
  }
  RVM_Texture thumb, arrow, pressed;
  RVM_GuiScrollBar bar;
};

TEST_F(ScrollBarTest, TheGeometryFollowsTheThumbImage) {
  EXPECT_EQ(bar.GetSize().x, 24);
  EXPECT_EQ(bar.GetThumbLength(), 30);
  EXPECT_EQ(bar.GetButton(1).GetRect().top, 176);
  // A thumb image longer than a third of the track is cut to the third.
  RVM_Texture tall;
  MakeTexture(tall, 24, 81, 0xFF20A020u);
  bar.SetScrollTextures(&tall, &arrow, &pressed);
  EXPECT_EQ(bar.GetThumbLength(), 50);
  RVM_Texture flat;
  MakeTexture(flat, 24, 2, 0xFF20A020u);
  bar.SetScrollTextures(&flat, &arrow, &pressed);
  EXPECT_EQ(bar.GetThumbLength(), 4);
}

TEST_F(ScrollBarTest, DraggingTheThumbFollowsTheCursor) {
  struct Case {
    int toY;
    int value;
  } cases[] = {
      {20 + 24 + 15 + 61, 50},  // the thumb's centre half way along its travel
      {0, 0},                   // beyond the start: clamped
      {400, 100},               // beyond the end: clamped
      {20 + 24 + 15 + 122, 100},
      {20 + 24 + 15, 0},
  };
  for (const Case& c : cases) {
    bar.SetValue(30);
    Drag({60, 20 + bar.GetThumbOffset() + 15}, {60, c.toY});
    EXPECT_EQ(bar.GetValue(), c.value) << "to y " << c.toY;
    EXPECT_FALSE(bar.IsDragging());
    // After the release the position stays where it was.
    MoveTo(60, 100);
    EXPECT_EQ(bar.GetValue(), c.value);
  }
}

TEST_F(ScrollBarTest, ArrowClicksStepTheValue) {
  bar.SetStep(10);
  struct Case {
    int start;
    int arrowY;  // a y inside the first or the second arrow
    int value;
  } cases[] = {
      {50, 30, 40}, {50, 210, 60}, {0, 30, 0}, {100, 210, 100}, {95, 210, 100}, {3, 30, 0},
  };
  int x = 52;
  for (const Case& c : cases) {
    bar.SetValue(c.start);
    // Alternating x keeps two clicks from making a double click.
    x = x == 52 ? 70 : 52;
    Click(x, c.arrowY);
    EXPECT_EQ(bar.GetValue(), c.value) << "from " << c.start << " at y " << c.arrowY;
    EXPECT_FALSE(bar.IsDragging());
  }
  bar.SetValue(100);
  Click(60, 210);
  EXPECT_FLOAT_EQ(bar.GetPosition(), 1.0f);
}

TEST_F(ScrollBarTest, ABarTooShortForItsThumbStaysAtTheStart) {
  // 52 pixels hold the two arrows and 4 of track, less than the 30-pixel thumb: dragging
  // gives 0, never a division by a travel of 0 or less.
  bar.SetRect(50, 20, 74, 72);
  bar.SetValue(60);
  Drag({60, 46}, {120, 46});
  EXPECT_FLOAT_EQ(bar.GetPosition(), 0.0f);
}

TEST(ScrollBarRange, KeepsTheValueAndSwapsAReversedRange) {
  RVM_GuiScrollBar bar;
  bar.SetPosition(0.5f);
  EXPECT_EQ(bar.GetValue(), 50);
  bar.SetRange(0, 200);
  EXPECT_EQ(bar.GetValue(), 50);
  EXPECT_FLOAT_EQ(bar.GetPosition(), 0.25f);
  bar.SetRange(10, 0);
  EXPECT_EQ(bar.GetMin(), 0);
  EXPECT_EQ(bar.GetMax(), 10);
  EXPECT_EQ(bar.GetValue(), 10);  // 50 lies beyond the new range
  bar.SetRange(5, 5);
  EXPECT_FLOAT_EQ(bar.GetPosition(), 0.0f);
  bar.SetRange(0, 100);
  bar.SetValue(-20);
  EXPECT_FLOAT_EQ(bar.GetPosition(), 0.0f);
  bar.SetPosition(1.5f);
  EXPECT_FLOAT_EQ(bar.GetPosition(), 1.0f);
}

TEST_F(ScrollBarTest, HidingResetsThePositionOnlyWhenAsked) {
  bar.SetValue(70);
  bar.Show(0);
  bar.Show(1);
  EXPECT_EQ(bar.GetValue(), 70);
  bar.SetKeepPosition(false);
  bar.Show(0);
  EXPECT_EQ(bar.GetValue(), 0);
}

TEST_F(ScrollBarTest, LosingTheFocusEndsADrag) {
  RVM_GuiField other;
  other.SetRect(200, 20, 260, 80);
  gui->AddWindow(&other);
  Press(60, 100);
  EXPECT_TRUE(bar.IsDragging());
  gui->ActivateField(&other, true);
  EXPECT_FALSE(bar.IsDragging());
  Release(60, 100);
}

TEST_F(WidgetTest, AHorizontalScrollBarTakesTheDefaultImagesTurned) {
  RVM_Texture thumb, arrow;
  MakeTexture(thumb, 12, 40, 0xFF808080u);
  MakeTexture(arrow, 12, 12, 0xFF404040u);
  gui->SetScrollBarTextures(&arrow, &arrow, &thumb);
  RVM_GuiScrollBar bar;
  bar.SetRect(10, 10, 250, 30);
  gui->AddWindow(&bar);
  Frame();
  // The thickness is the image's width, the thumb length its height (within a third).
  EXPECT_EQ(bar.GetSize().y, 12);
  EXPECT_EQ(bar.GetSize().x, 240);
  EXPECT_EQ(bar.GetThumbLength(), 40);
  EXPECT_EQ(bar.GetButton(1).GetRect().left, 228);
  // The manager's images were not turned for good.
  float mapping[6], original[6];
  gui->GetDefaultTexture(RVM_Gui::kScrollThumb)->GetUVMapping(mapping);
  thumb.GetUVMapping(original);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(mapping[i], original[i]);
}

class SliderTest : public WidgetTest {
 protected:
  // A horizontal slider 200 x 20 at (40, 100) with a 20 x 20 knob: 180 pixels of travel.
  void SetUp() override {
    WidgetTest::SetUp();
    MakeTexture(knob, 20, 20, 0xFFE0E0E0u);
    MakeTexture(background, 8, 6, 0xFF606060u);
    slider.SetKnobTexture(&knob, 0, 0);
    slider.SetRect(40, 100, 240, 120);
    slider.SetBackgroundTexture(&background, 0, 0);
    gui->AddWindow(&slider);
    Frame();
  }
  // Drags the knob from its centre by dx pixels.
  void DragKnob(int dx) {
    RVM_Point k = slider.GetKnob().GetScreenPos();
    Drag({k.x + 10, k.y + 10}, {k.x + 10 + dx, k.y + 10});
  }
  RVM_Texture knob, background;
  RVM_GuiSlider slider;
};

TEST_F(SliderTest, DraggingTheKnobSetsTheValue) {
  struct Case {
    int steps;
    float start;
    int dx;
    float value;
  } cases[] = {
      {0, 0.0f, 90, 0.5f},    {0, 0.0f, 45, 0.25f},  {0, 0.5f, -500, 0.0f}, {0, 0.5f, 500, 1.0f},
      {5, 0.0f, 54, 0.25f},   // 0.3 of the travel snaps to the second of five steps
      {5, 0.0f, 70, 0.5f},    // 0.39 snaps to the middle
      {5, 1.0f, -30, 0.75f},  {3, 0.0f, 40, 0.0f},   {3, 0.0f, 50, 0.5f},
  };
  for (const Case& c : cases) {
    slider.SetSteps(c.steps);
    slider.SetValue(c.start);
    Frame();
    DragKnob(c.dx);
    EXPECT_FLOAT_EQ(slider.GetValue(), c.value) << c.steps << " steps from " << c.start << " by " << c.dx;
    EXPECT_FALSE(slider.IsDragging());
    // The knob sits where the value puts it.
    EXPECT_EQ(slider.GetKnob().GetPos().x, int(180 * c.value));
  }
}

TEST_F(SliderTest, APressBesideTheKnobDoesNotDrag) {
  slider.SetValue(0.0f);
  Frame();
  Drag({200, 110}, {100, 110});
  EXPECT_FLOAT_EQ(slider.GetValue(), 0.0f);
}

TEST_F(SliderTest, ValuesSetByCodeStayInTheRangeButNeedNoStep) {
  slider.SetSteps(5);
  slider.SetValue(0.3f);
  EXPECT_FLOAT_EQ(slider.GetValue(), 0.3f);
  slider.SetValue(7.0f);
  EXPECT_FLOAT_EQ(slider.GetValue(), 1.0f);
  slider.SetMaxValue(0.5f);
  EXPECT_FLOAT_EQ(slider.GetValue(), 0.5f);
  // A range given from high to low still clamps between its ends.
  slider.SetMinValue(10.0f);
  slider.SetMaxValue(0.0f);
  slider.SetValue(4.0f);
  EXPECT_FLOAT_EQ(slider.GetValue(), 4.0f);
  slider.SetValue(-1.0f);
  EXPECT_FLOAT_EQ(slider.GetValue(), 0.0f);
}

TEST_F(SliderTest, TheBackgroundSpansTheSliderAndSwapsWithTheOrientation) {
  EXPECT_EQ(slider.GetBackground().GetSize().x, 200);
  EXPECT_EQ(slider.GetBackground().GetSize().y, 6);
  slider.SetBackgroundOffset(7);
  EXPECT_EQ(slider.GetBackground().GetPos().y, 7);
  slider.SetVertical(true);
  EXPECT_EQ(slider.GetBackground().GetPos().x, 7);
  EXPECT_EQ(slider.GetBackground().GetPos().y, 0);
  // Hiding while dragging ends the drag.
  Press(slider.GetKnob().GetScreenPos().x + 5, slider.GetKnob().GetScreenPos().y + 5);
  EXPECT_TRUE(slider.IsDragging());
  slider.Show(0);
  EXPECT_FALSE(slider.IsDragging());
}

TEST_F(SliderTest, ASliderWithoutTravelKeepsItsMinimum) {
  slider.SetSize(20, 20);  // as long as the knob
  slider.SetMaxValue(4.0f);
  slider.SetValue(3.0f);
  Frame();
  Drag({50, 110}, {200, 110});
  EXPECT_FLOAT_EQ(slider.GetValue(), 0.0f);
}

class ScrollFieldTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    area.SetRect(20, 20, 220, 170);  // 200 x 150
    gui->AddWindow(&area);
  }
  RVM_GuiScrollFieldTmp<RVM_GuiField> area;
};

TEST_F(ScrollFieldTest, TheSlidersFollowTheContentSize) {
  struct Case {
    int cw, ch;
    bool h, v;
    float hMax, vMax;
    RVM_Point content;
  } cases[] = {
      {150, 100, false, false, 0, 0, {200, 150}},
      {200, 250, false, true, 24, 100, {224, 250}},  // the width range takes in the vertical slider
      {300, 150, true, false, 100, 24, {300, 174}},
      {300, 250, true, true, 124, 124, {324, 274}},
  };
  for (const Case& c : cases) {
    area.SetContentSize(c.cw, c.ch);
    EXPECT_EQ(area.GetHScroll().IsVisible() != 0, c.h) << c.cw << " x " << c.ch;
    EXPECT_EQ(area.GetVScroll().IsVisible() != 0, c.v) << c.cw << " x " << c.ch;
    EXPECT_FLOAT_EQ(area.GetHScroll().GetMaxValue(), c.hMax);
    EXPECT_FLOAT_EQ(area.GetVScroll().GetMaxValue(), c.vMax);
    EXPECT_EQ(area.GetContent().GetSize().x, c.content.x);
    EXPECT_EQ(area.GetContent().GetSize().y, c.content.y);
    EXPECT_EQ(area.GetContentSize().x, std::max(200, c.cw));
    EXPECT_EQ(area.GetContentSize().y, std::max(150, c.ch));
  }
  // Both: each slider stops short of the other, and of the gap.
  area.SetGaps(3, 5);
  area.SetContentSize(300, 250);
  EXPECT_EQ(area.GetHScroll().GetSize().x, 200 - 24 - 3);
  EXPECT_EQ(area.GetVScroll().GetSize().y, 150 - 24 - 5);
  EXPECT_EQ(area.GetVScroll().GetPos().x, 176);
  EXPECT_EQ(area.GetHScroll().GetPos().y, 126);
}

TEST_F(ScrollFieldTest, ScrollingMovesTheContentAndItsChildrenButNotTheSliders) {
  RecordingField row("row", 10, 200, 100, 20);
  area.AddChild(&row);
  EXPECT_EQ(row.GetParent(), &area.GetContent());
  area.SetContentSize(200, 400);
  Frame();
  EXPECT_EQ(area.GetContent().GetPos().y, 0);
  area.GetVScroll().SetValue(150.4f);
  area.GetHScroll().SetValue(30.0f);  // hidden, but its value still applies
  Frame();
  EXPECT_EQ(area.GetContent().GetPos().y, -150);
  EXPECT_EQ(area.GetVScroll().GetPos().y, 0);
  // The row now shows 50 pixels below the area's top.
  g_Taken.clear();
  Click(20 + 30, 20 + 55);
  ASSERT_FALSE(g_Taken.empty());
  EXPECT_EQ(g_Taken.back().rfind("row:", 0), 0u) << g_Taken.back();
  // A content that no longer needs scrolling clamps the value with its range.
  area.SetContentSize(200, 100);
  EXPECT_FLOAT_EQ(area.GetVScroll().GetValue(), 0.0f);
  // A dirty area takes its ranges anew at the next draw.
  area.GetContent().SetSize(200, 300);
  area.SetDirty();
  Frame();
  EXPECT_FLOAT_EQ(area.GetVScroll().GetMaxValue(), 150.0f);
}

class ScrollFieldWheelTest : public WidgetTest {
 protected:
  void SetUp() override { Start(true); }  // the wheel comes from the DirectInput mouse
};

TEST_F(ScrollFieldWheelTest, TheWheelScrollsTheVerticalSliderOverTheArea) {
  RVM_GuiScrollFieldTmp<RVM_GuiField> area;
  area.SetRect(20, 20, 220, 170);
  gui->AddWindow(&area);
  area.SetContentSize(200, 230);  // 80 to scroll
  MoveTo(100, 100);
  struct Case {
    int notches;
    float value;
  } cases[] = {{-1, 35}, {-5, 70}, {-1, 80}, {2, 45}, {1, 10}, {1, 0}};
  for (const Case& c : cases) {
    Wheel(c.notches);
    EXPECT_FLOAT_EQ(area.GetVScroll().GetValue(), c.value) << c.notches;
    EXPECT_EQ(area.GetContent().GetPos().y, -int(c.value));
  }
  MoveTo(300, 200);  // outside: no scroll
  Wheel(-1);
  EXPECT_FLOAT_EQ(area.GetVScroll().GetValue(), 0.0f);
}

}  // namespace
