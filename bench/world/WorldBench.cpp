// The per-frame world update and the radius query over worlds of 1,000 and 10,000 elements,
// about one element per 512-unit cell (the grid grows with the count, so the density stays
// the same), every cell active. Items per second is elements updated (or queries answered)
// per second: a cost linear in the element count shows as a constant rate. Ground queries in a
// crowd on one spot: queries answered per second. A crowd of 1,000 creatures walking to one
// point, jammed around it: moves per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Random.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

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

// The server arena's crowd without the game: 1,000 creatures of size 16 on a grid 35 units
// apart from (150, 150), each walking a step a frame (50 frames a second, 150 units a second)
// towards a point beside (700, 700), with collision and slides. After the first frames they
// stand jammed around it, each move blocked by the neighbours it overlaps. Items per second is
// moves per second, and the share of them blocked; "checksum" folds every creature's place at the end into one number, which
// a change that must leave every move as it was leaves as it is.
void BM_JammedCrowdMoves(benchmark::State& state) {
  const int count = int(state.range(0));
  WorldCtrl world;
  world.ResetElementGrid(3, 3);
  world.ActivateAllCells();
  world.tileW = 64.0f;
  const int side = int(std::ceil(std::sqrt(double(count))));
  std::vector<CreatureObj*> crowd;
  for (int i = 0; i < count; ++i) {
    auto* c = new CreatureObj();
    c->x = 150.0f + float(i % side) * 35.0f;
    c->y = 150.0f + float(i / side) * 35.0f;
    c->size = c->movementSize = 16.0f;
    c->solid = 1;
    c->party = 3;
    world.AddObj(c, 0, false);
    crowd.push_back(c);
  }
  constexpr float kStep = 0.02f, kSpeed = 150.0f;
  int64_t moves = 0, blocked = 0;
  for (auto _ : state) {
    world.ownGameTime += kStep;
    for (size_t i = 0; i < crowd.size(); ++i) {
      CreatureObj* c = crowd[i];
      // Eight goals around the point, as eight players would stand.
      const Vec2 goal{700.0f + float(i % 8) * 5.0f, 700.0f + float(i % 3) * 7.0f};
      const Vec2 d = goal - c->GetPos();
      const float l = Length(d);
      if (l < 1.0f) continue;
      const Vec2 step = d * (std::min(l, kSpeed * kStep) / l);
      blocked += world.MoveBy(c, kStep, 0, &goal, nullptr, false, step.x, step.y) == 0 ? 1 : 0;
      ++moves;
    }
  }
  uint32_t checksum = 0;
  for (CreatureObj* c : crowd)
    checksum = (checksum ^ std::bit_cast<uint32_t>(c->x)) * 16777619u ^ std::bit_cast<uint32_t>(c->y);
  state.counters["checksum"] = double(checksum);
  state.counters["blocked_share"] = double(blocked) / double(std::max<int64_t>(moves, 1));
  state.SetItemsProcessed(moves);
}
BENCHMARK(BM_JammedCrowdMoves)->Arg(1000)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
