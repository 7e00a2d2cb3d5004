// The floor lighting update of a 32 x 32 tile view window over a 64 x 64 tile floor with 8
// and 32 dynamic lights: lights that stay put (only their grids composed into the window)
// against lights that move every update (their grids sampled again). Items per second is
// lights handled per second.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "core/Random.h"
#include "world/control/WorldCtrl.h"
#include "world/view/VSD_LightSource.h"

namespace {

void Setup(WorldCtrl& world, int lights) {
  world.ResetElementGrid(8, 8);
  world.ActivateAllCells();
  world.W = world.H = 64;
  world.SetTileSize(64, 64);
  const size_t vertices = size_t(65) * 65;
  world.vertexHeights.assign(vertices, 0.0f);
  world.tileCenterHeights.assign(vertices, 0.0f);
  world.floorVertices.assign(vertices, VSD_FloorVertex{});
  world.fogOfWar = 0;
  world.windowW = world.windowH = 32;
  world.SetupViewWindow();
  std::fill(world.windowClasses.begin(), world.windowClasses.end(), uint8_t(0));
  world.windowX0 = world.windowY0 = 16;
  world.viewCentre = {2048.0f, 2048.0f};
  MersenneTwister placement;
  placement.Seed(11, 0);
  for (int i = 0; i < lights; ++i) {
    VSD_LightSource source;
    source.lightUpdate = 0;
    source.intensity = 40000.0f;
    source.x = 1100.0f + placement.NextFloat01() * 1900.0f;
    source.y = 1100.0f + placement.NextFloat01() * 1900.0f;
    world.AddLight(source);
  }
}

void BM_FloorLightingStill(benchmark::State& state) {
  WorldCtrl world;
  Setup(world, int(state.range(0)));
  world.UpdateFloorLighting();
  for (auto _ : state) world.UpdateFloorLighting();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FloorLightingStill)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_FloorLightingMoving(benchmark::State& state) {
  WorldCtrl world;
  Setup(world, int(state.range(0)));
  float step = 1.0f;
  for (auto _ : state) {
    for (int i = 0; i < world.GetLightCount(); ++i) {
      VSD_LightIntern* light = world.lights.GetAt(i);
      light->SetPos(light->x + step, light->y);
    }
    step = -step;
    world.UpdateFloorLighting();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FloorLightingMoving)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
