// Weapon trails drawn off screen: a swept ribbon at fixed times of its fade compared with
// stored images, the device states the drawing leaves, what draws nothing, and the vertex
// budget of a long trail.
#include "../gfx/GfxTestSupport.h"
#include "engine/effects/TraceEffectSet.h"
#include "engine/gfx/RVM_VertexList.h"

namespace {

class TraceEffectRenderTest : public GfxImageTest {
 protected:
  void SetUp() override {
    GfxImageTest::SetUp();
    LookAtTheOrigin(1000.0f);
    vertices.SetPrimitiveType(D3DPT_TRIANGLELIST);
    vertices.SetFormat(RVM_LVertex::kFvf);
    gfx->CreateVertexList(&vertices, TraceEffectSet::kTraceVertexLimit, -1, false);
    TraceEffectSet::SetDrawTarget(gfx.get(), &vertices);
  }
  void TearDown() override {
    TraceEffectSet::SetDrawTarget(nullptr, nullptr);
    vertices.ReleaseBuffer();
    GfxImageTest::TearDown();
  }
  // A blade swept from left to right: 13 points 0.05 s apart, each living 0.6 s, the edges
  // 1.2 units apart; the newest point is added last.
  static void Sweep(TraceEffectSet& set, const TraceEffectParams& params) {
    for (int i = 0; i <= 12; ++i) {
      const float x = -3.6f + 0.6f * float(i);
      const float remaining = 0.6f - 0.05f * float(12 - i);
      set.AddTracePoint("", 0, 0, Vec3{x, -0.6f, 0}, 0.6f, remaining, &params);
      set.AddTracePoint("", 0, 1, Vec3{x, 0.6f, 0}, 0.6f, remaining, &params);
    }
  }
  std::vector<uint32_t> DrawAt(TraceEffectSet& set, float age) {
    set.Update(age);
    gfx->Clear(0xFF000000u);
    gfx->BeginScene();
    set.Draw();
    gfx->EndScene();
    return ReadBack();
  }
  RVM_VertexList vertices;
};

TEST_F(TraceEffectRenderTest, ASweptTrailFadesFromItsOldEndAtFixedTimes) {
  struct Case {
    const char* image;
    float age;
  };
  for (const Case& c : {Case{"trail_age0", 0.0f}, Case{"trail_age025", 0.25f}}) {
    TraceEffectSet set(16);
    TraceEffectParams params;
    params.fadeIn = 0.2f;  // the first two points fade in
    Sweep(set, params);
    ExpectImage(c.image, DrawAt(set, c.age));
  }
}

TEST_F(TraceEffectRenderTest, TheDrawRestoresCullingDepthWritesAndLightingAndLeavesBlendMode9) {
  TraceEffectSet set(1);
  TraceEffectParams params;
  params.depthTest = 0;
  Sweep(set, params);
  gfx->SetCullMode(1);
  gfx->SetZWriteEnable(true);
  gfx->SetLighting(true);
  gfx->BeginScene();
  set.Draw();
  gfx->EndScene();
  EXPECT_EQ(gfx->GetRequestedCullMode(), 1);
  EXPECT_TRUE(gfx->GetRequestedZWrite());
  EXPECT_EQ(gfx->GetRenderState(D3DRS_ZWRITEENABLE), 1u);
  EXPECT_EQ(gfx->GetRenderState(D3DRS_LIGHTING), 1u);
  EXPECT_EQ(gfx->GetRenderState(D3DRS_ZENABLE), uint32_t(D3DZB_FALSE));  // no depth mode was requested
  EXPECT_EQ(gfx->GetRenderState(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(gfx->GetRenderState(D3DRS_SRCBLEND), uint32_t(D3DBLEND_SRCALPHA));
  EXPECT_EQ(gfx->GetRenderState(D3DRS_DESTBLEND), uint32_t(D3DBLEND_INVSRCALPHA));
}

TEST_F(TraceEffectRenderTest, BlocksWithoutTwoSharedPointsOrBeforeTheirFadeInDrawNothing) {
  struct Case {
    const char* what;
    int pointsColumn0, pointsColumn1;
    float fadeInDelay;
    int triangles;
  };
  const Case cases[] = {
      {"one column", 4, 0, 0.0f, 0},
      {"one point", 1, 1, 0.0f, 0},
      {"one shared point", 3, 1, 0.0f, 0},
      {"two shared points", 3, 2, 0.0f, 2},
      {"before the fade-in delay", 3, 3, 1.0f, 0},
      {"three shared points", 3, 3, 0.0f, 4},
  };
  for (const Case& c : cases) {
    TraceEffectSet set(1);
    TraceEffectParams params;
    params.totalFadeIn[0] = c.fadeInDelay;
    for (int i = 0; i < c.pointsColumn0; ++i) set.AddTracePoint("", 0, 0, Vec3{float(i), 0, 0}, 1, 1, &params);
    for (int i = 0; i < c.pointsColumn1; ++i) set.AddTracePoint("", 0, 1, Vec3{float(i), 1, 0}, 1, 1, &params);
    gfx->BeginScene();
    const int before = gfx->GetTriangleCount();
    set.Draw();
    gfx->EndScene();
    EXPECT_EQ(gfx->GetTriangleCount() - before, c.triangles) << c.what;
  }
}

TEST_F(TraceEffectRenderTest, ATrailLongerThanTheVertexListLosesItsOldestPointsForGood) {
  struct Case {
    int points, columns;
    int firstLive;  // after the draw
  };
  // 2000 points in two columns ask for 6 x 1999 vertices: ceil((11994 - 8192) / 6) = 634 go.
  // With four columns even the newest 456 points ask for more than the list: at least two stay
  // and nothing is drawn past the list's end.
  for (const Case& c : {Case{2000, 2, 634}, Case{1000, 2, 0}, Case{2000, 4, 1998}}) {
    TraceEffectSet set(1);
    for (int i = 0; i < c.points; ++i)
      for (int col = 0; col < c.columns; ++col)
        set.AddTracePoint("", 0, col, Vec3{float(i) * 0.001f, float(col), 0}, 100, 100, nullptr);
    gfx->BeginScene();
    set.Draw();
    gfx->EndScene();
    EXPECT_EQ(set.GetBlockAt(0)->firstLive, c.firstLive) << c.points << " x " << c.columns;
    // A second draw drops nothing more.
    gfx->BeginScene();
    set.Draw();
    gfx->EndScene();
    EXPECT_EQ(set.GetBlockAt(0)->firstLive, c.firstLive) << c.points << " x " << c.columns;
  }
}

}  // namespace

namespace {

class TraceEffectVertexTest : public TraceEffectRenderTest {};

TEST_F(TraceEffectVertexTest, TextureCoordinatesRepeatAlongTheRibbonOrStretchOverIt) {
  struct Case {
    const char* what;
    uint8_t stretch;
    float texScale;
    float secondU;  // u of the second point's edge
  };
  // Repeating: 1 / (scale x 38.4) a point; a scale of 0 or below repeats as 1 does; stretched:
  // 1 / (points - 1) a point, whatever the scale.
  const Case cases[] = {{"scale 1", 0, 1.0f, 1.0f / 38.4f},   {"scale 2", 0, 2.0f, 1.0f / 76.8f},
                        {"scale 0", 0, 0.0f, 1.0f / 38.4f},   {"scale -3", 0, -3.0f, 1.0f / 38.4f},
                        {"stretched", 1, 5.0f, 1.0f / 4.0f}};
  for (const Case& c : cases) {
    TraceEffectSet set(1);
    TraceEffectParams params;
    params.stretch = c.stretch;
    params.texScale = c.texScale;
    for (int i = 0; i < 5; ++i)
      for (int col = 0; col < 2; ++col) set.AddTracePoint("", 0, col, Vec3{float(i), float(col), 0}, 9, 9, &params);
    gfx->BeginScene();
    set.Draw();
    gfx->EndScene();
    const auto* v = static_cast<const RVM_LVertex*>(vertices.Lock(6));
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v[0].u, 0.0f) << c.what;
    EXPECT_FLOAT_EQ(v[2].u, c.secondU) << c.what;
    EXPECT_FLOAT_EQ(v[0].v, 0.0f) << c.what;
    EXPECT_FLOAT_EQ(v[1].v, 1.0f) << c.what;
    vertices.Unlock();
  }
}

}  // namespace
