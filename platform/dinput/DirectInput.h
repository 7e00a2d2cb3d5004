#pragma once
// Stands in for DirectInput 8: DirectInput8Create, IDirectInput8::CreateDevice for the system
// keyboard and mouse, and IDirectInputDevice8's SetDataFormat, SetCooperativeLevel,
// SetEventNotification, SetProperty (DIPROP_BUFFERSIZE), Acquire, Unacquire, GetDeviceState
// (the keyboard's 256 key bytes) and GetDeviceData (the mouse's buffered records), with
// DXGetErrorString's names for their result codes. The devices see SDL's key and mouse events as they
// arrive (every read first moves the system's waiting events in), so they need the window
// system of platform/win32. A foreground device is lost when its window stops being the
// foreground window, and cannot be acquired again until it is; an exclusive mouse puts SDL
// into relative mouse mode while acquired (where the video driver offers it).

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/dinput/ScanCodes.h"
#include "platform/win32/Window.h"

namespace platform {

using HRESULT = int32_t;

constexpr HRESULT DI_OK = 0;
// S_FALSE: Acquire of an acquired device, Unacquire of one that is not.
constexpr HRESULT DI_NOEFFECT = 1;
// S_FALSE: records were lost because the buffer was full.
constexpr HRESULT DI_BUFFEROVERFLOW = 1;
constexpr HRESULT DIERR_OTHERAPPHASPRIO = HRESULT(0x80070005);
constexpr HRESULT DIERR_HANDLEINVALID = HRESULT(0x80070006);
constexpr HRESULT DIERR_NOTACQUIRED = HRESULT(0x8007000C);
constexpr HRESULT DIERR_INPUTLOST = HRESULT(0x8007001E);
constexpr HRESULT DIERR_INVALIDPARAM = HRESULT(0x80070057);
constexpr HRESULT DIERR_ACQUIRED = HRESULT(0x800700AA);
constexpr HRESULT DIERR_UNSUPPORTED = HRESULT(0x80004001);
constexpr HRESULT DIERR_GENERIC = HRESULT(0x80004005);
constexpr HRESULT DIERR_NOTBUFFERED = HRESULT(0x80040207);

constexpr uint32_t DIRECTINPUT_VERSION = 0x0800;

// Cooperative levels.
constexpr uint32_t DISCL_EXCLUSIVE = 0x01;
constexpr uint32_t DISCL_NONEXCLUSIVE = 0x02;
constexpr uint32_t DISCL_FOREGROUND = 0x04;
constexpr uint32_t DISCL_BACKGROUND = 0x08;
constexpr uint32_t DISCL_NOWINKEY = 0x10;

// The devices (GUID_SysKeyboard, GUID_SysMouse) and their data formats (c_dfDIKeyboard,
// c_dfDIMouse).
enum DeviceGuid { GUID_SysKeyboard, GUID_SysMouse };
enum DataFormat { c_dfDIKeyboard, c_dfDIMouse };
enum DeviceProperty { DIPROP_BUFFERSIZE };

// One buffered record: the offset names the axis or button, the data is the axis movement
// (a signed value) or the button state (bit 7 set while down). The program's own value of
// DirectInput's record is always 0 here, so the record has the 20 bytes of the 32-bit form.
struct DIDEVICEOBJECTDATA {
  uint32_t dwOfs = 0;
  uint32_t dwData = 0;
  // Milliseconds (SDL's event time).
  uint32_t dwTimeStamp = 0;
  uint32_t dwSequence = 0;
  uint32_t uAppData = 0;
};
static_assert(sizeof(DIDEVICEOBJECTDATA) == 20);

// Mouse record offsets: the x and y movement, the wheel (WHEEL_DELTA a notch, positive away
// from the user), buttons 0 (left), 1 (right), 2 (middle), 3 and 4 (the side buttons) to 7.
constexpr uint32_t DIMOFS_X = 0;
constexpr uint32_t DIMOFS_Y = 4;
constexpr uint32_t DIMOFS_Z = 8;
constexpr uint32_t DIMOFS_BUTTON0 = 12;
constexpr uint32_t DIMOFS_BUTTON7 = 19;

// GetDeviceData flag: read without removing.
constexpr uint32_t DIGDD_PEEK = 0x01;

class DirectInputDevice8 {
 public:
  ~DirectInputDevice8();
  DirectInputDevice8(const DirectInputDevice8&) = delete;
  DirectInputDevice8& operator=(const DirectInputDevice8&) = delete;

  // The keyboard takes c_dfDIKeyboard, the mouse c_dfDIMouse; DIERR_ACQUIRED while acquired.
  HRESULT SetDataFormat(DataFormat format);
  // Exactly one of exclusive and non-exclusive and one of foreground and background; an
  // exclusive background keyboard is unsupported; the window must exist. DIERR_ACQUIRED
  // while acquired.
  HRESULT SetCooperativeLevel(HWND window, uint32_t flags);
  // Called (on the thread that moves the events in) whenever new mouse data arrives.
  HRESULT SetEventNotification(std::function<void()> notify);
  // The mouse's buffer size in records (0 turns buffering off). DIERR_ACQUIRED while acquired.
  HRESULT SetProperty(DeviceProperty property, uint32_t value);

  // DIERR_INVALIDPARAM before SetDataFormat, DIERR_OTHERAPPHASPRIO for a foreground device
  // whose window is not in front, DI_NOEFFECT when already acquired.
  HRESULT Acquire();
  HRESULT Unacquire();

  // The keyboard's 256 bytes, one a DirectInput key code, 0x80 while the key is down.
  // DIERR_INPUTLOST once after the device was lost, then DIERR_NOTACQUIRED.
  HRESULT GetDeviceState(uint32_t size, void* data);
  // Takes up to *count of the mouse's buffered records, oldest first (all of them when records
  // is null, without copying), and sets *count to the number taken. DI_BUFFEROVERFLOW when
  // records were lost since the last read. Errors as GetDeviceState.
  HRESULT GetDeviceData(uint32_t recordSize, DIDEVICEOBJECTDATA* records, uint32_t* count,
                        uint32_t flags);

  struct State;

 private:
  friend class DirectInput8;
  explicit DirectInputDevice8(DeviceGuid guid);
  std::shared_ptr<State> state;
};

class DirectInput8 {
 public:
  DirectInput8(const DirectInput8&) = delete;
  DirectInput8& operator=(const DirectInput8&) = delete;

  // DIERR_INVALIDPARAM without a place for the device; DIERR_GENERIC when the window system
  // cannot start.
  HRESULT CreateDevice(DeviceGuid guid, std::unique_ptr<DirectInputDevice8>* device);

 private:
  friend HRESULT DirectInput8Create(uint32_t, std::unique_ptr<DirectInput8>*);
  DirectInput8() = default;
};

// DIERR_INVALIDPARAM for a version other than DIRECTINPUT_VERSION or without a place for the
// object.
HRESULT DirectInput8Create(uint32_t version, std::unique_ptr<DirectInput8>* directInput);

// The symbolic name of a DirectInput result code ("DIERR_INPUTLOST"), as DXGetErrorString
// gives it, or "Unknown error 0x..." for another code.
const char* DIGetErrorString(HRESULT result);

}  // namespace platform
