/*
 * Keeps m_Acquired in step with what the one DirectInput device reports, for the keyboard and
 * mouse built on it.
 */
#include "engine/gui/RVM_InputDevice.h"

#include "engine/gui/RVM_Input.h"

namespace {

// DI_NOEFFECT means the device was already in the requested state, so the flag may follow it.
bool Succeeded(platform::HRESULT result) {
  return result == platform::DI_OK || result == platform::DI_NOEFFECT;
}

}  // namespace

RVM_InputDevice::RVM_InputDevice() { SetName("RVM_InputDev"); }

RVM_InputDevice::~RVM_InputDevice() {
  if (!m_Device) return;
  if (Succeeded(m_Device->Unacquire())) m_Acquired = 0;
  m_Device.reset();
}

bool RVM_InputDevice::SetCooperativeLevel(uint32_t flags) {
  if (!m_Device) return false;
  // DirectInput wants the level set before acquiring. The device stays unacquired afterwards, so
  // callers must call Acquire again, as both Create methods do.
  if (IsAcquired()) Unacquire();
  lastResult = m_Device->SetCooperativeLevel(m_Input ? m_Input->GetWindow() : nullptr, flags);
  if (lastResult < 0) {
    Warning("Can not set cooperative level (DI): %s", platform::DIGetErrorString(lastResult));
    return false;
  }
  return true;
}

int RVM_InputDevice::Acquire() {
  if (!m_Device) return m_Acquired;
  lastResult = m_Device->Acquire();
  if (Succeeded(lastResult)) m_Acquired = 1;
  return m_Acquired;
}

bool RVM_InputDevice::Unacquire() {
  if (!m_Device) return !m_Acquired;
  lastResult = m_Device->Unacquire();
  if (Succeeded(lastResult)) m_Acquired = 0;
  return !m_Acquired;
}
