#pragma once
// A graphics object over a hidden offscreen window, for the graphics tests.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "core/Log.h"
#include "engine/gfx/RVM_Gfx.h"

class GfxTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The window's own hold on the video subsystem, as the window layer has in the program.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    RVM_ResetReportState(1);
    ResetLog();
    g_LogTimeSuffix = false;
    gfx = std::make_unique<RVM_Gfx>();
    window = SDL_CreateWindow("gfx", 0, 0, 320, 240, D3DPrepareWindowCreation() | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    gfx->appSettings.window = window;
    gfx->appSettings.windowed = 1;
  }
  void TearDown() override {
    gfx.reset();
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    D3D9TestSetRefusedDepthFormats(0);
    D3D9TestSetDisplayModes(nullptr, 0);
    D3D9TestAdjustCaps(nullptr);
    RVM_SetGfxClock(nullptr);
    g_LogTimeSuffix = true;
  }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }

  // The text of the RVM_Error that call throws, or "(no error)".
  template <class F>
  static std::string ErrorOf(F call) {
    try {
      call();
    } catch (const RVM_Error& e) {
      return e.text;
    }
    return "(no error)";
  }

  static std::string Data(const char* name) { return std::string(BRASK_BUILD_DATA_DIR) + "/" + name; }

  std::unique_ptr<RVM_Gfx> gfx;
  SDL_Window* window = nullptr;
};
