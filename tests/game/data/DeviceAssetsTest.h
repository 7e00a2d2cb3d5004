#pragma once
// DeviceAssetsTest: the assets tests (AssetsTest) that need a graphics device: one on a hidden
// off-screen window of 320 x 240 (gfx, g_Gfx while it lives). The settings read are cleared
// after each test.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "AssetsTestSupport.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/control/GameConfig.h"
#include "game/control/OffscreenDevice.h"

class DeviceAssetsTest : public AssetsTest {
 protected:
  void SetUp() override {
    AssetsTest::SetUp();
    device = std::make_unique<OffscreenDevice>(320, 240, false);
    ASSERT_TRUE(g_Gfx && g_Gfx->IsDeviceCreated());
    gfx = g_Gfx;
  }
  void TearDown() override {
    g_GameConfig.Clear();
    gfx = nullptr;
    device.reset();
    AssetsTest::TearDown();
  }
  // Writes the file with a later time than the one before, so that its reader takes it as
  // changed.
  void WriteNewer(const char* path, const std::string& text) {
    Write(path, text);
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(++generation));
  }

  std::unique_ptr<OffscreenDevice> device;
  RVM_Gfx* gfx = nullptr;
  int generation = 0;
};
