// The AI's decision pass of 1,000 creatures per frame in a small world: each creature
// is hit by its foe every frame, so it reassesses and scores the OnHit block's four entries
// (distance, health and aim-angle curves) against the attacker, then executes the chosen
// entry. Items per second is creatures decided per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/Random.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"

namespace {

BezierSpline<float> Line(float x0, float y0, float x1, float y1) {
  BezierSpline<float> curve;
  curve.interpolation = 0;
  curve.Resize(2);
  curve.GetKey(0).time = x0;
  curve.GetKey(0).value = y0;
  curve.GetKey(1).time = x1;
  curve.GetKey(1).value = y1;
  return curve;
}

KI_StratEntry Scored(int kind) {
  KI_StratEntry e;
  e.kind = kind;
  e.scoreMinMax[0] = 0.0f;
  e.scoreMinMax[1] = 1000.0f;
  e.scoreDist = Line(0.0f, 10.0f, 500.0f, 1.0f);
  e.scoreHealth = Line(0.0f, 1.0f, 1.0f, 5.0f);
  e.scoreAimAngle = Line(-180.0f, 1.0f, 180.0f, 3.0f);
  return e;
}

void BM_DecidePerFrame(benchmark::State& state) {
  const int count = int(state.range(0));
  WorldCtrl world;
  const int side = int(std::ceil(std::sqrt(double(count) / 4.0)));
  world.ResetElementGrid(side, side);
  world.ActivateAllCells();
  world.SetRandomSeed(42);
  world.tileW = 64.0f;
  KI_Strategy strategy;
  strategy.name = "Bench";
  KI_StratBlock& block = strategy.blocks[kEventOnHit];
  block.decision = 0;
  block.Add(Scored(kStratBlock));
  block.Add(Scored(kStratDodgeFront));
  block.Add(Scored(kStratGoLeftEnemy));
  block.Add(Scored(kStratJumpBack));
  MersenneTwister placement;
  placement.Seed(7, 0);
  const float extent = float(side) * 512.0f - 200.0f;
  std::vector<CreatureObj*> creatures;
  for (int i = 0; i < count; ++i) {
    auto* c = new CreatureObj();
    c->x = placement.NextFloat01() * extent + 100.0f;
    c->y = placement.NextFloat01() * extent + 100.0f;
    c->size = c->movementSize = 16.0f;
    c->party = i % 2;
    c->health = 50.0f;
    c->weaponSheathed = false;
    c->currentStrategy = &strategy;
    world.AddObj(c, 0, false);
    creatures.push_back(c);
  }
  // Each creature fights the next one of the other party.
  for (int i = 0; i < count; ++i) creatures[size_t(i)]->lastEnemy = creatures[size_t((i + 1) % count)];
  InputCtrl ctrl(3);
  ctrl.world = &world;
  for (auto _ : state) {
    world.ownGameTime += 0.02;
    for (CreatureObj* c : creatures) {
      c->reassessNow = 1;
      c->pendingEvent.hit = 1;
      c->pendingEvent.attacker = c->lastEnemy;
      ctrl.DecideByProbList(c, 0.02f, 0);
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DecidePerFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
