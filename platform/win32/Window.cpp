/*
 * Implements window handles over SDL windows. CreateWindow looks up a registered class, starts
 * SDL's video system if needed and stores a WindowRecord in g_windows; the record's address is the
 * handle. Functions that work on the SDL window first resolve the handle through LiveRecord or
 * GetSdlWindow, which give null once DestroyWindow has marked the record dead. SDL events go
 * through EventWatch to TranslateSdlEvent, while SendMessage calls the window procedure directly.
 * g_registryLock covers the two registries and is not held while a window procedure or an SDL
 * window call runs.
 */
#include "platform/win32/Window.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/Messages.h"
#include "platform/win32/WindowInternal.h"

namespace platform {

namespace {

// Not recursive: code that holds it must not call LiveRecord, GetSdlWindow or FindWindowBySdlId,
// which take it themselves.
std::mutex g_registryLock;
std::map<std::string, WindowClass> g_classes;
// Every window record ever made; dead ones stay so that stale handles never match.
std::vector<std::unique_ptr<WindowRecord>> g_windows;

std::atomic<WindowRecord*> g_foreground{nullptr};
std::atomic<WindowRecord*> g_mainWindow{nullptr};
bool g_videoRunning = false;
int g_cursorCount = 0;
std::string g_lastWindowError;

constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;

// SDL calls this as an event is added to its queue, not when the queue is read, and ignores the
// result of a watch.
int EventWatch(void*, SDL_Event* event) {
  TranslateSdlEvent(*event);
  return 0;
}

// Compares the handle with the stored pointers before reading anything through it, so a handle
// that was never a window is not dereferenced. The record returned stays allocated after the lock
// is released, because entries are not removed from g_windows.
WindowRecord* LiveRecord(HWND window) {
  if (!window) return nullptr;
  std::lock_guard lock(g_registryLock);
  for (const auto& record : g_windows)
    if (record.get() == window) return record->alive ? record.get() : nullptr;
  return nullptr;
}

}  // namespace

void RunVideoWithoutDisplay() {
  // SDL reads this hint while the video system starts, so the call has no effect on the driver
  // after InitWindowSystem has succeeded.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

bool InitWindowSystem() {
  if (g_videoRunning) return true;
  // The quit signals are ours (see Messages.h), not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // On failure g_videoRunning stays false, so the next call tries again.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // SDL applies these attributes to windows made afterwards. Setting them here, once, leaves room
  // for the graphics layer to change them before CreateWindow runs.
  RequestWindowFramebuffer();
  // The OpenGL library stays loaded for the whole run, not only while a window exists, so
  // that destroying and making windows again (and leaving the program) does not unload and
  // reload the driver.
  SDL_GL_LoadLibrary(nullptr);
  SDL_AddEventWatch(EventWatch, nullptr);
  g_videoRunning = true;
  InstallQuitSignalHandlers();
  return true;
}

bool IsWindowSystemRunning() { return g_videoRunning; }

void RequestWindowFramebuffer() {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

SDL_Window* GetSdlWindow(HWND window) {
  WindowRecord* record = LiveRecord(window);
  return record ? record->sdlWindow : nullptr;
}

HWND FindWindowBySdlId(uint32_t windowId) {
  if (windowId == 0) return nullptr;
  std::lock_guard lock(g_registryLock);
  for (const auto& record : g_windows)
    if (record->alive && record->sdlId == windowId) return record.get();
  return nullptr;
}

bool RegisterClass(const WindowClass& windowClass) {
  if (windowClass.className.empty() || !windowClass.windowProc) return false;
  std::lock_guard lock(g_registryLock);
  g_classes[windowClass.className] = windowClass;
  return true;
}

HWND CreateWindow(const char* className, const char* title, uint32_t style, int32_t x, int32_t y,
                  int32_t width, int32_t height) {
  WNDPROC windowProc = nullptr;
  {
    // The procedure is copied out so that the lock can end before SDL is started and the window is
    // made. Registering the class again later does not change windows that already exist.
    std::lock_guard lock(g_registryLock);
    auto found = g_classes.find(className ? className : "");
    if (found == g_classes.end()) {
      g_lastWindowError = std::string("Unknown window class ") + (className ? className : "");
      return nullptr;
    }
    windowProc = found->second.windowProc;
  }
  if (!InitWindowSystem()) {
    g_lastWindowError = SDL_GetError();
    return nullptr;
  }

  uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  // WS_POPUP alone gives a borderless window. WS_POPUP with WS_BORDER is framed, and so is a style
  // of 0, because it lacks WS_POPUP.
  bool framed = !(style & WS_POPUP) || (style & (WS_CAPTION | WS_BORDER | WS_DLGFRAME | WS_THICKFRAME));
  if (!framed) flags |= SDL_WINDOW_BORDERLESS;
  if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  int sdlX = x == CW_USEDEFAULT ? int(SDL_WINDOWPOS_UNDEFINED) : x;
  int sdlY = y == CW_USEDEFAULT ? int(SDL_WINDOWPOS_UNDEFINED) : y;
  // CW_USEDEFAULT is the lowest 32-bit value, so it has to be tested before the clamp, which would
  // turn it into a width of 1.
  int sdlWidth = width == CW_USEDEFAULT ? kDefaultWidth : std::max(1, width);
  int sdlHeight = height == CW_USEDEFAULT ? kDefaultHeight : std::max(1, height);

  SDL_Window* sdlWindow = SDL_CreateWindow(title ? title : "", sdlX, sdlY, sdlWidth, sdlHeight, flags);
  if (!sdlWindow) {
    g_lastWindowError = SDL_GetError();
    return nullptr;
  }
  auto record = std::make_unique<WindowRecord>();
  record->sdlWindow = sdlWindow;
  record->sdlId = SDL_GetWindowID(sdlWindow);
  record->windowProc = windowProc;
  record->style = style;
  record->alive = true;
  HWND window = record.get();
  {
    // Until the record is in the list, neither the handle nor the SDL id can be found. ShowWindow
    // below depends on this, and it locks the registry again, so this scope must end first.
    std::lock_guard lock(g_registryLock);
    g_windows.push_back(std::move(record));
  }
  if (style & WS_VISIBLE) ShowWindow(window, SW_SHOW);
  return window;
}

std::string GetLastWindowError() { return g_lastWindowError; }

// Works in a fixed order: the window procedure hears WM_DESTROY while the handle is still valid,
// then the global references are dropped, then the record dies, and last the SDL window goes.
bool DestroyWindow(HWND window) {
  WindowRecord* record = LiveRecord(window);
  if (!record || record->destroying) return false;
  // A window procedure that calls DestroyWindow again while handling WM_DESTROY gets false instead
  // of recursing.
  record->destroying = true;
  SendMessage(window, WM_DESTROY, 0, 0);
  ForgetForegroundWindow(window);
  WindowRecord* expected = window;
  // Clears the main window only if it is this one; another window set as main is left alone.
  g_mainWindow.compare_exchange_strong(expected, nullptr);
  SDL_Window* sdlWindow = nullptr;
  {
    std::lock_guard lock(g_registryLock);
    // The record is marked dead before SDL destroys the window, so events raised during the
    // destruction no longer find it by id.
    record->alive = false;
    sdlWindow = record->sdlWindow;
    record->sdlWindow = nullptr;
  }
  SDL_DestroyWindow(sdlWindow);
  return true;
}

bool IsWindow(HWND window) { return LiveRecord(window) != nullptr; }

bool ShowWindow(HWND window, int command) {
  SDL_Window* sdlWindow = GetSdlWindow(window);
  if (!sdlWindow) return false;
  // Read before the switch, since the commands below change the flag.
  bool wasVisible = (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_SHOWN) != 0;
  switch (command) {
    case SW_HIDE:
      SDL_HideWindow(sdlWindow);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      SDL_ShowWindow(sdlWindow);
      SDL_MinimizeWindow(sdlWindow);
      break;
    case SW_MAXIMIZE:
      SDL_ShowWindow(sdlWindow);
      SDL_MaximizeWindow(sdlWindow);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      SDL_ShowWindow(sdlWindow);
      // The flags are read again after showing, and a window in its normal state is not sent a
      // needless restore.
      if (SDL_GetWindowFlags(sdlWindow) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))
        SDL_RestoreWindow(sdlWindow);
      break;
    // SW_SHOW and SW_SHOWDEFAULT end here, as does any unlisted command.
    default:
      SDL_ShowWindow(sdlWindow);
      break;
  }
  return wasVisible;
}

bool UpdateWindow(HWND window) { return IsWindow(window); }

bool SetWindowPos(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
  SDL_Window* sdlWindow = GetSdlWindow(window);
  if (!sdlWindow) return false;
  if (!(flags & SWP_NOSIZE)) SDL_SetWindowSize(sdlWindow, std::max(1, width), std::max(1, height));
  // The position goes to SDL as it is; CW_USEDEFAULT has no special meaning here, unlike in
  // CreateWindow.
  if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(sdlWindow, x, y);
  if (flags & SWP_SHOWWINDOW) SDL_ShowWindow(sdlWindow);
  if (flags & SWP_HIDEWINDOW) SDL_HideWindow(sdlWindow);
  return true;
}

bool MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
  return SetWindowPos(window, x, y, width, height, repaint ? 0 : SWP_NOREDRAW);
}

bool GetClientRect(HWND window, RECT* rect) {
  SDL_Window* sdlWindow = GetSdlWindow(window);
  if (!sdlWindow || !rect) return false;
  int width = 0, height = 0;
  SDL_GetWindowSize(sdlWindow, &width, &height);
  *rect = {0, 0, width, height};
  return true;
}

bool GetWindowRect(HWND window, RECT* rect) {
  SDL_Window* sdlWindow = GetSdlWindow(window);
  if (!sdlWindow || !rect) return false;
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(sdlWindow, &x, &y);
  SDL_GetWindowSize(sdlWindow, &width, &height);
  int top = 0, left = 0, bottom = 0, right = 0;
  // Without a border report the result is the client area on the screen. With one, a client area
  // of 800 x 600 at (100, 100) and borders of 30 on top and 1 elsewhere gives (99, 70, 901, 701).
  if (SDL_GetWindowBordersSize(sdlWindow, &top, &left, &bottom, &right) != 0)
    top = left = bottom = right = 0;
  *rect = {x - left, y - top, x + width + right, y + height + bottom};
  return true;
}

bool SetWindowText(HWND window, const char* title) {
  SDL_Window* sdlWindow = GetSdlWindow(window);
  if (!sdlWindow) return false;
  SDL_SetWindowTitle(sdlWindow, title ? title : "");
  return true;
}

// The new procedure serves messages from the next SendMessage on. A caller that wants to pass
// messages on must keep the returned one.
WNDPROC SetWindowProc(HWND window, WNDPROC windowProc) {
  WindowRecord* record = LiveRecord(window);
  if (!record) return nullptr;
  WNDPROC previous = record->windowProc;
  record->windowProc = windowProc;
  return previous;
}

bool IsWindowUnicode(HWND window) { return IsWindow(window); }

LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* record = LiveRecord(window);
  if (!record || !record->windowProc) return 0;
  // Runs on the caller's stack without the registry lock, so the procedure may call back into the
  // window functions, even to destroy this window.
  return record->windowProc(window, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

HWND GetForegroundWindow() { return g_foreground.load(); }

bool SetForegroundWindow(HWND window) {
  SDL_Window* sdlWindow = GetSdlWindow(window);
  if (!sdlWindow) return false;
  // g_foreground is not changed here; it follows when SetWindowActive is called.
  SDL_RaiseWindow(sdlWindow);
  return true;
}

void SetWindowActive(HWND window, bool active) {
  if (active) {
    g_foreground = window;
  } else {
    ForgetForegroundWindow(window);
  }
}

void ForgetForegroundWindow(HWND window) {
  WindowRecord* expected = window;
  // Clears the foreground only if this window still holds it. If B became active before A's
  // deactivation arrives, B stays.
  g_foreground.compare_exchange_strong(expected, nullptr);
}

// Hides and shows must balance: from 0, two hides and one show leave -1 and the cursor hidden.
// Before the video system runs, only the count changes.
int ShowCursor(bool show) {
  g_cursorCount += show ? 1 : -1;
  if (g_videoRunning) SDL_ShowCursor(g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return g_cursorCount;
}

// An invalid or null handle clears the main window.
void SetMainWindow(HWND window) { g_mainWindow = IsWindow(window) ? window : nullptr; }

HWND GetMainWindow() { return g_mainWindow.load(); }

}  // namespace platform
