// The level's map picture loaded through the device: its pixels give the map's colours, a
// missing file is warned about and leaves the map on the floor textures' colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "OffscreenDevice.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"

namespace {

TEST(MapPicture, APictureFileGivesTheMapItsPixels) {
  ResetLog();
  GameCtrl ctrl;
  OffscreenDevice device(64, 64, false);
  ASSERT_TRUE(g_Gfx && g_Gfx->IsDeviceCreated());
  WorldCtrl& world = ctrl.GetWorld();
  const std::string picture =
      std::filesystem::weakly_canonical(std::string(BRASK_TEST_DATA) + "/../../../engine/gfx/data/fog.png").string();
  ASSERT_TRUE(world.LoadMapPicture(picture.c_str()));
  EXPECT_EQ(world.mapPictureSize[0], 96);
  EXPECT_EQ(world.mapPictureSize[1], 32);
  EXPECT_EQ(world.GetMapColor(0, 0), 0xFFDF0020u);
  EXPECT_EQ(world.GetMapColor(96, 0), 0u);  // beyond the picture

  EXPECT_FALSE(world.LoadMapPicture("no such picture.png"));
  EXPECT_TRUE(world.mapPicture.empty());
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Mini map picture 'no such picture.png' could not be loaded"),
            std::string::npos);
  ASSERT_TRUE(world.LoadMapPicture(picture.c_str()));
  EXPECT_TRUE(world.LoadMapPicture(""));  // a level without one
  EXPECT_TRUE(world.mapPicture.empty());
}

}  // namespace
