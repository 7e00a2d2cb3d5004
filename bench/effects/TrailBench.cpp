// Weapon trails per frame: 50 swept trails, each frame a new pair of edges per trail, the
// set aged and every trail drawn as its triangle list (about 60 live points a trail), against
// the same number of triangles drawn from one vertex list filled once. Headless on an
// offscreen window (SDL_VIDEODRIVER=offscreen).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/effects/TraceEffectSet.h"
#include "bench/OffscreenGfx.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_VertexList.h"

namespace {

constexpr int kTrails = 50;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kLife = 1.0f;

struct Scene {
  bench::OffscreenGfx device;
  RVM_Gfx* gfx = nullptr;
  RVM_VertexList vertices;
  Scene() {
    if (!device.Open(256, 256)) std::abort();
    gfx = device.gfx.get();
    gfx->SetViewport(0, 0, 256, 256);
    gfx->SetPerspective(1.0f, 1000.0f, 0.8f);
    gfx->SetLookAt(Vec3{0, 0, -100}, Vec3{0, 0, 0}, Vec3{0, 1, 0}, false);
    vertices.SetPrimitiveType(D3DPT_TRIANGLELIST);
    vertices.SetFormat(RVM_LVertex::kFvf);
    gfx->CreateVertexList(&vertices, TraceEffectSet::kTraceVertexLimit, -1, false);
    TraceEffectSet::SetDrawTarget(gfx, &vertices);
  }
  ~Scene() {
    TraceEffectSet::SetDrawTarget(nullptr, nullptr);
    vertices.ReleaseBuffer();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// Trail t's blade centre at frame f: each trail circles on its own radius.
Vec3 BladeAt(int t, int f) {
  const float a = float(f) * 0.08f + float(t);
  const float r = 5.0f + float(t % 10) * 3.0f;
  return {r * std::cos(a), r * std::sin(a), float(t / 10) * 2.0f};
}

void BM_TrailSetFrame(benchmark::State& state) {
  Scene& scene = TheScene();
  TraceEffectSet set(2048);
  TraceEffectParams params;
  int frame = 0;
  // A second of frames first, so that every trail has its full length of live points.
  for (; frame < 60; ++frame) {
    for (int t = 0; t < kTrails; ++t)
      set.AddTracePointEx("", t, 0, BladeAt(t, frame), Vec3{0, 0, 1}, 1.0f, kLife, kLife, &params);
    set.Update(kFrame);
  }
  scene.gfx->BeginScene();
  for (auto _ : state) {
    for (int t = 0; t < kTrails; ++t)
      set.AddTracePointEx("", t, 0, BladeAt(t, frame), Vec3{0, 0, 1}, 1.0f, kLife, kLife, &params);
    set.Update(kFrame);
    set.Draw();
    ++frame;
  }
  scene.gfx->EndScene();
  scene.gfx->GetDevice()->TestFinish();
  state.counters["points"] = double(set.GetPointCount());
  state.SetItemsProcessed(state.iterations() * kTrails);
}
BENCHMARK(BM_TrailSetFrame);

void BM_SameTrianglesFromOneList(benchmark::State& state) {
  Scene& scene = TheScene();
  // About 60 live points a trail: 118 triangles a trail, drawn in 50 draws of a list filled once.
  constexpr int kTriangles = 118;
  auto* v = static_cast<RVM_LVertex*>(scene.vertices.Lock(3 * kTriangles));
  for (int i = 0; i < 3 * kTriangles; ++i)
    v[i] = RVM_LVertex{float(i % 7), float(i % 5), 0.0f, 0x80FFFFFFu, 0u, 0.0f, 0.0f};
  scene.vertices.Unlock();
  scene.gfx->BeginScene();
  for (auto _ : state) {
    for (int t = 0; t < kTrails; ++t) scene.gfx->DrawVertexList(&scene.vertices, 0, kTriangles);
  }
  scene.gfx->EndScene();
  scene.gfx->GetDevice()->TestFinish();
  state.SetItemsProcessed(state.iterations() * kTrails);
}
BENCHMARK(BM_SameTrianglesFromOneList);

}  // namespace

BENCHMARK_MAIN();
