// Frames per second of the level's render frame: the demo's village seen from a fixed camera,
// drawn into a 1024 x 640 offscreen window through the device layer (SDL_VIDEODRIVER=offscreen,
// Mesa's llvmpipe). A frame clears the target, updates the level view's camera (view,
// projection, view window) and presents; the floor and wall passes draw in RenderLevel as
// they come, so that the rate reported ("fps") is the whole level frame's.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/OffscreenGfx.h"
#include "engine/gfx/RVM_Gfx.h"
#include "world/control/WorldCtrl.h"

namespace {

constexpr int kWidth = 1024, kHeight = 640;

struct Village {
  bench::OffscreenGfx device;
  RVM_Gfx* gfx = nullptr;
  std::unique_ptr<WorldCtrl> world;
  Vec3 eye, target, up{0.0f, 0.0f, 1.0f};
  bool ready = false;

  Village() {
    if (!device.Open(kWidth, kHeight, true)) return;
    gfx = g_Gfx = device.gfx.get();
    // The level and its configuration files are found from the data folder.
    if (chdir(BRASK_BUILD_DATA_DIR) != 0) return;
    world = std::make_unique<WorldCtrl>();
    world->SetScreenRect(0, 0, kWidth, kHeight);
    try {
      world->LoadLevel("levels\\village\\village.vsd", 1, 0);
    } catch (const ErrorMsg& error) {
      std::fprintf(stderr, "the village did not load: %s\n", error.message);
      return;
    }
    // The camera of the game's start: over the middle of the village, pitched and turned.
    const float cx = float(world->W) * world->tileW * 0.5f, cy = float(world->H) * world->tileH * 0.5f;
    target = {cx, cy, world->GetFloorHeight(cx, cy) + 50.0f};
    eye = target + Vec3{-420.0f, -300.0f, 560.0f};
    ready = true;
  }
  ~Village() {
    world.reset();
    g_Gfx = nullptr;
  }

  // The level's passes of one frame (the floor, then the walls) go here.
  void RenderLevel() {}

  void Frame() {
    gfx->Clear(0xFF000000u);
    gfx->BeginScene();
    world->UpdateCamera(eye, target, up);
    RenderLevel();
    gfx->EndScene();
    gfx->Present();
  }
};

Village& TheVillage() {
  static Village village;
  return village;
}

void BM_VillageFrame(benchmark::State& state) {
  Village& village = TheVillage();
  if (!village.ready) {
    state.SkipWithError("no device or no village");
    return;
  }
  for (auto _ : state) village.Frame();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VillageFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
