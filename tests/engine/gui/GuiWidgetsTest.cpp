// The labels, buttons and windows driven by the mouse: button presses arrive as SDL events,
// become window messages of the platform layer and reach the GUI manager through a window
// procedure as the game's does; drags come from a mouse device's movement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "KeyboardWindow.h"
#include "SdlTestEvents.h"
#include "core/KeyNames.h"
#include "engine/gui/Controls.h"
#include "engine/gui/RVM_GuiButton.h"
#include "engine/gui/RVM_GuiFontButton.h"
#include "engine/gui/RVM_GuiTexButton.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiTexFieldScaleable.h"
#include "engine/gui/RVM_GuiText.h"
#include "engine/gui/RVM_Input.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "platform/dinput/ScanCodes.h"

using namespace platform;

namespace {

// A window procedure is a plain function and cannot capture the fixture, so it finds the manager
// through this pointer. While it is null, every message goes to the default procedure.
RVM_Gui* g_TestGui = nullptr;
std::vector<std::string> g_Hooked;

// Stores one "name:value" entry per call, so a test can compare the order, number and values of
// the calls at once, for example "RVM_GuiButton:0".
void RecordClickHook(int value, RVM_GuiField* field) {
  g_Hooked.push_back(std::string(field->GetName()) + ":" + std::to_string(value));
}

// The game's window procedure forwards these mouse messages to the GUI manager.
LRESULT GuiWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (g_TestGui) {
    int x = GetXLParam(lParam), y = GetYLParam(lParam);
    switch (message) {
      case WM_MOUSEMOVE: g_TestGui->SetMouseWindowPos(x, y); return 0;
      // The first argument is the button, 0 for left and 1 for right; the second is 0 for down and
      // 1 for up.
      case WM_LBUTTONDOWN: g_TestGui->QueueMouseEvent(0, 0, x, y); return 0;
      case WM_LBUTTONUP: g_TestGui->QueueMouseEvent(0, 1, x, y); return 0;
      case WM_RBUTTONDOWN: g_TestGui->QueueMouseEvent(1, 0, x, y); return 0;
      case WM_RBUTTONUP: g_TestGui->QueueMouseEvent(1, 1, x, y); return 0;
      default: break;
    }
  }
  return DefWindowProc(window, message, wParam, lParam);
}

class GuiWidgetsTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion inside a helper leaves only that helper; the macro makes SetUp return as
    // well, so nothing below runs without a window.
    ASSERT_NO_FATAL_FAILURE(OpenPopupWindow(window, "BraskGuiWidgetsTest", "widgets", 320, 200, GuiWindowProc));
    DrainMessages();
    gui.SetScreenSize(320, 200);
    // With no mouse device the cursor position comes from SetMouseWindowPos, that is from the
    // window messages.
    gui.Init(nullptr, nullptr, nullptr);
    gui.SetClickHook(RecordClickHook);
    // Set only after the start-up messages are drained and the manager is initialised, so the
    // first input it sees is the test's own.
    g_TestGui = &gui;
    g_Hooked.clear();
  }
  void TearDown() override {
    // Cleared before the window is destroyed, so that the messages of its destruction no longer
    // reach the manager.
    g_TestGui = nullptr;
    DestroyWindow(window);
    DrainMessages();
  }
  // Dispatches the waiting messages to the window procedure, then runs a GUI frame.
  void Frame() {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
    gui.Run(1, 1);
  }
  void MoveTo(int x, int y) {
    PushMotion(window, x, y, 0, 0);
    Frame();
  }
  // The motion is queued ahead of the button, so the cursor is already at the point when the press
  // arrives; both are handled in the same frame.
  void Press(int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    PushMotion(window, x, y, 0, 0);
    PushButton(window, button, true, x, y);
    Frame();
  }
  void Release(int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    PushMotion(window, x, y, 0, 0);
    PushButton(window, button, false, x, y);
    Frame();
  }
  void Click(int x, int y) {
    Press(x, y);
    Release(x, y);
    // Keeps the next press from counting as a double click.
    MoveTo(x < 160 ? 300 : 5, 190);
  }

  HWND window = nullptr;
  RVM_Gui gui;
};

}  // namespace

TEST_F(GuiWidgetsTest, APushButtonClicksOnlyWhenReleasedOnIt) {
  // The buttons differ in where the press and the release fall: the button spans x 20 to 70 on the
  // screen, so 30 and 40 are on it and 150 is beside it.
  const struct {
    const char* name;
    int pressX, releaseX;
    bool enabled;
    int clicks;
    std::vector<std::string> hooked;
  } cases[] = {
      {"inside", 30, 40, true, 1, {"RVM_GuiButton:0"}},
      {"released outside", 30, 150, true, 0, {"RVM_GuiButton:0"}},
      {"pressed outside", 150, 30, true, 0, {}},
      {"disabled", 30, 40, false, 0, {}},
  };
  for (const auto& c : cases) {
    RVM_GuiField panel;
    panel.SetRect(10, 10, 210, 110);
    RVM_GuiButton button;
    button.SetRect(10, 10, 60, 40);  // (20, 20) to (70, 50) on the screen
    panel.AddChild(&button);
    gui.AddWindow(&panel);
    button.SetEnabled(c.enabled);
    // The list outlives a pass of the loop; without this the entries of the case before would be
    // compared too.
    g_Hooked.clear();
    Press(c.pressX, 30);
    // Only a press on the enabled button holds it down: x 30 gives state 1, x 150 or a disabled
    // button gives 0.
    EXPECT_EQ(button.GetState(), c.enabled && c.pressX < 70 ? 1 : 0) << c.name;
    Release(c.releaseX, 30);
    EXPECT_EQ(button.GetState(), 0) << c.name;
    EXPECT_EQ(button.TakeClicks(), c.clicks) << c.name;
    // The hook also runs when the held button is released outside, although no click is counted
    // then; a press that never took hold runs no hook.
    EXPECT_EQ(g_Hooked, c.hooked) << c.name;
    MoveTo(300, 190);
  }
}

TEST_F(GuiWidgetsTest, ADisabledButtonStillTakesTheEvent) {
  RVM_GuiButton button;
  button.SetRect(20, 20, 70, 50);
  gui.AddWindow(&button);
  button.SetEnabled(false);
  // The state is set by hand, because a disabled button does not go down from the mouse. The
  // release must then leave it at 1 and count nothing, yet still report the button as the taker.
  button.SetState(1);
  RVM_GuiField* taken = button.OnMouse(0, RVM_GuiField::kRelease, 30, 30);
  EXPECT_EQ(taken, &button);
  EXPECT_EQ(button.GetState(), 1);
  EXPECT_EQ(button.GetClickCount(), 0);
}

TEST_F(GuiWidgetsTest, ClicksAddUpUntilTheOwnerReadsThem) {
  RVM_GuiButton button;
  button.SetRect(20, 20, 70, 50);
  gui.AddWindow(&button);
  Click(30, 30);
  Click(40, 40);
  // TakeClicks returns the count and sets it back to 0, so the second call finds nothing.
  EXPECT_EQ(button.TakeClicks(), 2);
  EXPECT_EQ(button.TakeClicks(), 0);
}

TEST_F(GuiWidgetsTest, AToggleButtonFlipsOnEveryPress) {
  RVM_GuiButton toggle;
  toggle.SetRect(20, 20, 70, 50);
  toggle.SetToggle(true);
  gui.AddWindow(&toggle);
  const int expected[] = {1, 0, 1};
  for (int state : expected) {
    Press(30, 30);
    EXPECT_EQ(toggle.GetState(), state);
    Release(30, 30);
    EXPECT_EQ(toggle.GetState(), state);  // the release changes nothing
    MoveTo(300, 190);
  }
  EXPECT_EQ(toggle.TakeClicks(), 3);
  // The hook gets 1 for each press, even the second one, which leaves the state at 0: for a toggle
  // button the value is not its state.
  EXPECT_EQ(g_Hooked, (std::vector<std::string>{"RVM_GuiButton:1", "RVM_GuiButton:1", "RVM_GuiButton:1"}));
  // Hiding keeps a checked toggle button checked; a pushed push button goes up.
  toggle.Show(0);
  EXPECT_TRUE(toggle.IsChecked());
  RVM_GuiButton push;
  push.SetState(1);
  push.Show(0);
  EXPECT_EQ(push.GetState(), 0);
}

TEST_F(GuiWidgetsTest, ARadioGroupKeepsOneButtonChecked) {
  RVM_GuiField panel;
  panel.SetRect(0, 0, 320, 200);
  RVM_GuiButton a, b, c;
  RVM_GuiButton* buttons[] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    buttons[i]->SetRect(10 + 50 * i, 10, 50 + 50 * i, 40);
    panel.AddChild(buttons[i]);
  }
  gui.AddWindow(&panel);
  // Each further button joins the first: the chain becomes a, c, b; the last joined is checked.
  RVM_GuiButton::JoinGroup(&b, &a);
  RVM_GuiButton::JoinGroup(&c, &a);
  // A joining button is inserted directly behind the one named: b gives a, b, then c goes in
  // between.
  EXPECT_EQ(a.GetGroupNext(), &c);
  EXPECT_EQ(c.GetGroupNext(), &b);
  EXPECT_EQ(b.GetGroupPrev(), &c);
  // Lists the states in the order a, b, c, not in the order of the chain.
  auto states = [&] { return std::to_string(a.GetState()) + std::to_string(b.GetState()) + std::to_string(c.GetState()); };
  EXPECT_EQ(states(), "001");
  // The buttons span x 10 to 50, 60 to 100 and 110 to 150, so 70 hits b, 20 hits a and 120 hits c.
  // The repeated 20 shows that pressing the checked button does not uncheck it.
  const struct {
    int x;
    const char* after;
  } presses[] = {{70, "010"}, {20, "100"}, {20, "100"}, {120, "001"}};
  for (const auto& p : presses) {
    Click(p.x, 20);
    EXPECT_EQ(states(), p.after) << p.x;
  }
  // The press on the already checked button counts as a click too, hence 4 for three changes.
  // Reading the counts also resets them for the check of b below.
  EXPECT_EQ(a.TakeClicks() + b.TakeClicks() + c.TakeClicks(), 4);
  RVM_GuiButton::Check(&b, true);
  EXPECT_EQ(states(), "010");
  EXPECT_EQ(b.GetClickCount(), 1);
  // Any member can stand for the group: called with a, it unchecks b.
  RVM_GuiButton::ClearGroupStates(&a, false);
  EXPECT_EQ(states(), "000");
}

TEST_F(GuiWidgetsTest, ALabelCountsPressesOfEveryButton) {
  RVM_GuiText label;
  label.SetRect(20, 20, 120, 40);
  gui.AddWindow(&label);
  EXPECT_EQ(label.GetWindowLevel(), 0);  // a label is never a movable window
  Press(30, 30);
  Release(30, 30);
  Press(30, 30, SDL_BUTTON_RIGHT);
  Release(30, 30, SDL_BUTTON_RIGHT);
  // This point lies outside the label, so the count stays at the left and the right press;
  // releases add nothing.
  Press(200, 100);
  EXPECT_EQ(label.GetPressCount(), 2);
  RVM_GuiText fresh;
  EXPECT_EQ(fresh.GetWindowLevel(), 0);
  EXPECT_STREQ(fresh.GetName(), "RVM_GuiText");
}

TEST_F(GuiWidgetsTest, CaptionColoursTakeTheDefaultsOnlyWhenNoneIsSet) {
  gui.SetCaptionColours(0xFFFFFFFF, 0xFFAAAAAA, 0xFFFFFFF0);
  constexpr uint32_t kUnset = RVM_GuiFontButton::kUnsetColour;
  // The defaults are all or nothing: a single colour of the button's own keeps the other two at
  // kUnsetColour instead of filling them in.
  const struct {
    uint32_t normal, pressed, hover;
    uint32_t expected[3];
  } cases[] = {
      {kUnset, kUnset, kUnset, {0xFFFFFFFF, 0xFFAAAAAA, 0xFFFFFFF0}},
      {0xFF102030, 0xFF405060, 0xFF708090, {0xFF102030, 0xFF405060, 0xFF708090}},
      {0xFF102030, kUnset, kUnset, {0xFF102030, kUnset, kUnset}},
      {kUnset, kUnset, 0xFF708090, {kUnset, kUnset, 0xFF708090}},
  };
  for (const auto& c : cases) {
    RVM_GuiFontButton button;
    button.SetFont(nullptr, c.normal, c.pressed, c.hover);
    gui.AddWindow(&button);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(button.GetCaptionColour(i), c.expected[i]) << std::hex << c.normal << " " << i;
  }
}

TEST_F(GuiWidgetsTest, ACaptionBlinksInHalfPeriods) {
  RVM_GuiFontButton button;
  button.SetFont(nullptr, 0xFF000001, 0xFF000002, 0xFF000003);
  gui.AddWindow(&button);
  button.SetBlink(0xFF0000BB);
  gui.SetTime(10.0);
  button.StartBlink();
  gui.SetTime(20.0);
  button.StartBlink();  // a running blink keeps its start
  // Counted from the start at 10.0, the times fit a half period of 0.4: 10.3 is in the first half
  // (blink colour), 10.5 and 10.79 in the second (normal), 10.85 in the third, and 11.3 in the
  // fourth, as 1.3 / 0.4 is 3.25.
  const struct {
    double time;
    uint32_t colour;
  } cases[] = {{10.0, 0xFF0000BB}, {10.3, 0xFF0000BB}, {10.5, 0xFF000001}, {10.79, 0xFF000001},
               {10.85, 0xFF0000BB}, {11.3, 0xFF000001}};
  for (const auto& c : cases) {
    gui.SetTime(c.time);
    EXPECT_EQ(button.CurrentCaptionColour(), c.colour) << c.time;
  }
  button.SetState(1);
  EXPECT_EQ(button.CurrentCaptionColour(), 0xFF000002u);
  button.SetState(0);
  button.StopBlink();
  EXPECT_EQ(button.CurrentCaptionColour(), 0xFF000001u);
}

namespace {

class ClosingWindow : public RVM_GuiTexFieldEx {
 public:
  // Counts the calls, so the test sees that the window was told and not merely hidden.
  void OnClose() override { ++closed; }
  int closed = 0;
};

}  // namespace

TEST_F(GuiWidgetsTest, TheCloseButtonHidesItsWindow) {
  ClosingWindow window;
  window.SetRect(50, 50, 250, 150);
  gui.AddWindow(&window);
  EXPECT_FALSE(window.GetCloseButton().IsVisible());
  EXPECT_EQ(window.GetCloseButton().GetSize().x, 32);
  // The position is relative to the window at (50, 50), so the button covers (200, 120) to (240,
  // 140) on the screen and the click at (210, 130) hits it.
  window.ShowCloseButton(150, 70, 40, 20, u"Close");
  Click(210, 130);
  EXPECT_FALSE(window.IsVisible());
  EXPECT_EQ(window.closed, 1);
  // Clicked while the window is hidden (by its owner), the button shows it again.
  RVM_GuiTexButton& button = window.GetCloseButton();
  // The click is planted directly rather than made with the mouse; Process then reads it, flips
  // the visibility and calls OnClose again, also when the window reappears.
  button.SetClickCount(1);
  window.Process();
  EXPECT_TRUE(window.IsVisible());
  EXPECT_EQ(window.closed, 2);
}

TEST_F(GuiWidgetsTest, TheCloseButtonMovesWithTheWindowsSize) {
  // The position scales with the window and is rounded, halves upwards: y 25 at half the height
  // becomes 12.5 and then 13, and 3 at one and a half times becomes 4.5 and then 5. The button's
  // own size stays 32.
  const struct {
    int x, y, width, height;
    int newX, newY;
  } cases[] = {{50, 25, 200, 50, 100, 13}, {50, 25, 50, 100, 25, 25}, {3, 3, 150, 150, 5, 5}, {0, 0, 300, 300, 0, 0}};
  for (const auto& c : cases) {
    RVM_GuiTexFieldEx window;
    // The first size is the base of the ratio, so it must be set before the button is placed.
    window.SetSize(100, 100);
    window.GetCloseButton().SetPos(c.x, c.y);
    window.SetSize(c.width, c.height);
    EXPECT_EQ(window.GetSize().x, c.width);
    EXPECT_EQ(window.GetCloseButton().GetPos().x, c.newX) << c.x << "," << c.width;
    EXPECT_EQ(window.GetCloseButton().GetPos().y, c.newY) << c.y << "," << c.height;
    EXPECT_EQ(window.GetCloseButton().GetSize().x, 32);
  }
  // From a size of 0 the button stays where it is.
  RVM_GuiTexFieldEx fresh;
  fresh.GetCloseButton().SetPos(7, 9);
  fresh.SetSize(300, 200);
  EXPECT_EQ(fresh.GetCloseButton().GetPos().x, 7);
}

// Drags start only from a mouse device, whose buttons the test gives through the callback.
namespace {
int g_DeviceButtons[8] = {};
int DeviceButton(int button) { return g_DeviceButtons[button]; }
}  // namespace

TEST_F(GuiWidgetsTest, WindowsFollowTheCursorWhileDragged) {
  RVM_InputMouse mouse;
  // A manager of its own with a mouse device; the fixture's has none and could not start a drag.
  RVM_Gui deviceGui;
  deviceGui.SetScreenSize(320, 200);
  deviceGui.Init(&mouse, nullptr, nullptr);
  deviceGui.SetButtonCallback(DeviceButton);
  // The device knows only movement, so the target is turned into a difference from the current
  // cursor position; asking for the same point twice moves nothing.
  auto moveTo = [&](int x, int y) {
    RVM_Point p = deviceGui.GetMousePos();
    mouse.m_X += float(x - p.x);
    mouse.m_Y += float(y - p.y);
    deviceGui.Run(1, 1);
  };
  RVM_GuiTexField textured;
  textured.SetRect(100, 100, 160, 140);
  RVM_GuiTexFieldScaleable framed;
  framed.SetRect(10, 10, 60, 50);
  RVM_GuiTexField fixed;
  fixed.SetRect(200, 20, 260, 60);
  deviceGui.AddWindow(&textured);
  deviceGui.AddWindow(&framed);
  deviceGui.AddWindow(&fixed);
  // Level 0 marks a window that cannot be moved, so this one must end where it began, at (200,
  // 20).
  fixed.SetWindowLevel(0);
  const struct {
    RVM_GuiField* window;
    int pressX, pressY;
    int endLeft, endTop;
  } cases[] = {{&textured, 110, 110, 120, 105}, {&framed, 20, 20, 30, 15}, {&fixed, 210, 30, 200, 20}};
  for (const auto& c : cases) {
    moveTo(c.pressX, c.pressY);
    // The button goes down in a frame without movement, so the drag starts from the press point.
    // The cursor then travels 20 by 5 in all, which takes the first window from (100, 100) to
    // (120, 105).
    g_DeviceButtons[0] = 1;
    deviceGui.Run(1, 1);
    moveTo(c.pressX + 10, c.pressY + 2);
    moveTo(c.pressX + 20, c.pressY + 5);
    moveTo(c.pressX + 20, c.pressY + 5);
    g_DeviceButtons[0] = 0;
    deviceGui.Run(1, 1);
    EXPECT_EQ(c.window->GetPos().x, c.endLeft) << c.window->GetName();
    EXPECT_EQ(c.window->GetPos().y, c.endTop) << c.window->GetName();
  }
  // A window whose texture drawing is off does not move either.
  textured.HideTexture();
  // The first drag left the window at (120, 105) to (180, 145), so this press is on it; a drag
  // would shift it by 50.
  moveTo(130, 115);
  g_DeviceButtons[0] = 1;
  deviceGui.Run(1, 1);
  moveTo(180, 150);
  g_DeviceButtons[0] = 0;
  deviceGui.Run(1, 1);
  EXPECT_EQ(textured.GetPos().x, 120);
}

TEST_F(GuiWidgetsTest, AScalableWindowKeepsTheSizeItsCornersNeed) {
  // Without corner textures only the offsets count.
  const struct {
    bool minimum;
    // Four x, y pairs: top left, top right, bottom left, bottom right. The minimum is the larger
    // distance of the two opposite pairs: in the third case the width is the larger of 20 - 2 and
    // 6 - 0, so 18, and the height the larger of 12 - 3 and 30 - 0, so 30.
    int offsets[8];
    int w, h, gotW, gotH;
  } cases[] = {
      {false, {0, 0, 10, 0, 0, 10, 10, 10}, 4, 4, 4, 4},
      {true, {0, 0, 10, 0, 0, 10, 10, 10}, 4, 4, 10, 10},
      {true, {2, 3, 20, 0, 0, 12, 6, 30}, 4, 4, 18, 30},
      {true, {0, 0, 10, 0, 0, 10, 10, 10}, 50, 40, 50, 40},
  };
  for (const auto& c : cases) {
    RVM_GuiTexFieldScaleable window;
    const int* o = c.offsets;
    window.SetFrameTextures(nullptr, nullptr, nullptr, nullptr, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7]);
    // Must come before SetSize, which is where the requested 4 by 4 is raised; a larger request
    // such as 50 by 40 is kept.
    window.SetMinimumSize(c.minimum);
    window.SetSize(c.w, c.h);
    EXPECT_EQ(window.GetSize().x, c.gotW);
    EXPECT_EQ(window.GetSize().y, c.gotH);
  }
}

TEST_F(GuiWidgetsTest, ABoundActionKeyIsHitOnceWhenPressed) {
  // The bindings below are looked up by key name, so the names are set up first and released at
  // the very end.
  InitializeKeyNames();
  RVM_Input input;
  g_Input = &input;
  ASSERT_TRUE(input.Create());
  {
    // The inner block ends the keyboard's life while g_Input still points at a live input object.
    RVM_InputKeyboard keyboard;
    ASSERT_TRUE(keyboard.Create());
    Controls controls;
    ASSERT_TRUE(Controls::GetKeyCode("I", controls.GetAction(kActionInventory).first));
    ASSERT_TRUE(Controls::GetKeyCode("Tab", controls.GetAction(kActionInventory).second));
    // An action has two bindings and either may trigger it, so their hits are added; bindings of
    // another kind than 1 are not asked of the keyboard.
    auto hits = [&] {
      int total = 0;
      for (const KeyCode& k : {controls.GetAction(kActionInventory).first, controls.GetAction(kActionInventory).second})
        if (k.kind == 1) total += keyboard.GetKeyHits(k.code);
      return total;
    };
    const struct {
      SDL_Scancode key;
      bool down;
      int hits;
    } steps[] = {{SDL_SCANCODE_I, true, 1}, {SDL_SCANCODE_I, true, 0}, {SDL_SCANCODE_I, false, 0},
                 {SDL_SCANCODE_TAB, true, 1}, {SDL_SCANCODE_TAB, false, 0}, {SDL_SCANCODE_J, true, 0}};
    for (const auto& s : steps) {
      if (!(s.key == SDL_SCANCODE_I && s.down && &s != &steps[0])) PushKey(window, s.key, s.down);
      keyboard.Update(false);
      EXPECT_EQ(hits(), s.hits) << int(s.key) << " " << s.down;
    }
    // Lets go of the key the last step left down, before the keyboard goes away.
    PushKey(window, SDL_SCANCODE_J, false);
    keyboard.Update(false);
  }
  // The input object is local to this test, so the global must not keep its address.
  g_Input = nullptr;
  ShutdownKeyNames();
}
