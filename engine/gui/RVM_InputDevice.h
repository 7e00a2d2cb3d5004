#pragma once
// The part the keyboard and the mouse share: one DirectInput device, its owner, and whether
// it is acquired. The result of the last device call is kept in lastResult.

#include <cstdint>
#include <memory>

#include "engine/gfx/RVM_Base.h"
#include "platform/dinput/DirectInput.h"

class RVM_Input;

class RVM_InputDevice : public RVM_Base {
 public:
  RVM_InputDevice();
  // Unacquires and releases the device.
  ~RVM_InputDevice();
  RVM_InputDevice(const RVM_InputDevice&) = delete;
  RVM_InputDevice& operator=(const RVM_InputDevice&) = delete;

  // Unacquires an acquired device first; warns "Can not set cooperative level (DI): %s" and
  // returns false when the device refuses the level.
  bool SetCooperativeLevel(uint32_t flags);
  // The acquired flag becomes 1 when the device acquires (or already was); returns the flag.
  int Acquire();
  // The flag becomes 0 when the device unacquires (or was not acquired); returns !flag.
  bool Unacquire();
  bool IsAcquired() const { return m_Acquired != 0; }

 protected:
  std::unique_ptr<platform::DirectInputDevice8> m_Device;
  RVM_Input* m_Input = nullptr;
  int32_t m_Acquired = 0;
};
