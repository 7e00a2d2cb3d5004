/*
 * Exercises the Win32-style window and display calls on top of SDL. Tests act through the platform
 * functions or pushed SDL events, then check the result from two sides: the messages logged by the
 * fixture's procedure and the state SDL itself reports for the underlying window. The fixture's
 * window is the shared starting point, and a test that destroys it may put a new one in its place
 * for TearDown to destroy.
 */
#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "platform/win32/Display.h"
#include "platform/win32/WindowInternal.h"

using namespace platform;

namespace {

// Returns 7, a value the test can recognise as this procedure's answer.
LRESULT OtherProc(HWND, uint32_t, WPARAM, LPARAM) { return 7; }

TEST_F(WindowFixture, CreatedWindowHasItsTitleSizeAndOpenGl) {
  SDL_Window* sdlWindow = GetSdlWindow(window);
  ASSERT_NE(sdlWindow, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow), "Brask test");
  uint32_t flags = SDL_GetWindowFlags(sdlWindow);
  EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
  EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
  EXPECT_FALSE(flags & SDL_WINDOW_BORDERLESS);
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  EXPECT_TRUE(IsWindowUnicode(window));
  EXPECT_EQ(GetForegroundWindow(), window);
}

TEST_F(WindowFixture, StylesChooseDecorationsAndVisibility) {
  struct Case {
    uint32_t style;
    bool borderless;
    bool resizable;
    bool visible;
  };
  // A border or caption brings decorations, WS_THICKFRAME makes the window resizable and
  // WS_VISIBLE shows it at once. A bare WS_POPUP therefore has none of the three.
  const Case cases[] = {
      {WS_POPUP, true, false, false},
      {WS_POPUP | WS_BORDER | WS_THICKFRAME, false, true, false},
      {WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, false, false, false},
      {WS_POPUP | WS_VISIBLE, true, false, true},
  };
  for (const Case& c : cases) {
    HWND other = CreateWindow("BraskTest", "other", c.style, 10, 20, 200, 100);
    ASSERT_NE(other, nullptr);
    uint32_t flags = SDL_GetWindowFlags(GetSdlWindow(other));
    EXPECT_EQ(bool(flags & SDL_WINDOW_BORDERLESS), c.borderless) << std::hex << c.style;
    EXPECT_EQ(bool(flags & SDL_WINDOW_RESIZABLE), c.resizable) << std::hex << c.style;
    EXPECT_EQ(bool(flags & SDL_WINDOW_SHOWN), c.visible) << std::hex << c.style;
    EXPECT_TRUE(DestroyWindow(other));
  }
}

TEST_F(WindowFixture, UnknownClassOrMissingProcedureMakesNoWindow) {
  EXPECT_EQ(CreateWindow("NoSuchClass", "x", WS_POPUP, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(CreateWindow(nullptr, "x", WS_POPUP, 0, 0, 10, 10), nullptr);
  EXPECT_FALSE(RegisterClass({"NoProcedure", 0, nullptr}));
  EXPECT_FALSE(RegisterClass({"", 0, RecordingWindowProc}));
}

TEST_F(WindowFixture, SetWindowPosMovesAndSizesSeparately) {
  // SWP_NOSIZE makes the 0 x 0 size ignored, so the width checked below is still 640.
  ASSERT_TRUE(SetWindowPos(window, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  int x = 0, y = 0;
  SDL_GetWindowPosition(GetSdlWindow(window), &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 640);
  // A size of 0 x 0 becomes the smallest window.
  ASSERT_TRUE(SetWindowPos(window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOREDRAW));
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 1);
  EXPECT_EQ(client.bottom, 1);
  RECT outer;
  ASSERT_TRUE(GetWindowRect(window, &outer));
  // SWP_NOMOVE kept the earlier position although 0, 0 was passed: left stays 100, and a width of
  // 1 puts right at 101.
  EXPECT_EQ(outer.left, 100);
  EXPECT_EQ(outer.right, 101);
}

TEST_F(WindowFixture, DestroySendsDestroyOnceAndInvalidatesTheHandle) {
  // Registered as the main window so that the test can see destruction clear that reference too.
  SetMainWindow(window);
  EXPECT_EQ(GetMainWindow(), window);
  // Keeps the old handle, because the member is given a new window at the end.
  HWND destroyed = window;
  ASSERT_TRUE(DestroyWindow(window));
  // SetUp left the log empty, so the single entry shows that WM_DESTROY is sent during the call,
  // without a message loop.
  ASSERT_EQ(ReceivedMessages().size(), 1u);
  EXPECT_EQ(ReceivedMessages()[0].message, WM_DESTROY);
  EXPECT_FALSE(IsWindow(destroyed));
  EXPECT_FALSE(DestroyWindow(destroyed));
  EXPECT_EQ(GetMainWindow(), nullptr);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  // A dead handle is refused quietly: posting returns false and sending returns 0.
  EXPECT_FALSE(PostMessage(destroyed, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(destroyed, WM_USER, 0, 0), 0);
  // A new window never takes the old handle.
  window = CreateWindow("BraskTest", "again", WS_POPUP, 0, 0, 10, 10);
  ASSERT_NE(window, nullptr);
  // Handles are not reused, so a stale one cannot reach a newer window by accident.
  EXPECT_NE(window, destroyed);
}

TEST_F(WindowFixture, CloseThroughTheDefaultProcedureDestroysTheWindow) {
  // The SDL close event turns into a queued WM_CLOSE; nothing is destroyed until that message is
  // dispatched.
  PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
  MSG message;
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_CLOSE);
  EXPECT_EQ(message.hwnd, window);
  DispatchMessage(&message);
  // The default procedure answers WM_CLOSE by destroying the window, which sends WM_DESTROY from
  // inside the same dispatch. Both are logged, in that order.
  ASSERT_EQ(ReceivedMessages().size(), 2u);
  EXPECT_EQ(ReceivedMessages()[0].message, WM_CLOSE);
  EXPECT_EQ(ReceivedMessages()[1].message, WM_DESTROY);
  EXPECT_FALSE(IsWindow(message.hwnd));
}

TEST_F(WindowFixture, ReplacedProcedureReceivesTheDispatchedMessages) {
  // Returns the procedure that was replaced, as a caller needs it to restore or chain to.
  EXPECT_EQ(SetWindowProc(window, OtherProc), &RecordingWindowProc);
  ASSERT_TRUE(PostMessage(window, WM_USER + 1, 2, 3));
  MSG message;
  ASSERT_TRUE(PeekMessage(&message, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(DispatchMessage(&message), 7);
  // The log stays empty because only the recording procedure writes to it.
  EXPECT_TRUE(ReceivedMessages().empty());
  SetWindowProc(window, RecordingWindowProc);
}

TEST_F(WindowFixture, ShowCursorCountsLikeTheSystemCounter) {
  // The calls move a counter that starts at 0, and the cursor shows only while it is not negative.
  // Two hides give -1 and -2, so one show (-1) is not enough and the second (0) brings the cursor
  // back. The calls must balance, or later tests would start from another count.
  EXPECT_EQ(ShowCursor(false), -1);
  EXPECT_EQ(ShowCursor(false), -2);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(ShowCursor(true), -1);
  EXPECT_EQ(ShowCursor(true), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(WindowFixture, DisplayModesOfTheHeadlessDisplay) {
  ASSERT_GE(GetAdapterCount(), 1);
  DisplayMode current, desktop;
  ASSERT_TRUE(GetCurrentDisplayMode(0, &current));
  ASSERT_TRUE(GetDesktopDisplayMode(0, &desktop));
  EXPECT_EQ(current, desktop);
  EXPECT_GT(current.width, 0);
  EXPECT_GT(current.height, 0);
  EXPECT_EQ(current.bitsPerPixel, 32);
  ASSERT_GE(GetDisplayModeCount(0), 1);
  DisplayMode listed;
  EXPECT_TRUE(GetDisplayModeInfo(0, 0, &listed));
  // Valid mode indexes run from 0 to count - 1, so the count itself is the first one refused.
  EXPECT_FALSE(GetDisplayModeInfo(0, GetDisplayModeCount(0), &listed));
  EXPECT_FALSE(GetCurrentDisplayMode(GetAdapterCount(), &current));
  EXPECT_FALSE(GetCurrentDisplayMode(-1, &current));
  EXPECT_EQ(GetDisplayModeCount(5), 0);

  RECT work, desk;
  ASSERT_EQ(GetMonitorCount(), GetAdapterCount());
  ASSERT_TRUE(GetMonitorWorkArea(0, &work));
  ASSERT_TRUE(GetDesktopRect(&desk));
  EXPECT_EQ(desk.right - desk.left, desktop.width);
  EXPECT_EQ(desk.bottom - desk.top, desktop.height);
  // The work area may be smaller than the desktop, for example by a task bar, but not wider.
  EXPECT_LE(work.right - work.left, desk.right - desk.left);
  EXPECT_FALSE(GetMonitorWorkArea(GetMonitorCount(), &work));
}

TEST_F(WindowFixture, FullScreenModeAndItsRestore) {
  DisplayMode desktop;
  ASSERT_TRUE(GetDesktopDisplayMode(0, &desktop));
  // Even the desktop's own mode makes the window full screen, so the flag is what tells the two
  // states apart.
  ASSERT_TRUE(ChangeDisplayMode(window, 0, desktop));
  EXPECT_TRUE(SDL_GetWindowFlags(GetSdlWindow(window)) & SDL_WINDOW_FULLSCREEN);
  ASSERT_TRUE(RestoreDisplayMode(window));
  EXPECT_FALSE(SDL_GetWindowFlags(GetSdlWindow(window)) & SDL_WINDOW_FULLSCREEN);
  // A null window or an adapter index that does not exist is refused.
  EXPECT_FALSE(ChangeDisplayMode(nullptr, 0, desktop));
  EXPECT_FALSE(ChangeDisplayMode(window, 9, desktop));
}

}  // namespace
