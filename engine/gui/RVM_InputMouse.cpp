/*
 * Update drains the device's buffered records under the input holder's lock, summing movement and
 * storing the latest state of each button. After the lock is released it accelerates and filters
 * the movement, adds it to the position, and derives the press and release edges by comparing with
 * the previous update. The edges therefore last for one update, and the button queries only read
 * what the last Update stored.
 */
#include "engine/gui/RVM_InputMouse.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/Time.h"
#include "engine/gui/RVM_Input.h"

RVM_InputMouse* g_Mouse = nullptr;

namespace {

// Records read by one GetDeviceData call; a full block means more may wait.
constexpr uint32_t kBlockSize = 16;
constexpr uint32_t kBufferSize = 32;

bool Succeeded(platform::HRESULT result) {
  return result == platform::DI_OK || result == platform::DI_NOEFFECT;
}

}  // namespace

// The vectors are sized from m_ButtonCount, which must stay declared before them because members
// initialise in declaration order.
RVM_InputMouse::RVM_InputMouse()
    : m_ButtonState(size_t(m_ButtonCount), 0),
      m_Pressed(size_t(m_ButtonCount), 0),
      m_Released(size_t(m_ButtonCount), 0),
      m_PreviousState(size_t(m_ButtonCount), 0) {
  SetName("RVM_InputMouse");
}

RVM_InputMouse::~RVM_InputMouse() {
  // The device may still hold the notification; it keeps the event alive until released.
  m_Event.reset();
}

bool RVM_InputMouse::Create(int32_t flags) {
  using namespace platform;
  if (flags == -1) flags = int32_t(DISCL_EXCLUSIVE | DISCL_FOREGROUND);
  RVM_Input* input = g_Input;
  // Without a holder the errors are the mouse's own.
  RVM_Base* reporter = input ? static_cast<RVM_Base*>(input) : this;
  // Error throws, so the null input is not dereferenced below.
  if (!input || !input->GetDirectInput()) reporter->Error("Can not create MouseDevice ! (DI)");
  lastResult = input->GetDirectInput()->CreateDevice(GUID_SysMouse, &m_Device);
  if (lastResult < 0) reporter->Error("Can not create MouseDevice ! (DI)");
  m_Input = input;
  lastResult = m_Device->SetDataFormat(c_dfDIMouse);
  if (lastResult < 0) reporter->Error("Wrong device data format ! (DI)");
  SetCooperativeLevel(uint32_t(flags));
  m_Event = std::make_shared<rkEvent>(false, false);
  lastResult = m_Device->SetEventNotification([event = m_Event] { event->Set(); });
  if (lastResult < 0) reporter->Error("Can not set event notification (DI)");
  // DirectInput devices start unbuffered, and GetDeviceData needs a buffer. The size can only be
  // set while the device is not acquired, hence before Acquire.
  lastResult = m_Device->SetProperty(DIPROP_BUFFERSIZE, kBufferSize);
  if (lastResult < 0) reporter->Error("Can not set mouse properties (DI)");
  Acquire();
  return true;
}

bool RVM_InputMouse::Update() {
  using namespace platform;
  if (!m_Device) return false;
  float dx = 0.0f, dy = 0.0f;
  int32_t dz = 0;
  double now = GetTimeSinceStart();
  {
    std::unique_lock<rkThreadMutex> lock;
    if (m_Input && m_Input->GetLock()) lock = std::unique_lock<rkThreadMutex>(*m_Input->GetLock());
    DIDEVICEOBJECTDATA records[kBlockSize];
    uint32_t count = 0;
    // With 20 records waiting, the reads return 16 and 4; with exactly 16, a second read returns 0
    // and ends the loop.
    do {
      count = kBlockSize;
      lastResult = m_Device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0);
      if (lastResult < 0) {
        // Lost (another window in front): acquire again and read once more; until that works
        // the buttons count as up.
        Acquire();
        // Acquire has overwritten lastResult, so this tests the acquire and not the failed read.
        bool reacquired = Succeeded(lastResult);
        if (reacquired) {
          count = kBlockSize;
          lastResult = m_Device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0);
        }
        if (!reacquired || lastResult < 0) {
          // A zero count skips the records and also ends the loop. Buttons that were held get a
          // release edge below.
          count = 0;
          std::fill(m_ButtonState.begin(), m_ButtonState.end(), 0);
        }
      }
      for (uint32_t i = 0; i < count; ++i) {
        const DIDEVICEOBJECTDATA& record = records[i];
        if (record.dwOfs == DIMOFS_X) {
          // dwData is unsigned; the cast brings back the sign, so 0xFFFFFFFD counts as -3.
          dx += float(int32_t(record.dwData));
        } else if (record.dwOfs == DIMOFS_Y) {
          dy += float(int32_t(record.dwData));
        } else if (record.dwOfs == DIMOFS_Z) {
          dz += int32_t(record.dwData);
        } else if (record.dwOfs >= DIMOFS_BUTTON0 && record.dwOfs <= DIMOFS_BUTTON7) {
          size_t button = record.dwOfs - DIMOFS_BUTTON0;
          if (button < m_ButtonState.size()) m_ButtonState[button] = (record.dwData & 0x80) ? 1 : 0;
        }
      }
    } while (count == kBlockSize);
  }

  // m_LastUpdateTime starts at 0, so the first update measures its speed over the whole time since
  // the start.
  double dt = now - m_LastUpdateTime;
  dx = Accelerate(dx, dt);
  dy = Accelerate(dy, dt);
  if (m_MovementFilter) m_MovementFilter(&dx, &dy, m_MovementFilterUser);
  m_X += dx;
  m_Y += dy;
  m_Z += dz;
  for (size_t i = 0; i < m_ButtonState.size(); ++i) {
    m_Pressed[i] = m_ButtonState[i] == 1 && m_PreviousState[i] == 0;
    m_Released[i] = m_ButtonState[i] == 0 && m_PreviousState[i] == 1;
    m_PreviousState[i] = m_ButtonState[i];
  }
  m_LastUpdateTime = now;
  return true;
}

int RVM_InputMouse::GetButton(int button) const {
  return button >= 0 && button < m_ButtonCount ? m_ButtonState[size_t(button)] : 0;
}

int RVM_InputMouse::WasButtonPressed(int button) const {
  return button >= 0 && button < m_ButtonCount ? m_Pressed[size_t(button)] : 0;
}

int RVM_InputMouse::WasButtonReleased(int button) const {
  return button >= 0 && button < m_ButtonCount ? m_Released[size_t(button)] : 0;
}

// The previous state is kept, so a button cleared while held shows as released in the next Update,
// unless a new press record arrives first.
void RVM_InputMouse::ClearButtons() { std::fill(m_ButtonState.begin(), m_ButtonState.end(), 0); }

void RVM_InputMouse::SetAcceleration(float acceleration, float maximum) {
  m_Acceleration = acceleration;
  m_MaxAcceleration = maximum;
}

float RVM_InputMouse::Accelerate(float delta, double dt) const {
  if (dt == 0.0) return delta;
  // A delta of 10 in 0.02 seconds is a speed of 500; an acceleration of 2 gives a factor of 1, so
  // 20 is returned. The default maximum of 2 limits the result to three times the delta.
  float factor = float(std::fabs(delta / dt)) * m_Acceleration * 0.001f;
  factor = std::min(factor, m_MaxAcceleration);
  return (factor + 1.0f) * delta;
}

// The filter sees the movement after acceleration, and user is handed back to it unchanged; a null
// filter turns filtering off.
void RVM_InputMouse::SetMovementFilter(MovementFilter filter, void* user) {
  m_MovementFilter = filter;
  m_MovementFilterUser = user;
}
