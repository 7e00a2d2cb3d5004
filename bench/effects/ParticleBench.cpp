// The cost per particle of a frame of 2,000 particles (items per second are particles): the
// shader particle system (batches of 1,024 quads built by the particle shader), the
// point-sprite shapes (eight flames of 250 particles), and the same 2,000 quads sent as one
// draw call each. All run on an offscreen window (SDL_VIDEODRIVER=offscreen, Mesa's llvmpipe);
// each frame ends with a read of one pixel so that the drawing is waited for.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/Random.h"
#include "engine/effects/EffectParticleSystem.h"
#include "engine/effects/PointParticles.h"
#include "bench/OffscreenGfx.h"
#include "engine/gfx/RVM_Gfx.h"

namespace {

constexpr int kParticles = 2000;

struct Scene {
  bench::OffscreenGfx device;
  RVM_Gfx* gfx = nullptr;
  EffectParticleSystem shaderParticles;
  PointParticles pointParticles;
  Scene() {
    // The particle shader is found under the data folder.
    if (chdir(BRASK_BUILD_DATA_DIR) != 0) std::abort();
    if (!device.Open(256, 256)) std::abort();
    gfx = device.gfx.get();
    gfx->SetViewport(0, 0, 256, 256);
    gfx->SetPerspective(1.0f, 100.0f, 0.8f);
    gfx->SetLookAt(Vec3{0, 8, 1}, Vec3{0, 0, 1}, Vec3{0, 0, 1}, false);
    gfx->SetTransform(D3DTS_WORLD, RVM_Matrix::Identity());
    gfx->SetZBufferMode(0);
    gfx->SetBlendMode(3);
    SeedRandom(49);
    shaderParticles.Create(gfx, 0);
    RVM_Matrix inverse = gfx->GetViewMatrix();
    inverse.Invert();
    shaderParticles.SetMatrices(gfx->GetViewMatrix(), inverse);
    pointParticles.Init(gfx);
  }
  ~Scene() {
    shaderParticles.Release();
    pointParticles.Release();
  }
  void EndFrame() {
    gfx->EndScene();
    benchmark::DoNotOptimize(gfx->GetDevice()->TestReadPixel(0, 0));
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

EffectParticle Particle(int i, int frame) {
  const float a = 0.01f * float(i) + 0.02f * float(frame);
  return {3.0f * std::cos(a), 0.0f, 1.0f + 2.0f * std::sin(1.7f * a), 0x40FFA040u, a, 0.05f, 0.05f};
}

void BM_ShaderParticles(benchmark::State& state) {
  Scene& scene = TheScene();
  int frame = 0;
  for (auto _ : state) {
    scene.gfx->BeginScene();
    for (int i = 0; i < kParticles; ++i) {
      if (scene.shaderParticles.GetCount() == EffectParticleSystem::kCapacity) {
        scene.shaderParticles.Draw();
        scene.shaderParticles.Clear();
      }
      scene.shaderParticles.AddParticle(Particle(i, frame));
    }
    scene.shaderParticles.Draw();
    scene.shaderParticles.Clear();
    scene.EndFrame();
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ShaderParticles)->Unit(benchmark::kMicrosecond);

void BM_PointSpriteFlames(benchmark::State& state) {
  Scene& scene = TheScene();
  int frame = 0;
  for (auto _ : state) {
    scene.gfx->BeginScene();
    for (int flame = 0; flame < 8; ++flame)
      scene.pointParticles.DrawFlame(Vec3{-3.5f + float(flame), 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1},
                                     0.016f * float(frame), kParticles / 8, 0xFFFFA020u, 0xFFFF2000u, 1.0f, flame,
                                     0.8f, 2.0f);
    scene.EndFrame();
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PointSpriteFlames)->Unit(benchmark::kMicrosecond);

// The same quads without batching: one user-pointer draw of two triangles per particle,
// corners placed on the processor.
void BM_OneDrawCallPerQuad(benchmark::State& state) {
  Scene& scene = TheScene();
  struct Vertex {
    float x, y, z;
    uint32_t diffuse;
  };
  scene.gfx->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  int frame = 0;
  for (auto _ : state) {
    scene.gfx->BeginScene();
    for (int i = 0; i < kParticles; ++i) {
      const EffectParticle p = Particle(i, frame);
      const float w = p.width, h = p.height;
      const Vertex quad[6] = {{p.x - w, p.y, p.z - h, p.colour}, {p.x + w, p.y, p.z + h, p.colour},
                              {p.x + w, p.y, p.z - h, p.colour}, {p.x - w, p.y, p.z - h, p.colour},
                              {p.x - w, p.y, p.z + h, p.colour}, {p.x + w, p.y, p.z + h, p.colour}};
      scene.gfx->GetDevice()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(Vertex));
    }
    scene.EndFrame();
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_OneDrawCallPerQuad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
