#pragma once
// The keyboard: the 256 DirectInput keys sampled once an update, with the keys that went
// down or up in it and a key-hit count with auto-repeat.

#include <cstdint>

#include "engine/gui/RVM_InputDevice.h"

class RVM_InputKeyboard final : public RVM_InputDevice {
 public:
  RVM_InputKeyboard();

  // Creates the device on g_Input, non-exclusive and foreground, and acquires it. Failures are
  // errors of g_Input ("Can not create KeyboardDevice !", "Wrong device data format !").
  // Returns true.
  bool Create();
  // Samples the keys, then looks at one waiting window message, removing it when
  // removeMessage is set (it is not dispatched). False without a device.
  bool Update(bool removeMessage);

  // The presses of a key to act on now: 1 in the update where it went down, plus the
  // repeats since the last call once it has been held longer than the repeat delay (none at
  // the repeat rate of 0 in force). 0 for a key that is up or a code outside 0 to 255.
  int GetKeyHits(int code);
  bool IsKeyDown(int code) const;
  bool WasReleased(int code) const;
  // Forgets the Escape key's press in this update, so it is not counted again.
  void ConsumeEscape();
  // The 256 key bytes (bit 7 set while held).
  const uint8_t* GetState() const { return m_State; }

 private:
  uint8_t m_State[256] = {};
  double m_PressTime[256] = {};
  uint8_t m_PreviousState[256] = {};
  // 0 no change in the last update, 1 went down, 255 went up.
  uint8_t m_Transition[256] = {};
  float m_RepeatDelay = 0.2f;
  float m_RepeatRate = 0.0f;
};

extern RVM_InputKeyboard* g_Keyboard;
