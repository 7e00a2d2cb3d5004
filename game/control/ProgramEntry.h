#pragma once
// The client program's entry and outermost frame: reads the configuration, opens the
// window, creates the engine's global objects in their fixed order, runs the game (a run
// creates the game's controller and main loop object through the factories the program
// passes in) for as long as a run asks for another, and shuts the engine down again.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/String.h"

class ConfigFileReader;
class GameCtrl;
class StateManager;

// The game's own classes, which live above this library.
struct GameFactories {
  std::function<GameCtrl*()> createGameCtrl;
  std::function<StateManager*()> createStateManager;
  // A folder of pictures the game loads while it starts (null: none): they are decoded on
  // the processors the start-up leaves idle from the program's first moment on.
  const char* picturesToDecodeAhead = nullptr;
  // Pictures of that folder the start-up does not load (they load later): not decoded ahead.
  std::span<const char* const> picturesLoadedLater{};
};

// The program: 0 after a normal end, non-zero after an error or when no window could be
// made. argv[1..] joined by blanks is the command line.
int RunClient(int argc, char** argv, const GameFactories& factories);

// The steps of RunClient, in their order.
void ReadGameConfig(const char* commandLine);
bool InitInstance();
void CreateEngine();
void LoadSharedGuiTextures();
// One run of the game; its exit code (non-zero: run again).
int RunGame(const GameFactories& factories);
void ShutdownEngine();
void LogProgramFinish();

// The window procedure: the state manager sees every message first; mouse messages reach
// the GUI when the controller uses the system cursor; the Pause key is counted.
intptr_t MainWndProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Loads a configuration file in the steps of the configuration reader; the error text of
// the failing step, or empty.
std::string LoadConfigFile(ConfigFileReader& reader, const char* name);

void CreateGameCtrl(const GameFactories& factories);
void DestroyGameCtrl();
void CreateStateManager(const GameFactories& factories);
void DestroyStateManager();

// The file name a command line names: the text after a leading double quote up to the next
// one (or the end), otherwise the whole line.
String GetCommandLineFileName(const char* commandLine);
// resX and resY derived when missing (below 1); borderless is set when the window takes
// the whole work area.
struct ScreenSize {
  int width;
  int height;
  bool borderless;
};
ScreenSize DeriveScreenSize(int resX, int resY, bool windowed, bool wideDesktop, int workWidth, int workHeight,
                            int desktopWidth, int desktopHeight);

// The full-screen refresh rate without a refresh key: the desktop's rate for the desktop's
// size, else the last listed rate (ascending) not above 100 Hz, or the first when every
// listed rate exceeds 100; 0 when windowed or nothing is listed. A refresh key wins.
int ChooseRefreshRate(int refreshKey, bool windowed, int width, int height, int desktopWidth, int desktopHeight,
                      int desktopRefreshRate, const std::vector<int>& listedRates);
// hvproc limited by the adapter's lights and vertex shader version (major * 100 + minor;
// 0 none), logging each reduction.
int AdjustVertexProcessing(int hvproc, int maxActiveLights, int vertexShaderVersion);

extern String g_LanguageDir;
extern char16_t g_StartDir[1024];
extern int g_DebugMode;
extern int g_NoSound;
extern int g_ScreenShotMode;
extern int g_PauseKeyCount;
// The run's game controller and main loop object (owned here; null between runs).
extern GameCtrl* g_GameCtrlHolder;
extern StateManager* g_StateManager;
