#include "engine/media/RVM_VideoPlayerEnhanced.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "core/Log.h"
#include "engine/media/SlideShowPlayer.h"
#include "platform/fs/PathResolver.h"

namespace {

class VideoPlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    RVM_ResetReportState();
    ResetLog();
    g_LogTimeSuffix = false;
  }
  void TearDown() override { g_LogTimeSuffix = true; }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }
};

}  // namespace

TEST_F(VideoPlayerTest, LanguageFolderEndsInABackslash) {
  RVM_VideoPlayerEnhanced player;
  EXPECT_STREQ(player.GetName(), "RVM_VideoPlayerOverlayBase");
  struct Case {
    const char* folder;
    const char* stored;
  } cases[] = {{"english", "english\\"}, {"lang/en/", "lang\\en\\"}, {"de\\", "de\\"}, {"", ""}};
  for (const Case& c : cases) {
    player.SetLanguageFolder(c.folder);
    EXPECT_STREQ(player.GetLanguageFolder().CStr(), c.stored) << c.folder;
  }
}

TEST_F(VideoPlayerTest, AVideoThatDoesNotOpenLeavesThePlayerStopped) {
  RVM_VideoPlayerEnhanced player;
  EXPECT_EQ(player.Open("sequences\\intro.wmv", 8), 0);
  EXPECT_EQ(Log(), "Warning:RVM_VideoPlayerOverlayBase: RenderFile 'sequences\\intro.wmv' failed\n");
  EXPECT_FALSE(player.IsOpen());
  EXPECT_EQ(player.Run(), 0);
  EXPECT_EQ(player.Draw(0xFFFFFFFF), 0);  // the end of the video for the game's loop
  EXPECT_EQ(player.GetPosition(), -1.0);
  EXPECT_EQ(player.GetMediaPosition(), -1);
  EXPECT_EQ(player.SetPosition(3.0, false), 0);
  EXPECT_EQ(player.GetTrackDuplicate(), -1);
  player.SetVolume(0.5f);
  player.Pause();
  player.Stop();
  player.Close();
  // A name too long for the graph is refused the same way.
  std::string longName(2000, 'v');
  EXPECT_EQ(player.Open(longName.c_str(), 0), 0);
}

TEST_F(VideoPlayerTest, GraphLogAndTheGlobalPlayer) {
  {
    RVM_VideoPlayerEnhanced player;
    EXPECT_EQ(player.SetGraphLog(true), 1);
    EXPECT_TRUE(player.HasGraphLog());
    EXPECT_TRUE(platform::PathExists("graphbuilder.log"));
    EXPECT_EQ(player.SetGraphLog(false), 1);
    EXPECT_FALSE(player.HasGraphLog());
    player.SetUseTempSurface(true);
    EXPECT_TRUE(player.GetUseTempSurface());
  }
  auto* player = new RVM_VideoPlayerEnhanced;
  g_VideoPlayer = player;
  EXPECT_EQ(g_VideoPlayer.Get(), player);
  delete player;
  EXPECT_EQ(g_VideoPlayer.Get(), nullptr);
}

TEST_F(VideoPlayerTest, SlideShowStepsThroughItsListAndSkipsMissingFiles) {
  WriteWholeFile("slides/one.png", "x");
  WriteWholeFile("slides/three.png", "x");
  FileList list;
  list.Add("slides\\one.png");
  list.Add("slides\\two.png");
  list.Add("slides\\three.png");
  SlideShowPlayer show;
  EXPECT_STREQ(show.GetClassName(), "SlideShowPlayer");
  EXPECT_EQ(show.GetDisplayTime(), 5.0f);
  show.SetFit(true);
  show.SetDisplayTime(1.0f);
  EXPECT_EQ(show.Run(list), 0);
  EXPECT_EQ(show.GetLastStepCount(), 3);
  FileList missing;
  missing.Add("slides\\none.png");
  EXPECT_EQ(show.Run(missing), 0);
  EXPECT_EQ(show.GetLastStepCount(), 1);
  EXPECT_EQ(show.Run(FileList()), 0);
  EXPECT_EQ(show.GetLastStepCount(), 0);
}
