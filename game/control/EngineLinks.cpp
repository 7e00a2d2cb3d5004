// The shell's calls into the engine's objects. Each group uses the subsystem's own objects
// once they are part of the build and keeps the least behaviour (nothing to create, a
// windowless loop, the silent sound) until then, so the start-up sequence and its tests
// stand on their own.
#include "game/control/EngineLinks.h"

#include <csignal>
#include <cstdio>

#include "core/Error.h"
#include "core/FileList.h"
#include "core/Log.h"
#include "game/control/ProgramEntry.h"
#include "platform/win32/Timing.h"

// --- window and system ---------------------------------------------------------------------

namespace {
void* g_MainWindow = nullptr;
int g_MainWindowToken = 0;

// Without a window the end of the program comes as a termination signal, which the pump
// turns into the window's destruction.
volatile std::sig_atomic_t g_TerminationSignal = 0;
void OnTerminationSignal(int) { g_TerminationSignal = 1; }
bool g_DestroySent = false;

void DispatchTermination() {
  if (g_TerminationSignal && !g_DestroySent && g_MainWindow) {
    g_DestroySent = true;
    MainWndProc(g_MainWindow, 0x0002, 0, 0);
  }
}
}  // namespace

void PumpThreadMessages(bool drain) {
  DispatchTermination();
  if (!drain && !g_DestroySent) platform::Sleep(10);
}

void PumpMainWindowMessages() { DispatchTermination(); }

bool CreateMainWindow(const MainWindowRequest&) {
  std::signal(SIGTERM, OnTerminationSignal);
  std::signal(SIGINT, OnTerminationSignal);
  g_DestroySent = false;
  g_MainWindow = &g_MainWindowToken;
  return true;
}

void* GetMainWindow() { return g_MainWindow; }
void DestroyMainWindow() { g_MainWindow = nullptr; }
void MinimizeWindow(void*) {}
intptr_t DefaultWindowProcedure(void*, uint32_t, uintptr_t, intptr_t) { return 0; }
void ReadClientRect(void*) {}
void ForwardMouseMessageToGui(uint32_t, uintptr_t, intptr_t) {}
void ShowSystemCursor() {}

void ShowErrorBox(const char* text, const char* caption) { std::fprintf(stderr, "%s: %s\n", caption, text); }

void SendCapsLockOff() {}
bool OpenWithDesktop(const char*) { return false; }

bool GetMonitorWorkArea(int index, WindowRect& area) {
  if (index != 0) return false;
  area = WindowRect{0, 0, 1920, 1080};
  return true;
}

WindowRect GetDesktopRect() { return WindowRect{0, 0, 1920, 1080}; }
bool LobbyKitInitialise(int) { return false; }
int LobbyCheckLaunch() { return 0; }

// --- graphics ------------------------------------------------------------------------------

namespace {
bool g_GraphicsObject = false;
}

void CreateGraphicsObject() { g_GraphicsObject = true; }
bool HasGraphicsObject() { return g_GraphicsObject; }

void ReportGraphicsError(const char* message) {
  ErrorClass reporter;
  reporter.SetClassName("RVM_Gfx");
  reporter.Error("%s", message);
  throw ErrorMsg{};  // not reached: the reporter throws
}

void SetGraphicsSwitches(int, bool, bool, int, double, int, int) {}
int GetAdapterCount() { return 1; }
void SetGraphicsAdapter(int) {}

bool GetAdapterDisplayMode(int, DisplayMode& mode, std::string&) {
  mode = DisplayMode{1920, 1080, 60, 32};
  return true;
}

bool IsWideDesktop() { return true; }
bool IsGfxWindowed(RVM_Gfx*) { return true; }
void RestoreDesktopDisplayMode() {}
float GfxFrameRate(RVM_Gfx*) { return 0.0f; }
void GfxPrintOverlay(RVM_Gfx*, int, int, bool, const char*) {}
void LogDeviceInfo() {}
void CreateGraphicsDevice(const DisplayMode&, bool, int, int, int, int) {}
int GetFreeVideoMemoryMB() { return 0; }
void FinishDeviceSetup() {}
void ShowStartupLogo(const char*) {}

void GetDeviceLimits(int& maxTextureWidth, int& maxTextureHeight, int& pixelShaderVersion) {
  maxTextureWidth = maxTextureHeight = 4096;
  pixelShaderVersion = 300;
}

void CreateBuiltinFont() {}
void LoadFontStyles(const char*) {}
bool SetBuiltinFontAsDefault() { return true; }
void SetNoTextures(bool) {}
void LoadTextureCatalogue(const char*, const char*) {}
void LoadSharedTexturesIntoGui() {}
void SetGraphicsTextureFolders() {}
void ReleaseGraphicsDevice() {}
void DeleteGraphicsObject() { g_GraphicsObject = false; }
RVM_Gfx* GetGfx() { return nullptr; }
int32_t TakeEngineWarningRepeatCount() { return 0; }

// --- input ---------------------------------------------------------------------------------

void CreateInputObjects() {}
void CreateInputDevice() {}
void CreateKeyboardDevice() {}
void CreateMouseDevice(bool) {}
void SetMouseAcceleration(float, float) {}
bool IsKeyHeld(RVM_InputKeyboard*, uint8_t) { return false; }
void DeleteMouse() {}
void DeleteKeyboard() {}
void DeleteDefaultFont() {}
void DeleteInput() {}
RVM_InputKeyboard* GetKeyboard() { return nullptr; }

// --- GUI -----------------------------------------------------------------------------------

void CreateGui(bool) {}
void DeleteGui() {}
RVM_Gui* GetGui() { return nullptr; }
void GuiSendKey(RVM_Gui*, intptr_t, int) {}
void GuiSendCharacter(RVM_Gui*, uintptr_t, intptr_t) {}
String GuiMouseOverlayText(RVM_Gui*, bool) { return String(); }

// --- sound, video, slide show --------------------------------------------------------------

std::vector<std::string> GetSoundDeviceNames() { return {}; }
void SetSoundDevice(bool, bool, bool) {}
void DeleteSoundManager() {}
void CreateVideoPlayer(bool, const char*, bool) {}
void DeleteVideoPlayer() {}
void RunSlideShow(FileList&, float) {}

// --- the game controller -------------------------------------------------------------------

void GameCtrlAttachStateManager(GameCtrl*, StateManager*) {}
void GameCtrlGameInit(GameCtrl*, bool) {}
void GameCtrlInitView(GameCtrl*) {}
bool GameCtrlTestChar(GameCtrl*) { return false; }
void DeleteGameCtrl(GameCtrl*) {}
String GetErrorLocationSuffix() { return String(); }
