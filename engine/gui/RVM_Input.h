#pragma once
// The DirectInput holder: the DirectInput object, the window its devices bind to, and the
// lock the mouse read holds.

#include <cstdint>
#include <memory>

#include "core/ThreadSync.h"
#include "engine/gfx/RVM_Base.h"
#include "platform/dinput/DirectInput.h"
#include "platform/win32/Window.h"

class RVM_Input final : public RVM_Base {
 public:
  RVM_Input();
  ~RVM_Input();
  RVM_Input(const RVM_Input&) = delete;
  RVM_Input& operator=(const RVM_Input&) = delete;

  // Creates the DirectInput object ("Can not create DirectInput !" otherwise, which throws),
  // binds to the program's main window and creates the lock. Returns true.
  bool Create();

  bool IsCreated() const { return m_Created != 0; }
  platform::DirectInput8* GetDirectInput() const { return m_DirectInput.get(); }
  platform::HWND GetWindow() const { return m_Window; }
  // Null before Create.
  rkThreadMutex* GetLock() const { return m_Lock.get(); }

 private:
  int32_t m_Created = 0;
  std::unique_ptr<platform::DirectInput8> m_DirectInput;
  platform::HWND m_Window = nullptr;
  std::unique_ptr<rkThreadMutex> m_Lock;
};

// The program's DirectInput holder, created and destroyed by the start-up and shutdown; the
// devices' Create binds to it.
extern RVM_Input* g_Input;
