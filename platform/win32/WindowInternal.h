#pragma once
// Inside platform/ only: the SDL side of the window stand-ins, for the graphics layer's
// OpenGL context, the input devices and the message queue. Code above platform/ includes
// Window.h instead.

#include <SDL.h>

#include <cstdint>

#include "platform/win32/Window.h"

namespace platform {

// What a window handle points at. Records stay allocated for the whole run, so a handle to a
// destroyed window never names a later one.
struct WindowRecord {
  SDL_Window* sdlWindow = nullptr;
  uint32_t sdlId = 0;
  WNDPROC windowProc = nullptr;
  uint32_t style = 0;
  bool alive = false;
  bool destroying = false;
  // As last reported to the window by activation messages.
  bool active = false;
  bool minimized = false;
};

// The SDL window of a window handle, for the OpenGL context; null for an invalid handle.
SDL_Window* GetSdlWindow(HWND window);
// The live window with that SDL window id, or null.
HWND FindWindowBySdlId(uint32_t windowId);

// Starts SDL's video system once; false when it cannot.
// It asks for the window framebuffer below; the graphics layer may set other OpenGL
// attributes after this and before the window is made.
bool InitWindowSystem();
// Asks SDL for the framebuffer of the windows made next: double-buffered RGBA8 with neither
// depth nor stencil, since the graphics device draws with buffers of its own and the window
// only receives the presented image.
void RequestWindowFramebuffer();
bool IsWindowSystemRunning();

// Moves the system's waiting events into the message queue and the input devices, and turns
// a caught quit signal into the quit message.
void PumpSystemEvents();

// Called for every SDL event as it arrives, after the window state and the message queue saw
// it; it must not pump events itself.
using SdlEventListener = void (*)(const SDL_Event& event, void* user);
void AddSdlEventListener(SdlEventListener listener, void* user);
void RemoveSdlEventListener(SdlEventListener listener, void* user);

// Window-system internals shared between the window, message and key files.
void TranslateSdlEvent(const SDL_Event& event);
void SetWindowActive(HWND window, bool active);
void ForgetForegroundWindow(HWND window);
uint8_t VirtualKeyFromScancode(int scancode);

}  // namespace platform
