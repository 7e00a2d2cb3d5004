/*
 * Injects synthetic SDL input into the platform DirectInput layer and checks the states, buffered
 * records and result codes that the devices hand back. The scan code table is tested alone,
 * without a window; the other tests share a fixture that owns one DirectInput object and builds
 * devices from it. A device gets its data format, cooperative level and buffer size first, is then
 * acquired, and only then records input. Tests push events at the fixture's window and read the
 * device directly, so the order of pushes, acquisitions and focus changes decides the expected
 * result.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "WindowFixture.h"
#include "platform/dinput/DirectInput.h"
#include "platform/dinput/ScanCodes.h"

using namespace platform;

namespace {

// Devices are locals of each test body, so they are destroyed before input, which lives as long as
// the fixture.
class DirectInputTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // A fatal failure here makes googletest skip the test body, so no test dereferences a null
    // input.
    ASSERT_EQ(DirectInput8Create(DIRECTINPUT_VERSION, &input), DI_OK);
  }

  // Returns the keyboard not yet acquired. The checks are EXPECT because ASSERT returns without a
  // value and so compiles only in void functions.
  std::unique_ptr<DirectInputDevice8> MakeKeyboard() {
    std::unique_ptr<DirectInputDevice8> keyboard;
    EXPECT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard), DI_OK);
    EXPECT_EQ(keyboard->SetDataFormat(c_dfDIKeyboard), DI_OK);
    EXPECT_EQ(keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    return keyboard;
  }

  // The buffer size has to be set before the caller acquires the mouse: afterwards SetProperty
  // answers DIERR_ACQUIRED. A size of 0 leaves the mouse unbuffered, and GetDeviceData then gives
  // DIERR_NOTBUFFERED.
  std::unique_ptr<DirectInputDevice8> MakeMouse(uint32_t level, uint32_t bufferSize) {
    std::unique_ptr<DirectInputDevice8> mouse;
    EXPECT_EQ(input->CreateDevice(GUID_SysMouse, &mouse), DI_OK);
    EXPECT_EQ(mouse->SetDataFormat(c_dfDIMouse), DI_OK);
    EXPECT_EQ(mouse->SetCooperativeLevel(window, level), DI_OK);
    EXPECT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, bufferSize), DI_OK);
    return mouse;
  }

  // Removes up to 64 records from the buffer. The count goes in as the capacity of the array and
  // comes back as the number of records written, which is all the vector copies. An overflow still
  // delivers records, so the expected result is a parameter.
  std::vector<DIDEVICEOBJECTDATA> Read(DirectInputDevice8& mouse, HRESULT expected = DI_OK) {
    DIDEVICEOBJECTDATA records[64];
    uint32_t count = 64;
    EXPECT_EQ(mouse.GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0), expected);
    return std::vector<DIDEVICEOBJECTDATA>(records, records + count);
  }

  std::unique_ptr<DirectInput8> input;
};

// Codes from 0x80 up are a base code with the top bit set: left Ctrl is 0x1D and right Ctrl 0x1D +
// 0x80 = 0x9D, Return is 0x1C and keypad Enter 0x9C.
TEST(ScanCodeTest, SdlScancodesMapToDirectInputCodes) {
  struct Case {
    SDL_Scancode scancode;
    uint8_t code;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02},      {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_Q, 0x10},   {SDL_SCANCODE_RETURN, 0x1C},
      {SDL_SCANCODE_LCTRL, 0x1D},  {SDL_SCANCODE_A, 0x1E},      {SDL_SCANCODE_SEMICOLON, 0x27},
      {SDL_SCANCODE_GRAVE, 0x29},  {SDL_SCANCODE_Z, 0x2C},      {SDL_SCANCODE_PERIOD, 0x34},
      {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
      {SDL_SCANCODE_F1, 0x3B},     {SDL_SCANCODE_F10, 0x44},    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
      {SDL_SCANCODE_KP_7, 0x47},   {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
      {SDL_SCANCODE_F11, 0x57},    {SDL_SCANCODE_KP_EQUALS, 0x8D}, {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_RCTRL, 0x9D},  {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7},
      {SDL_SCANCODE_RALT, 0xB8},   {SDL_SCANCODE_PAUSE, 0xC5},  {SDL_SCANCODE_HOME, 0xC7},
      {SDL_SCANCODE_UP, 0xC8},     {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, 0xCB},
      {SDL_SCANCODE_RIGHT, 0xCD},  {SDL_SCANCODE_END, 0xCF},    {SDL_SCANCODE_DOWN, 0xD0},
      {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3},
      {SDL_SCANCODE_LGUI, 0xDB},   {SDL_SCANCODE_APPLICATION, 0xDD}, {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
  };
  for (const Case& c : cases) EXPECT_EQ(DikFromSdlScancode(c.scancode), c.code) << c.scancode;
  // 0 stands for "no key". The value below the table and the one just past its end must give it
  // too, not read outside the table.
  EXPECT_EQ(DikFromSdlScancode(SDL_SCANCODE_UNKNOWN), 0);
  EXPECT_EQ(DikFromSdlScancode(-1), 0);
  EXPECT_EQ(DikFromSdlScancode(SDL_NUM_SCANCODES), 0);

  // Each of the 104 keys of a full keyboard has a code of its own.
  std::set<uint8_t> codes;
  // The ranges add up to the 104 keys: 96 scancodes from A to KP_PERIOD less the one skipped, 8
  // modifiers from LCTRL to RGUI, and the application key.
  for (int scancode = SDL_SCANCODE_A; scancode <= SDL_SCANCODE_KP_PERIOD; ++scancode)
    if (scancode != SDL_SCANCODE_NONUSHASH) codes.insert(DikFromSdlScancode(scancode));
  for (int scancode = SDL_SCANCODE_LCTRL; scancode <= SDL_SCANCODE_RGUI; ++scancode)
    codes.insert(DikFromSdlScancode(scancode));
  codes.insert(DikFromSdlScancode(SDL_SCANCODE_APPLICATION));
  // An unmapped key would add 0, which the set counts as one more distinct code, so the size alone
  // would not reveal it.
  EXPECT_EQ(codes.count(0), 0u);
  EXPECT_EQ(codes.size(), 104u);
}

TEST_F(DirectInputTest, KeyboardStateFollowsTheKeysWhileAcquired) {
  auto keyboard = MakeKeyboard();
  // One byte for each possible DIK code, indexed by that code; 0x80 means down and 0 up.
  uint8_t keys[256];
  EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
  ASSERT_EQ(keyboard->Acquire(), DI_OK);
  EXPECT_EQ(keyboard->Acquire(), DI_NOEFFECT);
  PushKey(window, SDL_SCANCODE_PAUSE, true);
  PushKey(window, SDL_SCANCODE_W, true);
  // The state is a snapshot, so a key pressed and released between two reads leaves no trace in
  // it.
  PushKey(window, SDL_SCANCODE_W, false);
  ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
  EXPECT_EQ(keys[DIK_PAUSE], 0x80);
  EXPECT_EQ(keys[DIK_W], 0);
  // The size has to match the format exactly; one byte short is refused even though the device is
  // acquired.
  EXPECT_EQ(keyboard->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
  PushKey(window, SDL_SCANCODE_PAUSE, false);
  ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
  EXPECT_EQ(keys[DIK_PAUSE], 0);
  EXPECT_EQ(keyboard->Unacquire(), DI_OK);
  EXPECT_EQ(keyboard->Unacquire(), DI_NOEFFECT);
}

// The loss shows in two steps: the first read answers DIERR_INPUTLOST and ends the acquisition,
// the next finds the device simply not acquired. Acquire keeps failing until the focus is back.
TEST_F(DirectInputTest, ForegroundDeviceIsLostWithTheFocus) {
  auto keyboard = MakeKeyboard();
  ASSERT_EQ(keyboard->Acquire(), DI_OK);
  PushKey(window, SDL_SCANCODE_S, true);
  PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
  uint8_t keys[256];
  EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_INPUTLOST);
  EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
  EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
  PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
  ASSERT_EQ(keyboard->Acquire(), DI_OK);
  ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
  // Keys held when the focus went count as up.
  EXPECT_EQ(keys[DIK_S], 0);

  // A background device keeps reading.
  std::unique_ptr<DirectInputDevice8> background;
  // Built by hand because MakeKeyboard always asks for the foreground level.
  ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &background), DI_OK);
  ASSERT_EQ(background->SetDataFormat(c_dfDIKeyboard), DI_OK);
  ASSERT_EQ(background->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
  ASSERT_EQ(background->Acquire(), DI_OK);
  PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(background->GetDeviceState(sizeof keys, keys), DI_OK);
  // DI_NOEFFECT shows that the acquisition outlived the focus loss; a device that had been dropped
  // would not answer so.
  EXPECT_EQ(background->Acquire(), DI_NOEFFECT);
  PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
}

TEST_F(DirectInputTest, CooperativeLevelsAndFormatsAreChecked) {
  std::unique_ptr<DirectInputDevice8> keyboard;
  ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard), DI_OK);
  EXPECT_EQ(keyboard->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
  EXPECT_EQ(keyboard->SetDataFormat(c_dfDIMouse), DIERR_INVALIDPARAM);
  // One flag of each pair is required: the first call names both exclusive and nonexclusive, the
  // second neither foreground nor background.
  EXPECT_EQ(keyboard->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard->SetCooperativeLevel(window, DISCL_EXCLUSIVE), DIERR_INVALIDPARAM);
  // A well-formed combination that this layer does not offer for the keyboard, hence a different
  // code from the malformed ones above.
  EXPECT_EQ(keyboard->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_BACKGROUND), DIERR_UNSUPPORTED);
  EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
            DIERR_HANDLEINVALID);
  ASSERT_EQ(keyboard->SetDataFormat(c_dfDIKeyboard), DI_OK);
  // Succeeds although every cooperative level so far was refused: the data format is what Acquire
  // insists on.
  ASSERT_EQ(keyboard->Acquire(), DI_OK);
  EXPECT_EQ(keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DIERR_ACQUIRED);
  uint32_t count = 1;
  DIDEVICEOBJECTDATA record;
  // The device is acquired and the record size is right, yet the keyboard refuses buffered reads.
  EXPECT_EQ(keyboard->GetDeviceData(sizeof record, &record, &count, 0), DIERR_INVALIDPARAM);
  EXPECT_EQ(input->CreateDevice(GUID_SysMouse, nullptr), DIERR_INVALIDPARAM);
  std::unique_ptr<DirectInput8> other;
  EXPECT_EQ(DirectInput8Create(0x0700, &other), DIERR_INVALIDPARAM);
  EXPECT_STREQ(DIGetErrorString(DIERR_INPUTLOST), "DIERR_INPUTLOST");
  // Codes without a name are printed as eight hex digits, padded with zeros.
  EXPECT_STREQ(DIGetErrorString(0x12345), "Unknown error 0x00012345");
}

TEST_F(DirectInputTest, MouseBuffersMovementButtonsAndWheelInOrder) {
  // The callback captures this by reference, so it is declared before the mouse and outlives it.
  bool notified = false;
  auto mouse = MakeMouse(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, 32);
  ASSERT_EQ(mouse->SetEventNotification([&] { notified = true; }), DI_OK);
  PushMotion(window, 10, 10, 5, 0);  // not acquired: not recorded
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  PushMotion(window, 20, 8, 10, -2);
  // The callback has run by the time the push returns, without a read in between.
  EXPECT_TRUE(notified);
  PushButton(window, SDL_BUTTON_LEFT, true);
  PushButton(window, SDL_BUTTON_MIDDLE, true);
  PushButton(window, SDL_BUTTON_LEFT, false);
  PushWheel(window, -1);
  PushButton(window, SDL_BUTTON_X2, true);
  std::vector<DIDEVICEOBJECTDATA> records = Read(*mouse);
  // One motion gives two records, one per axis; the four button events and the wheel step give one
  // each: 2 + 4 + 1 = 7.
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[0].dwOfs, DIMOFS_X);
  EXPECT_EQ(int32_t(records[0].dwData), 10);
  EXPECT_EQ(records[1].dwOfs, DIMOFS_Y);
  EXPECT_EQ(int32_t(records[1].dwData), -2);
  EXPECT_EQ(records[2].dwOfs, DIMOFS_BUTTON0);
  EXPECT_EQ(records[2].dwData, 0x80u);
  // SDL numbers the middle button 2 and X2 5, while the offsets are 2 and 4, so the mapping is not
  // a plain subtraction.
  EXPECT_EQ(records[3].dwOfs, DIMOFS_BUTTON0 + 2);
  EXPECT_EQ(records[4].dwOfs, DIMOFS_BUTTON0);
  EXPECT_EQ(records[4].dwData, 0u);
  EXPECT_EQ(records[5].dwOfs, DIMOFS_Z);
  // One wheel step is 120 units, negative when the wheel turns down.
  EXPECT_EQ(int32_t(records[5].dwData), -120);
  EXPECT_EQ(records[6].dwOfs, DIMOFS_BUTTON0 + 4);
  EXPECT_LT(records[0].dwSequence, records[1].dwSequence);
  EXPECT_TRUE(Read(*mouse).empty());
  PushButton(window, SDL_BUTTON_X2, false);
  PushButton(window, SDL_BUTTON_MIDDLE, false);
}

// Twenty button events wait in a buffer of 32. The peek returns 16 and removes none, so the next
// read gets 16 again and the last one the remaining 4.
TEST_F(DirectInputTest, MouseReadsInBlocksAndPeeks) {
  auto mouse = MakeMouse(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, 32);
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  for (int i = 0; i < 20; ++i) PushButton(window, SDL_BUTTON_RIGHT, i % 2 == 0);
  DIDEVICEOBJECTDATA records[16];
  uint32_t count = 16;
  ASSERT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, DIGDD_PEEK), DI_OK);
  EXPECT_EQ(count, 16u);
  // The call overwrites the count, so the capacity is set again before each read.
  count = 16;
  ASSERT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0), DI_OK);
  EXPECT_EQ(count, 16u);
  EXPECT_EQ(records[0].dwData, 0x80u);
  count = 16;
  ASSERT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0), DI_OK);
  EXPECT_EQ(count, 4u);
  // The last record is event 19; odd events are releases.
  EXPECT_EQ(records[3].dwData, 0u);
  EXPECT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA) - 4, records, &count, 0), DIERR_INVALIDPARAM);
}

// With four slots, x = 1, y = 1, the button and x = 2 fill the buffer. Later x movement joins the
// newest x record, 2 + 4 = 6, so that distance survives.
TEST_F(DirectInputTest, FullMouseBufferKeepsTheDistanceAndReportsLostButtons) {
  auto mouse = MakeMouse(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, 4);
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  PushMotion(window, 0, 0, 1, 1);
  PushButton(window, SDL_BUTTON_LEFT, true);
  PushMotion(window, 0, 0, 2, 3);  // fills the buffer: x, y, button, x, y would be five
  PushMotion(window, 0, 0, 4, 5);
  // The y movements after the button find no y record to join: lost, and reported.
  std::vector<DIDEVICEOBJECTDATA> records = Read(*mouse, DI_BUFFEROVERFLOW);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2].dwOfs, DIMOFS_BUTTON0);
  EXPECT_EQ(records[3].dwOfs, DIMOFS_X);
  EXPECT_EQ(int32_t(records[3].dwData), 6);
  // Five button events meet four free slots. Button records cannot be joined, so one is lost and
  // the overflow is reported again.
  PushButton(window, SDL_BUTTON_LEFT, false);
  for (int i = 0; i < 4; ++i) PushButton(window, SDL_BUTTON_RIGHT, i % 2 == 0);
  records = Read(*mouse, DI_BUFFEROVERFLOW);
  EXPECT_EQ(records.size(), 4u);
  // Expects plain DI_OK: a read that reports the overflow also clears it.
  EXPECT_EQ(Read(*mouse).size(), 0u);
}

TEST_F(DirectInputTest, MouseWithoutBufferOrAcquisition) {
  auto mouse = MakeMouse(DISCL_EXCLUSIVE | DISCL_FOREGROUND, 0);
  DIDEVICEOBJECTDATA record;
  uint32_t count = 1;
  // The mouse is both unacquired and unbuffered here; the missing acquisition is reported first.
  EXPECT_EQ(mouse->GetDeviceData(sizeof record, &record, &count, 0), DIERR_NOTACQUIRED);
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  EXPECT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, 8), DIERR_ACQUIRED);
  EXPECT_EQ(mouse->GetDeviceData(sizeof record, &record, &count, 0), DIERR_NOTBUFFERED);
  uint8_t keys[256];
  // 256 bytes is the keyboard's state size, not the mouse's.
  EXPECT_EQ(mouse->GetDeviceState(sizeof keys, keys), DIERR_INVALIDPARAM);
  // Hiding the window costs a foreground device its input just as losing the focus does, and the
  // loss is reported ahead of the missing buffer.
  PushWindowEvent(window, SDL_WINDOWEVENT_HIDDEN);
  EXPECT_EQ(mouse->GetDeviceData(sizeof record, &record, &count, 0), DIERR_INPUTLOST);
  EXPECT_EQ(mouse->Acquire(), DIERR_OTHERAPPHASPRIO);
}

}  // namespace
