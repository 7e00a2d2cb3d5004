// Draw calls per second: quads of four pre-transformed vertices drawn through RVM_Gfx (blend
// mode, alpha test and cull mode changed between draws, through the state layer), against
// the same quads with the same blending, alpha test and culling set straight in GL with one
// fixed program. Both run on an offscreen window (SDL_VIDEODRIVER=offscreen, Mesa's llvmpipe).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/OffscreenGfx.h"
#include "engine/gfx/RVM_Gfx.h"

namespace {

struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

struct Scene {
  bench::OffscreenGfx device;
  RVM_Gfx* gfx = nullptr;
  Scene() {
    if (!device.Open(256, 256)) std::abort();
    gfx = device.gfx.get();
    gfx->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void Quad(Vertex (&quad)[4], int i) {
  float x = float(i % 16) * 16.0f, y = float((i / 16) % 16) * 16.0f;
  uint32_t colour = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  quad[0] = {x, y + 16, 0.5f, 1, colour, 0, 0, 1};
  quad[1] = {x, y, 0.5f, 1, colour, 0, 0, 0};
  quad[2] = {x + 16, y + 16, 0.5f, 1, colour, 0, 1, 1};
  quad[3] = {x + 16, y, 0.5f, 1, colour, 0, 1, 0};
}

void BM_StandInWithStateChanges(benchmark::State& state) {
  Scene& scene = TheScene();
  Vertex quad[4];
  int i = 0;
  scene.gfx->BeginScene();
  for (auto _ : state) {
    Quad(quad, i);
    scene.gfx->SetBlendMode((i & 1) ? 7 : 1, 128);
    scene.gfx->SetAlphaTest((i & 2) ? 1 : 0, 16);
    scene.gfx->SetCullMode((i & 4) ? 0 : -1);
    scene.gfx->GetDevice()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    ++i;
  }
  scene.gfx->EndScene();
  scene.gfx->GetDevice()->TestFinish();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StandInWithStateChanges);

void BM_PlainGl(benchmark::State& state) {
  Scene& scene = TheScene();
  Vertex quad[4];
  int i = 0;
  for (auto _ : state) {
    Quad(quad, i);
    // The same state changes as above, made straight in GL.
    scene.gfx->GetDevice()->TestDrawPlainGl(quad, 4, sizeof(Vertex), (i & 1) != 0, (i & 2) ? 16 : -1, (i & 4) == 0);
    ++i;
  }
  scene.gfx->GetDevice()->TestFinish();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainGl);

}  // namespace

BENCHMARK_MAIN();
