/*
 * Feeds SDL events, posted messages and signals into the platform message queue and checks the
 * Win32 messages that come out, with their order and parameters. Most tests push a batch and drain
 * it with TakeMessages; those concerned with filters, removal or quitting step through with
 * PeekMessage and GetMessage. Key state and the foreground window are checked between steps, since
 * they change as events are handled. The quit request and the signal handlers belong to the whole
 * process, so the signal tests clear the request, and the test that ends by a signal runs in a
 * child process.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "WindowFixture.h"
#include "platform/dinput/ScanCodes.h"
#include "platform/win32/QuitRequest.h"
#include "platform/win32/VirtualKeys.h"

using namespace platform;

namespace {

// A mask for the low 16 bits of lParam, where a key message keeps its repeat count, not a count
// itself.
constexpr uint32_t kRepeatCount = 0xFFFF;
// Example for these three helpers: the release of right Ctrl has lParam 0xC11D0001, which gives
// scan code 0x1D, extended true, bits 30 and 31 set and a repeat count of 1. The cast to unsigned
// keeps the sign bit from spreading in the shift.
uint32_t ScanOf(LPARAM keyData) { return (uint32_t(keyData) >> 16) & 0xFF; }
bool ExtendedOf(LPARAM keyData) { return (uint32_t(keyData) >> 24) & 1; }
// The tests use bit 29 (Alt held), bit 30 (key was already down) and bit 31 (key is being
// released).
bool BitOf(LPARAM keyData, int bit) { return (uint32_t(keyData) >> bit) & 1; }

using MessageQueueTest = WindowFixture;

TEST_F(MessageQueueTest, KeysBecomeKeyMessagesWithVirtualKeyAndScanCode) {
  struct Case {
    SDL_Scancode scancode;
    uint8_t virtualKey;
    uint8_t code;
  };
  const Case cases[] = {
      {SDL_SCANCODE_PAUSE, VK_PAUSE, DIK_PAUSE},   {SDL_SCANCODE_A, 'A', DIK_A},
      {SDL_SCANCODE_0, '0', DIK_0},                {SDL_SCANCODE_LEFT, VK_LEFT, DIK_LEFT},
      {SDL_SCANCODE_UP, VK_UP, DIK_UP},            {SDL_SCANCODE_RIGHT, VK_RIGHT, DIK_RIGHT},
      {SDL_SCANCODE_DOWN, VK_DOWN, DIK_DOWN},      {SDL_SCANCODE_HOME, VK_HOME, DIK_HOME},
      {SDL_SCANCODE_END, VK_END, DIK_END},         {SDL_SCANCODE_DELETE, VK_DELETE, DIK_DELETE},
      {SDL_SCANCODE_ESCAPE, VK_ESCAPE, DIK_ESCAPE}, {SDL_SCANCODE_KP_ENTER, VK_RETURN, DIK_NUMPADENTER},
      {SDL_SCANCODE_RCTRL, VK_CONTROL, DIK_RCONTROL}, {SDL_SCANCODE_LSHIFT, VK_SHIFT, DIK_LSHIFT},
      {SDL_SCANCODE_F12, VK_F1 + 11, DIK_F12},     {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, DIK_NUMPAD7},
  };
  for (const Case& c : cases) {
    PushKey(window, c.scancode, true);
    PushKey(window, c.scancode, false);
    std::vector<MSG> messages = TakeMessages();
    ASSERT_EQ(messages.size(), 2u) << c.scancode;
    EXPECT_EQ(messages[0].message, WM_KEYDOWN) << c.scancode;
    EXPECT_EQ(messages[1].message, WM_KEYUP) << c.scancode;
    for (const MSG& message : messages) {
      EXPECT_EQ(message.hwnd, window);
      // The virtual key does not tell the sides or the keypad apart: right Ctrl arrives as
      // VK_CONTROL and keypad Enter as VK_RETURN. Only the scan code and the extended bit in
      // lParam do.
      EXPECT_EQ(message.wParam, c.virtualKey) << c.scancode;
      EXPECT_EQ(message.lParam & kRepeatCount, 1);
      // Scan code and extended bit together rebuild the DirectInput code: keypad Enter is 0x1C
      // with the bit set, so 0x9C. Both layers thus have to agree on every key in the table.
      EXPECT_EQ(ScanOf(message.lParam) | (ExtendedOf(message.lParam) ? 0x80u : 0u), c.code) << c.scancode;
    }
    // A fresh press has both bits clear; a release sets both, as the key was down and is now going
    // up.
    EXPECT_FALSE(BitOf(messages[0].lParam, 30));
    EXPECT_FALSE(BitOf(messages[0].lParam, 31));
    EXPECT_TRUE(BitOf(messages[1].lParam, 30));
    EXPECT_TRUE(BitOf(messages[1].lParam, 31));
  }
}

TEST_F(MessageQueueTest, RepeatsAltKeysAndF10) {
  // The fourth argument holds the modifiers and the fifth marks an automatic repeat, which shows
  // up as bit 30 in the message.
  PushKey(window, SDL_SCANCODE_B, true, 0, true);
  PushKey(window, SDL_SCANCODE_X, true, KMOD_LALT);
  PushKey(window, SDL_SCANCODE_X, true, KMOD_LALT | KMOD_LCTRL);
  PushKey(window, SDL_SCANCODE_F10, true);
  PushKey(window, SDL_SCANCODE_SCROLLLOCK, true);
  PushKey(window, SDL_SCANCODE_LALT, true, KMOD_LALT);
  PushKey(window, SDL_SCANCODE_LALT, false);
  std::vector<MSG> messages = TakeMessages();
  ASSERT_EQ(messages.size(), 7u);
  EXPECT_EQ(messages[0].message, WM_KEYDOWN);
  EXPECT_TRUE(BitOf(messages[0].lParam, 30));
  EXPECT_EQ(messages[1].message, WM_SYSKEYDOWN);
  EXPECT_TRUE(BitOf(messages[1].lParam, 29));
  // AltGr (Ctrl+Alt) types characters, so it stays an ordinary key.
  EXPECT_EQ(messages[2].message, WM_KEYDOWN);
  // F10 is a system key even with no Alt held.
  EXPECT_EQ(messages[3].message, WM_SYSKEYDOWN);
  EXPECT_EQ(messages[4].wParam, VK_SCROLL);
  // Alt alone is a system key both ways.
  EXPECT_EQ(messages[5].message, WM_SYSKEYDOWN);
  EXPECT_EQ(messages[5].wParam, VK_MENU);
  // The release carries no Alt modifier any more, so the key itself has to make it a system
  // message.
  EXPECT_EQ(messages[6].message, WM_SYSKEYUP);
}

TEST_F(MessageQueueTest, TextBecomesUtf16Characters) {
  // Sequences of one, two, three and four bytes. The last is U+1F600, beyond 16 bits, and so
  // arrives as two messages, 0xD83D and 0xDE00.
  PushText(window, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  // The literal is split because b is a hex digit and would otherwise be read as part of the \xFF
  // escape. The stray byte and the cut-off sequence at the end each become one 0xFFFD, and the b
  // between them survives.
  PushText(window, "\xFF" "b\xE2\x82");
  std::vector<MSG> messages = TakeMessages();
  std::vector<WPARAM> units;
  for (const MSG& message : messages) {
    EXPECT_EQ(message.message, WM_CHAR);
    EXPECT_EQ(message.lParam & kRepeatCount, 1);
    units.push_back(message.wParam);
  }
  EXPECT_EQ(units, (std::vector<WPARAM>{'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xFFFD, 'b', 0xFFFD}));
}

TEST_F(MessageQueueTest, TranslationAddsTheControlCharacters) {
  struct Case {
    SDL_Scancode scancode;
    WPARAM character;
  };
  const Case cases[] = {{SDL_SCANCODE_BACKSPACE, 8}, {SDL_SCANCODE_TAB, 9}, {SDL_SCANCODE_RETURN, 13},
                        {SDL_SCANCODE_KP_ENTER, 13}, {SDL_SCANCODE_ESCAPE, 27}};
  for (const Case& c : cases) {
    PushKey(window, c.scancode, true);
    PushKey(window, c.scancode, false);
    // The argument true has each message translated as it is taken, which is what adds the
    // WM_CHAR.
    std::vector<MSG> messages = TakeMessages(true);
    ASSERT_EQ(messages.size(), 3u) << c.scancode;
    EXPECT_EQ(messages[0].message, WM_KEYDOWN);
    // The character comes right after its key, ahead of the key's release.
    EXPECT_EQ(messages[1].message, WM_CHAR);
    EXPECT_EQ(messages[1].wParam, c.character);
    EXPECT_EQ(messages[1].lParam, messages[0].lParam);
    EXPECT_EQ(messages[2].message, WM_KEYUP);
  }

  // Ctrl+V gives 22 (the text fields' paste); a letter alone gives nothing beyond its text.
  PushKey(window, SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
  PushKey(window, SDL_SCANCODE_V, true, KMOD_LCTRL);
  PushKey(window, SDL_SCANCODE_V, false, KMOD_LCTRL);
  PushKey(window, SDL_SCANCODE_LCTRL, false);
  PushKey(window, SDL_SCANCODE_V, true);
  std::vector<MSG> messages = TakeMessages(true);
  // Ctrl down, V down, character 22, V up, Ctrl up, and V down again without a character. V is the
  // 22nd letter, hence 22.
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[2].message, WM_CHAR);
  EXPECT_EQ(messages[2].wParam, 22u);
  EXPECT_EQ(messages[5].message, WM_KEYDOWN);
  MSG none;
  // A character wrongly made from the last V would still be waiting here.
  EXPECT_FALSE(PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE));
}

// GetKeyState answers as of the last message taken, not the last event pushed, so a program sees
// the keys as they were at the message it is handling. A negative result means down; the lowest
// bit is the toggle.
TEST_F(MessageQueueTest, KeyStateFollowsTheTakenMessages) {
  PushKey(window, SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT);
  PushKey(window, SDL_SCANCODE_RSHIFT, true, KMOD_LSHIFT | KMOD_RSHIFT);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "nothing taken yet";
  MSG message;
  // Takes only the left Shift, so the right one still counts as up although its press is already
  // queued.
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
  EXPECT_GE(GetKeyState(VK_RSHIFT), 0);
  // No Caps Lock key is pressed: the toggle comes from the modifiers of the event, and the next
  // event without KMOD_CAPS clears it again.
  PushKey(window, SDL_SCANCODE_LSHIFT, false, KMOD_RSHIFT | KMOD_CAPS);
  TakeMessages();
  EXPECT_LT(GetKeyState(VK_SHIFT), 0) << "the right Shift is still down";
  EXPECT_GE(GetKeyState(VK_LSHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  PushKey(window, SDL_SCANCODE_RSHIFT, false);
  TakeMessages();
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
  // An index beyond the 256 virtual keys gives 0 instead of reading past the table.
  EXPECT_EQ(GetKeyState(300), 0);
  SwitchCapsLockOff();
}

TEST_F(MessageQueueTest, MouseMovesButtonsAndWheel) {
  PushMotion(window, 120, 45, 3, -2);
  PushButton(window, SDL_BUTTON_LEFT, true, 120, 45);
  PushButton(window, SDL_BUTTON_RIGHT, true, 121, 46);
  PushButton(window, SDL_BUTTON_LEFT, false, 121, 46);
  PushButton(window, SDL_BUTTON_RIGHT, false, 121, 46);
  // The pointer is left of the window. Coordinates are signed 16-bit halves of lParam, so -5 is
  // stored as 0xFFFB and would read as 65531 without the sign.
  PushMotion(window, -5, 700, -126, 654);
  PushWheel(window, 1);
  // The third argument marks the wheel direction as flipped, so two steps up come out as -2 *
  // WHEEL_DELTA.
  PushWheel(window, 2, true);
  PushButton(window, SDL_BUTTON_X1, true);
  std::vector<MSG> messages = TakeMessages();
  ASSERT_EQ(messages.size(), 9u);
  EXPECT_EQ(messages[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(GetXLParam(messages[0].lParam), 120);
  EXPECT_EQ(GetYLParam(messages[0].lParam), 45);
  EXPECT_EQ(messages[1].message, WM_LBUTTONDOWN);
  // The button flags describe the state after the event: a press includes its own button, a
  // release no longer does. The four events give left, left and right, right, then none.
  EXPECT_EQ(messages[1].wParam & 0xFF, MK_LBUTTON);
  EXPECT_EQ(messages[2].message, WM_RBUTTONDOWN);
  EXPECT_EQ(messages[2].wParam & 0xFF, MK_LBUTTON | MK_RBUTTON);
  EXPECT_EQ(GetXLParam(messages[2].lParam), 121);
  EXPECT_EQ(messages[3].message, WM_LBUTTONUP);
  EXPECT_EQ(messages[3].wParam & 0xFF, MK_RBUTTON);
  EXPECT_EQ(messages[4].message, WM_RBUTTONUP);
  EXPECT_EQ(messages[4].wParam & 0xFF, 0u);
  EXPECT_EQ(GetXLParam(messages[5].lParam), -5);
  EXPECT_EQ(GetYLParam(messages[5].lParam), 700);
  EXPECT_EQ(messages[6].message, WM_MOUSEWHEEL);
  EXPECT_EQ(int16_t(HiWord(messages[6].wParam)), WHEEL_DELTA);
  EXPECT_EQ(int16_t(HiWord(messages[7].wParam)), -2 * WHEEL_DELTA);
  EXPECT_EQ(messages[8].message, WM_XBUTTONDOWN);
  // The high word says which X button it was, 1 for X1.
  EXPECT_EQ(HiWord(messages[8].wParam), 1);
  // X1 is still held; releasing it and draining the queue ends the test with no button down.
  PushButton(window, SDL_BUTTON_X1, false);
  TakeMessages();
}

TEST_F(MessageQueueTest, FocusMinimiseAndRestoreReportActivationOnce) {
  PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
  // The window is already inactive, so the second loss adds no messages.
  PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
  std::vector<MSG> messages = TakeMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, WM_ACTIVATE);
  EXPECT_EQ(LoWord(messages[0].wParam), WA_INACTIVE);
  EXPECT_EQ(messages[1].message, WM_ACTIVATEAPP);
  EXPECT_EQ(messages[1].wParam, 0u);
  EXPECT_EQ(GetForegroundWindow(), nullptr);

  PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
  messages = TakeMessages();
  ASSERT_EQ(messages.size(), 2u);
  // Gaining the focus reports the application first and the window second, the reverse of losing
  // it.
  EXPECT_EQ(messages[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(messages[0].wParam, 1u);
  EXPECT_EQ(messages[1].message, WM_ACTIVATE);
  EXPECT_EQ(LoWord(messages[1].wParam), WA_ACTIVE);
  EXPECT_EQ(GetForegroundWindow(), window);

  // No focus event comes with the minimising, yet it must deactivate the window by itself, before
  // the WM_SIZE.
  PushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED);
  messages = TakeMessages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1].message, WM_ACTIVATEAPP);
  EXPECT_EQ(messages[1].wParam, 0u);
  EXPECT_EQ(messages[2].message, WM_SIZE);
  EXPECT_EQ(messages[2].wParam, SIZE_MINIMIZED);
  EXPECT_EQ(GetForegroundWindow(), nullptr);

  PushWindowEvent(window, SDL_WINDOWEVENT_RESTORED);
  messages = TakeMessages();
  ASSERT_EQ(messages.size(), 3u);
  // On restoring, the size comes ahead of the activation, with the width in the low word and the
  // height in the high word.
  EXPECT_EQ(messages[0].message, WM_SIZE);
  EXPECT_EQ(messages[0].wParam, SIZE_RESTORED);
  EXPECT_EQ(LoWord(uintptr_t(messages[0].lParam)), 640);
  EXPECT_EQ(HiWord(uintptr_t(messages[0].lParam)), 480);
  EXPECT_EQ(messages[1].message, WM_ACTIVATEAPP);
  EXPECT_EQ(messages[1].wParam, 1u);
  EXPECT_EQ(GetForegroundWindow(), window);

  PushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
  messages = TakeMessages();
  // A change of size alone must not report activation again.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, WM_SIZE);
  EXPECT_EQ(LoWord(uintptr_t(messages[0].lParam)), 800);
}

// The quit event is pushed between two posted messages but delivered after both, since WM_QUIT is
// held back until nothing else is waiting.
TEST_F(MessageQueueTest, QuitWaitsBehindTheOtherMessages) {
  PostMessage(window, WM_USER, 1, 2);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  PostMessage(nullptr, WM_USER + 1, 0, 0);
  MSG message;
  ASSERT_EQ(GetMessage(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.message, WM_USER);
  EXPECT_EQ(message.lParam, 2);
  ASSERT_EQ(GetMessage(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.message, WM_USER + 1);
  EXPECT_EQ(message.hwnd, nullptr);
  // A message without a window has no procedure to receive it, so dispatching it just returns 0.
  EXPECT_EQ(DispatchMessage(&message), 0);
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  // GetMessage returns 0 for WM_QUIT, which is what ends a message loop; taking it also uses it
  // up, so the next peek finds nothing.
  EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), 0);
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));

  PostQuitMessage(3);
  // The quit message is taken whatever the filter says.
  ASSERT_TRUE(PeekMessage(&message, window, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(MessageQueueTest, FiltersByWindowAndRange) {
  HWND other = CreateWindow("BraskTest", "other", WS_POPUP, 0, 0, 10, 10);
  ASSERT_NE(other, nullptr);
  PostMessage(other, WM_USER, 0, 0);
  PostMessage(window, WM_KEYDOWN, 1, 0);
  PostMessage(window, WM_USER, 2, 0);
  MSG message;
  // The window filter passes over the older message for the other window and leaves it queued. A
  // range of 0 to 0 means no limit.
  ASSERT_TRUE(PeekMessage(&message, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_KEYDOWN);
  // Both windows have a WM_USER waiting; with no window given, the one posted first wins.
  ASSERT_TRUE(PeekMessage(&message, nullptr, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(message.hwnd, other);
  EXPECT_FALSE(PeekMessage(&message, other, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.wParam, 2u);
  DestroyWindow(other);
}

TEST_F(MessageQueueTest, QuitSignalsPostTheQuitMessageAndRequestTheQuit) {
  InstallQuitSignalHandlers();
  for (int signalNumber : {SIGINT, SIGTERM}) {
    // Cleared on every round, or the request left by SIGINT would satisfy the check for SIGTERM.
    ClearQuitRequest();
    std::raise(signalNumber);
    // Work that never pumps hears it at once.
    EXPECT_TRUE(IsQuitRequested()) << signalNumber;
    MSG message;
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) << signalNumber;
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  }
  ClearQuitRequest();
}

TEST_F(MessageQueueTest, SignalsInQuickSuccessionEndInOrder) {
  // A second (and third) signal before any pump, as when a signal goes to the process and
  // to its group, still leaves the end to the program: one quit message.
  InstallQuitSignalHandlers();
  std::raise(SIGTERM);
  std::raise(SIGTERM);
  std::raise(SIGINT);
  MSG message;
  // Three signals are pending as a single quit, so one peek takes it and the next finds the queue
  // empty.
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  ClearQuitRequest();
}

TEST(MessageQueueDeathTest, SignalLongAfterAnUntakenOneEndsTheProgram) {
  // The threadsafe style starts the child by running the test binary anew, so the handlers and the
  // short grace never touch this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // With a grace of 50 ms, the second signal comes at once and is ignored; after 80 ms the quit is
  // still untaken, so the third ends the program. It must die by SIGINT itself: reaching
  // std::exit(0) would fail the test.
  EXPECT_EXIT(
      {
        SetQuitSignalGraceMs(50);
        InstallQuitSignalHandlers();
        std::raise(SIGINT);
        std::raise(SIGINT);  // within the grace: nothing happens yet
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        std::raise(SIGINT);
        std::exit(0);
      },
      testing::KilledBySignal(SIGINT), "");
}

}  // namespace
