// The GUI manager driven by a mouse device: the position comes from the device's accumulated
// movement, the buttons from the manager's button callback (the device itself is not
// created, so it reports every button up).
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "core/Time.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_InputMouse.h"

namespace {

int g_Buttons[8] = {};
int ButtonState(int button) { return g_Buttons[button]; }

int g_DropHookCalls = 0;
int DropHook() {
  ++g_DropHookCalls;
  return 1;
}

class GuiMouseDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    g_Taken.clear();
    for (int& b : g_Buttons) b = 0;
    g_DropHookCalls = 0;
    gui.SetScreenSize(1024, 768);
    mouse.m_X = 0.0f;
    mouse.m_Y = 0.0f;
    gui.Init(&mouse, nullptr, nullptr);
    gui.SetButtonCallback(ButtonState);
    gui.UseAllMouseButtons();
  }
  // Moves the cursor to the screen point (x, y) through the device.
  void MoveTo(int x, int y) {
    RVM_Point p = gui.GetMousePos();
    mouse.m_X += static_cast<float>(x - p.x);
    mouse.m_Y += static_cast<float>(y - p.y);
  }
  void Frame() { gui.Run(1, 1); }
  void Button(int button, int down) {
    g_Buttons[button] = down;
    Frame();
  }

  RVM_InputMouse mouse;
  RVM_Gui gui;
};

}  // namespace

TEST_F(GuiMouseDeviceTest, TheCursorStartsCentredAndCannotLeaveTheScreen) {
  EXPECT_EQ(gui.GetMousePos().x, 512);
  EXPECT_EQ(gui.GetMousePos().y, 384);
  mouse.m_X += 5000.0f;
  EXPECT_EQ(gui.GetMousePos().x, 1023);
  mouse.m_X += 100.0f;
  EXPECT_EQ(gui.GetMousePos().x, 1023);
  mouse.m_X -= 1.0f;  // the first movement back moves the cursor at once
  EXPECT_EQ(gui.GetMousePos().x, 1022);
  mouse.m_Y -= 9000.0f;
  EXPECT_EQ(gui.GetMousePos().y, 0);
  mouse.m_Y += 3.0f;
  EXPECT_EQ(gui.GetMousePos().y, 3);
}

TEST_F(GuiMouseDeviceTest, MouseSpeedKeepsTheCursorWhereItIs) {
  MoveTo(300, 200);
  gui.SetMouseSpeed(1.0f);
  EXPECT_EQ(gui.GetMousePos().x, 300);
  gui.SetMouseSpeed(2.0f);
  EXPECT_EQ(gui.GetMousePos().x, 300);
  EXPECT_EQ(gui.GetMousePos().y, 200);
  mouse.m_X += 10.0f;  // now twice as fast
  EXPECT_EQ(gui.GetMousePos().x, 320);
}

// Speeds from the settings file ("MouseGuiSpd") and device positions of any size keep the
// cursor on the screen without overflowing the cursor arithmetic.
TEST_F(GuiMouseDeviceTest, HostileSpeedsAndPositionsKeepTheCursorOnScreen) {
  const float inf = std::numeric_limits<float>::infinity();
  const float speeds[] = {inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, 0.0f, 3.0e9f};
  const float moves[] = {0.0f, 1e30f, -1e30f, inf, -inf, 5.0f};
  for (float speed : speeds) {
    mouse.m_X = 100.0f;
    mouse.m_Y = -100.0f;
    gui.SetMouseSpeed(speed);
    for (float move : moves) {
      mouse.m_X += move;
      mouse.m_Y -= move;
      RVM_Point p = gui.GetMousePos();
      EXPECT_TRUE(p.x >= 0 && p.x < 1024 && p.y >= 0 && p.y < 768) << speed << " " << move;
      gui.SetMouseWindowPos(-2147483647 - 1, 2147483647);
      p = gui.GetMousePos();
      EXPECT_TRUE(p.x >= 0 && p.x < 1024 && p.y >= 0 && p.y < 768) << speed << " " << move;
    }
  }
  // A sane speed afterwards moves the cursor as before.
  mouse.m_X = mouse.m_Y = 0.0f;
  gui.SetMouseSpeed(1.0f);
  MoveTo(300, 200);
  EXPECT_EQ(gui.GetMousePos().x, 300);
  EXPECT_EQ(gui.GetMousePos().y, 200);
}

TEST_F(GuiMouseDeviceTest, ClicksDoubleClicksAndTheThirdClick) {
  // The double-click window counts from the program clock's start.
  double now = GetTimeSinceStart();
  if (now < 0.35) std::this_thread::sleep_for(std::chrono::duration<double>(0.35 - now));
  RecordingField window("w", 0, 0, 500, 500);
  gui.AddWindow(&window);
  MoveTo(100, 100);
  for (int i = 0; i < 3; ++i) {
    Button(0, 1);
    Button(0, 0);
  }
  EXPECT_EQ(g_Taken, (std::vector<std::string>{"w:0@100,100", "w:1@100,100", "w:4@100,100", "w:0@100,100",
                                               "w:1@100,100", "w:5@100,100", "w:0@100,100", "w:1@100,100",
                                               "w:4@100,100"}));
}

TEST_F(GuiMouseDeviceTest, ADragStartsAtASquaredDistanceOfTen) {
  RecordingField window("w", 0, 0, 500, 500);
  gui.AddWindow(&window);
  struct Case {
    int dx, dy;
    bool drags;
  } cases[] = {{4, 0, true}, {3, 1, true}, {3, 0, false}, {0, -3, false}, {-2, -3, true}};
  for (const Case& c : cases) {
    g_Taken.clear();
    MoveTo(200, 200);
    Button(0, 1);
    MoveTo(200 + c.dx, 200 + c.dy);
    Frame();
    EXPECT_EQ(gui.IsDragging(0), c.drags) << c.dx << "," << c.dy;
    if (c.drags) {
      ASSERT_EQ(g_Taken.size(), 2u);
      EXPECT_EQ(g_Taken[1], "w:2@200,200");  // the press position
    }
    Button(0, 0);
    EXPECT_FALSE(gui.IsDragging(0));
    // After a drag the release sends release and drop, otherwise release and click.
    std::string last = g_Taken.back();
    EXPECT_EQ(last.substr(0, 4), c.drags ? "w:3@" : "w:4@") << last;
    MoveTo(700, 700);  // keeps the next press from being a double click
    Button(0, 1);
    Button(0, 0);
  }
}

TEST_F(GuiMouseDeviceTest, ADropOnNoFieldCallsTheDropHookAndKeepsTheDrag) {
  gui.SetDragData(42, "EquipmentItem");
  gui.SetDropHookFunction(DropHook);
  MoveTo(100, 100);
  Button(0, 1);
  MoveTo(150, 150);
  Frame();
  Button(0, 0);
  EXPECT_EQ(g_DropHookCalls, 1);
  EXPECT_EQ(gui.GetDragSource(), 42u);
  EXPECT_STREQ(gui.GetDragName(), "EquipmentItem");
}

TEST_F(GuiMouseDeviceTest, ADropWithoutHookClearsTheDragUnlessKept) {
  gui.SetDragData(42, "EquipmentItem");
  MoveTo(100, 100);
  Button(0, 1);
  MoveTo(150, 150);
  Frame();
  Button(0, 0);
  EXPECT_EQ(gui.GetDragSource(), 0u);
  EXPECT_STREQ(gui.GetDragName(), "");
  // With the start-up's setting the drag survives the drop.
  gui.KeepDragOnDrop();
  gui.SetDragData(7, "EquipmentItem");
  Button(0, 1);
  MoveTo(300, 300);
  Frame();
  Button(0, 0);
  EXPECT_EQ(gui.GetDragSource(), 7u);
}

TEST_F(GuiMouseDeviceTest, ADragOverNoFieldIsKeptByTheRoot) {
  MoveTo(600, 600);
  Button(0, 1);
  MoveTo(640, 610);
  Frame();
  RVM_MainGuiField* root = gui.GetRoot();
  EXPECT_TRUE(root->IsDragging());
  EXPECT_EQ(root->GetDragStartPoint().x, 600);
  Button(0, 0);
  EXPECT_FALSE(root->IsDragging());
  EXPECT_EQ(root->GetDragCurrentPoint().x, 640);
  EXPECT_EQ(root->GetDragCurrentPoint().y, 610);
}

TEST_F(GuiMouseDeviceTest, TheWheelDeltaIsMeasuredFromTheLastFrame) {
  mouse.m_Z = 120;
  EXPECT_EQ(gui.GetWheelDelta(), 120);
  Frame();
  EXPECT_EQ(gui.GetWheelDelta(), 0);
  mouse.m_Z = 0;
  EXPECT_EQ(gui.GetWheelDelta(), -120);
}

TEST_F(GuiMouseDeviceTest, OnlyPolledButtonsCount) {
  RecordingField window("w", 0, 0, 500, 500);
  gui.AddWindow(&window);
  gui.SetButtonCount(2);
  MoveTo(50, 50);
  Button(4, 1);
  Button(4, 0);
  EXPECT_TRUE(g_Taken.empty());
  Button(1, 1);
  EXPECT_EQ(g_Taken, std::vector<std::string>{"w:0@50,50"});
}
