#pragma once
// The client's main loop object: frame timing (a cap of 200 frames per second by sleeping,
// at most 0.2 s of game time per step, a time scale, pause), the application state (none,
// quit, in game, menu), the window's activity flags and the pumping of window messages
// between frames. GameStateManager adds the debug time-scale keys, the Pause key, key
// forwarding to the GUI and the debug overlay; the game derives its own class from it.

#include <cstdint>
#include <functional>

#include "core/SmartPtr.h"

class RVM_Gfx;
class RVM_Gui;
class RVM_InputKeyboard;

// Window flags mirrored from the state manager for loops that have none at hand (loading
// screens, videos).
extern bool g_QuitRequested;
extern bool g_WindowVisible;
extern bool g_AppActive;
extern bool g_InSizeMove;

class StateManager : public virtual SmartClass {
 public:
  enum State : int32_t { kStateNone = -1, kStateQuit = 1, kStateGame = 100, kStateMenu = 101 };

  // What the loop needs of the outside world; tests replace it with a scripted clock.
  struct LoopServices {
    std::function<double()> clock;                   // seconds
    std::function<void(uint32_t)> sleep;             // milliseconds
    // Sleeps a remainder below a millisecond (microseconds); without it such remainders are
    // polled.
    std::function<void(uint32_t)> sleepMicroseconds;
    std::function<void(bool drain)> pumpMessages;    // dispatches to the window procedure
    std::function<bool()> debuggerAttached;
    // Reads the input devices' state of the frame (none in the base).
    std::function<void()> updateInput;
  };
  // The program clock, the system's sleep, the window's message queue, the debugger test.
  static LoopServices DefaultLoopServices();

  StateManager();
  ~StateManager() override = default;
  StateManager(const StateManager&) = delete;
  StateManager& operator=(const StateManager&) = delete;

  virtual void OnSkippedTime(double seconds);
  virtual void OnActivate();
  virtual void OnDeactivate();
  virtual void EnterState(int state);
  virtual void LeaveState(int state);
  virtual void MainLoop();
  virtual void Update(double step);
  virtual void Render();
  virtual double GetTimeScale();
  // MainLoop, then the exit code.
  virtual int Run();
  // Called by the window procedure for every message before the default processing; 0.
  virtual int HandleWindowMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  virtual void DrawOverlay();

  // Visible and either focused or running in the background.
  bool IsActive() const { return visible && (focused || runInBackground); }
  // Leaves the current state (unless none), stores the new one and enters it (unless quit).
  void SetState(int newState);
  // Asks the main loop to quit once the running frame is over: the current state is left
  // then, not under the code that asked (a script of the world that the state holds).
  void RequestQuit() { quitRequested = true; }
  int GetState() const { return state; }

  double GetTimeScaleValue() const { return timeScale; }
  void SetTimeScale(double scale) { timeScale = scale; }
  bool GetRunInBackground() const { return runInBackground; }
  void SetRunInBackground(bool enable) { runInBackground = enable; }
  // A program without a window to present (the dedicated server) sleeps the remainders below
  // a millisecond too, instead of polling the clock through them every frame.
  void SleepRemaindersBelowAMillisecond();
  bool IsPaused() const { return paused; }
  void SetPaused() { paused = true; }
  void ClearPaused() { paused = false; }
  void TogglePaused() { paused = !paused; }
  // Minimum updates per second (the longest step is its inverse) and maximum frames per second;
  // a rate that is not a positive number keeps the one before.
  void SetRates(double minimumUpdateRate, double maximumFrameRate);
  double GetRealTime() const { return realTime; }
  double GetGameTime() const { return gameTime; }
  double GetLastStep() const { return lastStep; }
  int32_t GetFrameCount() const { return frameCount; }
  void SetExitCode(int32_t code) { exitCode = code; }
  int32_t GetExitCode() const { return exitCode; }
  void SuspendRendering() { ++renderSuspendCount; }
  void ResumeRendering() { --renderSuspendCount; }

  void SetLoopServices(LoopServices services) { loop = std::move(services); }

 protected:
  void PumpMessages(bool drain);
  void WaitWhileInactive();

  int32_t state = kStateNone;
  double minimumUpdateRate = 5.0;
  double maximumFrameRate = 200.0;
  double timeScale = 1.0;
  bool paused = false;
  int32_t frameCount = 0;
  int32_t renderSuspendCount = 0;
  double currentTime = 0.0;
  double gameTime = 0.0;
  double realTime = 0.0;
  double lastStep = 0.0;
  bool runInBackground = false;
  bool visible = true;
  bool focused = true;
  bool quitRequested = false;
  bool inSizeMove = false;
  int32_t exitCode = 0;

  LoopServices loop;
};

class GameStateManager : public StateManager {
 public:
  GameStateManager() = default;

  double GetTimeScale() override;
  int HandleWindowMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  void DrawOverlay() override;

  // Binds the graphics object, the GUI root, the keyboard and the graphics object's window.
  void SetDevices(RVM_Gfx* gfx, RVM_Gui* gui, RVM_InputKeyboard* keyboard, void* window);
  void SetDebugKeys(bool enable) { debugKeys = enable; }
  bool GetDebugKeys() const { return debugKeys; }
  void SetPauseKeyMode(int32_t mode) { pauseKeyMode = mode; }
  void SetOverlayPosition(int32_t x, int32_t y, int32_t alignment) {
    overlayX = x;
    overlayY = y;
    overlayAlignment = alignment;
  }
  void SetShowFrameRate(bool show) { showFrameRate = show; }
  void SetShowMousePosition(bool show) { showMousePosition = show; }

 protected:
  bool debugKeys = false;
  void* window = nullptr;
  RVM_Gfx* gfx = nullptr;
  RVM_InputKeyboard* keyboard = nullptr;
  RVM_Gui* gui = nullptr;
  uint8_t slowMotionKey = 0x0E;
  double slowFactor = 0.1;
  double fastFactor = 3.0;
  int32_t overlayX = 1;
  int32_t overlayY = 1;
  int32_t overlayAlignment = 3;
  bool showFrameRate = false;
  bool showMousePosition = false;
  int32_t pauseKeyMode = 0;
  double frameRateInterval = 1.0;
  double lastFrameRateTime = -9e9;
  float displayedFrameRate = 0.0f;
};
