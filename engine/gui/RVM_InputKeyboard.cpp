#include "engine/gui/RVM_InputKeyboard.h"

#include <climits>
#include <cstring>

#include "core/Time.h"
#include "engine/gui/RVM_Input.h"
#include "platform/win32/Messages.h"

RVM_InputKeyboard* g_Keyboard = nullptr;

namespace {

constexpr int kEscape = 1;

bool ValidCode(int code) { return code >= 0 && code < 256; }

}  // namespace

RVM_InputKeyboard::RVM_InputKeyboard() { SetName("RVM_InputKeybrd"); }

bool RVM_InputKeyboard::Create() {
  using namespace platform;
  RVM_Input* input = g_Input;
  // Without a holder the errors are the keyboard's own.
  RVM_Base* reporter = input ? static_cast<RVM_Base*>(input) : this;
  if (!input || !input->GetDirectInput()) reporter->Error("Can not create KeyboardDevice !");
  lastResult = input->GetDirectInput()->CreateDevice(GUID_SysKeyboard, &m_Device);
  if (lastResult < 0) reporter->Error("Can not create KeyboardDevice !");
  lastResult = m_Device->SetDataFormat(c_dfDIKeyboard);
  if (lastResult < 0) reporter->Error("Wrong device data format !");
  m_Input = input;
  SetCooperativeLevel(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
  Acquire();
  return true;
}

bool RVM_InputKeyboard::Update(bool removeMessage) {
  if (!m_Device) return false;
  std::memcpy(m_PreviousState, m_State, sizeof m_State);
  std::memset(m_State, 0, sizeof m_State);
  lastResult = m_Device->GetDeviceState(sizeof m_State, m_State);
  if (lastResult < 0) {
    // Lost: acquire again and read once more; until then every key counts as up.
    Acquire();
    if (IsAcquired()) m_Device->GetDeviceState(sizeof m_State, m_State);
  }

  double now = GetTimeSinceStart();
  for (int key = 0; key < 256; ++key) {
    if (m_State[key] == m_PreviousState[key]) {
      m_Transition[key] = 0;
    } else if (m_State[key] & 0x80) {
      m_Transition[key] = 1;
      m_PressTime[key] = now;
    } else {
      m_Transition[key] = 255;
      m_PressTime[key] = 0.0;
    }
  }

  // Looks at one waiting message, as the system's input handling expects of a program that
  // reads its devices; the message is not dispatched.
  platform::MSG message;
  platform::PeekMessage(&message, nullptr, 0, 0, removeMessage ? platform::PM_REMOVE : platform::PM_NOREMOVE);
  return true;
}

int RVM_InputKeyboard::GetKeyHits(int code) {
  if (!ValidCode(code) || !(m_State[code] & 0x80)) return 0;
  double held = GetTimeSinceStart() - m_PressTime[code];
  int hits = 0;
  // Without a repeat rate there are no repeats (and nothing to divide by).
  if (held > m_RepeatDelay && m_RepeatRate > 0.0f) {
    double repeats = (held - m_RepeatDelay) * m_RepeatRate;
    hits = repeats >= double(INT_MAX) ? INT_MAX - 1 : int(repeats);
    m_PressTime[code] += hits / double(m_RepeatRate);
  }
  return hits + (m_Transition[code] == 1 ? 1 : 0);
}

bool RVM_InputKeyboard::IsKeyDown(int code) const { return ValidCode(code) && (m_State[code] & 0x80); }

bool RVM_InputKeyboard::WasReleased(int code) const { return ValidCode(code) && m_Transition[code] == 255; }

void RVM_InputKeyboard::ConsumeEscape() { m_Transition[kEscape] = 0; }
