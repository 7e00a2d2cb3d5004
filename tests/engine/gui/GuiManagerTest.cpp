/*
 * Tests the manager that owns the root field, the cursor, the queued mouse events, drag data, the
 * tooltip and the hooks. Events are queued and then handled by Run, whose first argument lets the
 * queue be processed. Each test builds its own manager, without graphics or input devices, so no
 * state of the manager passes from one test to the next. Windows belong to the tests, and the last
 * one checks what happens when they live longer than the manager.
 */
#include "engine/gui/RVM_Gui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "GuiTestSupport.h"
#include "core/Log.h"

TEST(GuiManagerTest, ConstructionAndInitValues) {
  RVM_Gui gui;
  EXPECT_STREQ(gui.GetName(), "RVM_Gui");
  EXPECT_STREQ(gui.GetRoot()->GetName(), "RVM_MainGuiField");
  EXPECT_FLOAT_EQ(gui.GetMouseSpeed(), 0.3f);
  EXPECT_EQ(gui.GetDefaultTextColour(), 0xFF000000u);
  EXPECT_EQ(gui.GetCaptionColour(1), 0xFF000000u);
  EXPECT_LT(gui.GetTime(), 0.0 + 1e9);
  // The size has to be known before Init, which places the cursor at half of it: 800 / 2 = 400 and
  // 600 / 2 = 300.
  gui.SetScreenSize(800, 600);
  gui.Init(nullptr, nullptr, nullptr);
  EXPECT_FLOAT_EQ(gui.GetMouseSpeed(), 1.0f);
  // The cursor starts at the screen centre.
  EXPECT_EQ(gui.GetMousePos().x, 400);
  EXPECT_EQ(gui.GetMousePos().y, 300);
  // The tooltip window waits hidden as a top-level window of the root.
  RVM_GuiScaleableText* tip = gui.GetToolTipWindow();
  EXPECT_EQ(tip->GetParent(), gui.GetRoot());
  EXPECT_FALSE(tip->IsVisible());
  EXPECT_EQ(tip->GetWindowLevel(), 1);
  EXPECT_FALSE(gui.IsAnyWindowOpen());
  gui.SetTime(12.5);
  EXPECT_EQ(gui.GetTime(), 12.5);
}

TEST(GuiManagerTest, MouseSpeedWithoutADeviceKeepsTheCursor) {
  HeadlessGui gui;
  gui.SetMouseWindowPos(123, 45);
  gui.SetMouseSpeed(1.0f);
  gui.SetMouseSpeed(2.5f);
  EXPECT_FLOAT_EQ(gui.GetMouseSpeed(), 2.5f);
  EXPECT_EQ(gui.GetMousePos().x, 123);
  EXPECT_EQ(gui.GetMousePos().y, 45);
  EXPECT_EQ(gui.GetWheelDelta(), 0);
  EXPECT_FALSE(gui.IsShiftDown());
}

TEST(GuiManagerTest, DragDataKeepsItsNameShort) {
  HeadlessGui gui;
  gui.SetDragData(77, "EquipmentItem");
  EXPECT_EQ(gui.GetDragSource(), 77u);
  EXPECT_STREQ(gui.GetDragName(), "EquipmentItem");
  std::string longName(300, 'n');
  // The name is cut to 127 characters, not refused.
  gui.SetDragData(5, longName.c_str());
  EXPECT_EQ(std::string(gui.GetDragName()), std::string(127, 'n'));
  // A null name clears the whole drag: the source becomes 0 although 9 was passed.
  gui.SetDragData(9, nullptr);
  EXPECT_EQ(gui.GetDragSource(), 0u);
  EXPECT_STREQ(gui.GetDragName(), "");
  // A drag image without drag source is dropped when the cursor is drawn.
  RecordingField image("image", 0, 0, 8, 8);
  gui.SetDragImageField(&image, 4, 4);
  EXPECT_EQ(gui.GetDragImageField(), &image);
  gui.Run(1, 1);
  EXPECT_EQ(gui.GetDragImageField(), nullptr);
}

// Events for unknown buttons, or of a kind the queue does not handle, must vanish without reaching
// the window under them.
TEST(GuiManagerTest, QueuedEventsOfOtherKindsAndButtonsAreSkipped) {
  HeadlessGui gui;
  g_Taken.clear();
  RecordingField window("w", 0, 0, 100, 100);
  gui.AddWindow(&window);
  gui.SetMouseWindowPos(10, 10);
  gui.QueueMouseEvent(0, 5, 10, 10);  // double-click messages are ignored
  gui.QueueMouseEvent(9, 0, 10, 10);  // no such button
  gui.QueueMouseEvent(-1, 1, 10, 10);
  gui.Run(1, 1);
  EXPECT_TRUE(g_Taken.empty());
  // A locked or disabled input leaves the queue for later.
  gui.QueueMouseEvent(1, 0, 10, 10);
  gui.LockInput();
  gui.Run(1, 1);
  EXPECT_TRUE(g_Taken.empty());
  gui.UnlockInput();
  gui.SetInputEnabled(false);
  gui.Run(1, 1);
  EXPECT_TRUE(g_Taken.empty());
  gui.SetInputEnabled(true);
  gui.Run(0, 1);
  EXPECT_TRUE(g_Taken.empty());
  gui.Run(1, 1);
  EXPECT_EQ(g_Taken, std::vector<std::string>{"w:0@10,10"});
}

// The first Run just notes the source and starts the wait. The sleep outlasts the delay set above,
// so the second Run shows the window, 10 pixels to the right of the cursor: 150 + 10 = 160.
TEST(GuiManagerTest, ATooltipShowsAfterTheHoverDelay) {
  HeadlessGui gui;
  RecordingField window("w", 100, 100, 100, 100);
  window.SetToolTip(u"Healing potion");
  gui.AddWindow(&window);
  gui.SetToolTipParams(10, 10);
  gui.SetMouseWindowPos(150, 150);
  gui.Run(1, 1);
  EXPECT_EQ(gui.GetToolTipSource(), &window);
  EXPECT_FALSE(gui.IsToolTipShown());
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  gui.Run(1, 1);
  ASSERT_TRUE(gui.IsToolTipShown());
  RVM_GuiScaleableText* tip = gui.GetToolTipWindow();
  ASSERT_EQ(tip->GetLineCount(), 1);
  EXPECT_TRUE(tip->GetLine(0) == u"Healing potion");
  EXPECT_EQ(tip->GetPos().x, 160);
  EXPECT_FALSE(window.IsToolTipChanged());
  // Moving within the field keeps it and only moves the window.
  gui.SetMouseWindowPos(180, 170);
  gui.Run(1, 1);
  EXPECT_TRUE(gui.IsToolTipShown());
  EXPECT_EQ(tip->GetPos().x, 190);
  // Off the field there is no source.
  gui.SetMouseWindowPos(500, 500);
  gui.Run(1, 1);
  EXPECT_EQ(gui.GetToolTipSource(), nullptr);
}

namespace {
int g_Clicks = 0;
void CountClick(int, RVM_GuiField*) { ++g_Clicks; }
int g_Drops = 0;
int CountDrop() { return ++g_Drops; }
}  // namespace

TEST(GuiManagerTest, HooksAreStoredAndCalled) {
  HeadlessGui gui;
  // With no hook set the call must do nothing; the count of 1 below comes from the second call
  // alone.
  gui.ClickHook(0, nullptr);
  gui.SetClickHook(CountClick);
  gui.ClickHook(1, gui.GetRoot());
  EXPECT_EQ(g_Clicks, 1);
  // SetDropHook takes its function from this global. Setting the hook must not call it, so the
  // counter stays 0, and the global is cleared so that later tests do not find it.
  g_GameDropHook = CountDrop;
  gui.SetDropHook();
  g_GameDropHook = nullptr;
  EXPECT_EQ(g_Drops, 0);
}

// Both fields are declared before the manager and so outlive it. Its destructor must clear the
// manager pointer through the whole subtree, inner included, or the calls after the block would
// use a destroyed object.
TEST(GuiManagerTest, WindowsThatOutliveTheManagerAreDetached) {
  RecordingField dialog("dialog", 0, 0, 50, 50), inner("inner", 0, 0, 5, 5);
  dialog.AddChild(&inner);
  {
    HeadlessGui gui;
    dialog.SetModal(true);
    gui.AddWindow(&dialog);
    EXPECT_EQ(gui.GetModalWindowCount(), 1);
    EXPECT_EQ(inner.GetGui(), &gui);
  }
  EXPECT_EQ(dialog.GetGui(), nullptr);
  EXPECT_EQ(inner.GetGui(), nullptr);
  EXPECT_EQ(dialog.GetParent(), nullptr);
  dialog.Show(0);  // no manager to count with any more
  // Without a manager there is no focus to take, so activation reports failure.
  EXPECT_FALSE(dialog.Activate(true));
}
