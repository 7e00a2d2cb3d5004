// The glow and blur passes: the stage count the device must have, the pass schedules of the
// highlight glow and of the shadow blur by the device's texture stages, the object's screen
// rectangle, and the glow of a highlighted object drawn off screen against a stored image.
#include "../gfx/GfxTestSupport.h"
#include "engine/effects/RVM_GfxGlow.h"

#include <cmath>

namespace {

int g_Stages = 8;
void WithStages(D3DCAPS9& caps) { caps.MaxSimultaneousTextures = uint32_t(g_Stages); }

class GfxGlowTest : public GfxTest {
 protected:
  // A device reporting that many simultaneous texture stages.
  void MakeDevice(int stages) {
    g_Stages = stages;
    D3D9TestAdjustCaps(WithStages);
    gfx = std::make_unique<RVM_Gfx>();
    gfx->appSettings.window = window;
    gfx->appSettings.windowed = 1;
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
    D3D9TestAdjustCaps(nullptr);
    gfx->SetViewport(0, 0, kWidth, kHeight);
    gfx->SetPerspective(10.0f, 1000.0f, 0.8f);
    gfx->SetLookAt(Vec3{0, 0, -400}, Vec3{0, 0, 0}, Vec3{0, 1, 0}, false);
  }
};

TEST_F(GfxGlowTest, ADeviceWithOneTextureStageCannotGlow) {
  MakeDevice(1);
  RVM_GfxGlow glow;
  ResetLog();
  EXPECT_THROW(glow.Init(gfx.get(), 32, 32), ErrorMsg);
  EXPECT_NE(Log().find("Hardware does not support multiple texture stages!"), std::string::npos) << Log();
}

TEST_F(GfxGlowTest, PassSchedulesFollowTheDevicesTextureStages) {
  struct Case {
    int stages;
    int highlightHalfPasses;  // BlurHighlight with one iteration
    int shadowHalfPasses;     // Blur(2)
  };
  // Two taps: 4 passes of two half passes; four stages: 2 four-tap passes; five to eight
  // stages: one pass with as many taps as stages. Blur(2): two two-tap passes below four
  // stages, one four-tap pass from four on.
  for (const Case& c : {Case{2, 8, 4}, Case{3, 8, 4}, Case{4, 4, 2}, Case{5, 2, 2}, Case{8, 2, 2}}) {
    MakeDevice(c.stages);
    RVM_GfxGlow glow;
    glow.Init(gfx.get(), 32, 32);
    gfx->BeginScene();
    glow.BlurHighlight(1);
    EXPECT_EQ(glow.GetHalfPassCount(), c.highlightHalfPasses) << c.stages;
    glow.Blur(2);
    EXPECT_EQ(glow.GetHalfPassCount() - c.highlightHalfPasses, c.shadowHalfPasses) << c.stages;
    gfx->EndScene();
  }
}

TEST_F(GfxGlowTest, AfterABlurTheResultIsInTheDestination) {
  MakeDevice(4);
  RVM_GfxGlow glow;
  glow.Init(gfx.get(), 32, 32);
  gfx->BeginScene();
  // Blur(0) draws no pass but swaps once: the captured image is the result.
  glow.BeginCapture();
  RVM_Texture* captured = glow.GetSource();
  glow.EndCapture();
  glow.Blur(0);
  EXPECT_EQ(glow.GetHalfPassCount(), 0);
  EXPECT_EQ(glow.GetDestination(), captured);
  // Each pass renders into the other target and back: the last one drawn into is the result.
  for (int flags : {1, 2, 4, 7}) {
    glow.BeginCapture();
    glow.EndCapture();
    glow.Blur(flags);
    EXPECT_EQ(glow.GetDestination(), captured) << flags;
    EXPECT_NE(glow.GetSource(), captured) << flags;
  }
  gfx->EndScene();
}

TEST_F(GfxGlowTest, TheScreenRectangleIsAtLeastAThirdOfAUnitAndStaysNearTheView) {
  MakeDevice(4);
  RVM_GfxGlow glow;
  glow.Init(gfx.get(), 32, 32);
  glow.glowSize = 0.0f;
  struct Case {
    const char* what;
    Vec3 boxMin, boxMax;
    float xmin, ymin, xmax, ymax;
  };
  // A thin pole at the centre (a third of a unit wide); a box behind the camera (a small
  // rectangle in the middle); a box reaching far off to the right (clamped to 128 pixels
  // beyond the 96-pixel view: 1 + 128 / 96) and a third of a unit high.
  const float far = 1.0f + 128.0f / 96.0f;
  // A thin pole at the centre; a box between the eye and the near plane (every point behind
  // the near plane: the start values, a small rectangle in the middle); a box reaching far
  // off to the right, clamped to 128 pixels beyond the 96-pixel view.
  const Case cases[] = {
      {"thin", Vec3{-1, -10, 0}, Vec3{1, 10, 0}, -0.15f, -0.15f, 0.15f, 0.15f},
      {"behind the near plane", Vec3{-10, -10, -395}, Vec3{10, 10, -392}, -0.15f, -0.15f, 0.15f, 0.15f},
      {"far right", Vec3{10, -1, 0}, Vec3{5000, 1, 0}, 10.0f / (400.0f * std::tan(0.4f) * 3.0f), -0.15f, far, 0.15f},
  };
  for (const Case& c : cases) {
    glow.CalcScreenRect(RVM_Matrix::Identity(), c.boxMin, c.boxMax);
    const RVM_GfxGlow::ScreenRect& r = glow.GetScreenRect();
    EXPECT_NEAR(r.xmin, c.xmin, 1e-3f) << c.what;
    EXPECT_NEAR(r.xmax, c.xmax, 1e-3f) << c.what;
    EXPECT_NEAR(r.ymin, c.ymin, 1e-3f) << c.what;
    EXPECT_NEAR(r.ymax, c.ymax, 1e-3f) << c.what;
  }
}

// A flat square in world space, one colour.
void DrawSquare(RVM_Gfx& gfx, float half, uint32_t colour) {
  struct Vertex {
    float x, y, z;
    uint32_t diffuse;
  };
  const Vertex strip[4] = {{-half, -half, 0, colour}, {-half, half, 0, colour}, {half, -half, 0, colour},
                           {half, half, 0, colour}};
  gfx.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  gfx.SetTexture(nullptr, -1);
  gfx.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  gfx.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  gfx.SetTransform(D3DTS_WORLD, RVM_Matrix::Identity());
  ASSERT_EQ(gfx.GetDevice()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(Vertex)), D3D_OK);
}

TEST_F(GfxGlowTest, AHighlightedObjectGlowsAroundItsOutline) {
  for (int stages : {2, 8}) {
    MakeDevice(stages);
    gfx->SetLighting(false);
    gfx->SetZBufferMode(0);
    gfx->SetCullMode(0);
    RVM_GfxGlow glow;
    glow.Init(gfx.get(), 16, 16);  // a texel per pixel of the object's rectangle
    gfx->Clear(0xFF101830u);
    gfx->BeginScene();
    // The silhouette into the glow's target, zoomed onto the square's screen rectangle.
    // The box reaches beyond the drawn square, as a model's box does beyond its outline.
    glow.CalcScreenRect(RVM_Matrix::Identity(), Vec3{-80, -80, 0}, Vec3{80, 80, 0});
    glow.BeginCapture();
    glow.SetZoomProjection();
    DrawSquare(*gfx, 40.0f, 0xFFFFFFFFu);
    glow.BlurHighlight(1);
    glow.EndCapture();
    gfx->SetBlendMode(3);
    glow.Composite(0x64DC960Au);
    gfx->SetBlendMode(1);
    DrawSquare(*gfx, 40.0f, 0xFF802020u);
    gfx->EndScene();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) pixels.push_back(gfx->GetDevice()->TestReadPixel(x, y) | 0xFF000000u);
    ExpectStoredImage(std::string(BRASK_TEST_DATA) + (stages == 2 ? "/glow_highlight_2stages" : "/glow_highlight_8stages"),
                      pixels, kWidth, kHeight, kTolerance);
  }
}

}  // namespace
