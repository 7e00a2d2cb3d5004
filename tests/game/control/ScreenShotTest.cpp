// The controller's screenshots: numbered files under "screenshots/" with the prefix, a given
// name used as it stands, and the picture being the presented screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OffscreenDevice.h"
#include "TestSupport.h"
#include "game/control/GameCtrl.h"
#include "platform/d3d9/D3DXImage.h"

namespace {

// The decoded picture's pixel at (x, y) as 0xAARRGGBB, or 0 when the file is no picture of
// the given size.
uint32_t PixelOf(const std::string& file, int width, int height, int x, int y) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  platform::d3dx::DecodedImage image;
  if (bytes.empty() || FAILED(platform::d3dx::DecodeImage(bytes.data(), bytes.size(), false, image))) return 0;
  if (int(image.info.Width) != width || int(image.info.Height) != height) return 0;
  const uint8_t* p = image.levels[0].data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | 0xFF000000u;
}

TEST(ScreenShot, NumberedUnderTheFolderOrUnderTheGivenName) {
  std::filesystem::remove_all("screenshots");
  GameCtrl ctrl;
  OffscreenDevice device(64, 48, false);
  ASSERT_TRUE(g_Gfx && g_Gfx->IsDeviceCreated());
  g_Gfx->Clear(0xFF3366CCu);
  ASSERT_EQ(g_Gfx->Present(), 1);
  std::filesystem::create_directory("screenshots");
  std::ofstream("screenshots/scrshot1.bmp") << "taken";
  ctrl.ScreenShot(nullptr, 0);
  ctrl.ScreenShot("", 0);
  // Both are numbered; the number whose file exists is skipped.
  std::vector<std::string> taken;
  for (const auto& entry : std::filesystem::directory_iterator("screenshots"))
    taken.push_back(entry.path().filename().string());
  EXPECT_EQ(taken.size(), 3u);
  int numbered = 0;
  for (const std::string& name : taken) {
    if (name == "scrshot1.bmp") continue;
    ++numbered;
    EXPECT_EQ(name.rfind("scrshot", 0), 0u) << name;
    EXPECT_EQ(PixelOf("screenshots/" + name, 64, 48, 10, 10), 0xFF3366CCu) << name << " is the presented screen";
  }
  EXPECT_EQ(numbered, 2);
  // A given name is used without a number and overwrites; the flag writes JPEG.
  std::ofstream("given.jpg") << "old";
  ctrl.ScreenShot("given", 1);
  const uint32_t pixel = PixelOf("given.jpg", 64, 48, 10, 10);
  EXPECT_NEAR(int(pixel >> 16 & 0xFF), 0x33, 8);
  EXPECT_NEAR(int(pixel >> 8 & 0xFF), 0x66, 8);
  EXPECT_NEAR(int(pixel & 0xFF), 0xCC, 8);
  std::filesystem::remove("given.jpg");
  std::filesystem::remove_all("screenshots");
}

}  // namespace
