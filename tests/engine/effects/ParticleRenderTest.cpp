// Particles drawn off screen and compared with stored images: the eight point-sprite shapes at
// fixed times from a seeded random table, and shader particles in their billboard modes,
// turned, sized and textured.
#include <filesystem>
#include <string>

#include "core/Random.h"
#include "engine/effects/EffectParticleSystem.h"
#include "engine/effects/PointParticles.h"
#include "engine/effects/EffectTestSupport.h"
#include "engine/gfx/GfxTestSupport.h"

namespace {

constexpr int kImageWidth = 256;
constexpr int kImageHeight = 64;

class ParticleRenderTest : public GfxImageTest {
 protected:
  void SetUp() override {
    GfxImageTest::SetUp();
    gfx->SetViewport(0, 0, kImageWidth, kImageHeight);
    gfx->SetPerspective(1.0f, 100.0f, 0.8f);
    // Looking along -y at the origin, z up: the world's x runs to the right of the picture.
    gfx->SetLookAt(Vec3{0, 5.5f, 1}, Vec3{0, 0, 1}, Vec3{0, 0, 1}, false);
    gfx->SetTransform(D3DTS_WORLD, RVM_Matrix::Identity());
    gfx->SetCullMode(0);
    gfx->SetBlendMode(3);
  }
  std::vector<uint32_t> ReadBack() { return GfxImageTest::ReadBack(kImageWidth, kImageHeight); }
  void Expect(const char* name, const std::vector<uint32_t>& got) {
    ExpectImage(name, got, kImageWidth, kImageHeight, kTolerance);
  }
};

TEST_F(ParticleRenderTest, TheEightShapesAtFixedTimes) {
  SeedRandom(49);
  PointParticles particles;
  particles.Init(gfx.get());
  const Vec3 X{1, 0, 0}, Z{0, 0, 1};
  const uint32_t fire = 0xFFFFA020u, ember = 0xFFFF2000u, blue = 0xFF40A0FFu, white = 0xFFFFFFFFu;
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  // Eight columns 2.5 units apart, from x = -8.75.
  auto at = [](int column, float z) { return Vec3{-8.75f + 2.5f * float(column), 0.0f, z}; };
  particles.DrawFlame(at(0, 0), X, Z, 1.25f, 96, fire, ember, 1.0f, 7, 0.8f, 2.0f);
  particles.DrawHelix(at(1, 0), Z, 0.4f, 64, blue, white, 0.5f, 0.8f, 2.0f);
  particles.DrawSnake(at(2, 1), X, Z, 0.1f, 32, fire, blue, 0.5f, 0.5f, 1.5f);
  particles.DrawWave(at(3, 1), X, Z, 0.3f, 64, blue, white, 0.3f, 1.0f, 0.4f, 1.0f);
  particles.DrawJelly(at(4, 1.5f), X, Z, 0.6f, 80, white, blue, 0.3f, 1.0f, 0.3f, 1.0f);
  particles.DrawFirework(at(5, 1), X, Z, 0.45f, 128, white, ember, 3.0f, 11, 2.0f, 2.0f);
  particles.DrawSplash(at(6, 0), X, Z, 0.6f, 96, blue, 3.0f, 5, 1.5f);
  particles.DrawSmoke(at(7, 0), X, Z, 2.0f, 64, 0xFF808080u, 0xFF404040u, 1.5f, 3, 1.0f, 2.0f);
  gfx->EndScene();
  Expect("point_shapes", ReadBack());
}

class ShaderParticleRenderTest : public ParticleRenderTest {
 protected:
  void SetUp() override {
    ParticleRenderTest::SetUp();
    effect_test::CopyParticleShader();
    system.Create(gfx.get(), 0);
    ASSERT_TRUE(system.GetEffect().IsValid()) << Log();
    RVM_Matrix inverse = gfx->GetViewMatrix();
    inverse.Invert();
    system.SetMatrices(gfx->GetViewMatrix(), inverse);
    // A 4 x 4 texture: top left red, top right blue, bottom left green, bottom right white.
    ASSERT_EQ(gfx->CreateTexture(&texture, 4, 4, 4, D3DFMT_A8R8G8B8, 1), 1);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture.LockRect(locked, 0), 1);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        texture.SetPixel(x, y, y < 2 ? (x < 2 ? 0xFFFF0000u : 0xFF0000FFu) : (x < 2 ? 0xFF00FF00u : 0xFFFFFFFFu));
    texture.UnlockRect();
    gfx->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    gfx->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  }
  void TearDown() override {
    system.Release();
    texture.Release();
    ParticleRenderTest::TearDown();
  }
  void Batch(int mode, RVM_Texture* batchTexture, std::initializer_list<EffectParticle> batch) {
    system.SetBillboardMode(mode);
    system.SetTexture(batchTexture);
    for (const EffectParticle& p : batch) system.AddParticle(p);
    system.Draw();
    system.Clear();
  }

  EffectParticleSystem system;
  RVM_Texture texture;
};

TEST_F(ShaderParticleRenderTest, QuadsInTheirBillboardModes) {
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  // Facing the camera: the texture upright, then turned by a quarter, then tinted and wide.
  Batch(2, &texture,
        {{-8, 0, 1, 0xFFFFFFFFu, 0.0f, 0.8f, 0.8f},
         {-5.5f, 0, 1, 0xFFFFFFFFu, 1.5707964f, 0.8f, 0.8f},
         {-2.5f, 0, 1, 0xFFFF8080u, 0.0f, 1.5f, 0.5f}});
  // Upright along z, seen from a little above: as facing here.
  Batch(1, &texture, {{1, 0, 1, 0xFFFFFFFFu, 0.0f, 0.6f, 0.6f}});
  // In the world's x-y plane: seen nearly edge on, a thin band.
  Batch(0, nullptr, {{4, 0, 0.5f, 0xFF00FF00u, 0.0f, 1.0f, 1.0f}});
  // Half transparent untextured particles blend additively.
  Batch(2, nullptr, {{7, 0, 1, 0x80FFFFFFu, 0.0f, 0.7f, 0.7f}, {7.5f, 0, 1.3f, 0x80FFFFFFu, 0.0f, 0.7f, 0.7f}});
  gfx->EndScene();
  Expect("shader_particles", ReadBack());
}

TEST_F(ShaderParticleRenderTest, ScreenFixedQuadsIgnoreTheirCentres) {
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  // Around the view axis at distance 100, wherever the particle is.
  Batch(3, &texture, {{50, 50, 50, 0xFFFFFFFFu, 0.0f, 20.0f, 20.0f}});
  gfx->EndScene();
  Expect("shader_particles_screen", ReadBack());
}

TEST_F(ShaderParticleRenderTest, ModesWithoutAMatrixOfTheirOwnFaceTheCameraAsMode2) {
  auto frame = [&](int mode) {
    gfx->Clear(0xFF000000u);
    gfx->BeginScene();
    // A quad drawn in screen-fixed mode first leaves its switch behind.
    Batch(3, nullptr, {{0, 0, 0, 0xFF0000FFu, 0.0f, 1.0f, 1.0f}});
    Batch(mode, &texture, {{-2, 0, 1, 0xFFFFFFFFu, 0.3f, 0.8f, 0.8f}});
    gfx->EndScene();
    return ReadBack();
  };
  const std::vector<uint32_t> facing = frame(2);
  for (int mode : {5, 10, 12, 200}) EXPECT_TRUE(frame(mode) == facing) << mode;
}

}  // namespace
