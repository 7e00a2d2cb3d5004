/*
 * Provides DirectInput-style keyboard and mouse devices on top of SDL events. One listener,
 * OnSdlEvent, keeps a shared key table and appends mouse records to the buffers of acquired mice;
 * GetDeviceState and GetDeviceData pump the pending events and then read from these. A device
 * needs its data format set before Acquire, and its settings can be changed only while it is not
 * acquired. A single mutex guards the device list, the device states and the key table, and is
 * released before callbacks or SDL mode changes run.
 */
#include "platform/dinput/DirectInput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/win32/WindowInternal.h"

namespace platform {

struct DirectInputDevice8::State {
  DeviceGuid guid = GUID_SysKeyboard;
  bool formatSet = false;
  HWND window = nullptr;
  // Non-exclusive background until SetCooperativeLevel says otherwise.
  uint32_t level = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
  bool acquired = false;
  // Set when a change of foreground window takes the device away, so that the next read can report
  // lost input.
  bool lost = false;
  // Zero means unbuffered: Append then drops mouse records and GetDeviceData refuses to read.
  uint32_t bufferSize = 0;
  std::deque<DIDEVICEOBJECTDATA> buffer;
  bool overflow = false;
  // Runs on across Acquire, which clears the buffer but not this counter.
  uint32_t sequence = 0;
  std::function<void()> notify;
};

namespace {

using State = DirectInputDevice8::State;

// The largest buffer a device keeps, whatever it asks for.
constexpr uint32_t kMaxBufferSize = 4096;

// Not recursive, so anything that may bring SDL events back into OnSdlEvent has to run without it.
std::mutex g_lock;
// Pointers without ownership: the device's constructor adds its state and the destructor removes
// it, both under g_lock.
std::vector<State*> g_devices;
// The keyboard as the key events left it, by DirectInput code.
uint8_t g_keys[256] = {};
bool g_listening = false;
bool g_relativeMode = false;

// Appends a record to an acquired, buffered mouse. A full buffer still takes movement by adding
// it to the newest record of that axis when no button record came after it, so that a slow
// frame loses no distance; anything else is lost and reported as an overflow.
bool Append(State& device, uint32_t offset, uint32_t data, uint32_t time) {
  if (!device.acquired || device.bufferSize == 0) return false;
  if (device.buffer.size() >= device.bufferSize) {
    if (offset < DIMOFS_BUTTON0) {
      // Searched from the newest record back. With a full buffer holding X 3 and Y 1, a movement
      // of X by 4 turns the first into X 7. Negative movement works too, as unsigned addition
      // wraps: 0xFFFFFFFD (-3) plus 5 is 2.
      for (auto record = device.buffer.rbegin(); record != device.buffer.rend(); ++record) {
        if (record->dwOfs >= DIMOFS_BUTTON0) break;
        if (record->dwOfs == offset) {
          record->dwData += data;
          record->dwTimeStamp = time;
          return true;
        }
      }
    }
    device.overflow = true;
    return false;
  }
  // Only a new record takes a sequence number; movement merged above keeps the number of the
  // record it joined.
  device.buffer.push_back({offset, data, time, ++device.sequence, 0});
  return true;
}

// SDL numbers the buttons left, middle, right, while DirectInput has left, right, middle, so the
// first three are mapped by name. Buttons 6 to 8 become 5 to 7, and -1 tells the caller to ignore
// the button.
int ButtonIndex(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return button >= 6 && button <= 8 ? button - 1 : -1;
  }
}

void OnSdlEvent(const SDL_Event& event, void*) {
  // Callbacks are copied here and run after the lock is released, so that a callback can call the
  // device's methods without deadlock.
  std::vector<std::function<void()>> notifications;
  {
    std::lock_guard lock(g_lock);
    auto toMice = [&](uint32_t offset, uint32_t data, uint32_t time) {
      // Each acquired, buffered mouse gets its own record. Only mice are notified; key events just
      // change the key table.
      for (State* device : g_devices)
        if (device->guid == GUID_SysMouse && Append(*device, offset, data, time) && device->notify)
          notifications.push_back(device->notify);
    };
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Keys are tracked whether or not a keyboard is acquired. A code of 0 marks a key without
        // a DirectInput code and is skipped.
        if (uint8_t code = DikFromSdlScancode(event.key.keysym.scancode))
          g_keys[code] = event.type == SDL_KEYDOWN ? 0x80 : 0;
        break;
      case SDL_MOUSEMOTION:
        if (event.motion.xrel) toMice(DIMOFS_X, uint32_t(event.motion.xrel), event.motion.timestamp);
        if (event.motion.yrel) toMice(DIMOFS_Y, uint32_t(event.motion.yrel), event.motion.timestamp);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int index = ButtonIndex(event.button.button);
        if (index >= 0)
          toMice(DIMOFS_BUTTON0 + uint32_t(index), event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0,
                 event.button.timestamp);
        break;
      }
      case SDL_MOUSEWHEEL: {
        // A flipped wheel reports the opposite sign, which is undone here. One notch counts 120,
        // so one notch down is stored as 0xFFFFFF88, which is -120 as a signed number.
        int32_t notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (notches) toMice(DIMOFS_Z, uint32_t(notches * 120), event.wheel.timestamp);
        break;
      }
      case SDL_WINDOWEVENT: {
        // The window state has already followed the event.
        HWND foreground = GetForegroundWindow();
        for (State* device : g_devices) {
          // Only devices with foreground access are taken away; background ones stay acquired.
          if (device->acquired && (device->level & DISCL_FOREGROUND) && device->window != foreground) {
            device->acquired = false;
            device->lost = true;
          }
        }
        // Key releases may go to another program while no window of this one is in front, so held
        // keys are let go here instead of staying down.
        if (!foreground) std::memset(g_keys, 0, sizeof g_keys);
        break;
      }
      default:
        break;
    }
  }
  for (const auto& notify : notifications) notify();
}

// Relative mouse mode is on while an exclusive mouse is acquired. Never called with g_lock held:
// SDL may send events while it changes the mode.
void SyncRelativeMode() {
  bool wanted = false;
  {
    std::lock_guard lock(g_lock);
    for (State* device : g_devices)
      if (device->guid == GUID_SysMouse && device->acquired && (device->level & DISCL_EXCLUSIVE)) wanted = true;
    if (wanted == g_relativeMode) return;
    // Recorded under the lock before SDL is called, so that a second call meanwhile sees the mode
    // as already handled.
    g_relativeMode = wanted;
  }
  if (IsWindowSystemRunning()) SDL_SetRelativeMouseMode(wanted ? SDL_TRUE : SDL_FALSE);
}

// Expects g_lock to be held. The loss is reported once: the first call gives DIERR_INPUTLOST and
// later ones DIERR_NOTACQUIRED, until the device is lost again.
HRESULT NotAcquired(State& device) {
  if (device.lost) {
    device.lost = false;
    return DIERR_INPUTLOST;
  }
  return DIERR_NOTACQUIRED;
}

}  // namespace

DirectInputDevice8::DirectInputDevice8(DeviceGuid guid) : state(std::make_shared<State>()) {
  state->guid = guid;
  std::lock_guard lock(g_lock);
  g_devices.push_back(state.get());
}

DirectInputDevice8::~DirectInputDevice8() {
  {
    std::lock_guard lock(g_lock);
    std::erase(g_devices, state.get());
  }
  // Runs after the state has left the list, so that a destroyed exclusive mouse no longer counts
  // towards relative mode.
  SyncRelativeMode();
}

HRESULT DirectInputDevice8::SetDataFormat(DataFormat format) {
  std::lock_guard lock(g_lock);
  if (state->acquired) return DIERR_ACQUIRED;
  // Both sides must agree: a keyboard takes only the keyboard format, and a mouse anything but
  // that.
  bool matches = (state->guid == GUID_SysKeyboard) == (format == c_dfDIKeyboard);
  if (!matches) return DIERR_INVALIDPARAM;
  state->formatSet = true;
  return DI_OK;
}

HRESULT DirectInputDevice8::SetCooperativeLevel(HWND window, uint32_t flags) {
  bool exclusive = flags & DISCL_EXCLUSIVE;
  bool background = flags & DISCL_BACKGROUND;
  // Equal values mean that both flags or neither were given; exactly one of each pair is required.
  if (exclusive == bool(flags & DISCL_NONEXCLUSIVE)) return DIERR_INVALIDPARAM;
  if (background == bool(flags & DISCL_FOREGROUND)) return DIERR_INVALIDPARAM;
  if (!IsWindow(window)) return DIERR_HANDLEINVALID;
  std::lock_guard lock(g_lock);
  if (state->acquired) return DIERR_ACQUIRED;
  if (state->guid == GUID_SysKeyboard && exclusive && background) return DIERR_UNSUPPORTED;
  state->window = window;
  state->level = flags;
  return DI_OK;
}

HRESULT DirectInputDevice8::SetEventNotification(std::function<void()> notify) {
  std::lock_guard lock(g_lock);
  if (state->acquired) return DIERR_ACQUIRED;
  state->notify = std::move(notify);
  return DI_OK;
}

HRESULT DirectInputDevice8::SetProperty(DeviceProperty property, uint32_t value) {
  if (property != DIPROP_BUFFERSIZE) return DIERR_UNSUPPORTED;
  std::lock_guard lock(g_lock);
  if (state->acquired) return DIERR_ACQUIRED;
  // A larger request is cut down and still succeeds: asking for 10000 gives 4096.
  state->bufferSize = std::min(value, kMaxBufferSize);
  return DI_OK;
}

HRESULT DirectInputDevice8::Acquire() {
  // Brings the foreground window up to date for the check below, and lets older mouse events
  // arrive before the buffer is cleared.
  PumpSystemEvents();
  {
    std::lock_guard lock(g_lock);
    if (!state->formatSet) return DIERR_INVALIDPARAM;
    if (state->acquired) return DI_NOEFFECT;
    if ((state->level & DISCL_FOREGROUND) && GetForegroundWindow() != state->window)
      return DIERR_OTHERAPPHASPRIO;
    state->acquired = true;
    state->lost = false;
    state->buffer.clear();
    state->overflow = false;
  }
  SyncRelativeMode();
  return DI_OK;
}

HRESULT DirectInputDevice8::Unacquire() {
  {
    std::lock_guard lock(g_lock);
    if (!state->acquired) return DI_NOEFFECT;
    // The records stay in the buffer but cannot be read any more; the next Acquire clears them.
    state->acquired = false;
  }
  SyncRelativeMode();
  return DI_OK;
}

HRESULT DirectInputDevice8::GetDeviceState(uint32_t size, void* data) {
  PumpSystemEvents();
  std::lock_guard lock(g_lock);
  // Only a keyboard has an immediate state here, and the caller's block must be exactly the 256
  // bytes of the key table.
  if (state->guid != GUID_SysKeyboard || !state->formatSet || size != sizeof g_keys || !data)
    return DIERR_INVALIDPARAM;
  if (!state->acquired) return NotAcquired(*state);
  std::memcpy(data, g_keys, sizeof g_keys);
  return DI_OK;
}

HRESULT DirectInputDevice8::GetDeviceData(uint32_t recordSize, DIDEVICEOBJECTDATA* records,
                                          uint32_t* count, uint32_t flags) {
  PumpSystemEvents();
  HRESULT result = DI_OK;
  {
    std::lock_guard lock(g_lock);
    if (state->guid != GUID_SysMouse || !state->formatSet || !count ||
        recordSize != sizeof(DIDEVICEOBJECTDATA))
      return DIERR_INVALIDPARAM;
    if (!state->acquired) return NotAcquired(*state);
    if (state->bufferSize == 0) return DIERR_NOTBUFFERED;
    // With 5 records waiting and a count of 3, three are delivered and two stay for the next call.
    // A null records pointer copies nothing, yet without DIGDD_PEEK the counted records are still
    // removed, which flushes the buffer.
    size_t taken = std::min<size_t>(*count, state->buffer.size());
    if (records) std::copy_n(state->buffer.begin(), taken, records);
    *count = uint32_t(taken);
    if (state->overflow) result = DI_BUFFEROVERFLOW;
    if (!(flags & DIGDD_PEEK)) {
      state->buffer.erase(state->buffer.begin(), state->buffer.begin() + std::ptrdiff_t(taken));
      state->overflow = false;
    }
  }
  return result;
}

HRESULT DirectInput8::CreateDevice(DeviceGuid guid, std::unique_ptr<DirectInputDevice8>* device) {
  if (!device || (guid != GUID_SysKeyboard && guid != GUID_SysMouse)) return DIERR_INVALIDPARAM;
  if (!InitWindowSystem()) return DIERR_GENERIC;
  {
    std::lock_guard lock(g_lock);
    if (!g_listening) {
      g_listening = true;
      AddSdlEventListener(OnSdlEvent, nullptr);
    }
  }
  // Done outside the lock, because the constructor takes g_lock, as does the destructor of a
  // device that reset replaces.
  device->reset(new DirectInputDevice8(guid));
  return DI_OK;
}

HRESULT DirectInput8Create(uint32_t version, std::unique_ptr<DirectInput8>* directInput) {
  if (version != DIRECTINPUT_VERSION || !directInput) return DIERR_INVALIDPARAM;
  directInput->reset(new DirectInput8());
  return DI_OK;
}

const char* DIGetErrorString(HRESULT result) {
  switch (result) {
    case DI_OK: return "S_OK";
    case DI_NOEFFECT: return "S_FALSE";
    case DIERR_OTHERAPPHASPRIO: return "DIERR_OTHERAPPHASPRIO";
    case DIERR_HANDLEINVALID: return "E_HANDLE";
    case DIERR_NOTACQUIRED: return "DIERR_NOTACQUIRED";
    case DIERR_INPUTLOST: return "DIERR_INPUTLOST";
    case DIERR_INVALIDPARAM: return "DIERR_INVALIDPARAM";
    case DIERR_ACQUIRED: return "DIERR_ACQUIRED";
    case DIERR_UNSUPPORTED: return "DIERR_UNSUPPORTED";
    case DIERR_GENERIC: return "DIERR_GENERIC";
    case DIERR_NOTBUFFERED: return "DIERR_NOTBUFFERED";
    default: break;
  }
  // One buffer per thread: the returned text holds until the next unknown code on the same thread.
  // The longest text takes 25 bytes with its terminator.
  thread_local char unknown[32];
  std::snprintf(unknown, sizeof unknown, "Unknown error 0x%08X", uint32_t(result));
  return unknown;
}

}  // namespace platform
