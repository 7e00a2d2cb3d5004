// The per-frame world update and the radius query over worlds of 1,000 and 10,000 elements,
// about one element per 512-unit cell (the grid grows with the count, so the density stays
// the same), every cell active. Items per second is elements updated (or queries answered)
// per second: a cost linear in the element count shows as a constant rate. Ground queries in a
// crowd on one spot: queries answered per second.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/Random.h"
#include "world/control/WorldCtrl.h"

namespace {

float Populate(WorldCtrl& world, int count) {
  const int side = int(std::ceil(std::sqrt(double(count))));
  const float extent = float(side) * 512.0f - 200.0f;
  world.ResetElementGrid(side, side);
  world.ActivateAllCells();
  world.SetRandomSeed(42);
  world.tileW = 64.0f;
  MersenneTwister placement;
  placement.Seed(7, 0);
  for (int i = 0; i < count; ++i) {
    auto* e = new WorldElem();
    e->x = placement.NextFloat01() * extent + 100.0f;
    e->y = placement.NextFloat01() * extent + 100.0f;
    e->size = e->movementSize = 12.0f;
    // A third of them move, pushed once, and slow down by friction.
    if (i % 3 == 0) {
      e->mass = 1.0f;
      e->velocity = {40.0f, 25.0f};
      e->friction[0] = 0.0f;
      e->friction[1] = 0.0f;
    }
    world.AddObj(e, 0, false);
  }
  return extent;
}

void BM_WorldUpdate(benchmark::State& state) {
  WorldCtrl world;
  Populate(world, int(state.range(0)));
  for (auto _ : state) {
    world.ownGameTime += 0.02;
    world.Update(0.02f);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WorldUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RadiusQuery(benchmark::State& state) {
  WorldCtrl world;
  const float extent = Populate(world, int(state.range(0)));
  MersenneTwister points;
  points.Seed(9, 0);
  int64_t found = 0;
  for (auto _ : state) {
    const Vec2 p{points.NextFloat01() * extent, points.NextFloat01() * extent};
    found += world.GetAllObjectsWithinRadius(p, 300.0f, nullptr, false);
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RadiusQuery)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A platform others stand on, its top 50 units up.
class Platform : public WorldElem {
 public:
  bool GetFloorSurface(float, float, float& height) override {
    height = 50.0f;
    return true;
  }
};

// Ground queries on a spot that holds a crowd of 1,000 or 10,000 elements and four platforms:
// a query looks at the platforms alone, so its rate does not fall with the crowd.
void BM_GroundQueryInACrowd(benchmark::State& state) {
  WorldCtrl world;
  world.ResetElementGrid(8, 8);
  world.ActivateAllCells();
  world.tileW = 64.0f;
  for (int i = 0; i < 4; ++i) {
    auto* platform = new Platform();
    platform->x = platform->y = 2000.0f;
    world.AddObj(platform, 0, false);
    platform->SetFloorKind(1);
  }
  for (int i = 0; i < int(state.range(0)); ++i) {
    auto* e = new WorldElem();
    e->x = e->y = 2000.0f;
    e->size = e->movementSize = 12.0f;
    world.AddObj(e, 0, false);
  }
  double height = 0.0;
  for (auto _ : state) height += world.GetGroundHeight(nullptr, 2000.0f, 2000.0f);
  benchmark::DoNotOptimize(height);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GroundQueryInACrowd)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
