// The demo's level changes as the program makes them, one after the other in one game: the new
// game into the village, the village to the cellar, the cellar back to the village, and a quick
// load after a quick save. The game runs as the program starts it (its settings, view, windows
// and loading screen) on a 1024 x 768 offscreen window; prints the milliseconds of each change.
// Under callgrind (--collect-atstart=no) only the changes are counted, each in a dump of its own
// named after it (the loading screen then paced to the frames a real run draws):
//   valgrind --tool=callgrind --collect-atstart=no build-bench/bench/world/LevelChangeBench
// One game per process (the game's globals outlive a game): compare binaries by interleaved runs.
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/control/GameConfig.h"
#include "game/control/LoadingScreenPacing.h"
#include "core/Random.h"
#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_Input.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "game/control/Localisation.h"
#include "game/control/ProgramEntry.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/KorvexGameStateManager.h"
#include "platform/d3d9/D3D9.h"
#include "platform/win32/Window.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// How many loading-screen frames the log tells of so far.
int LoadingFrames() {
  std::ifstream log("logfile.txt");
  int frames = 0;
  for (std::string line; std::getline(log, line);) frames += line.rfind("LoadScreen:", 0) == 0;
  return frames;
}

// Runs one level change, timed and (under callgrind) counted in a dump named after it.
template <class F>
double Change(const char* name, int& frames, F change) {
  const int before = LoadingFrames();
  CALLGRIND_TOGGLE_COLLECT;
  const auto start = std::chrono::steady_clock::now();
  change();
  const auto end = std::chrono::steady_clock::now();
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT(name);
  frames = LoadingFrames() - before;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main() {
  using namespace platform;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // The game writes its start file, logs and saves into its folder: a copy of the data folder.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("brask_level_change_bench_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::copy(BRASK_BUILD_DATA_DIR, folder, std::filesystem::copy_options::recursive);
  if (chdir(folder.c_str()) != 0) return 1;

  D3DPrepareWindowCreation();
  RegisterClass({"LevelChangeBench", 0, [](HWND w, uint32_t m, WPARAM wp, LPARAM lp) {
                   return DefWindowProc(w, m, wp, lp);
                 }});
  HWND window = CreateWindow("LevelChangeBench", "LevelChangeBench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight);
  if (!window) return 1;
  SetMainWindow(window);
  g_Gfx = new RVM_Gfx();
  g_Gfx->appSettings.window = window;
  g_Gfx->appSettings.windowed = 1;
  g_Gfx->CreateDevice(nullptr, 0);
  g_DefaultFont = new RVM_Font();
  g_Gfx->CreateBuiltinFont(g_DefaultFont, 0xFF96DCFFu, 0xFF006473u);
  g_Input = new RVM_Input();
  g_Keyboard = new RVM_InputKeyboard();
  g_Mouse = new RVM_InputMouse();
  g_Input->Create();
  g_Keyboard->Create();
  g_Mouse->Create(int32_t(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
  g_Gui = new RVM_Gui();
  g_Gui->SetScreenSize(kWidth, kHeight);
  g_Gui->Init(g_Mouse, g_Gfx, g_Keyboard);
  g_GameConfig.SetString("DatabaseFile", "lang/en/localisation.db");
  OpenLocalisationDatabase();

  double ms[5] = {};
  int frames[5] = {};
  try {
    auto* ctrl = static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl());
    auto* manager = static_cast<KorvexGameStateManager*>(CreateKorvexGameStateManager());
    ctrl->SetStateManager(manager);
    ctrl->LoadActions();
    ctrl->LoadStrategies();
    ctrl->LoadTreasureLists();
    ctrl->LoadItems();
    g_LanguageDir = "en\\";
    ctrl->LoadSettings();
    // The loading screen's frames are logged, and counted for each change.
    ctrl->engineSettings.logLoadScreenEvents = true;
    // Under callgrind the program runs some fifty times slower, so the loading screen's pacing
    // would draw many more frames than a real run (one per change): the count then holds the
    // frames a real run draws.
    if (RUNNING_ON_VALGRIND) LoadingFramePacing().gap = 1e9;
    ctrl->InitView();
    std::ofstream("start_level.cfg") << "level=\"levels\\village\\village.cfg\"\n";
    ctrl->LoadSettingsFile("start_level.cfg");
    ctrl->randomGenerator.Seed(2026, 0);
    ctrl->GetWorld().SetRandomSeed(2026);
    SeedRandom(2026);
    auto steps = [&](int count) {
      for (int i = 0; i < count; ++i) {
        manager->Update(0.05f);
        manager->Render();
      }
    };
    ms[0] = Change("new game to the village", frames[0], [&] { manager->SetState(100); });
    steps(5);
    ms[1] = Change("village to cellar", frames[1], [&] { ctrl->GotoLevel("levels\\cellar\\cellar.cfg", 0, nullptr); });
    steps(5);
    ms[2] = Change("cellar to village", frames[2],
                   [&] { ctrl->GotoLevel("levels\\village\\village.cfg", 0, "fromcellar"); });
    steps(5);
    if (ctrl->RunMobScript("return SaveGame(0);").intValue != 1) {
      std::fprintf(stderr, "the quick save failed\n");
      return 1;
    }
    ms[3] = Change("quick load", frames[3], [&] { ctrl->LoadGame(0, 0, 0); });
    steps(5);
    ms[4] = Change("village to cellar again", frames[4], [&] { ctrl->GotoLevel("levels\\cellar\\cellar.cfg", 0, nullptr); });
    delete manager;
    delete ctrl;
  } catch (const ErrorMsg& error) {
    std::fprintf(stderr, "the level change failed: %s\n", error.message);
    return 1;
  }
  const char* names[5] = {"new game to the village", "village to cellar", "cellar to village", "quick load",
                          "village to cellar again"};
  for (int i = 0; i < 5; ++i) std::printf("%-24s %7.1f ms %3i loading frames\n", names[i], ms[i], frames[i]);
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(folder);
  return 0;
}
