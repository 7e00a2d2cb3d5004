#pragma once
// A graphics object over a hidden offscreen window, for the graphics tests.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "core/Log.h"
#include "engine/gfx/RVM_Gfx.h"
#include "platform/d3d9/D3DXImage.h"

// A fog record of the colour, linear from start to end.
inline RVM_FogRecord LinearFog(uint32_t colour, float start, float end) {
  RVM_FogRecord fog;
  fog.colour = colour;
  fog.mode = D3DFOG_LINEAR;
  fog.start = start;
  fog.end = end;
  return fog;
}

class GfxTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The window's own hold on the video subsystem, as the window layer has in the program.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    RVM_ResetReportState(1);
    ResetLog();
    g_LogTimeSuffix = false;
    gfx = std::make_unique<RVM_Gfx>();
    window = SDL_CreateWindow("gfx", 0, 0, 320, 240, D3DPrepareWindowCreation() | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    gfx->appSettings.window = window;
    gfx->appSettings.windowed = 1;
  }
  void TearDown() override {
    gfx.reset();
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    D3D9TestSetRefusedDepthFormats(0);
    D3D9TestSetDisplayModes(nullptr, 0);
    D3D9TestAdjustCaps(nullptr);
    RVM_SetGfxClock(nullptr);
    g_LogTimeSuffix = true;
  }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }

  // The text of the RVM_Error that call throws, or "(no error)".
  template <class F>
  static std::string ErrorOf(F call) {
    try {
      call();
    } catch (const RVM_Error& e) {
      return e.text;
    }
    return "(no error)";
  }

  static std::string Data(const char* name) { return std::string(BRASK_BUILD_DATA_DIR) + "/" + name; }

  std::unique_ptr<RVM_Gfx> gfx;
  SDL_Window* window = nullptr;
};

// A pre-transformed vertex with both colours and one texture coordinate.
struct GfxTestVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

constexpr int kWidth = 96;
constexpr int kHeight = 32;
constexpr int kTolerance = 3;

// Pixels (0xAARRGGBB) as a binary PPM image.
inline void WriteTestPpm(const std::string& file, const std::vector<uint32_t>& pixels, int width, int height) {
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (uint32_t p : pixels) out.put(char(p >> 16)).put(char(p >> 8)).put(char(p));
}
// Compares the pixels (0xAARRGGBB, alpha ignored) with the stored PNG <path>.png: each colour
// channel may differ by the tolerance. On a larger difference writes <path>.got.ppm and
// <path>.diff.ppm beside it.
inline void ExpectStoredImage(const std::string& path, const std::vector<uint32_t>& got, int width, int height,
                              int tolerance) {
  const std::string file = path + ".png";
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  platform::d3dx::DecodedImage image;
  bool loaded = !bytes.empty() && SUCCEEDED(platform::d3dx::DecodeImage(bytes.data(), bytes.size(), false, image)) &&
                int(image.info.Width) == width && int(image.info.Height) == height;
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
  if (worst > tolerance) {
    WriteTestPpm(path + ".got.ppm", got, width, height);
    WriteTestPpm(path + ".diff.ppm", diff, width, height);
  }
  EXPECT_LE(worst, tolerance) << path << (loaded ? "" : " (no stored image)") << "; see " << path << ".got.ppm";
}

// Draws into the back buffer and compares what it reads back with a stored image.
class GfxImageTest : public GfxTest {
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
    GfxTestVertex strip[4] = {{x0, y1, 0.5f, 1, bottom, 0, 0, 1},
                       {x0, y0, 0.5f, 1, top, 0, 0, 0},
                       {x1, y1, 0.5f, 1, bottom, 0, 1, 1},
                       {x1, y0, 0.5f, 1, top, 0, 1, 0}};
    if (counterClockwise) std::swap(strip[0], strip[1]), std::swap(strip[2], strip[3]);
    ASSERT_EQ(gfx->GetDevice()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(GfxTestVertex)), D3D_OK);
  }
  // The stored images' viewport, seen through a perspective out to farPlane from 10 units in
  // front of the origin, looking at it with +y up.
  void LookAtTheOrigin(float farPlane) {
    gfx->SetViewport(0, 0, kWidth, kHeight);
    gfx->SetPerspective(1.0f, farPlane, 0.8f);
    gfx->SetLookAt(Vec3{0, 0, -10}, Vec3{0, 0, 0}, Vec3{0, 1, 0}, false);
  }
  // Starts a lit frame of a model: lighting on with a grey ambient (by default dark) that keeps
  // the unlit sides visible, the diffuse colour alone, a black and depth-cleared back buffer,
  // the scene begun.
  void BeginLitFrame(uint32_t ambient = 0xFF404040u) {
    gfx->SetLighting(true);
    gfx->SetRenderState(D3DRS_AMBIENT, ambient);
    gfx->SetColorOp(0, D3DTOP_SELECTARG2);
    gfx->SetColorArg2(0, D3DTA_DIFFUSE);
    gfx->Clear(0xFF000000u);
    gfx->SetZBufferMode(1);
    gfx->ClearZBuffer();
    gfx->BeginScene();
  }
  // The top-left width x height pixels of the back buffer (the default: the stored images' size).
  std::vector<uint32_t> ReadBack(int width = kWidth, int height = kHeight) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(gfx->GetDevice()->TestReadPixel(x, y) | 0xFF000000u);
    return pixels;
  }
  static void WritePpm(const std::string& file, const std::vector<uint32_t>& pixels, int width = kWidth,
                       int height = kHeight) {
    WriteTestPpm(file, pixels, width, height);
  }
  // Compares with the stored PNG; on a difference beyond the tolerance writes
  // <name>.got.ppm and <name>.diff.ppm beside it.
  void ExpectImage(const std::string& name, const std::vector<uint32_t>& got, int width = kWidth,
                   int height = kHeight, int tolerance = kTolerance) {
    ExpectStoredImage(std::string(BRASK_TEST_DATA) + "/" + name, got, width, height, tolerance);
  }
};

// The image tests of code that draws through the global device: g_Gfx is this test's device
// from SetUp to TearDown.
class GlobalGfxImageTest : public GfxImageTest {
 protected:
  void SetUp() override {
    GfxImageTest::SetUp();
    g_Gfx = gfx.get();
  }
  void TearDown() override {
    g_Gfx = nullptr;
    GfxImageTest::TearDown();
  }
};
