#include "platform/win32/MessageBox.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "platform/win32/WindowInternal.h"

namespace platform {

namespace {

std::atomic<DebugOutputSink> g_debugSink{nullptr};

// Whether a box could appear on a screen: not with the drivers that draw nowhere, and not
// without a video system at all.
bool CanShowBox() {
  const char* driver = IsWindowSystemRunning() ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
  if (driver && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0)) return false;
  if (IsWindowSystemRunning()) return true;
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

int MessageBox(HWND owner, const char* text, const char* caption, uint32_t type) {
  text = text ? text : "";
  caption = caption ? caption : "";
  if (CanShowBox()) {
    uint32_t flags = SDL_MESSAGEBOX_INFORMATION;
    if ((type & 0xF0) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
    if ((type & 0xF0) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
    if (SDL_ShowSimpleMessageBox(flags, caption, text, GetSdlWindow(owner)) == 0) return IDOK;
  }
  std::string line = std::string("MessageBox ") + caption + ": " + text;
  OutputDebugString(line.c_str());
  return IDOK;
}

void SetDebugOutputSink(DebugOutputSink sink) { g_debugSink = sink; }

void OutputDebugString(const char* line) {
  if (DebugOutputSink sink = g_debugSink.load()) {
    sink(line ? line : "");
    return;
  }
  std::fprintf(stderr, "%s\n", line ? line : "");
}

}  // namespace platform
