#pragma once
// Stands in for MessageBox (a plain box with an OK button) and OutputDebugString, the
// platform layer's own line output, which the program points at its log.

#include <cstdint>

#include "platform/win32/Window.h"

namespace platform {

constexpr uint32_t MB_OK = 0x00000000;
constexpr uint32_t MB_ICONERROR = 0x00000010;
constexpr uint32_t MB_ICONWARNING = 0x00000030;
constexpr uint32_t MB_ICONINFORMATION = 0x00000040;
constexpr int IDOK = 1;

// Shows the UTF-8 text and waits for the user. Without a display, or with the "offscreen" or
// "dummy" video driver, the box is not shown and its caption and text go to the debug output
// as "MessageBox <caption>: <text>". Returns IDOK either way.
int MessageBox(HWND owner, const char* text, const char* caption, uint32_t type);

// Where the debug output goes: standard error until the program sets its own sink.
using DebugOutputSink = void (*)(const char* line);
void SetDebugOutputSink(DebugOutputSink sink);
void OutputDebugString(const char* line);

}  // namespace platform
