#pragma once
// The mouse: buffered device data turned into an accumulated position and wheel, eight
// buttons with their press and release edges in the last update, and the acceleration of
// the movement.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ThreadSync.h"
#include "engine/gui/RVM_InputDevice.h"

class RVM_InputMouse final : public RVM_InputDevice {
 public:
  // Changes the movement of one update (in device units) before it is added.
  using MovementFilter = void (*)(float* dx, float* dy, void* user);

  RVM_InputMouse();
  ~RVM_InputMouse();

  // Creates the device on g_Input. flags -1 means exclusive and foreground. Failures are
  // errors of g_Input ("Can not create MouseDevice ! (DI)", "Wrong device data format ! (DI)",
  // "Can not set event notification (DI)", "Can not set mouse properties (DI)"); a refused
  // cooperative level only warns. Returns true.
  bool Create(int32_t flags);
  // Reads the buffered records since the last update; false without a device.
  bool Update();

  int GetButton(int button) const;
  int WasButtonPressed(int button) const;
  int WasButtonReleased(int button) const;
  void ClearButtons();
  int GetButtonCount() const { return m_ButtonCount; }

  void SetAcceleration(float acceleration, float maximum);
  // The movement d of an update that took dt seconds, accelerated: (1 + f) * d with
  // f = min(|d / dt| * acceleration * 0.001, maximum); d itself when dt is 0.
  float Accelerate(float delta, double dt) const;
  void SetMovementFilter(MovementFilter filter, void* user);

  // The accumulated position and wheel, in device units, never clamped (the GUI manager
  // scales the position and keeps its cursor on the screen).
  float m_X = 0.0f;
  float m_Y = 0.0f;
  int32_t m_Z = 0;

 private:
  int32_t m_ButtonCount = 8;
  double m_LastUpdateTime = 0.0;
  std::vector<int> m_ButtonState;
  std::vector<int> m_Pressed;
  std::vector<int> m_Released;
  std::vector<int> m_PreviousState;
  float m_Acceleration = 0.0f;
  float m_MaxAcceleration = 2.0f;
  MovementFilter m_MovementFilter = nullptr;
  void* m_MovementFilterUser = nullptr;
  // Registered with the device; set whenever new data arrives.
  std::shared_ptr<rkEvent> m_Event;
};

extern RVM_InputMouse* g_Mouse;
