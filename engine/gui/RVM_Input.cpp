/*
 * Creates the DirectInput object, then records the main window and makes the lock that
 * RVM_InputMouse::Update holds while it reads device records.
 */
#include "engine/gui/RVM_Input.h"

RVM_Input* g_Input = nullptr;

RVM_Input::RVM_Input() { SetName("RVM_Input"); }

RVM_Input::~RVM_Input() {
  m_DirectInput.reset();
  m_Lock.reset();
}

bool RVM_Input::Create() {
  lastResult = platform::DirectInput8Create(platform::DIRECTINPUT_VERSION, &m_DirectInput);
  if (lastResult < 0) Error("Can not create DirectInput !");
  m_Window = platform::GetMainWindow();
  m_Created = 1;
  m_Lock = std::make_unique<rkThreadMutex>();
  return true;
}
