// Video playback in the controller: the picture's rectangle on the screen, a video played to
// its end on an off-screen device, a video started from a position, a missing or broken
// video reported (its name in the log) and passed over so that the game goes on, the
// disabled videos and the start-up list.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "OffscreenDevice.h"
#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "engine/effects/RVM_GfxGlow.h"
#include "engine/gfx/RVM_FontStyles.h"
#include "engine/media/RVM_VideoPlayerEnhanced.h"
#include "engine/media/ffmpeg/FFmpegVideoDecoder.h"
#include "game/control/GameCtrl.h"
#include "game/control/StateManager.h"
#include "platform/win32/QuitRequest.h"

namespace {

// The game's "Big" font style (the built-in font) while it lives, on the device's graphics.
struct BigFontStyle {
  BigFontStyle() {
    FontStyle* style = GetFontStyles().Insert("Big");
    style->name = "Big";
    g_Gfx->CreateBuiltinFont(&style->font, 0xFFFFFFFFu, 0xFFFFFFFFu);
  }
  ~BigFontStyle() { FreeFontStyles(); }
};

class VideoPlaybackTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    UseFFmpegVideoDecoder();
    std::filesystem::create_directories("sequences");
    std::filesystem::copy_file(std::string(BRASK_BUILD_DATA_DIR) + "/sequences/Seq1_Intro.wmv",
                               "sequences/Seq1_Intro.wmv", std::filesystem::copy_options::overwrite_existing);
    player = new RVM_VideoPlayerEnhanced;
    g_VideoPlayer = player;
  }
  void TearDown() override {
    delete player;
    SetVideoDecoderFactory(nullptr);
    PlainLogTest::TearDown();
    g_QuitRequested = false;
    platform::ClearQuitRequest();
  }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }
  static double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  }
  RVM_VideoPlayerEnhanced* player = nullptr;
};

}  // namespace

TEST_F(VideoPlaybackTest, ThePictureFillsTheScreenWidthOrFitsInsideIt) {
  struct Case {
    int w, h, screenW, screenH;
    bool fit;
    IntRect rect;
  } cases[] = {
      {1280, 720, 1024, 768, false, {0, 96, 1024, 672}},   // 16:9 on 4:3: bars above and below
      {320, 240, 1280, 800, false, {0, 0, 1280, 800}},     // 4:3 on 16:10: the whole screen
      {300, 300, 1024, 768, false, {0, 0, 1024, 768}},     // narrower than 4:3 counts as 4:3
      {0, 0, 1024, 768, false, {0, 0, 1024, 768}},         // no size known: as 4:3
      {320, 240, 1024, 640, true, {85, 0, 938, 640}},      // fitted: bars left and right
      {1280, 720, 1024, 768, true, {0, 96, 1024, 672}},
  };
  for (const Case& c : cases) {
    const IntRect got = GameCtrl::GetVideoRect(c.w, c.h, c.screenW, c.screenH, c.fit);
    EXPECT_EQ(got.left, c.rect.left) << c.w << "x" << c.h << " fit " << c.fit;
    EXPECT_EQ(got.top, c.rect.top) << c.w << "x" << c.h << " fit " << c.fit;
    EXPECT_EQ(got.right, c.rect.right) << c.w << "x" << c.h << " fit " << c.fit;
    EXPECT_EQ(got.bottom, c.rect.bottom) << c.w << "x" << c.h << " fit " << c.fit;
  }
}

TEST_F(VideoPlaybackTest, AVideoPlaysToItsEndFromTheStartPositionAndTheGameGoesOn) {
  OffscreenDevice device(320, 200, false);
  BigFontStyle big;
  GameCtrl ctrl;
  ResetLog();
  const int stopsBefore = ctrl.GetWorld().stopAllSoundsCount;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ctrl.PlayVideo("sequences\\Seq1_Intro.wmv", false, 3.4), -1.0);
  EXPECT_EQ(ctrl.GetWorld().stopAllSoundsCount, stopsBefore + 1);  // the world's sounds stop for the video
  const double seconds = Seconds(started);
  EXPECT_GE(seconds, 0.5);  // the last 0.6 seconds of the video were shown
  EXPECT_FALSE(player->IsOpen());
  EXPECT_EQ(Log(), "PlayVideo: sequences\\Seq1_Intro.wmv at pos:3.4\n");
}

TEST_F(VideoPlaybackTest, TheRenderTexturesAreMadeAgainAfterAVideo) {
  OffscreenDevice device(320, 200, false);
  BigFontStyle big;
  GameCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  RVM_GfxGlow* glow = world.GetHighlightGlow();
  ASSERT_NE(glow, nullptr);
  world.graphicsInitialised = true;
  ASSERT_TRUE(ctrl.CaptureFrozenFrame());
  const IDirect3DTexture9* target = glow->GetSource()->GetD3DTexture();
  EXPECT_EQ(ctrl.PlayVideo("sequences\\Seq1_Intro.wmv", false, 3.4), -1.0);
  EXPECT_NE(glow->GetSource()->GetD3DTexture(), target);
  EXPECT_FALSE(ctrl.HasFrozenFrame());
  EXPECT_EQ(ctrl.GetFrozenFrame(), nullptr);
}

TEST_F(VideoPlaybackTest, AMissingOrBrokenVideoIsReportedAndPassedOver) {
  OffscreenDevice device(320, 200, false);
  BigFontStyle big;
  GameCtrl ctrl;
  ResetLog();
  WriteWholeFile("sequences/broken.wmv", std::string(500, 'x'));
  for (const char* name : {"sequences\\none.wmv", "sequences\\broken.wmv"}) {
    ResetLog();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ctrl.PlayVideo(name, true, 0.0), -1.0) << name;
    // The message stays five seconds on the screen (Esc ends it sooner).
    EXPECT_GE(Seconds(started), 4.9) << name;
    const std::string log = Log();
    EXPECT_EQ(log.rfind(std::string("PlayVideo: ") + name + " at pos:0.0\nVideo '" + name + "' does not play: ", 0), 0u)
        << log;
    EXPECT_NE(log.find(std::string("Warning:RVM_VideoPlayerOverlayBase: RenderFile '") + name + "' failed\n"),
              std::string::npos)
        << log;
  }
  // The game goes on: the next video plays.
  ResetLog();
  EXPECT_EQ(ctrl.PlayVideo("sequences\\Seq1_Intro.wmv", false, 3.8), -1.0);
  EXPECT_EQ(Log(), "PlayVideo: sequences\\Seq1_Intro.wmv at pos:3.8\n");
}

TEST_F(VideoPlaybackTest, AQuitRequestEndsTheVideoAtTheNextFrameAndTheStartList) {
  OffscreenDevice device(320, 200, false);
  BigFontStyle big;
  GameCtrl ctrl;
  ResetLog();
  ctrl.GetStartVideos().Add("sequences\\Seq1_Intro.wmv");
  ctrl.GetStartVideos().Add("sequences\\Seq1_Intro.wmv");
  platform::RequestQuit();
  const auto started = std::chrono::steady_clock::now();
  ctrl.PlayStartVideos();
  EXPECT_LT(Seconds(started), 2.0);
  EXPECT_EQ(Log(), "PlayVideo: sequences\\Seq1_Intro.wmv at pos:0.0\n");
}

// Videos queued by scripts after the quit request are dropped unopened: not one of them is
// opened (a broken one would report itself) or waited on.
TEST_F(VideoPlaybackTest, AQuitRequestDropsTheQueuedVideosUnopened) {
  OffscreenDevice device(320, 200, false);
  BigFontStyle big;
  GameCtrl ctrl;
  WriteWholeFile("sequences/broken.wmv", std::string(500, 'x'));
  ResetLog();
  platform::RequestQuit();
  std::string expected;
  for (int i = 0; i < 20; ++i) {
    const char* name = i % 2 ? "sequences\\broken.wmv" : "sequences\\Seq1_Intro.wmv";
    EXPECT_EQ(ctrl.PlayVideo(name, false, 0.0), -1.0);
    expected += std::string("PlayVideo: ") + name + " at pos:0.0\n";
  }
  EXPECT_FALSE(player->IsOpen());
  EXPECT_EQ(Log(), expected);
}

TEST_F(VideoPlaybackTest, DisabledVideosPlayNothingButTheIntroIsStillUnlocked) {
  OffscreenDevice device(320, 200, false);
  BigFontStyle big;
  GameCtrl ctrl;
  ResetLog();
  ctrl.videosEnabled = false;
  ctrl.GetStartVideos().Add("sequences\\Seq1_Intro.wmv");
  ctrl.PlayStartVideos();
  ctrl.PlayVideoIfEnabled("sequences\\Seq1_Intro.wmv", false, true);
  EXPECT_EQ(ctrl.GetUnlockedVideos().GetCount(), 0);
  ctrl.PlayIntroVideo();
  EXPECT_EQ(Log().find("PlayVideo"), std::string::npos) << Log();
  EXPECT_EQ(ctrl.GetUnlockedVideos().GetCount(), 1);
}
