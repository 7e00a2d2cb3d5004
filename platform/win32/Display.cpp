#include "platform/win32/Display.h"

#include "platform/win32/WindowInternal.h"

namespace platform {

namespace {

bool ValidAdapter(int adapter) {
  return InitWindowSystem() && adapter >= 0 && adapter < SDL_GetNumVideoDisplays();
}

DisplayMode FromSdl(const SDL_DisplayMode& mode) {
  int bits = int(SDL_BYTESPERPIXEL(mode.format)) * 8;
  return {mode.w, mode.h, mode.refresh_rate, bits > 0 ? bits : 32};
}

uint32_t SdlFormat(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 16: return SDL_PIXELFORMAT_RGB565;
    case 24: return SDL_PIXELFORMAT_RGB24;
    default: return SDL_PIXELFORMAT_RGB888;
  }
}

RECT FromSdl(const SDL_Rect& rect) { return {rect.x, rect.y, rect.x + rect.w, rect.y + rect.h}; }

}  // namespace

int GetAdapterCount() {
  if (!InitWindowSystem()) return 0;
  int count = SDL_GetNumVideoDisplays();
  return count > 0 ? count : 0;
}

bool GetCurrentDisplayMode(int adapter, DisplayMode* mode) {
  SDL_DisplayMode sdlMode{};
  if (!mode || !ValidAdapter(adapter) || SDL_GetCurrentDisplayMode(adapter, &sdlMode) != 0) return false;
  *mode = FromSdl(sdlMode);
  return true;
}

bool GetDesktopDisplayMode(int adapter, DisplayMode* mode) {
  SDL_DisplayMode sdlMode{};
  if (!mode || !ValidAdapter(adapter) || SDL_GetDesktopDisplayMode(adapter, &sdlMode) != 0) return false;
  *mode = FromSdl(sdlMode);
  return true;
}

int GetDisplayModeCount(int adapter) {
  if (!ValidAdapter(adapter)) return 0;
  int count = SDL_GetNumDisplayModes(adapter);
  return count > 0 ? count : 0;
}

bool GetDisplayModeInfo(int adapter, int index, DisplayMode* mode) {
  SDL_DisplayMode sdlMode{};
  if (!mode || !ValidAdapter(adapter) || index < 0 || SDL_GetDisplayMode(adapter, index, &sdlMode) != 0)
    return false;
  *mode = FromSdl(sdlMode);
  return true;
}

bool ChangeDisplayMode(HWND window, int adapter, const DisplayMode& mode) {
  SDL_Window* sdlWindow = GetSdlWindow(window);
  if (!sdlWindow || !ValidAdapter(adapter)) return false;
  SDL_DisplayMode wanted{SdlFormat(mode.bitsPerPixel), mode.width, mode.height, mode.refreshRate, nullptr};
  SDL_DisplayMode closest{};
  if (!SDL_GetClosestDisplayMode(adapter, &wanted, &closest)) return false;
  // Full screen goes to the display the window is on.
  SDL_SetWindowPosition(sdlWindow, int(SDL_WINDOWPOS_CENTERED_DISPLAY(adapter)),
                        int(SDL_WINDOWPOS_CENTERED_DISPLAY(adapter)));
  SDL_SetWindowSize(sdlWindow, closest.w, closest.h);
  if (SDL_SetWindowDisplayMode(sdlWindow, &closest) != 0) return false;
  return SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN) == 0;
}

bool RestoreDisplayMode(HWND window) {
  SDL_Window* sdlWindow = GetSdlWindow(window);
  if (!sdlWindow) return false;
  return SDL_SetWindowFullscreen(sdlWindow, 0) == 0;
}

int GetMonitorCount() { return GetAdapterCount(); }

bool GetMonitorWorkArea(int index, RECT* workArea) {
  SDL_Rect rect{};
  if (!workArea || !ValidAdapter(index) || SDL_GetDisplayUsableBounds(index, &rect) != 0) return false;
  *workArea = FromSdl(rect);
  return true;
}

bool GetDesktopRect(RECT* rect) {
  SDL_Rect bounds{};
  if (!rect || !ValidAdapter(0) || SDL_GetDisplayBounds(0, &bounds) != 0) return false;
  *rect = FromSdl(bounds);
  return true;
}

}  // namespace platform
