// The effect system on a device: it is where every trail set draws while it lives, and one
// frame of its objects reaches the screen through its shader particles and point sprites.
#include <filesystem>
#include <string>

#include "../gfx/GfxTestSupport.h"
#include "core/Random.h"
#include "engine/effects/EffectTestSupport.h"

namespace {

using effect_test::Entry;
using effect_test::Load;

// Runs a whole effect system on a device, from Init to pixels. Init creates the particle and
// point-sprite parts and registers the system's device and vertex list as the static draw target
// of the trail sets; the destructor withdraws them. For a frame, effects are loaded from text,
// objects are built around their elements, added by pointer and drawn inside a scene, after which
// the picture is read back and its two halves are counted separately.
class EffectSystemRenderTest : public GfxImageTest {
 protected:
  void SetUp() override {
    GfxImageTest::SetUp();
    effect_test::CopyParticleShader();
    gfx->SetViewport(0, 0, kWidth, kHeight);
    gfx->SetPerspective(1.0f, 100.0f, 0.8f);
    gfx->SetLookAt(Vec3{0, 5.5f, 1}, Vec3{0, 0, 1}, Vec3{0, 0, 1}, false);
    gfx->SetTransform(D3DTS_WORLD, RVM_Matrix::Identity());
  }
  static VisualEffectObject Object(VisualEffectElement* element, const Vec3& at, float scale) {
    VisualEffectObject o;
    o.Reset();
    // The object refers to the element without copying it, so the element must stay loaded until
    // the object is drawn.
    o.m_Element = element;
    o.m_Kind = element->kind;
    o.m_Alpha = 1.0f;
    o.m_Color = 0xFFFFFFFFu;
    o.m_Scale = {scale, scale, scale};
    o.m_WorldPos = o.m_Origin = at;
    o.m_Time = 0.5;
    return o;
  }
};

TEST_F(EffectSystemRenderTest, TrailsDrawThroughTheSystemWhileItLives) {
  {
    // The inner scope ends the system's life before the last two checks, which see what its
    // destructor leaves behind.
    VisualEffectSystem system;
    system.Init(gfx.get());
    EXPECT_EQ(TraceEffectSet::GetDrawGfx(), gfx.get());
    ASSERT_EQ(TraceEffectSet::GetDrawVertices(), &system.m_VertexList);
    EXPECT_EQ(system.m_VertexList.GetFvf(), 0x1C2u);
    EXPECT_EQ(system.m_VertexList.GetPrimitiveType(), int(D3DPT_TRIANGLELIST));
    EXPECT_EQ(system.m_VertexList.GetVertexCount(), 8192);
    EXPECT_NE(system.m_VertexList.GetBuffer(), nullptr);
    EXPECT_EQ(system.m_ParticleSystem.GetCapacity(), 1024);
    EXPECT_NE(system.m_PointParticles.GetList().GetBuffer(), nullptr);
  }
  // A pointer left here would send later trails into a destroyed vertex list.
  EXPECT_EQ(TraceEffectSet::GetDrawGfx(), nullptr);
  EXPECT_EQ(TraceEffectSet::GetDrawVertices(), nullptr);
}

TEST_F(EffectSystemRenderTest, ParticlesAndPointSpritesOfOneFrameReachTheScreen) {
  // The point sprites fill their random table from this generator in Init, so seeding must come
  // first for a repeatable flame.
  SeedRandom(49);
  VisualEffectSystem system;
  system.Init(gfx.get());
  ASSERT_EQ(Load(system, Entry("Puff", "PARTICLE {\nBlendType=\"additive\"\ncol=1, 0.5, 0.25\n}") +
                             Entry("Flame", "SPECIAL {\ntype=\"flame\"\nBlendType=\"additive\"\ncol=1, 0.7, 0.3\n"
                                            "col2=1, 0.25, 0.05\nnumPart=24\nPartSize=0.3\n}")),
            "");
  VisualEffectObject puff = Object(system.FindEffect("Puff")->GetElement(VisualEffectElement::kParticle, 0),
                                   Vec3{-1.5f, 0, 1}, 0.6f);
  VisualEffectObject flame = Object(system.FindEffect("Flame")->GetElement(VisualEffectElement::kSpecial, 0),
                                    Vec3{1.5f, 0, 0.5f}, 1.0f);
  // On opaque black, additive blending can only brighten, so lit pixels come from the two effects.
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  system.AddObject(&puff);
  system.AddObject(&flame);
  EXPECT_EQ(system.DrawObjects(), 2);
  gfx->EndScene();
  // The puff's batch went through the particle system and was emptied there.
  EXPECT_EQ(system.m_ParticleSystem.GetCount(), 0);
  // The flame's numPart, well below the buffer's limit.
  EXPECT_EQ(system.m_PointParticles.GetLastCount(), 24);
  const std::vector<uint32_t> got = ReadBack(kWidth, kHeight);
  int left = 0, right = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = got[size_t(y * kWidth + x)];
      // Both effects have full red in their main colour, so red serves as brightness: a value of
      // 63 is skipped, 64 counts.
      if (((p >> 16) & 0xFF) < 64) continue;
      (x < kWidth / 2 ? left : right) += 1;
    }
  // The camera looks along -y: the world's x runs to the left of the picture.
  EXPECT_GT(left + right, 0);
  // Each half has its own threshold, so one effect cannot make up for the other. The flame at x =
  // 1.5 falls on the left, the puff at x = -1.5 on the right.
  EXPECT_GT(left, 20);
  EXPECT_GT(right, 20);
}

}  // namespace
