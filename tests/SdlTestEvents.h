#pragma once
// Helpers for the tests of the window and input stand-ins: a headless video driver and SDL
// events injected as though the system had sent them.

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/dinput/ScanCodes.h"
#include "platform/win32/Messages.h"
#include "platform/win32/WindowInternal.h"

// Must run before the first call that starts the video system.
inline void UseOffscreenVideo() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

// The SDL scancode whose key has the DirectInput code, SDL_SCANCODE_UNKNOWN when none has.
inline SDL_Scancode SdlScancodeOfDik(int dik) {
  for (int s = 1; s < SDL_NUM_SCANCODES; ++s)
    if (platform::DikFromSdlScancode(s) == dik) return SDL_Scancode(s);
  return SDL_SCANCODE_UNKNOWN;
}

// The SDL button of a mouse button number of the engine's mouse; 0 for none.
inline uint8_t SdlButtonOf(int button) {
  static const uint8_t buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2};
  return button >= 0 && button < 5 ? buttons[button] : 0;
}

inline uint32_t SdlId(platform::HWND window) {
  SDL_Window* sdlWindow = platform::GetSdlWindow(window);
  return sdlWindow ? SDL_GetWindowID(sdlWindow) : 0;
}

inline void PushKey(platform::HWND window, SDL_Scancode scancode, bool down, uint16_t modifiers = 0,
                    bool repeat = false) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = SdlId(window);
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = modifiers;
  SDL_PushEvent(&event);
}

inline void PushText(platform::HWND window, const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.windowID = SdlId(window);
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  SDL_PushEvent(&event);
}

inline void PushMotion(platform::HWND window, int x, int y, int dx, int dy) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = SdlId(window);
  event.motion.x = x;
  event.motion.y = y;
  event.motion.xrel = dx;
  event.motion.yrel = dy;
  SDL_PushEvent(&event);
}

inline void PushButton(platform::HWND window, uint8_t button, bool down, int x = 0, int y = 0) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = SdlId(window);
  event.button.button = button;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = x;
  event.button.y = y;
  SDL_PushEvent(&event);
}

inline void PushWheel(platform::HWND window, int notches, bool flipped = false) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = SdlId(window);
  event.wheel.y = notches;
  event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&event);
}

inline void PushWindowEvent(platform::HWND window, SDL_WindowEventID kind, int data1 = 0, int data2 = 0) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SdlId(window);
  event.window.event = uint8_t(kind);
  event.window.data1 = data1;
  event.window.data2 = data2;
  SDL_PushEvent(&event);
}

// Takes every waiting message (a pending quit included) without dispatching it.
inline void DrainMessages() {
  platform::MSG message;
  while (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE)) {
  }
}
