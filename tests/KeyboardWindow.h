#pragma once
// A test's own small window with the input object and a keyboard (and, when asked, a mouse) on
// it, for tests that press keys and buttons through SDL events. The input global points at the input from Open on; the test sets
// the keyboard and mouse globals when it wants them read. Going, it clears them all, frees the devices
// and destroys the window.

#include <gtest/gtest.h>

#include <memory>

#include "SdlTestEvents.h"
#include "engine/gui/RVM_Input.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "platform/win32/Window.h"

// The default window procedure, for test windows that handle no message themselves.
inline platform::LRESULT DefaultTestWindowProc(platform::HWND w, uint32_t m, platform::WPARAM wp, platform::LPARAM lp) {
  return platform::DefWindowProc(w, m, wp, lp);
}

// Opens a shown pop-up window of class className (registered here with procedure) at (0, 0),
// width x height, on the headless video driver, and makes it the main window. Call as
// ASSERT_NO_FATAL_FAILURE(OpenPopupWindow(...)): a failed step ends the test.
inline void OpenPopupWindow(platform::HWND& window, const char* className, const char* title, int width, int height,
                            platform::WNDPROC procedure = DefaultTestWindowProc) {
  using namespace platform;
  UseOffscreenVideo();
  ASSERT_TRUE(RegisterClass({className, 0, procedure}));
  window = CreateWindow(className, title, WS_POPUP | WS_VISIBLE, 0, 0, width, height);
  ASSERT_NE(window, nullptr);
  SetMainWindow(window);
}

struct KeyboardWindow {
  platform::HWND window = nullptr;
  std::unique_ptr<RVM_Input> input;
  std::unique_ptr<RVM_InputKeyboard> keyboard;
  std::unique_ptr<RVM_InputMouse> mouse;

  // Call as ASSERT_NO_FATAL_FAILURE(keys.Open(...)): a failed step ends the test.
  void Open(const char* className, const char* title, bool withMouse = false) {
    ASSERT_NO_FATAL_FAILURE(OpenPopupWindow(window, className, title, 64, 48));
    input = std::make_unique<RVM_Input>();
    g_Input = input.get();
    ASSERT_TRUE(input->Create());
    keyboard = std::make_unique<RVM_InputKeyboard>();
    ASSERT_TRUE(keyboard->Create());
    if (withMouse) {
      mouse = std::make_unique<RVM_InputMouse>();
      ASSERT_TRUE(mouse->Create(platform::DISCL_NONEXCLUSIVE | platform::DISCL_FOREGROUND));
    }
    DrainMessages();
  }

  ~KeyboardWindow() {
    g_Mouse = nullptr;
    mouse.reset();
    g_Keyboard = nullptr;
    keyboard.reset();
    g_Input = nullptr;
    input.reset();
    if (window) {
      platform::DestroyWindow(window);
      DrainMessages();
    }
  }
};
