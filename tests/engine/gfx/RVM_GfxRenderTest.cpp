// Rendering through the state layer and the Direct3D stand-in, compared with stored images:
// blend modes, the alpha test, culling and the stage operations. A failing comparison
// writes the image it got and the difference (PPM) beside the expected one.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GfxTestSupport.h"
#include "platform/d3d9/D3DXImage.h"

namespace {

struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

constexpr int kWidth = 96;
constexpr int kHeight = 32;
constexpr int kTolerance = 3;

class GfxRenderTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
    gfx->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
    gfx->SetLighting(false);
    gfx->SetZBufferMode(0);
  }
  // A screen rectangle as a strip, clockwise on the screen (kept by the default culling);
  // the top two corners take one colour, the bottom two another.
  void Quad(float x0, float y0, float x1, float y1, uint32_t top, uint32_t bottom, bool counterClockwise = false) {
    Vertex strip[4] = {{x0, y1, 0.5f, 1, bottom, 0, 0, 1},
                       {x0, y0, 0.5f, 1, top, 0, 0, 0},
                       {x1, y1, 0.5f, 1, bottom, 0, 1, 1},
                       {x1, y0, 0.5f, 1, top, 0, 1, 0}};
    if (counterClockwise) std::swap(strip[0], strip[1]), std::swap(strip[2], strip[3]);
    ASSERT_EQ(gfx->GetDevice()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(Vertex)), D3D_OK);
  }
  std::vector<uint32_t> ReadBack() {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) pixels.push_back(gfx->GetDevice()->TestReadPixel(x, y) | 0xFF000000u);
    return pixels;
  }
  static void WritePpm(const std::string& file, const std::vector<uint32_t>& pixels) {
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (uint32_t p : pixels) out.put(char(p >> 16)).put(char(p >> 8)).put(char(p));
  }
  // Compares with the stored PNG; on a difference beyond the tolerance writes
  // <name>.got.ppm and <name>.diff.ppm beside it.
  void ExpectImage(const std::string& name, const std::vector<uint32_t>& got) {
    std::string file = std::string(BRASK_TEST_DATA) + "/" + name + ".png";
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::d3dx::DecodedImage image;
    bool loaded = !bytes.empty() && SUCCEEDED(platform::d3dx::DecodeImage(bytes.data(), bytes.size(), false, image)) &&
                  image.info.Width == kWidth && image.info.Height == kHeight;
    std::vector<uint32_t> diff(got.size(), 0xFF000000u);
    int worst = loaded ? 0 : 255;
    for (size_t i = 0; loaded && i < got.size(); ++i) {
      const uint8_t* e = image.levels[0].data() + i * 4;  // B, G, R, A
      int channels[3] = {int(got[i] & 0xFF) - e[0], int((got[i] >> 8) & 0xFF) - e[1], int((got[i] >> 16) & 0xFF) - e[2]};
      uint32_t d = 0xFF000000u;
      for (int c = 0; c < 3; ++c) {
        int delta = std::abs(channels[c]);
        worst = std::max(worst, delta);
        d |= uint32_t(std::min(255, delta * 16)) << (8 * c);
      }
      diff[i] = d;
    }
    if (worst > kTolerance) {
      WritePpm(std::string(BRASK_TEST_DATA) + "/" + name + ".got.ppm", got);
      WritePpm(std::string(BRASK_TEST_DATA) + "/" + name + ".diff.ppm", diff);
    }
    EXPECT_LE(worst, kTolerance) << name << (loaded ? "" : " (no stored image)") << "; see " << name << ".got.ppm";
  }
};

}  // namespace

TEST_F(GfxRenderTest, BlendModesAlphaTestAndCulling) {
  gfx->Clear(0xFF204080u);
  gfx->BeginScene();
  gfx->SetCullMode(0);
  // Alpha blending at half opacity (mode 7): half red over the background.
  gfx->SetBlendMode(7, 128);
  Quad(0, 0, 16, 16, 0xFFFF0000u, 0xFFFF0000u);
  // Additive weighted by vertex alpha (mode 3).
  gfx->SetBlendMode(3);
  Quad(16, 0, 32, 16, 0x8000FF00u, 0x8000FF00u);
  // Multiply (mode 6).
  gfx->SetBlendMode(6);
  Quad(32, 0, 48, 16, 0xFF808080u, 0xFF808080u);
  // Inverting (mode 4): the inverse of the background times the white source.
  gfx->SetBlendMode(4);
  Quad(48, 0, 64, 16, 0xFFFFFFFFu, 0xFFFFFFFFu);
  // Opaque with the alpha test: the vertex alpha falls from 255 to 0 down the quad and only
  // the rows above 128 pass.
  gfx->SetBlendMode(1);
  gfx->SetColorOp(0, D3DTOP_SELECTARG2);
  gfx->SetAlphaOp(0, D3DTOP_SELECTARG2);
  gfx->SetAlphaArg2(0, D3DTA_DIFFUSE);
  gfx->SetAlphaTest(1, 128);
  Quad(64, 0, 80, 16, 0xFFFFFF00u, 0x00FFFF00u);
  gfx->SetAlphaTest(0, 0);
  // The texture factor through stage 0.
  gfx->SetTextureFactorColor(0xFF00FFFFu);
  gfx->SetColorOp(0, D3DTOP_SELECTARG1);
  gfx->SetColorArg1(0, D3DTA_TFACTOR);
  Quad(80, 0, 96, 16, 0xFFFFFFFFu, 0xFFFFFFFFu);
  gfx->SetColorOp(0, D3DTOP_SELECTARG2);
  // Culling: counter-clockwise faces go with mode -1, clockwise ones with 1.
  gfx->SetCullMode(-1);
  Quad(0, 16, 16, 32, 0xFFFFFFFFu, 0xFFFFFFFFu, true);
  Quad(16, 16, 32, 32, 0xFFFFFFFFu, 0xFFFFFFFFu);
  gfx->SetCullMode(1);
  Quad(32, 16, 48, 32, 0xFFFFFFFFu, 0xFFFFFFFFu, true);
  Quad(48, 16, 64, 32, 0xFFFFFFFFu, 0xFFFFFFFFu);
  // Colour writes without red and green leave only the blue of the source.
  gfx->SetCullMode(0);
  gfx->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_BLUE);
  Quad(64, 16, 80, 32, 0xFFFFFFFFu, 0xFFFFFFFFu);
  gfx->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  // The numbers the picture is made of.
  EXPECT_EQ(got[8 * kWidth + 8], 0xFF902040u);       // half of red 255 and the background
  EXPECT_EQ(got[8 * kWidth + 24] & 0xFF00, 0xC000u);  // green 0x40 + 255 x 0x80 / 255
  EXPECT_EQ(got[2 * kWidth + 72], 0xFFFFFF00u);       // alpha test passes at the top
  EXPECT_EQ(got[14 * kWidth + 72], 0xFF204080u);      // and fails at the bottom
  EXPECT_EQ(got[24 * kWidth + 8], 0xFF204080u);       // culled
  EXPECT_EQ(got[24 * kWidth + 24], 0xFFFFFFFFu);
  EXPECT_EQ(got[24 * kWidth + 40], 0xFFFFFFFFu);
  EXPECT_EQ(got[24 * kWidth + 56], 0xFF204080u);      // culled
  ExpectImage("blend_alpha_cull", got);
}
