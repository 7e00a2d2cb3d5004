/*
 * Gives each window test a shown 640 x 480 window whose procedure logs every message it receives
 * and then lets the default procedure act. SetUp drains the queue and clears the log last, so a
 * test sees only what it caused. TakeMessages reads the queue without dispatching, so what it
 * takes does not reach the log.
 */
#pragma once
// A shown test window whose procedure records what it receives, on the headless driver.

#include <gtest/gtest.h>

#include <vector>

#include "SdlTestEvents.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

// One list for the whole program, outliving each test, hence the clearing in SetUp and TearDown.
inline std::vector<platform::MSG>& ReceivedMessages() {
  static std::vector<platform::MSG> received;
  return received;
}

inline platform::LRESULT RecordingWindowProc(platform::HWND window, uint32_t message, platform::WPARAM wParam,
                                             platform::LPARAM lParam) {
  // Logged before the default handling, which may send further messages: a close is recorded ahead
  // of the destroy it causes.
  ReceivedMessages().push_back({window, message, wParam, lParam, 0});
  return platform::DefWindowProc(window, message, wParam, lParam);
}

class WindowFixture : public testing::Test {
 protected:
  void SetUp() override {
    UseOffscreenVideo();
    ASSERT_TRUE(platform::RegisterClass(
        {"BraskTest", platform::CS_HREDRAW | platform::CS_VREDRAW, RecordingWindowProc}));
    window = platform::CreateWindow("BraskTest", "Brask test", platform::WS_OVERLAPPEDWINDOW,
                                    platform::CW_USEDEFAULT, platform::CW_USEDEFAULT, 640, 480);
    ASSERT_NE(window, nullptr);
    platform::ShowWindow(window, platform::SW_SHOW);
    DrainMessages();
    ReceivedMessages().clear();
  }

  void TearDown() override {
    // Also runs when the test has already destroyed the window; DestroyWindow then just returns
    // false.
    platform::DestroyWindow(window);
    DrainMessages();
    ReceivedMessages().clear();
  }

  // Every waiting message, taken in order (translated when asked, so characters follow).
  std::vector<platform::MSG> TakeMessages(bool translate = false) {
    std::vector<platform::MSG> taken;
    platform::MSG message;
    while (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE)) {
      taken.push_back(message);
      // Translation queues the character behind its key message, so this same loop picks it up.
      if (translate) platform::TranslateMessage(&message);
    }
    return taken;
  }

  platform::HWND window = nullptr;
};
