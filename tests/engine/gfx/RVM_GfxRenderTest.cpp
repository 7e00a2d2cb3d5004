// Rendering through the state layer and the Direct3D stand-in, compared with stored images:
// blend modes, the alpha test, culling and the stage operations. A failing comparison
// writes the image it got and the difference (PPM) beside the expected one.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GfxTestSupport.h"

namespace {

// The picture of these tests is the image helper's: 96 x 32 pixels.
class GfxRenderTest : public GfxImageTest {};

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
