/*
 * Runs the program frame by frame: it measures the elapsed time, reads the input, updates the game
 * by a limited step, draws and then pumps the window messages. The window procedure feeds
 * HandleWindowMessage, which only sets flags in the base class; PumpMessages compares those flags
 * before and after the pump and turns a change into OnActivate, OnDeactivate or the quit state.
 * Time that the game does not get, through pause, window dragging, long frames or inactivity, goes
 * to OnSkippedTime instead.
 */
#include "game/control/StateManager.h"

#include <cmath>

#include "core/NumericCast.h"
#include "core/Time.h"
#include "game/control/EngineLinks.h"
#include "platform/dinput/ScanCodes.h"
#include "platform/win32/Debugger.h"
#include "platform/win32/Messages.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/Timing.h"

bool g_QuitRequested = false;
bool g_WindowVisible = true;
bool g_AppActive = true;
bool g_InSizeMove = false;

namespace {

using platform::WM_ACTIVATEAPP;
using platform::WM_CHAR;
using platform::WM_DESTROY;
using platform::WM_ENTERSIZEMOVE;
using platform::WM_EXITSIZEMOVE;
using platform::WM_KEYDOWN;
using platform::WM_SIZE;

}  // namespace

// sleepMicroseconds and updateInput stay empty here, so the loop tests both before it calls them.
StateManager::LoopServices StateManager::DefaultLoopServices() {
  LoopServices services;
  services.clock = [] { return GetTimeSinceStart(); };
  services.sleep = [](uint32_t ms) { platform::Sleep(ms); };
  services.pumpMessages = [](bool drain) { PumpThreadMessages(drain); };
  services.debuggerAttached = [] { return platform::IsDebuggerPresent(); };
  return services;
}

StateManager::StateManager() : loop(DefaultLoopServices()) {}

void StateManager::OnSkippedTime(double) {}
void StateManager::OnActivate() {}
void StateManager::OnDeactivate() {}
void StateManager::EnterState(int) {}
void StateManager::LeaveState(int) {}
void StateManager::Update(double) {}
void StateManager::Render() {}
void StateManager::DrawOverlay() {}
double StateManager::GetTimeScale() { return timeScale; }

void StateManager::SetRates(double minimumRate, double maximumRate) {
  // The loop divides by both: a rate that is no positive number keeps the one before.
  if (std::isfinite(minimumRate) && minimumRate > 0.0) minimumUpdateRate = minimumRate;
  if (std::isfinite(maximumRate) && maximumRate > 0.0) maximumFrameRate = maximumRate;
}

// Changes one member of loop; a later SetLoopServices replaces the whole struct and with it this
// function.
void StateManager::SleepRemaindersBelowAMillisecond() {
  loop.sleepMicroseconds = [](uint32_t microseconds) { platform::SleepMicroseconds(microseconds); };
}

void StateManager::SetState(int newState) {
  // The old state is left while state still names it, and the new one is entered after state has
  // changed. Setting the same state again leaves and enters it.
  if (state != kStateNone) LeaveState(state);
  state = newState;
  if (newState != kStateQuit) EnterState(newState);
}

int StateManager::Run() {
  MainLoop();
  return exitCode;
}

void StateManager::MainLoop() {
  // Starts the measurement here, so time spent before the loop does not count as a first long
  // frame.
  currentTime = loop.clock();
  for (;;) {
    // The rates may change while the loop runs (settings read again, scripts).
    const double shortestFrame = 1.0 / maximumFrameRate;
    const double longestStep = 1.0 / minimumUpdateRate;
    double t = loop.clock();
    double dt = t - currentTime;
    // At 200 frames per second a frame lasts at least 5 ms. After 1.5 ms the loop sleeps 3 whole
    // milliseconds and measures again; the last 0.5 ms is polled or slept as 500 microseconds.
    if (dt < shortestFrame) {
      // Remainders below a millisecond are polled, as the sleep has whole milliseconds.
      int ms = TruncateToInt((shortestFrame - dt) * 1000.0);
      if (ms > 0) {
        loop.sleep(uint32_t(ms));
      } else if (loop.sleepMicroseconds) {
        const int us = TruncateToInt((shortestFrame - dt) * 1e6);
        if (us > 0) loop.sleepMicroseconds(uint32_t(us));
      }
      // currentTime is untouched, so the next pass measures from the same start and the waits add
      // up.
      continue;
    }
    // Real time runs on during pause, while gameTime below grows only by the scaled step.
    realTime += dt;
    currentTime = t;
    lastStep = dt;
    if (loop.updateInput) loop.updateInput();

    double step;
    // Update still runs with a step of 0, so it can react to input while paused.
    if (paused || inSizeMove) {
      OnSkippedTime(dt);
      step = 0.0;
    } else {
      step = dt;
      // With a minimum rate of 5 the longest step is 0.2 s: a frame of 0.5 s steps 0.2 s and
      // reports 0.3 s as skipped.
      if (dt > longestStep) {
        OnSkippedTime(dt - longestStep);
        step = longestStep;
      }
      // Scaled after the limit, so a time scale of 3 can make the step 0.6 s.
      step *= GetTimeScale();
    }
    gameTime += step;
    Update(step);

    if (renderSuspendCount <= 0 && IsActive()) {
      Render();
      DrawOverlay();
    }
    ++frameCount;
    // Messages come after the frame, so a quit request leaves the state only when Update and
    // Render have returned.
    PumpMessages(true);
    if (!runInBackground) WaitWhileInactive();
    if (state == kStateQuit) break;
  }
}

void StateManager::PumpMessages(bool drain) {
  bool wasActive = IsActive();
  loop.pumpMessages(drain);
  // A state already set to quit through SetState has been left there, and this test keeps it from
  // being left twice.
  if (quitRequested && state != kStateQuit) {
    if (state != kStateNone) LeaveState(state);
    state = kStateQuit;
  }
  if (IsActive() != wasActive) {
    if (wasActive) OnDeactivate();
    else OnActivate();
  }
}

void StateManager::WaitWhileInactive() {
  // A debugger must never find the loop blocked in a wait for messages.
  if (quitRequested || (visible && focused) || loop.debuggerAttached()) return;
  double start = loop.clock();
  for (;;) {
    PumpMessages(false);
    // Moved along with the wait, so the next frame's dt does not contain the inactive time; the
    // sum is reported once below.
    currentTime = loop.clock();
    if (loop.debuggerAttached() || quitRequested || (visible && focused)) break;
  }
  OnSkippedTime(currentTime - start);
}

int StateManager::HandleWindowMessage(void*, uint32_t message, uintptr_t wParam, intptr_t) {
  switch (message) {
    case WM_DESTROY:
      quitRequested = true;
      g_QuitRequested = true;
      break;
    case WM_SIZE:
      visible = !(wParam == platform::SIZE_MINIMIZED || wParam == platform::SIZE_MAXHIDE);
      g_WindowVisible = visible;
      break;
    case WM_ACTIVATEAPP:
      focused = wParam != 0;
      g_AppActive = focused;
      break;
    case WM_ENTERSIZEMOVE:
      inSizeMove = true;
      g_InSizeMove = true;
      break;
    case WM_EXITSIZEMOVE:
      inSizeMove = false;
      g_InSizeMove = false;
      break;
    default:
      break;
  }
  return 0;
}

// --- GameStateManager ---------------------------------------------------------------------

void GameStateManager::SetDevices(RVM_Gfx* graphics, RVM_Gui* guiRoot, RVM_InputKeyboard* keys, void* mainWindow) {
  // The input hook below lives in loop, so a later SetLoopServices drops it unless the new
  // services carry one.
  gfx = graphics;
  gui = guiRoot;
  keyboard = keys;
  window = mainWindow;
  // The keyboard and the mouse are read once a frame, before the step uses them.
  loop.updateInput = [this] { UpdateInputDevices(keyboard); };
}

// With the default factors and a time scale of 1, the key alone gives 0.1 and the key with left
// Shift gives 3.0.
double GameStateManager::GetTimeScale() {
  if (debugKeys && keyboard && IsKeyHeld(keyboard, slowMotionKey))
    return IsKeyHeld(keyboard, platform::DIK_LSHIFT) ? timeScale * fastFactor : timeScale * slowFactor;
  return timeScale;
}

int GameStateManager::HandleWindowMessage(void* handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // focused still holds the old value, because the base class updates it at the end of this
  // method. The display is therefore restored only on the change from active to inactive.
  if (message == WM_ACTIVATEAPP && wParam == 0 && focused && gfx && !IsGfxWindowed(gfx)) {
    RestoreDesktopDisplayMode();
    MinimizeWindow(handle);
  }
  if (message == WM_KEYDOWN) {
    if (wParam == platform::VK_PAUSE && (pauseKeyMode >= 2 || (pauseKeyMode == 1 && debugKeys))) TogglePaused();
    if (gui) {
      int code = 0;
      switch (wParam) {
        case platform::VK_LEFT: code = 17; break;
        case platform::VK_UP: code = 18; break;
        case platform::VK_RIGHT: code = 19; break;
        case platform::VK_DOWN: code = 20; break;
        case platform::VK_END: code = 1; break;
        case platform::VK_HOME: code = 2; break;
        case platform::VK_DELETE: code = 24; break;
        default: break;
      }
      if (code) GuiSendKey(gui, lParam, code);
    }
  }
  if (message == WM_CHAR && gui) GuiSendCharacter(gui, wParam, lParam);
  return StateManager::HandleWindowMessage(handle, message, wParam, lParam);
}

// Collects the enabled texts into one string and prints nothing if it stays empty.
void GameStateManager::DrawOverlay() {
  if (!gfx) return;
  // The starting value of -9e9 makes the first call fetch the rate at once; after that it is
  // refreshed once per interval of real time, also during pause.
  if (realTime - lastFrameRateTime > frameRateInterval) {
    lastFrameRateTime = realTime;
    displayedFrameRate = GfxFrameRate(gfx);
  }
  String text;
  if (showFrameRate) text.Format("FPS: %.1f", displayedFrameRate);
  if (debugKeys && gui && showMousePosition) {
    String mouse = GuiMouseOverlayText(gui, keyboard && (IsKeyHeld(keyboard, platform::DIK_LSHIFT) || IsKeyHeld(keyboard, platform::DIK_RSHIFT)));
    text += mouse;
  }
  if (!text.IsEmpty()) GfxPrintOverlay(gfx, overlayX, overlayY, overlayAlignment == 2 || overlayAlignment == 3, text.CStr());
}
