// Point lists drawn with the point-size states: fixed sizes, distance scaling and textured
// sprites; and the warning of a texture whose image id its manager no longer holds.
#include "GfxTestSupport.h"

namespace {
class GfxPointSpriteTest : public GfxImageTest {
 protected:
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y * kWidth + x)]; }
  static int Count(const std::vector<uint32_t>& pixels, uint32_t colour) {
    return int(std::count(pixels.begin(), pixels.end(), colour));
  }
  void DiffuseOnly() {
    gfx->SetColorOp(0, D3DTOP_SELECTARG2);
    gfx->SetColorArg2(0, D3DTA_DIFFUSE);
  }
  void Point(float x, float y, uint32_t colour) {
    GfxTestVertex point = {x, y, 0.5f, 1, colour, 0, 0, 0};
    ASSERT_EQ(gfx->GetDevice()->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3D_OK);
  }
};

TEST_F(GfxPointSpriteTest, AFixedSizeCoversThatManyPixels) {
  const float sizes[] = {1.0f, 4.0f, 8.0f};
  for (float size : sizes) {
    gfx->Clear(0xFF000000u);
    gfx->BeginScene();
    DiffuseOnly();
    RVM_PointSpriteBlock block;
    block.size = size;
    gfx->SetPointSprites(block, false);
    Point(20, 16, 0xFFFF0000u);
    gfx->EndScene();
    std::vector<uint32_t> got = ReadBack();
    int lit = Count(got, 0xFFFF0000u);
    EXPECT_NEAR(lit, int(size * size), int(size)) << "size " << size;
    EXPECT_EQ(At(got, 20, 16), 0xFFFF0000u) << "size " << size;
    EXPECT_EQ(lit, 96 * 32 - Count(got, 0xFF000000u)) << "size " << size;
  }
}

// The device tells the largest point its GL context draws, and points up to it keep their
// size: a point of 80 pixels is 80 pixels across, with no warning of an adjusted maximum.
TEST_F(GfxPointSpriteTest, PointsLargerThan64PixelsKeepTheirSize) {
  const float largest = gfx->GetDeviceCaps().MaxPointSize;
  ASSERT_GE(largest, 1.0f);
  if (largest < 80.0f) GTEST_SKIP() << "this GL draws points of at most " << largest << " pixels";
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  DiffuseOnly();
  RVM_PointSpriteBlock block;
  block.size = 80.0f;
  gfx->SetPointSprites(block, false);
  Point(48, 16, 0xFFFF0000u);
  // Scaled sprites may ask for up to the device's maximum.
  block.scaleEnable = 1;
  block.maxSize = largest;
  gfx->SetPointSprites(block, false);
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  int row = 0;
  for (int x = 0; x < kWidth; ++x) row += At(got, x, 16) == 0xFFFF0000u;
  EXPECT_EQ(row, 80);
  EXPECT_EQ(Log().find("Point size max adjusted"), std::string::npos) << Log();
}

TEST_F(GfxPointSpriteTest, ScaledPointsShrinkWithTheEyeDistance) {
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  LookAtTheOrigin(100.0f);
  gfx->SetTransform(D3DTS_WORLD, RVM_Matrix::Identity());
  gfx->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  DiffuseOnly();
  RVM_PointSpriteBlock block;
  block.size = 2.0f;
  block.scaleEnable = 1;
  block.scaleA = 0.0f;
  block.scaleB = 0.0f;
  block.scaleC = 1.0f;
  gfx->SetPointSprites(block, false);
  struct Vertex {
    float x, y, z;
    uint32_t diffuse;
  };
  // At eye distances of 4 and 20: 32 * 2 / d pixels across, about 14 and 3.
  const Vertex points[2] = {{-2, 0, -6, 0xFFFF0000u}, {2, 0, 10, 0xFF00FF00u}};
  ASSERT_EQ(gfx->GetDevice()->DrawPrimitiveUP(D3DPT_POINTLIST, 2, points, sizeof(Vertex)), D3D_OK);
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  int nearPixels = Count(got, 0xFFFF0000u), farPixels = Count(got, 0xFF00FF00u);
  EXPECT_GE(nearPixels, 13 * 13);
  EXPECT_LE(nearPixels, 16 * 16);
  EXPECT_GE(farPixels, 2 * 2);
  EXPECT_LE(farPixels, 5 * 5);

  // The maximum size holds the near point back.
  block.maxSize = 6.0f;
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  gfx->SetPointSprites(block, false);
  ASSERT_EQ(gfx->GetDevice()->DrawPrimitiveUP(D3DPT_POINTLIST, 2, points, sizeof(Vertex)), D3D_OK);
  gfx->EndScene();
  got = ReadBack();
  EXPECT_NEAR(Count(got, 0xFFFF0000u), 36, 6);
}

TEST_F(GfxPointSpriteTest, ASpriteSpreadsItsTextureAcrossTheSquare) {
  // Top left red, top right blue, bottom left green, bottom right white.
  RVM_Texture texture;
  ASSERT_EQ(gfx->CreateTexture(&texture, 4, 4, 4, D3DFMT_A8R8G8B8, 1), 1);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture.GetD3DTexture()->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] =
          y < 2 ? (x < 2 ? 0xFFFF0000u : 0xFF0000FFu) : (x < 2 ? 0xFF00FF00u : 0xFFFFFFFFu);
  texture.GetD3DTexture()->UnlockRect(0);

  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  gfx->SetTexture(&texture, 0);
  gfx->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  gfx->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  gfx->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  gfx->SetColorOp(0, D3DTOP_SELECTARG1);
  gfx->SetColorArg1(0, D3DTA_TEXTURE);
  RVM_PointSpriteBlock block;
  block.size = 16.0f;
  block.spriteEnable = 1;
  gfx->SetPointSprites(block, false);
  // The vertex's own coordinates (0, 0) would give red everywhere. Centred between pixels,
  // the square's pixel centres fall between texel edges.
  Point(47.5f, 15.5f, 0xFFFFFFFFu);
  // A triangle drawn with sprites on keeps its vertex coordinates.
  Quad(2, 2, 10, 10, 0xFFFFFFFFu, 0xFFFFFFFFu);
  gfx->SetTexture(nullptr, 0);
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  // The square covers x 40..55 and y 8..23.
  EXPECT_EQ(At(got, 43, 11), 0xFFFF0000u);
  EXPECT_EQ(At(got, 52, 11), 0xFF0000FFu);
  EXPECT_EQ(At(got, 43, 20), 0xFF00FF00u);
  EXPECT_EQ(At(got, 52, 20), 0xFFFFFFFFu);
  // Each quarter of the square is one colour.
  const uint32_t quarters[2][2] = {{0xFFFF0000u, 0xFF0000FFu}, {0xFF00FF00u, 0xFFFFFFFFu}};
  int wrong = 0;
  for (int y = 8; y < 24; ++y)
    for (int x = 40; x < 56; ++x) wrong += At(got, x, y) != quarters[y >= 16][x >= 48];
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(At(got, 3, 3), 0xFFFF0000u);
  EXPECT_EQ(At(got, 9, 9), 0xFFFFFFFFu);
}

TEST_F(GfxPointSpriteTest, AnIdTheManagerNoLongerHoldsIsWarnedAbout) {
  RVM_Texture texture;
  texture.SetName("crate");
  texture.SetStageFileName(0, "crate.png");
  EXPECT_STREQ(texture.GetFileName(), "crate.png");
  texture.manager = &gfx->GetTextureManager();
  texture.resourceId = 12345;
  EXPECT_STREQ(texture.GetFileName(), "crate.png");
  EXPECT_NE(Log().find("Warning:crate: invalid resource ID in texture crate\n"), std::string::npos) << Log();
  texture.resourceId = -1;
  texture.manager = nullptr;
}
}  // namespace
