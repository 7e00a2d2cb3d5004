#pragma once
// A graphics device on a hidden off-screen window for the controller's tests that draw or
// read the device's view (g_Gfx while it lives), and optionally the GUI root (g_Gui).

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/GameCtrl.h"

class OffscreenDevice {
 public:
  OffscreenDevice(int width, int height, bool gui) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      ADD_FAILURE() << SDL_GetError();
      return;
    }
    window = SDL_CreateWindow("ctrl", 0, 0, width, height, D3DPrepareWindowCreation() | SDL_WINDOW_HIDDEN);
    if (!window) {
      ADD_FAILURE() << SDL_GetError();
      return;
    }
    ownGfx = g_Gfx = new RVM_Gfx();
    g_Gfx->appSettings.window = window;
    g_Gfx->appSettings.windowed = 1;
    g_Gfx->CreateDevice(nullptr, 0);
    if (gui) {
      ownGui = g_Gui = new RVM_Gui();
      g_Gui->SetScreenSize(width, height);
      g_Gui->Init(nullptr, nullptr, nullptr);
    }
  }
  // Frees its own device and GUI root, also when a test has cleared the globals meanwhile (to
  // play a program without a device).
  ~OffscreenDevice() {
    if (g_Gui == ownGui) g_Gui = nullptr;
    delete ownGui;
    if (g_Gfx == ownGfx) g_Gfx = nullptr;
    delete ownGfx;
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    resX = resY = -1;
  }
  OffscreenDevice(const OffscreenDevice&) = delete;
  OffscreenDevice& operator=(const OffscreenDevice&) = delete;

  SDL_Window* window = nullptr;

 private:
  RVM_Gfx* ownGfx = nullptr;
  RVM_Gui* ownGui = nullptr;
};
