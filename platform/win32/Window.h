#pragma once
// Stands in for the Win32 window calls: RegisterClassEx, CreateWindowEx, DestroyWindow,
// IsWindow, ShowWindow, UpdateWindow, SetWindowPos, MoveWindow, GetClientRect,
// GetWindowRect, SetWindowText, SetWindowLongPtrW (GWLP_WNDPROC), IsWindowUnicode,
// SendMessage, DefWindowProc, GetForegroundWindow, SetForegroundWindow and ShowCursor.
// Every window is an SDL window made for OpenGL. Sizes are client-area sizes: SDL does not
// let a program choose the size of the frame around it. All calls belong to the game thread
// (the thread that made the first window); the video system starts with the first call
// that needs it and runs until the program ends.

#include <cstdint>
#include <string>

namespace platform {

// A window handle: null for none; a destroyed window's handle stays invalid (IsWindow).
struct WindowRecord;
using HWND = WindowRecord*;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WNDPROC = LRESULT (*)(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

struct RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct POINT {
  int32_t x = 0;
  int32_t y = 0;
};

// Window styles. A pop-up without caption, border or sizing frame has no decorations; any of
// those gives the system's decorations (SDL cannot show a frame without a title bar); a
// sizing frame makes the window resizable.
constexpr uint32_t WS_OVERLAPPED = 0x00000000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_DLGFRAME = 0x00400000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Class styles (accepted and kept; redrawing is the graphics layer's business here).
constexpr uint32_t CS_VREDRAW = 0x0001;
constexpr uint32_t CS_HREDRAW = 0x0002;

// The default position or size of CreateWindow; the default size is 800 x 600.
constexpr int32_t CW_USEDEFAULT = int32_t(0x80000000);

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// SetWindowPos flags (there is no z-order to keep, so SWP_NOZORDER is implied).
constexpr uint32_t SWP_NOSIZE = 0x0001;
constexpr uint32_t SWP_NOMOVE = 0x0002;
constexpr uint32_t SWP_NOZORDER = 0x0004;
constexpr uint32_t SWP_NOREDRAW = 0x0008;
constexpr uint32_t SWP_NOACTIVATE = 0x0010;
constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
constexpr uint32_t SWP_HIDEWINDOW = 0x0080;

// A window class: its name, style and window procedure (the icon and the cursor are the
// system's; a class has no background brush or menu).
struct WindowClass {
  std::string className;
  uint32_t style = 0;
  WNDPROC windowProc = nullptr;
};

// Registers or replaces the class of that name; false without a name or a procedure.
bool RegisterClass(const WindowClass& windowClass);

// Creates a hidden window (visible with WS_VISIBLE) of a registered class with a UTF-8 title.
// Null when the class is unknown or the video system or the window cannot be made.
HWND CreateWindow(const char* className, const char* title, uint32_t style, int32_t x, int32_t y,
                  int32_t width, int32_t height);
// Why the last CreateWindow that gave null failed ("" when none did).
std::string GetLastWindowError();
// Sends WM_DESTROY to the window procedure, then destroys the window. False for an invalid
// handle.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);

// Returns whether the window was visible before.
bool ShowWindow(HWND window, int command);
// Nothing to do: the window is drawn by the graphics layer.
bool UpdateWindow(HWND window);
// Moves and sizes the window (client size; a size below 1 becomes 1).
bool SetWindowPos(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
bool MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
// (0, 0, client width, client height).
bool GetClientRect(HWND window, RECT* rect);
// The window's screen rectangle with its frame, as far as the system reports the frame.
bool GetWindowRect(HWND window, RECT* rect);
bool SetWindowText(HWND window, const char* title);

// Replaces the window procedure; returns the previous one (null for an invalid handle).
WNDPROC SetWindowProc(HWND window, WNDPROC windowProc);
// Every window here receives wide characters: WM_CHAR carries UTF-16 code units, whichever
// of the narrow and wide calls the program names.
bool IsWindowUnicode(HWND window);

// Calls the window procedure at once; 0 for an invalid handle.
LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// WM_CLOSE destroys the window; every other message is ignored. Returns 0.
LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

// The window that has the input focus: the one most recently shown, restored or focused and
// not since hidden, minimised or unfocused (a window that is shown counts as active, as on
// Windows, since a display without a window manager never hands out the focus). Null when
// none.
HWND GetForegroundWindow();
// Raises the window and asks for the input focus.
bool SetForegroundWindow(HWND window);

// The display counter of the mouse cursor: +1 or -1; the cursor shows while it is 0 or more.
// Returns the new count.
int ShowCursor(bool show);

// The program's main window, which the input devices, the graphics device and the video
// player bind to. The program sets it once the window exists; destroying it clears it.
void SetMainWindow(HWND window);
HWND GetMainWindow();

// For a program without a display (the dedicated server): the video system, whenever it
// starts, runs on SDL's offscreen driver and opens no connection to a display.
void RunVideoWithoutDisplay();

}  // namespace platform
