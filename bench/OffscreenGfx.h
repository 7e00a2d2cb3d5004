#pragma once
// The graphics device of the benchmarks that draw: the device layer's RVM_Gfx on a hidden
// window of SDL's offscreen video driver (SDL_VIDEODRIVER=offscreen unless the environment
// names another), so that they run without a display.
#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "engine/gfx/RVM_Gfx.h"

namespace bench {

struct OffscreenGfx {
  SDL_Window* window = nullptr;
  std::unique_ptr<RVM_Gfx> gfx;

  // Opens the window and creates the device on it; false (and no device) when the video
  // driver or the window cannot be had.
  bool Open(int width, int height, bool windowed = false) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    window = SDL_CreateWindow("bench", 0, 0, width, height, D3DPrepareWindowCreation() | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    gfx = std::make_unique<RVM_Gfx>();
    gfx->appSettings.window = window;
    if (windowed) gfx->appSettings.windowed = 1;
    gfx->CreateDevice(nullptr, 0);
    return true;
  }
  ~OffscreenGfx() {
    gfx.reset();
    if (window) SDL_DestroyWindow(window);
  }
};

}  // namespace bench
