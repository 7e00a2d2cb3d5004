// One frame of 2,000 effect particles: each object's time advanced, its element's motions
// evaluated (a rising, shrinking, fading puff thrown out on a random sphere) and the object
// handed to the frame's draw list, which orders and batches the particles. Items per second
// is particles per second; the device's own drawing of the batches is not part of it.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/effects/VisualEffectSystem.h"

namespace {

constexpr int kParticles = 2000;

void BuildPuff(ParticleEffect& e) {
  e.Life = 2.0;
  e.FadeOut = 0.5;
  e.blendMode = 3;
  auto add = [&](int list, int type, Vec3 scale, int concat) {
    VisualEffectMotion& m = *e.motions[list].GetSlot(e.motions[list].Add());
    m.type = type;
    m.scale = scale;
    m.ConcatType = concat;
    m.TimeScale = {0.0f, 1.0f, 0.0f};
  };
  add(VisualEffectElement::kPosition, VisualEffectMotion::kRandSphere, {1, 1, 1}, VisualEffectMotion::kAdd);
  add(VisualEffectElement::kPosition, VisualEffectMotion::kLinear, {80, 80, 80}, VisualEffectMotion::kMultiply);
  add(VisualEffectElement::kPosition, VisualEffectMotion::kQuadratic, {0, 0, 30}, VisualEffectMotion::kAdd);
  add(VisualEffectElement::kScale, VisualEffectMotion::kLinear, {-0.4f, -0.4f, -0.4f}, VisualEffectMotion::kAdd);
  add(VisualEffectElement::kColor, VisualEffectMotion::kSin, {0.2f, 0.1f, 0.0f}, VisualEffectMotion::kAdd);
  add(VisualEffectElement::kRotation, VisualEffectMotion::kLinear, {3, 0, 0}, VisualEffectMotion::kRotate);
}

void ParticlesPerFrame(benchmark::State& state) {
  VisualEffectSystem system;
  VisualEffect* effect = system.AddEffect("puff");
  ParticleEffect& puff = *effect->m_Particles.GetSlot(effect->m_Particles.Add());
  BuildPuff(puff);
  std::vector<VisualEffectObject> objects(kParticles);
  for (int i = 0; i < kParticles; ++i) {
    VisualEffectObject& o = objects[size_t(i)];
    o.Reset();
    o.m_Kind = VisualEffectElement::kParticle;
    o.m_Element = &puff;
    o.m_Color = 0xFFFFFFFFu;
    o.m_Time = double(i % 100) * 0.015;
    for (int r = 0; r < 4; ++r) o.m_Random[r] = float((i * 7919 + r * 104729) % 1000) / 1000.0f;
  }
  for (auto _ : state) {
    for (VisualEffectObject& o : objects) {
      o.m_Time += 0.016;
      if (o.m_Time > 1.5) o.m_Time -= 1.5;
      o.Update();
      system.AddObject(&o);
    }
    benchmark::DoNotOptimize(system.DrawObjects());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(ParticlesPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
