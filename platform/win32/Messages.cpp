#include "platform/win32/Messages.h"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/dinput/ScanCodes.h"
#include "platform/win32/QuitRequest.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/WindowInternal.h"

namespace platform {

namespace {

std::mutex g_queueLock;
std::deque<MSG> g_queue;
bool g_quitPending = false;
int g_quitCode = 0;

// Key states as of the last key message taken from the queue (see GetKeyState).
uint8_t g_keyDown[256] = {};
std::atomic<bool> g_capsLockOn{false};
std::atomic<bool> g_numLockOn{false};
std::atomic<bool> g_scrollLockOn{false};
// Mouse buttons held, as MK_ flags, as of the last translated event.
WPARAM g_mouseButtons = 0;
int32_t g_mouseX = 0;
int32_t g_mouseY = 0;

std::mutex g_listenerLock;
std::vector<std::pair<SdlEventListener, void*>> g_listeners;

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
static_assert(std::atomic<int64_t>::is_always_lock_free, "the signal handler needs a lock-free clock reading");
std::atomic<int> g_quitSignals{0};
std::atomic<bool> g_signalHandlersInstalled{false};
// Milliseconds of the monotonic clock at the first quit signal the pump has not taken yet,
// 0 when there is none.
std::atomic<int64_t> g_firstQuitSignalMs{0};
std::atomic<int> g_quitSignalGraceMs{kQuitSignalGraceMs};

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

extern "C" void OnQuitSignal(int signalNumber) {
  // Whatever runs hears the quit request (scripts, loading) and the next pump posts the
  // quit message, so the program ends in order however many signals come. Only a signal
  // that comes when the first one has gone unanswered for a long time ends the program at
  // once, so that one that hangs where the request does not reach can still be stopped.
  const int64_t now = MonotonicMs();
  int64_t first = 0;
  if (!g_firstQuitSignalMs.compare_exchange_strong(first, now) && now - first >= g_quitSignalGraceMs.load()) {
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    return;
  }
  RequestQuit();
  g_quitSignals.fetch_add(1);
}

uint32_t Now() { return IsWindowSystemRunning() ? SDL_GetTicks() : 0; }

void Queue(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard lock(g_queueLock);
  g_queue.push_back({window, message, wParam, lParam, Now()});
}

// Key messages go to the event's window, else the focused one, else the main window.
HWND TargetWindow(uint32_t windowId) {
  if (HWND window = FindWindowBySdlId(windowId)) return window;
  if (HWND window = GetForegroundWindow()) return window;
  return GetMainWindow();
}

bool Matches(const MSG& message, HWND window, uint32_t filterMin, uint32_t filterMax) {
  if (window && message.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return message.message >= filterMin && message.message <= filterMax;
}

uint8_t GenericKey(uint8_t virtualKey) {
  switch (virtualKey) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return virtualKey;
  }
}

// The DirectInput code of a key message's key data: its scan code with 0x80 for the
// extended flag.
uint8_t KeyCodeOfKeyData(LPARAM lParam) {
  uint8_t scan = uint8_t((uintptr_t(lParam) >> 16) & 0x7F);
  return uint8_t(scan | ((uintptr_t(lParam) >> 24) & 1 ? 0x80 : 0));
}

// Called with g_queueLock held, for a key message taken from the queue.
void NoteKeyMessage(const MSG& message) {
  bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
  if (!down && message.message != WM_KEYUP && message.message != WM_SYSKEYUP) return;
  uint8_t key = uint8_t(message.wParam & 0xFF);
  g_keyDown[key] = down;
  uint8_t specific = 0;
  switch (KeyCodeOfKeyData(message.lParam)) {
    case DIK_LSHIFT: specific = VK_LSHIFT; break;
    case DIK_RSHIFT: specific = VK_RSHIFT; break;
    case DIK_LCONTROL: specific = VK_LCONTROL; break;
    case DIK_RCONTROL: specific = VK_RCONTROL; break;
    case DIK_LMENU: specific = VK_LMENU; break;
    case DIK_RMENU: specific = VK_RMENU; break;
    default: break;
  }
  if (specific) {
    g_keyDown[specific] = down;
    // The generic key stays down while the other key of the pair is.
    uint8_t left = VK_LMENU, right = VK_RMENU;
    if (key == VK_SHIFT) {
      left = VK_LSHIFT;
      right = VK_RSHIFT;
    } else if (key == VK_CONTROL) {
      left = VK_LCONTROL;
      right = VK_RCONTROL;
    }
    g_keyDown[key] = g_keyDown[left] || g_keyDown[right];
  }
}

void TranslateKey(const SDL_KeyboardEvent& key, bool down) {
  uint8_t virtualKey = VirtualKeyFromScancode(key.keysym.scancode);
  uint8_t code = DikFromSdlScancode(key.keysym.scancode);
  if (virtualKey == 0 && code == 0) return;
  uint16_t modifiers = key.keysym.mod;
  g_capsLockOn = (modifiers & KMOD_CAPS) != 0;
  g_numLockOn = (modifiers & KMOD_NUM) != 0;
  g_scrollLockOn = (modifiers & KMOD_SCROLL) != 0;
  bool altKey = key.keysym.scancode == SDL_SCANCODE_LALT || key.keysym.scancode == SDL_SCANCODE_RALT;
  bool alt = (modifiers & KMOD_ALT) != 0 || altKey;
  bool ctrl = (modifiers & KMOD_CTRL) != 0;
  // As on Windows: keys with Alt (but not AltGr, which is Ctrl+Alt) and F10 are system keys.
  bool system = (alt && !ctrl) || virtualKey == VK_F1 + 9;
  uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  uint32_t keyData = 1 | (uint32_t(code & 0x7F) << 16) | (code & 0x80 ? 1u << 24 : 0);
  if (alt) keyData |= 1u << 29;
  if (down) {
    if (key.repeat) keyData |= 1u << 30;
  } else {
    keyData |= (1u << 30) | (1u << 31);
  }
  Queue(TargetWindow(key.windowID), message, GenericKey(virtualKey), LPARAM(keyData));
}

// Each UTF-16 code unit of the UTF-8 text becomes one WM_CHAR (a pair of surrogates for a
// character beyond U+FFFF, as on Windows); ill-formed bytes become U+FFFD.
void TranslateText(const SDL_TextInputEvent& text) {
  HWND window = TargetWindow(text.windowID);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.text);
  const unsigned char* end = p + strnlen(text.text, sizeof text.text);
  while (p < end) {
    uint32_t c = *p++;
    int more = 0;
    uint32_t minimum = 0;
    if (c >= 0xF0 && c <= 0xF4) { more = 3; c &= 0x07; minimum = 0x10000; }
    else if (c >= 0xE0) { more = 2; c &= 0x0F; minimum = 0x800; }
    else if (c >= 0xC2 && c < 0xE0) { more = 1; c &= 0x1F; minimum = 0x80; }
    else if (c >= 0x80) c = 0xFFFD;
    for (; more > 0; --more) {
      if (p >= end || (*p & 0xC0) != 0x80) { c = 0xFFFD; break; }
      c = (c << 6) | (*p++ & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      Queue(window, WM_CHAR, 0xD800 + (c >> 10), 1);
      Queue(window, WM_CHAR, 0xDC00 + (c & 0x3FF), 1);
    } else {
      Queue(window, WM_CHAR, c, 1);
    }
  }
}

WPARAM MouseFlags() {
  WPARAM flags = g_mouseButtons;
  SDL_Keymod modifiers = SDL_GetModState();
  if (modifiers & KMOD_SHIFT) flags |= MK_SHIFT;
  if (modifiers & KMOD_CTRL) flags |= MK_CONTROL;
  return flags;
}

void TranslateMouseButton(const SDL_MouseButtonEvent& button, bool down) {
  uint32_t message = 0;
  WPARAM flag = 0;
  WPARAM extra = 0;
  switch (button.button) {
    case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; flag = MK_LBUTTON; break;
    case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; flag = MK_RBUTTON; break;
    case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; flag = MK_MBUTTON; break;
    case SDL_BUTTON_X1: message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP; flag = MK_XBUTTON1; extra = 1; break;
    case SDL_BUTTON_X2: message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP; flag = MK_XBUTTON2; extra = 2; break;
    default: return;
  }
  if (down) g_mouseButtons |= flag; else g_mouseButtons &= ~flag;
  g_mouseX = button.x;
  g_mouseY = button.y;
  Queue(TargetWindow(button.windowID), message, MouseFlags() | (extra << 16),
        MakeLParam(button.x, button.y));
}

void TranslateWheel(const SDL_MouseWheelEvent& wheel) {
  int32_t notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
  if (notches == 0) return;
  HWND window = TargetWindow(wheel.windowID);
  int x = 0, y = 0;
  if (SDL_Window* sdlWindow = GetSdlWindow(window)) SDL_GetWindowPosition(sdlWindow, &x, &y);
  // The wheel message carries screen coordinates.
  Queue(window, WM_MOUSEWHEEL, MakeWParam(int32_t(MouseFlags()), notches * WHEEL_DELTA),
        MakeLParam(g_mouseX + x, g_mouseY + y));
}

// Activation as Windows orders it: WM_ACTIVATEAPP then WM_ACTIVATE when gained, the reverse
// when lost; nothing when the window's state does not change.
void PostActivation(HWND window, bool active) {
  if (window->active == active) return;
  window->active = active;
  SetWindowActive(window, active);
  WPARAM state = (active ? WA_ACTIVE : WA_INACTIVE) | (window->minimized ? 1u << 16 : 0);
  if (active) {
    Queue(window, WM_ACTIVATEAPP, 1, 0);
    Queue(window, WM_ACTIVATE, state, 0);
  } else {
    Queue(window, WM_ACTIVATE, state, 0);
    Queue(window, WM_ACTIVATEAPP, 0, 0);
  }
}

LPARAM ClientSize(HWND window) {
  int width = 0, height = 0;
  if (window->sdlWindow) SDL_GetWindowSize(window->sdlWindow, &width, &height);
  return MakeLParam(width, height);
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
  HWND window = FindWindowBySdlId(event.windowID);
  if (!window) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
      Queue(window, WM_SHOWWINDOW, 1, 0);
      PostActivation(window, true);
      break;
    case SDL_WINDOWEVENT_HIDDEN:
      PostActivation(window, false);
      Queue(window, WM_SHOWWINDOW, 0, 0);
      break;
    case SDL_WINDOWEVENT_MOVED:
      Queue(window, WM_MOVE, 0, MakeLParam(event.data1, event.data2));
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      bool maximized = window->sdlWindow && (SDL_GetWindowFlags(window->sdlWindow) & SDL_WINDOW_MAXIMIZED);
      Queue(window, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
            MakeLParam(event.data1, event.data2));
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
      PostActivation(window, false);
      window->minimized = true;
      Queue(window, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
      bool wasMinimized = window->minimized;
      window->minimized = false;
      Queue(window, WM_SIZE, event.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
            ClientSize(window));
      // A window brought back from the task bar becomes the active one.
      if (wasMinimized) PostActivation(window, true);
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      PostActivation(window, true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      PostActivation(window, false);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      Queue(window, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

}  // namespace

void TranslateSdlEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(event.key, event.type == SDL_KEYDOWN);
      break;
    case SDL_TEXTINPUT:
      TranslateText(event.text);
      break;
    case SDL_MOUSEMOTION:
      g_mouseX = event.motion.x;
      g_mouseY = event.motion.y;
      Queue(TargetWindow(event.motion.windowID), WM_MOUSEMOVE, MouseFlags(),
            MakeLParam(event.motion.x, event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      TranslateMouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEWHEEL:
      TranslateWheel(event.wheel);
      break;
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(event.window);
      break;
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      PostQuitMessage(0);
      break;
    default:
      break;
  }
  std::vector<std::pair<SdlEventListener, void*>> listeners;
  {
    std::lock_guard lock(g_listenerLock);
    listeners = g_listeners;
  }
  for (const auto& [listener, user] : listeners) listener(event, user);
}

void AddSdlEventListener(SdlEventListener listener, void* user) {
  std::lock_guard lock(g_listenerLock);
  g_listeners.emplace_back(listener, user);
}

void RemoveSdlEventListener(SdlEventListener listener, void* user) {
  std::lock_guard lock(g_listenerLock);
  std::erase(g_listeners, std::make_pair(listener, user));
}

void PumpSystemEvents() {
  InstallQuitSignalHandlers();
  if (g_quitSignals.exchange(0) > 0) {
    PostQuitMessage(0);
    g_firstQuitSignalMs.store(0);
  }
  if (!IsWindowSystemRunning()) return;
  // The event watch has put every event into the message queue as it arrived; SDL's own
  // queue only has to be kept from filling up.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

bool PeekMessage(MSG* message, HWND window, uint32_t filterMin, uint32_t filterMax,
                 uint32_t removeFlags) {
  if (!message) return false;
  PumpSystemEvents();
  std::lock_guard lock(g_queueLock);
  for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    *message = *it;
    if (removeFlags & PM_REMOVE) {
      g_queue.erase(it);
      NoteKeyMessage(*message);
    }
    return true;
  }
  if (g_quitPending) {
    *message = {nullptr, WM_QUIT, WPARAM(g_quitCode), 0, Now()};
    if (removeFlags & PM_REMOVE) g_quitPending = false;
    return true;
  }
  return false;
}

int GetMessage(MSG* message, HWND window, uint32_t filterMin, uint32_t filterMax) {
  if (!message) return -1;
  while (!PeekMessage(message, window, filterMin, filterMax, PM_REMOVE)) {
    // Short waits, so that posts from other threads and quit signals are seen soon.
    if (IsWindowSystemRunning())
      SDL_WaitEventTimeout(nullptr, 20);
    else
      SDL_Delay(20);
  }
  return message->message == WM_QUIT ? 0 : 1;
}

bool TranslateMessage(const MSG* message) {
  if (!message || message->message != WM_KEYDOWN) return false;
  uint32_t character = 0;
  switch (message->wParam) {
    case VK_BACK: character = 8; break;
    case VK_TAB: character = 9; break;
    case VK_RETURN: character = 13; break;
    case VK_ESCAPE: character = 27; break;
    default:
      if (message->wParam >= 'A' && message->wParam <= 'Z' && GetKeyState(VK_CONTROL) < 0 &&
          GetKeyState(VK_MENU) >= 0)
        character = uint32_t(message->wParam - 'A' + 1);
      break;
  }
  if (character == 0) return false;
  std::lock_guard lock(g_queueLock);
  g_queue.push_front({message->hwnd, WM_CHAR, character, message->lParam, message->time});
  return true;
}

LRESULT DispatchMessage(const MSG* message) {
  if (!message || !message->hwnd) return 0;
  return SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (window && !IsWindow(window)) return false;
  Queue(window, message, wParam, lParam);
  return true;
}

void PostQuitMessage(int exitCode) {
  std::lock_guard lock(g_queueLock);
  g_quitPending = true;
  g_quitCode = exitCode;
}

int16_t GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  std::lock_guard lock(g_queueLock);
  int16_t state = g_keyDown[virtualKey] ? int16_t(0x8000) : 0;
  if ((virtualKey == VK_CAPITAL && g_capsLockOn) || (virtualKey == VK_NUMLOCK && g_numLockOn) ||
      (virtualKey == VK_SCROLL && g_scrollLockOn))
    state |= 1;
  return state;
}

void SetQuitSignalGraceMs(int milliseconds) { g_quitSignalGraceMs.store(milliseconds); }

void InstallQuitSignalHandlers() {
  if (g_signalHandlersInstalled.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace platform
