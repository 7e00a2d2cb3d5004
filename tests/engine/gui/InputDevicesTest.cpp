/*
 * Drives the DirectInput-style keyboard and mouse classes with synthetic SDL events and checks the
 * state each update leaves behind. A test pushes events for its window, calls Update on a device,
 * then reads levels, press and release edges or movement totals. Edges describe the difference
 * between two updates, so the number and order of Update calls matter as much as the events. The
 * devices are created through the global g_Input, which the fixture sets and some tests swap to
 * provoke failures. A last test, without a window, checks that the key name table agrees with the
 * scancode mapping.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KeyboardWindow.h"
#include "SdlTestEvents.h"
#include "TestSupport.h"
#include "core/KeyNames.h"
#include "core/Log.h"
#include "engine/gui/RVM_Input.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "platform/dinput/ScanCodes.h"

using namespace platform;

namespace {

class InputDevicesTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion inside the helper would only leave the helper; the wrapper makes SetUp
    // stop as well, so no test body runs without its window.
    ASSERT_NO_FATAL_FAILURE(OpenPopupWindow(window, "BraskInputTest", "input", 320, 200));
    input = std::make_unique<RVM_Input>();
    // Must be set before MakeKeyboard or MakeMouse is called: a device's Create works through this
    // global and throws RVM_Error when it is null.
    g_Input = input.get();
    ASSERT_TRUE(input->Create());
    // Clears what opening the window left in the queue, so tests that count or order messages
    // start from an empty one.
    DrainMessages();
  }

  void TearDown() override {
    // The devices go first, while the input object they were created through still exists, and the
    // global is cleared before that object is destroyed.
    mouse.reset();
    keyboard.reset();
    g_Input = nullptr;
    input.reset();
    DestroyWindow(window);
    DrainMessages();
  }

  // The fixture keeps ownership, so the reference is valid until TearDown or the next call. A
  // failed Create is only an EXPECT here, because gtest's ASSERT macros need a function returning
  // void.
  RVM_InputKeyboard& MakeKeyboard() {
    keyboard = std::make_unique<RVM_InputKeyboard>();
    EXPECT_TRUE(keyboard->Create());
    return *keyboard;
  }

  RVM_InputMouse& MakeMouse(int32_t flags) {
    mouse = std::make_unique<RVM_InputMouse>();
    EXPECT_TRUE(mouse->Create(flags));
    return *mouse;
  }

  // The fixture does not empty the log between tests, so callers search it for a line instead of
  // comparing the whole text.
  static std::string Log() { return ReadWholeFile("logfile.txt"); }

  HWND window = nullptr;
  std::unique_ptr<RVM_Input> input;
  std::unique_ptr<RVM_InputKeyboard> keyboard;
  std::unique_ptr<RVM_InputMouse> mouse;
};

TEST_F(InputDevicesTest, ObjectsCarryTheirNamesAndBindToTheMainWindow) {
  EXPECT_STREQ(input->GetName(), "RVM_Input");
  EXPECT_TRUE(input->IsCreated());
  EXPECT_EQ(input->GetWindow(), window);
  EXPECT_NE(input->GetLock(), nullptr);
  EXPECT_NE(input->GetDirectInput(), nullptr);
  EXPECT_STREQ(RVM_InputDevice().GetName(), "RVM_InputDev");
  EXPECT_STREQ(MakeKeyboard().GetName(), "RVM_InputKeybrd");
  EXPECT_STREQ(MakeMouse(-1).GetName(), "RVM_InputMouse");
  EXPECT_TRUE(keyboard->IsAcquired());
  EXPECT_TRUE(mouse->IsAcquired());
  EXPECT_EQ(mouse->GetButtonCount(), 8);
  EXPECT_TRUE(mouse->Unacquire());
  EXPECT_FALSE(mouse->IsAcquired());
  EXPECT_EQ(mouse->Acquire(), 1);
}

// Three updates trace one key: pressed gives down with 1 hit, still held gives down with 0 hits,
// let go gives up with the release flag. A fourth update without events drops that flag.
TEST_F(InputDevicesTest, HeldKeyCountsOneHitThenNoneAndReleasesOnce) {
  RVM_InputKeyboard& keys = MakeKeyboard();
  PushKey(window, SDL_SCANCODE_A, true);
  ASSERT_TRUE(keys.Update(false));
  EXPECT_TRUE(keys.IsKeyDown(DIK_A));
  EXPECT_EQ(keys.GetState()[DIK_A], 0x80);
  EXPECT_EQ(keys.GetKeyHits(DIK_A), 1);
  keys.Update(false);
  EXPECT_TRUE(keys.IsKeyDown(DIK_A));
  EXPECT_EQ(keys.GetKeyHits(DIK_A), 0);
  EXPECT_FALSE(keys.WasReleased(DIK_A));
  PushKey(window, SDL_SCANCODE_A, false);
  keys.Update(false);
  EXPECT_FALSE(keys.IsKeyDown(DIK_A));
  EXPECT_TRUE(keys.WasReleased(DIK_A));
  EXPECT_EQ(keys.GetKeyHits(DIK_A), 0);
  keys.Update(false);
  EXPECT_FALSE(keys.WasReleased(DIK_A));
}

// Update compares snapshots of the keyboard. Space is up in both, so the press and release between
// them leave neither a hit nor a release.
TEST_F(InputDevicesTest, KeyPressedAndReleasedBetweenUpdatesIsNotSeen) {
  RVM_InputKeyboard& keys = MakeKeyboard();
  keys.Update(false);
  PushKey(window, SDL_SCANCODE_SPACE, true);
  PushKey(window, SDL_SCANCODE_SPACE, false);
  keys.Update(false);
  EXPECT_EQ(keys.GetKeyHits(DIK_SPACE), 0);
  EXPECT_FALSE(keys.WasReleased(DIK_SPACE));
}

TEST_F(InputDevicesTest, SecondUpdateWithoutNewDataClearsTheEdges) {
  RVM_InputKeyboard& keys = MakeKeyboard();
  PushKey(window, SDL_SCANCODE_ESCAPE, true);
  keys.Update(false);
  EXPECT_EQ(keys.GetKeyHits(DIK_ESCAPE), 1);
  // Consuming takes away only the hit. The key still reads as down, and its later release is still
  // reported.
  keys.ConsumeEscape();
  EXPECT_EQ(keys.GetKeyHits(DIK_ESCAPE), 0) << "a consumed Escape is not counted again";
  EXPECT_TRUE(keys.IsKeyDown(DIK_ESCAPE));
  PushKey(window, SDL_SCANCODE_ESCAPE, false);
  PushKey(window, SDL_SCANCODE_PAUSE, true);
  keys.Update(false);
  EXPECT_TRUE(keys.WasReleased(DIK_ESCAPE));
  EXPECT_EQ(keys.GetKeyHits(DIK_PAUSE), 1);
  keys.Update(false);
  EXPECT_FALSE(keys.WasReleased(DIK_ESCAPE));
  EXPECT_EQ(keys.GetKeyHits(DIK_PAUSE), 0);
  // Lets the key go again, since TearDown does not release keys that a test has pressed.
  PushKey(window, SDL_SCANCODE_PAUSE, false);
}

TEST_F(InputDevicesTest, KeyCodesOutsideTheTableAreNeverDown) {
  RVM_InputKeyboard& keys = MakeKeyboard();
  keys.Update(false);
  // Valid codes run from 0 to 255, so 256 is the first one past the end and -1 the last one before
  // the start.
  for (int code : {-1, 256, 100000}) {
    EXPECT_EQ(keys.GetKeyHits(code), 0);
    EXPECT_FALSE(keys.IsKeyDown(code));
    EXPECT_FALSE(keys.WasReleased(code));
  }
}

TEST_F(InputDevicesTest, LostKeyboardReportsKeysUpUntilTheWindowIsBack) {
  RVM_InputKeyboard& keys = MakeKeyboard();
  PushKey(window, SDL_SCANCODE_D, true);
  keys.Update(false);
  ASSERT_TRUE(keys.IsKeyDown(DIK_D));
  // Losing the focus counts as letting every held key go: D turns up without a key event, its
  // release shows for one update, and the next update is quiet.
  PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
  keys.Update(false);
  EXPECT_FALSE(keys.IsKeyDown(DIK_D));
  EXPECT_TRUE(keys.WasReleased(DIK_D));
  keys.Update(false);
  EXPECT_FALSE(keys.WasReleased(DIK_D));
  PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
  PushKey(window, SDL_SCANCODE_D, true);
  // The first read fails, the device is acquired again and read once more.
  keys.Update(false);
  EXPECT_TRUE(keys.IsKeyDown(DIK_D));
  // The loss left D recorded as up, so finding it down again is a fresh hit.
  EXPECT_EQ(keys.GetKeyHits(DIK_D), 1);
  PushKey(window, SDL_SCANCODE_D, false);
}

TEST_F(InputDevicesTest, KeyboardUpdateLooksAtOneMessage) {
  RVM_InputKeyboard& keys = MakeKeyboard();
  PostMessage(window, WM_USER, 0, 0);
  PostMessage(window, WM_USER + 1, 0, 0);
  keys.Update(false);
  MSG message;
  // Peeks without removing: WM_USER must still be at the head of the queue for the next update,
  // which is called with true and takes exactly that one message.
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.message, WM_USER);
  keys.Update(true);
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER + 1);
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
}

// Position and wheel are running totals that Update adds to and does not reset: 10 - 25 = -15, -4
// + 7 = 3, and 120 - 3 * 120 = -240, with 120 for each wheel notch.
TEST_F(InputDevicesTest, MouseAccumulatesMovementAndWheel) {
  RVM_InputMouse& device = MakeMouse(-1);
  PushMotion(window, 10, 10, 10, -4);
  PushWheel(window, 1);
  ASSERT_TRUE(device.Update());
  EXPECT_FLOAT_EQ(device.m_X, 10.0f);
  EXPECT_FLOAT_EQ(device.m_Y, -4.0f);
  EXPECT_EQ(device.m_Z, 120);
  PushMotion(window, 0, 0, -25, 7);
  PushWheel(window, -3);
  device.Update();
  EXPECT_FLOAT_EQ(device.m_X, -15.0f);
  EXPECT_FLOAT_EQ(device.m_Y, 3.0f);
  EXPECT_EQ(device.m_Z, -240);
  // With no new records the totals stay as they were, so a caller wanting the movement of one
  // update has to take the difference itself.
  device.Update();
  EXPECT_FLOAT_EQ(device.m_X, -15.0f);
}

TEST_F(InputDevicesTest, MouseButtonEdges) {
  RVM_InputMouse& device = MakeMouse(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
  PushButton(window, SDL_BUTTON_LEFT, true);
  device.Update();
  EXPECT_EQ(device.GetButton(0), 1);
  EXPECT_EQ(device.WasButtonPressed(0), 1);
  device.Update();
  EXPECT_EQ(device.GetButton(0), 1);
  EXPECT_EQ(device.WasButtonPressed(0), 0);
  PushButton(window, SDL_BUTTON_LEFT, false);
  device.Update();
  EXPECT_EQ(device.GetButton(0), 0);
  EXPECT_EQ(device.WasButtonReleased(0), 1);
  device.Update();
  EXPECT_EQ(device.WasButtonReleased(0), 0);

  // Down and up within one update: the last record wins and no edge is seen.
  PushButton(window, SDL_BUTTON_RIGHT, true);
  PushButton(window, SDL_BUTTON_RIGHT, false);
  device.Update();
  EXPECT_EQ(device.GetButton(1), 0);
  EXPECT_EQ(device.WasButtonPressed(1), 0);
  EXPECT_EQ(device.WasButtonReleased(1), 0);

  PushButton(window, SDL_BUTTON_MIDDLE, true);
  device.Update();
  // Clears the recorded state although the button has not been released yet.
  device.ClearButtons();
  EXPECT_EQ(device.GetButton(2), 0);
  PushButton(window, SDL_BUTTON_MIDDLE, false);
  // The device has 8 buttons, 0 to 7, so 8 is the first index out of range; such indexes read as
  // 0.
  for (int button : {-1, 8, 1000}) {
    EXPECT_EQ(device.GetButton(button), 0);
    EXPECT_EQ(device.WasButtonPressed(button), 0);
    EXPECT_EQ(device.WasButtonReleased(button), 0);
  }
}

TEST_F(InputDevicesTest, FullBlockOfRecordsIsFollowedByAnotherRead) {
  RVM_InputMouse& device = MakeMouse(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
  // 9 movements and 9 button changes: more than one block of 16 records.
  for (int i = 0; i < 9; ++i) {
    PushMotion(window, 0, 0, 1, 0);
    PushButton(window, SDL_BUTTON_MIDDLE, i % 2 == 0);
  }
  // A single block would end after i = 7, with 8 units moved and the button up. Reading on reaches
  // i = 8, giving 9 units and the button down. The five presses in between still make one edge, as
  // only the final state is compared with the previous update.
  device.Update();
  EXPECT_FLOAT_EQ(device.m_X, 9.0f);
  EXPECT_EQ(device.GetButton(2), 1);
  EXPECT_EQ(device.WasButtonPressed(2), 1);
  PushButton(window, SDL_BUTTON_MIDDLE, false);
}

TEST_F(InputDevicesTest, LostMouseReportsButtonsUpAndNoMovement) {
  RVM_InputMouse& device = MakeMouse(-1);
  PushButton(window, SDL_BUTTON_LEFT, true);
  device.Update();
  ASSERT_EQ(device.GetButton(0), 1);
  PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
  // Moved while the focus is away, so these 50 units must not reach the totals.
  PushMotion(window, 0, 0, 50, 50);
  device.Update();
  EXPECT_EQ(device.GetButton(0), 0);
  EXPECT_EQ(device.WasButtonReleased(0), 1);
  EXPECT_FLOAT_EQ(device.m_X, 0.0f);
  PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
  // This update lets the device be acquired again before the movement that has to be counted.
  device.Update();
  PushMotion(window, 0, 0, 5, 0);
  device.Update();
  EXPECT_FLOAT_EQ(device.m_X, 5.0f) << "acquired again once the window is back";
}

TEST_F(InputDevicesTest, AccelerationScalesFastMovementUpToTheLimit) {
  // Never created: Accelerate is plain arithmetic and needs no device behind it.
  RVM_InputMouse device;
  EXPECT_FLOAT_EQ(device.Accelerate(10.0f, 0.01), 10.0f) << "no acceleration at construction";
  device.SetAcceleration(2.0f, 1.0f);
  struct Case {
    float delta;
    double dt;
    float result;
  };
  // The result is delta * (1 + factor), where the factor is the first setting times speed / 1000,
  // capped by the second. For 1 unit in 0.01 s the speed is 100, the factor 2.0 * 0.1 = 0.2 and
  // the result 1.2. Speed is taken without its sign, so -10 becomes -20.
  const Case cases[] = {
      {10.0f, 0.01, 20.0f},   // 1000 units a second: factor min(2.0, 1.0)
      {5.0f, 0.01, 10.0f},    // 500 units a second: exactly doubled
      {1.0f, 0.01, 1.2f},     // 100 units a second: factor 0.2
      {-10.0f, 0.01, -20.0f},
      {7.0f, 0.0, 7.0f},      // no time passed
      {0.0f, 0.01, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(device.Accelerate(c.delta, c.dt), c.result, 1e-5) << c.delta;
}

TEST_F(InputDevicesTest, MovementFilterMayChangeTheMovement) {
  RVM_InputMouse& device = MakeMouse(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
  // Static because the filter is a lambda without captures and cannot reach ordinary locals; the
  // count is set back below, as statics outlive a single run of the test.
  static int calls = 0;
  static void* seenUser = nullptr;
  calls = 0;
  int user = 0;
  device.SetMovementFilter(
      [](float* dx, float* dy, void* value) {
        ++calls;
        seenUser = value;
        *dx *= 2.0f;
        *dy = 0.0f;
      },
      &user);
  PushMotion(window, 0, 0, 3, 4);
  device.Update();
  // One motion reaches the filter as one call with both axes, and what it writes back is what gets
  // added: 3 * 2 = 6 and 0.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seenUser, &user);
  EXPECT_FLOAT_EQ(device.m_X, 6.0f);
  EXPECT_FLOAT_EQ(device.m_Y, 0.0f);
}

TEST_F(InputDevicesTest, DeviceCreationFailuresAreErrorsOfTheInputObject) {
  RVM_Input uncreated;
  g_Input = &uncreated;
  RVM_InputMouse mouseDevice;
  try {
    mouseDevice.Create(-1);
    FAIL() << "no error";
  } catch (const RVM_Error& error) {
    EXPECT_STREQ(error.name, "RVM_Input");
    EXPECT_STREQ(error.text, "Can not create MouseDevice ! (DI)");
  }
  RVM_InputKeyboard keyboardDevice;
  try {
    keyboardDevice.Create();
    FAIL() << "no error";
  } catch (const RVM_Error& error) {
    EXPECT_STREQ(error.name, "RVM_Input");
    EXPECT_STREQ(error.text, "Can not create KeyboardDevice !");
  }
  EXPECT_NE(Log().find("Error:RVM_Input: Can not create MouseDevice ! (DI)"), std::string::npos);
  EXPECT_NE(Log().find("Error:RVM_Input: Can not create KeyboardDevice !"), std::string::npos);
  // A device whose creation failed can still be updated; it answers false instead of throwing.
  EXPECT_FALSE(mouseDevice.Update());
  EXPECT_FALSE(keyboardDevice.Update(false));

  g_Input = nullptr;
  EXPECT_THROW(RVM_InputMouse().Create(-1), RVM_Error);
  // Points the global back at the fixture's object before the local one is destroyed.
  g_Input = input.get();
}

TEST_F(InputDevicesTest, RefusedCooperativeLevelOnlyWarns) {
  // A holder created without a main window cannot bind its devices to one.
  SetMainWindow(nullptr);
  // Declared before the keyboard, so it is destroyed after it.
  RVM_Input windowless;
  ASSERT_TRUE(windowless.Create());
  g_Input = &windowless;
  RVM_InputKeyboard keys;
  EXPECT_TRUE(keys.Create());
  EXPECT_NE(Log().find("Warning:RVM_InputKeybrd: Can not set cooperative level (DI): E_HANDLE"),
            std::string::npos);
  // The device keeps its background level and reads on.
  EXPECT_TRUE(keys.IsAcquired());
  PushKey(window, SDL_SCANCODE_K, true);
  keys.Update(false);
  EXPECT_TRUE(keys.IsKeyDown(DIK_K));
  PushKey(window, SDL_SCANCODE_K, false);
  g_Input = input.get();
}

TEST(KeyNameCodesTest, EveryNamedKeyHasAnSdlKey) {
  InitializeKeyNames();
  // Marks each code that some SDL scancode maps to. The result is used as an index directly, so
  // the mapping has to stay within 0 to 255.
  bool reachable[256] = {};
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
    reachable[DikFromSdlScancode(scancode)] = true;
  int keyboardRows = 0;
  for (const KeyNameEntry& entry : g_KeyNames) {
    if (entry.device != 1) continue;
    ++keyboardRows;
    ASSERT_GE(entry.code, 0);
    ASSERT_LT(entry.code, 256);
    EXPECT_TRUE(reachable[entry.code]) << entry.name.CStr() << " " << entry.code;
  }
  // Pins the number of rows checked, so an empty or shortened table cannot pass unnoticed.
  EXPECT_EQ(keyboardRows, 104);
  ShutdownKeyNames();
}

}  // namespace
