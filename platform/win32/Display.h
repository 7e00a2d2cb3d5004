#pragma once
// Stands in for EnumDisplaySettings, ChangeDisplaySettings, EnumDisplayMonitors with
// GetMonitorInfo (the work area), GetDesktopWindow with GetWindowRect, and the display count
// that Direct3D reports as its adapter count. An adapter here is one of SDL's displays, in
// SDL's order; monitor i is adapter i.

#include <cstdint>

#include "platform/win32/Window.h"

namespace platform {

struct DisplayMode {
  int32_t width = 0;
  int32_t height = 0;
  // Hertz; 0 when the system does not say.
  int32_t refreshRate = 0;
  // Bits a pixel takes in memory: 16, 24 or 32 (a desktop of 8-bit channels counts 32).
  int32_t bitsPerPixel = 0;
};

inline bool operator==(const DisplayMode& a, const DisplayMode& b) {
  return a.width == b.width && a.height == b.height && a.refreshRate == b.refreshRate &&
         a.bitsPerPixel == b.bitsPerPixel;
}

// The number of displays; 0 without a video system.
int GetAdapterCount();
// The display's mode now (changed while a window is full screen on it).
bool GetCurrentDisplayMode(int adapter, DisplayMode* mode);
// The display's mode of the desktop, which RestoreDisplayMode returns to.
bool GetDesktopDisplayMode(int adapter, DisplayMode* mode);
// The display's modes, from the largest; index from 0 to count - 1.
int GetDisplayModeCount(int adapter);
bool GetDisplayModeInfo(int adapter, int index, DisplayMode* mode);

// Makes the window full screen on the adapter in the listed mode closest to the one asked
// for (a refresh rate of 0 takes the closest rate). False when it cannot.
bool ChangeDisplayMode(HWND window, int adapter, const DisplayMode& mode);
// Makes a full-screen window windowed again, which brings back the desktop mode.
bool RestoreDisplayMode(HWND window);

// The number of monitors (the displays) and the work area of one (its rectangle without the
// desktop's panels); false for an index that names none.
int GetMonitorCount();
bool GetMonitorWorkArea(int index, RECT* workArea);
// The rectangle of the desktop window: the first display's.
bool GetDesktopRect(RECT* rect);

}  // namespace platform
