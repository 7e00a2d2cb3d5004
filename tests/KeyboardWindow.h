#pragma once
// A test's own small window with the input object and a keyboard on it, for tests that press
// keys through SDL events. The input global points at the input from Open on; the test sets
// the keyboard global when it wants the keys read. Going, it clears both, frees the devices
// and destroys the window.

#include <gtest/gtest.h>

#include <memory>

#include "SdlTestEvents.h"
#include "engine/gui/RVM_Input.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "platform/win32/Window.h"

struct KeyboardWindow {
  platform::HWND window = nullptr;
  std::unique_ptr<RVM_Input> input;
  std::unique_ptr<RVM_InputKeyboard> keyboard;

  // Call as ASSERT_NO_FATAL_FAILURE(keys.Open(...)): a failed step ends the test.
  void Open(const char* className, const char* title) {
    using namespace platform;
    UseOffscreenVideo();
    ASSERT_TRUE(RegisterClass({className, 0, [](HWND w, uint32_t m, WPARAM wp, LPARAM lp) {
                                 return DefWindowProc(w, m, wp, lp);
                               }}));
    window = CreateWindow(className, title, WS_POPUP | WS_VISIBLE, 0, 0, 64, 48);
    ASSERT_NE(window, nullptr);
    SetMainWindow(window);
    input = std::make_unique<RVM_Input>();
    g_Input = input.get();
    ASSERT_TRUE(input->Create());
    keyboard = std::make_unique<RVM_InputKeyboard>();
    ASSERT_TRUE(keyboard->Create());
    DrainMessages();
  }

  ~KeyboardWindow() {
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
