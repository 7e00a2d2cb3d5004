// The world's render frame of the demo game with its elements: the village (or, with
// BRASK_BENCH_LEVEL=cellar, the cellar fight: the shadow pass on, the hero two seconds in the
// east room with the rat, the cultist and the boss at him) as the game enters it, hero,
// creatures, items and walls, drawn from the game's own camera into a 640 x 480 offscreen
// window through the device layer (Mesa's llvmpipe). Besides the time per frame it reports the
// seconds of each stage of the scene pass: element, wall and effect collection, the sort and
// merge, pass A before the floor, the floor, the shadows and pass B. BM_WorldFrames draws a
// fixed ten frames, for the instruction count per frame under callgrind
// (bench/world/CallgrindFrame.sh).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/Random.h"
#include "bench/OffscreenGfx.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/control/StateManager.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/KorvexGameStateManager.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Game {
  bench::OffscreenGfx device;
  RVM_Gfx* gfx = nullptr;
  GameCtrl* ctrl = nullptr;
  StateManager* manager = nullptr;
  bool ready = false;

  Game(const char* level, bool fight) {
    if (!device.Open(kWidth, kHeight, true)) return;
    gfx = g_Gfx = device.gfx.get();
    resX = kWidth;
    resY = kHeight;
    // The game writes its start file and logs into its folder: a copy of the data folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brask_world_render_bench";
    std::filesystem::remove_all(folder);
    std::filesystem::copy(BRASK_BUILD_DATA_DIR, folder, std::filesystem::copy_options::recursive);
    if (chdir(folder.c_str()) != 0) return;
    try {
      ctrl = CreateKorvexGameCtrl();
      manager = CreateKorvexGameStateManager();
      ctrl->SetStateManager(manager);
      ctrl->LoadActions();
      ctrl->LoadStrategies();
      ctrl->LoadTreasureLists();
      ctrl->LoadItems();
      if (fight) {
        ctrl->engineSettings.castShadows = 2;
        ctrl->engineSettings.shadowDetails = 10;
      }
      ctrl->LoadShaders();
      ctrl->GetWorld().InitGraphics();
      std::ofstream("start_level.cfg") << "level=\"" << level << "\"\n";
      ctrl->LoadSettingsFile("start_level.cfg");
      ctrl->randomGenerator.Seed(2026, 0);
      ctrl->GetWorld().SetRandomSeed(2026);
      SeedRandom(2026);
      manager->SetState(100);
      for (int i = 0; i < 25; ++i) manager->Update(0.04f);
      if (fight) {
        if (CreatureObj* hero = ctrl->GetMainCharacter()) hero->SetPos(620.0f, 480.0f);
        for (int i = 0; i < 50; ++i) manager->Update(0.04f);
      }
      // The cellar is under fog of war: what the hero sees from where he stands is uncovered,
      // as after a script moved him, so that the frames measured draw what a player sees.
      ctrl->GetWorld().RecalcVisibility();
    } catch (const ErrorMsg& error) {
      std::fprintf(stderr, "%s did not load: %s\n", level, error.message);
      return;
    }
    ready = true;
  }
  ~Game() {
    delete manager;
    delete ctrl;
    g_Gfx = nullptr;
  }

  void Frame() {
    gfx->Clear(0xFF000000u);
    gfx->ClearZBuffer();
    gfx->BeginScene();
    ctrl->RenderLevel();
    gfx->EndScene();
    gfx->Present();
  }
};

// One game per run: the graphics layer's shader table and the game's globals outlive a game,
// so a second one in the same process would start from the first one's leftovers. The level
// is the village, or the one BRASK_BENCH_LEVEL names ("cellar" for the cellar).
Game& TheGame() {
  static const bool cellar = [] {
    const char* level = std::getenv("BRASK_BENCH_LEVEL");
    return level && std::string(level) == "cellar";
  }();
  static Game game(cellar ? "levels\\cellar\\cellar.cfg" : "levels\\village\\village.cfg", cellar);
  return game;
}

void BM_WorldFrame(benchmark::State& state) {
  Game& game = TheGame();
  if (!game.ready) {
    state.SkipWithError("the level did not load (is the demo data built?)");
    return;
  }
  WorldCtrl& world = game.ctrl->GetWorld();
  WorldCtrl::StageTimings sum;
  for (auto _ : state) {
    game.Frame();
    const WorldCtrl::StageTimings& t = world.stageTimings;
    sum.collection += t.collection;
    sum.merge += t.merge;
    sum.passA += t.passA;
    sum.floor += t.floor;
    sum.shadows += t.shadows;
    sum.passB += t.passB;
  }
  using benchmark::Counter;
  state.counters["collect_s"] = Counter(sum.collection, Counter::kAvgIterations);
  state.counters["merge_s"] = Counter(sum.merge, Counter::kAvgIterations);
  state.counters["passA_s"] = Counter(sum.passA, Counter::kAvgIterations);
  state.counters["floor_s"] = Counter(sum.floor, Counter::kAvgIterations);
  state.counters["shadows_s"] = Counter(sum.shadows, Counter::kAvgIterations);
  state.counters["passB_s"] = Counter(sum.passB, Counter::kAvgIterations);
  state.counters["entries"] = double(world.mergedDrawList.GetCount());
  state.counters["fps"] = Counter(double(state.iterations()), Counter::kIsRate);
}
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMillisecond);

// The same frame a fixed number of times: what callgrind counts is then a whole number of
// frames of the same picture.
void BM_WorldFrames(benchmark::State& state) {
  Game& game = TheGame();
  if (!game.ready) {
    state.SkipWithError("the level did not load (is the demo data built?)");
    return;
  }
  for (auto _ : state) game.Frame();
}
BENCHMARK(BM_WorldFrames)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

// The level is loaded and one frame drawn (which builds the device's shader programs) before
// any benchmark runs, so that a benchmark, and callgrind's count of BM_WorldFrames, holds the
// frames only.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (Game& game = TheGame(); game.ready) game.Frame();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
