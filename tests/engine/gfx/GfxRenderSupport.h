#pragma once
// Rendering tests draw into the stand-in's back buffer and compare the pixels read back
// with stored images within a tolerance. A failing comparison writes the image it got and
// the difference (PPM) beside the expected one.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GfxTestSupport.h"
#include "platform/d3d9/D3DXImage.h"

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

