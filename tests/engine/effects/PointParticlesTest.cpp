// The point-sprite shapes over time: how many particles each shape draws, where they are,
// their colours, fades and point sizes at given times, the fall-off texture, the random table
// and the device states around a draw.
#include <cmath>
#include <functional>
#include <vector>

#include "core/Random.h"
#include "engine/effects/PointParticles.h"
#include "engine/gfx/GfxTestSupport.h"

namespace {

const Vec3 kP{1.0f, 2.0f, 3.0f};
const Vec3 kX{2.0f, 0.0f, 0.0f};  // the object's x axis, scaled: the shapes use its direction
const Vec3 kZ{0.0f, 0.0f, 1.0f};
constexpr uint32_t kC1 = 0xC0FF8040u;
constexpr uint32_t kC2 = 0xFF2040FFu;

class PointParticlesTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
    SeedRandom(20261227);
    particles.Init(gfx.get());
    gfx->BeginScene();
  }
  void TearDown() override {
    gfx->EndScene();
    particles.Release();
    ResetRandom();
    GfxTest::TearDown();
  }
  // The vertices the last draw wrote.
  std::vector<RVM_PointVertex> Written() {
    const int n = particles.GetLastCount();
    if (n == 0) return {};
    auto* v = static_cast<RVM_PointVertex*>(particles.GetList().Lock(n));
    std::vector<RVM_PointVertex> out(v, v + n);
    particles.GetList().Unlock();
    return out;
  }
  static Vec3 At(const RVM_PointVertex& v) { return {v.x, v.y, v.z}; }
  static uint32_t Alpha(const RVM_PointVertex& v) { return v.diffuse >> 24; }

  PointParticles particles;
};

TEST_F(PointParticlesTest, TheFalloffTextureIsAnOpaqueDiscFadingToItsRim) {
  RVM_Texture& texture = particles.GetFalloffTexture();
  ASSERT_EQ(texture.GetWidth(), 32);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture.LockRect(locked, 0), 1);
  EXPECT_EQ(texture.GetPixel(16, 16), 0xFFFFFFFFu);
  EXPECT_EQ(texture.GetPixel(0, 16), 0xFF000000u);  // on the rim
  EXPECT_EQ(texture.GetPixel(0, 0), 0x00000000u);   // outside
  EXPECT_EQ(texture.GetPixel(24, 16), 0xFF808080u);  // half way: 127.5 + 0.5
  texture.UnlockRect();
}

TEST_F(PointParticlesTest, TheRandomTableHoldsTheGeneratorsOutputsInOrder) {
  SeedRandom(20261227);
  for (int m = 0; m < 256; ++m)
    ASSERT_EQ(particles.Random(m), float(double(RandomUInt32()) * (1.0 / 4294967296.0))) << m;
  EXPECT_EQ(particles.Random(256 + 7), particles.Random(7));
  EXPECT_EQ(particles.Random(-1), particles.Random(255));
}

struct CountCase {
  const char* what;
  std::function<void(PointParticles&)> draw;
  int drawn;
};

TEST_F(PointParticlesTest, EachShapeDrawsItsCountLimitedToTheBuffer) {
  const CountCase cases[] = {
      {"flame 300", [](PointParticles& p) { p.DrawFlame(kP, kX, kZ, 1, 300, kC1, kC2, 4, 3, 1, 1); }, 256},
      {"flame 0", [](PointParticles& p) { p.DrawFlame(kP, kX, kZ, 1, 0, kC1, kC2, 4, 3, 1, 1); }, 0},
      {"helix 40", [](PointParticles& p) { p.DrawHelix(kP, kZ, 1, 40, kC1, kC2, 4, 1, 1); }, 40},
      {"snake 300", [](PointParticles& p) { p.DrawSnake(kP, kX, kZ, 1, 300, kC1, kC2, 4, 1, 1); }, 256},
      {"splash 300: 64 per jet", [](PointParticles& p) { p.DrawSplash(kP, kX, kZ, 0.5f, 300, kC1, 4, 3, 1); }, 256},
      {"splash 3", [](PointParticles& p) { p.DrawSplash(kP, kX, kZ, 0.5f, 3, kC1, 4, 3, 1); }, 0},
      {"splash 10: two per jet", [](PointParticles& p) { p.DrawSplash(kP, kX, kZ, 0.5f, 10, kC1, 4, 3, 1); }, 8},
      {"wave 256, 1 by 4: 32 rows of 8",
       [](PointParticles& p) { p.DrawWave(kP, kX, kZ, 1, 256, kC1, kC2, 4, 1, 1, 4); }, 256},
      {"wave 10, 1 by 1: 3 rows of 3", [](PointParticles& p) { p.DrawWave(kP, kX, kZ, 1, 10, kC1, kC2, 4, 1, 1, 1); },
       9},
      {"wave x scale 0", [](PointParticles& p) { p.DrawWave(kP, kX, kZ, 1, 10, kC1, kC2, 4, 0, 1, 1); }, 0},
      {"wave z scale 0", [](PointParticles& p) { p.DrawWave(kP, kX, kZ, 1, 10, kC1, kC2, 4, 1, 1, 0); }, 0},
      {"wave without a row", [](PointParticles& p) { p.DrawWave(kP, kX, kZ, 1, 1, kC1, kC2, 4, 4, 1, 1); }, 0},
      {"wave mirrored", [](PointParticles& p) { p.DrawWave(kP, kX, kZ, 1, 256, kC1, kC2, 4, -1, 1, 4); }, 256},
      {"jelly 300", [](PointParticles& p) { p.DrawJelly(kP, kX, kZ, 1, 300, kC1, kC2, 4, 1, 1, 1); }, 256},
      {"jelly 4: tentacles only", [](PointParticles& p) { p.DrawJelly(kP, kX, kZ, 1, 4, kC1, kC2, 4, 1, 1, 1); }, 4},
      {"firework 300", [](PointParticles& p) { p.DrawFirework(kP, kX, kZ, 0.5f, 300, kC1, kC2, 4, 3, 1, 1); }, 256},
      {"smoke 17", [](PointParticles& p) { p.DrawSmoke(kP, kX, kZ, 1, 17, kC1, kC2, 4, 3, 1, 1); }, 17},
  };
  for (const CountCase& c : cases) {
    c.draw(particles);
    EXPECT_EQ(particles.GetLastCount(), c.drawn) << c.what;
    for (const RVM_PointVertex& v : Written())
      ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << c.what;
  }
}

struct SizeCase {
  const char* what;
  std::function<void(PointParticles&)> draw;
  float size;
};

TEST_F(PointParticlesTest, EachShapeSetsItsPointSizeFromTheElementAndTheScale) {
  // Element size 4, scales x 1.5, y 2.5, z 3.
  const SizeCase cases[] = {
      {"flame", [](PointParticles& p) { p.DrawFlame(kP, kX, kZ, 1, 8, kC1, kC2, 4, 3, 1.5f, 3); }, 6.0f},
      {"helix", [](PointParticles& p) { p.DrawHelix(kP, kZ, 1, 8, kC1, kC2, 4, 1.5f, 3); }, 12.0f},
      {"snake", [](PointParticles& p) { p.DrawSnake(kP, kX, kZ, 1, 8, kC1, kC2, 4, 1.5f, 3); }, 12.0f},
      {"wave", [](PointParticles& p) { p.DrawWave(kP, kX, kZ, 1, 8, kC1, kC2, 4, 1.5f, 2.5f, 3); }, 24.0f},
      {"jelly", [](PointParticles& p) { p.DrawJelly(kP, kX, kZ, 1, 8, kC1, kC2, 4, 1.5f, 2.5f, 3); }, 24.0f},
      {"firework", [](PointParticles& p) { p.DrawFirework(kP, kX, kZ, 1, 8, kC1, kC2, 4, 3, 1.5f, 3); }, 1.2f},
      {"splash", [](PointParticles& p) { p.DrawSplash(kP, kX, kZ, 1, 8, kC1, 4, 3, 1.5f); }, 1.2f},
      {"smoke", [](PointParticles& p) { p.DrawSmoke(kP, kX, kZ, 1, 8, kC1, kC2, 4, 3, 1.5f, 3); }, 6.0f},
  };
  for (const SizeCase& c : cases) {
    c.draw(particles);
    EXPECT_FLOAT_EQ(particles.GetList().pointSize, c.size) << c.what;
  }
}

TEST_F(PointParticlesTest, ASnakeRunsFromItsSecondColourAtTheObjectToBlackAlongMinusX) {
  // Two particles at a quarter turn: the first at P, swung by the x scale along W = Z x X,
  // the last also moved back by the z scale along the object's x direction.
  particles.DrawSnake(kP, kX, kZ, 0.25f, 2, kC1, kC2, 4, 1.5f, 3);
  std::vector<RVM_PointVertex> v = Written();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NEAR(v[0].x, 1.0f, 1e-4f);
  EXPECT_NEAR(v[0].y, 3.5f, 1e-4f);
  EXPECT_NEAR(v[0].z, 3.0f, 1e-4f);
  EXPECT_NEAR(v[1].x, -2.0f, 1e-4f);
  EXPECT_NEAR(v[1].y, 3.5f, 1e-4f);
  EXPECT_EQ(v[0].diffuse, (kC1 & 0xFF000000u) | (kC2 & 0x00FFFFFFu));
  EXPECT_EQ(v[1].diffuse, kC1 & 0xFF000000u);

  // One particle has the line's start.
  particles.DrawSnake(kP, kX, kZ, 0.25f, 1, kC1, kC2, 4, 1.5f, 3);
  v = Written();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_NEAR(v[0].y, 3.5f, 1e-4f);
}

TEST_F(PointParticlesTest, AFireworkBurstsFromTheObjectEverySecondAndDarkens) {
  particles.DrawFirework(kP, kX, kZ, 0.0f, 64, kC1, kC2, 4, 3, 1, 1);
  for (const RVM_PointVertex& v : Written()) {
    ASSERT_EQ(At(v).x, kP.x);
    ASSERT_EQ(At(v).y, kP.y);
    ASSERT_EQ(At(v).z, kP.z);
    ASSERT_EQ(v.diffuse, kC1);
  }
  // Late in the second the particles are spread, up to 1 - e^-1 of the scale in each of two
  // directions, and nearly black.
  particles.DrawFirework(kP, kX, kZ, 0.95f, 64, kC1, kC2, 4, 3, 1, 1);
  std::vector<RVM_PointVertex> late = Written();
  float farthest = 0.0f;
  for (const RVM_PointVertex& v : late) {
    farthest = std::fmax(farthest, Length(At(v) - kP));
    ASSERT_LE(Length(At(v) - kP), 0.62f * std::sqrt(2.0f));
    ASSERT_EQ(Alpha(v), kC1 >> 24);
    ASSERT_LE(v.diffuse & 0xFFu, 0x1Fu);
  }
  EXPECT_GT(farthest, 0.3f);
  // The pattern repeats every second.
  particles.DrawFirework(kP, kX, kZ, 2.95f, 64, kC1, kC2, 4, 3, 1, 1);
  std::vector<RVM_PointVertex> again = Written();
  ASSERT_EQ(again.size(), late.size());
  for (size_t i = 0; i < late.size(); ++i) EXPECT_NEAR(Length(At(again[i]) - At(late[i])), 0.0f, 1e-4f) << i;
}

TEST_F(PointParticlesTest, FlamesRiseAndFadeInAndOutOverEachLife) {
  // Every particle stands between P and 0.9 of the z scale above it; its alpha is 0 at birth
  // and at the end of its life and below the colour's alpha between.
  for (float t : {0.0f, 0.4f, 1.3f, 7.7f}) {
    particles.DrawFlame(kP, kX, kZ, t, 64, kC1, kC2, 4, 3, 1, 2);
    std::vector<RVM_PointVertex> v = Written();
    ASSERT_EQ(v.size(), 64u);
    uint32_t strongest = 0;
    for (const RVM_PointVertex& p : v) {
      ASSERT_GE(p.z, kP.z) << t;
      ASSERT_LE(p.z, kP.z + 0.9f * 2.0f) << t;
      ASSERT_LT(Alpha(p), kC1 >> 24) << t;
      strongest = std::max(strongest, Alpha(p));
    }
    EXPECT_GT(strongest, 60u) << t;
  }
  // The same time and instance give the same flame; another instance another one.
  particles.DrawFlame(kP, kX, kZ, 1.3f, 64, kC1, kC2, 4, 3, 1, 2);
  std::vector<RVM_PointVertex> first = Written();
  particles.DrawFlame(kP, kX, kZ, 1.3f, 64, kC1, kC2, 4, 3, 1, 2);
  std::vector<RVM_PointVertex> second = Written();
  particles.DrawFlame(kP, kX, kZ, 1.3f, 64, kC1, kC2, 4, 40, 1, 2);
  std::vector<RVM_PointVertex> other = Written();
  int same = 0, differ = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    same += At(first[i]) == At(second[i]) && first[i].diffuse == second[i].diffuse;
    differ += !(At(first[i]) == At(other[i]));
  }
  EXPECT_EQ(same, 64);
  EXPECT_GT(differ, 32);
}

TEST_F(PointParticlesTest, ASplashFadesOverEachSecond) {
  struct Case {
    float time;
    uint32_t alpha;
  };
  // alpha 192 x (1 - phi^2), rounded.
  const Case cases[] = {{0.0f, 192}, {0.5f, 144}, {1.5f, 144}, {0.9f, 36}};
  for (const Case& c : cases) {
    particles.DrawSplash(kP, kX, kZ, c.time, 16, kC1, 4, 3, 1);
    for (const RVM_PointVertex& v : Written()) {
      ASSERT_EQ(Alpha(v), c.alpha) << c.time;
      ASSERT_EQ(v.diffuse & 0x00FFFFFFu, kC1 & 0x00FFFFFFu) << c.time;
    }
  }
  // At the start of a second every particle is at P.
  particles.DrawSplash(kP, kX, kZ, 3.0f, 16, kC1, 4, 3, 1);
  for (const RVM_PointVertex& v : Written()) ASSERT_NEAR(Length(At(v) - kP), 0.0f, 1e-5f);
}

TEST_F(PointParticlesTest, AJellyHasAStemOfAFifthAndTentaclesBehindIt) {
  particles.DrawJelly(kP, kX, kZ, 0.0f, 10, kC1, kC2, 4, 1, 0.5f, 1);
  std::vector<RVM_PointVertex> v = Written();
  ASSERT_EQ(v.size(), 10u);
  // Stem of two: at P and one x scale back.
  EXPECT_NEAR(v[0].x, 1.0f, 1e-5f);
  EXPECT_NEAR(v[1].x, 0.0f, 1e-5f);
  // Tentacles trail behind P by at most a third of the x scale.
  for (int i = 2; i < 10; ++i) {
    EXPECT_LE(v[size_t(i)].x, kP.x + 1e-5f) << i;
    EXPECT_GE(v[size_t(i)].x, kP.x - 0.34f) << i;
  }
}

TEST_F(PointParticlesTest, ADrawLeavesDepthWritesOnAndLightingAsItWas) {
  gfx->SetLighting(true);
  gfx->SetZWriteEnable(false);
  particles.DrawHelix(kP, kZ, 1, 8, kC1, kC2, 4, 1, 1);
  EXPECT_TRUE(gfx->GetRequestedZWrite());
  EXPECT_TRUE(gfx->GetRequestedLighting());
  EXPECT_EQ(particles.GetTexture(), &particles.GetFalloffTexture());
  // A count of 0 still switches around the (empty) draw.
  gfx->SetZWriteEnable(false);
  particles.DrawSmoke(kP, kX, kZ, 1, 0, kC1, kC2, 4, 3, 1, 1);
  EXPECT_TRUE(gfx->GetRequestedZWrite());
  // A wave without an x scale touches nothing.
  gfx->SetZWriteEnable(false);
  particles.DrawWave(kP, kX, kZ, 1, 8, kC1, kC2, 4, 0, 1, 1);
  EXPECT_FALSE(gfx->GetRequestedZWrite());
}

}  // namespace

namespace {

double g_DeviceLargestPoint = 100.0;
void LargestPoint(D3DCAPS9& caps) { caps.MaxPointSize = float(g_DeviceLargestPoint); }

// The shapes ask for points of up to 256 pixels, or for the device's largest when it draws
// none that large: the device then has nothing to lower, and no draw warns.
class PointParticlesLimitTest : public GfxTest {};

TEST_F(PointParticlesLimitTest, TheLargestPointIsTheDevicesWhenItDrawsNone256PixelsLarge) {
  for (double largest : {100.0, 255.0, 2048.0}) {
    SCOPED_TRACE(largest);
    ResetLog();
    g_DeviceLargestPoint = largest;
    D3D9TestAdjustCaps(LargestPoint);
    gfx = std::make_unique<RVM_Gfx>();
    gfx->appSettings.window = window;
    gfx->appSettings.windowed = 1;
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
    PointParticles particles;
    particles.Init(gfx.get());
    EXPECT_FLOAT_EQ(particles.GetList().pointMaxSize, float(std::min(largest, 256.0)));
    gfx->BeginScene();
    particles.DrawFlame(kP, kX, kZ, 1, 8, kC1, kC2, 4, 3, 1, 1);
    gfx->EndScene();
    EXPECT_EQ(Log().find("Point size max adjusted"), std::string::npos) << Log();
    particles.Release();
    gfx.reset();
    D3D9TestAdjustCaps(nullptr);
  }
}

}  // namespace
