#pragma once
// Stands in for the Win32 message queue: PeekMessage, GetMessage, TranslateMessage,
// DispatchMessage, PostMessage, PostQuitMessage, GetKeyState and the message parameter
// macros. The queue turns SDL's events into the window messages below, in the order the
// events arrive: key down and up (virtual key codes, with the DirectInput scan code in the
// key data), characters (UTF-16 code units), mouse moves, buttons and wheel, size, show,
// activation, close and quit. SIGINT and SIGTERM set the process-wide quit request (see
// QuitRequest.h) and post the quit message at the next pump, so the program ends in order
// (only a signal that comes when the first has gone unanswered for kQuitSignalGraceMs ends
// it at once).
// The narrow and wide forms of these calls are the same here (see IsWindowUnicode).

#include <cstdint>

#include "platform/win32/Window.h"

namespace platform {

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
constexpr uint32_t WM_XBUTTONUP = 0x020C;
// Never sent: SDL does not report the start and end of a move or resize by the user.
constexpr uint32_t WM_ENTERSIZEMOVE = 0x0231;
constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
constexpr uint32_t WM_USER = 0x0400;

// WM_SIZE kinds (wParam); lParam holds the client width (low word) and height (high word).
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr WPARAM SIZE_MAXSHOW = 3;
constexpr WPARAM SIZE_MAXHIDE = 4;

// WM_ACTIVATE states (low word of wParam); WM_ACTIVATEAPP's wParam is 1 or 0. Activation
// sends WM_ACTIVATEAPP then WM_ACTIVATE, deactivation WM_ACTIVATE then WM_ACTIVATEAPP.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;

// Mouse message wParam flags; the wheel's high word is the signed distance, WHEEL_DELTA a notch.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr WPARAM MK_XBUTTON1 = 0x0020;
constexpr WPARAM MK_XBUTTON2 = 0x0040;
constexpr int WHEEL_DELTA = 120;

// PeekMessage removal flags.
constexpr uint32_t PM_NOREMOVE = 0x0000;
constexpr uint32_t PM_REMOVE = 0x0001;

struct MSG {
  HWND hwnd = nullptr;
  uint32_t message = WM_NULL;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Milliseconds since the video system started.
  uint32_t time = 0;
};

// Key data (lParam) of key messages: bits 0-15 repeat count (1), 16-23 scan code, 24 the
// extended-key flag, 29 Alt held, 30 the key was down before, 31 the key is being released.
// The scan code and the extended flag together are the key's DirectInput code
// (extended keys have codes of 0x80 and above).

inline uint16_t LoWord(uintptr_t value) { return uint16_t(value & 0xFFFF); }
inline uint16_t HiWord(uintptr_t value) { return uint16_t((value >> 16) & 0xFFFF); }
// The signed coordinates of a mouse message's lParam.
inline int32_t GetXLParam(LPARAM lParam) { return int16_t(LoWord(uintptr_t(lParam))); }
inline int32_t GetYLParam(LPARAM lParam) { return int16_t(HiWord(uintptr_t(lParam))); }
inline LPARAM MakeLParam(int32_t low, int32_t high) {
  return LPARAM(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16));
}
inline WPARAM MakeWParam(int32_t low, int32_t high) {
  return WPARAM(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16));
}

// Takes the first waiting message for the window (null: any window) within the range of
// messages (0, 0: all), removing it with PM_REMOVE. WM_QUIT is taken last, whatever the
// filter. False when nothing waits.
bool PeekMessage(MSG* message, HWND window, uint32_t filterMin, uint32_t filterMax,
                 uint32_t removeFlags);
// Waits for a message as PeekMessage would take it and removes it: 0 for WM_QUIT, else 1.
int GetMessage(MSG* message, HWND window, uint32_t filterMin, uint32_t filterMax);
// For WM_KEYDOWN posts the character the key makes besides the text SDL reports, ahead of
// the waiting messages: Backspace 8, Tab 9, Enter 13, Escape 27, and Ctrl with a letter
// 1 to 26 (as Ctrl+V gives 22). Returns whether it posted one.
bool TranslateMessage(const MSG* message);
// Calls the window procedure of the message's window; 0 when it has none.
LRESULT DispatchMessage(const MSG* message);
// Appends a message; false for a handle that is neither null nor a window.
bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Makes WM_QUIT (wParam = exitCode) wait behind the other messages.
void PostQuitMessage(int exitCode);

// Makes SIGINT and SIGTERM set the quit request and post the quit message; the program
// does it at its entry (and the first window or pump does it too); harmless to repeat.
void InstallQuitSignalHandlers();
// How long the first quit signal may go untaken by a pump before a further one ends the
// program at once; tests shorten it.
constexpr int kQuitSignalGraceMs = 20000;
void SetQuitSignalGraceMs(int milliseconds);

}  // namespace platform
