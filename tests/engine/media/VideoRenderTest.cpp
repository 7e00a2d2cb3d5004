// The video player's drawing on an off-screen device: the demo intro's picture with its
// subtitle, the same at half opacity, and the picture shown through a video source texture;
// compared with stored images.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../gfx/GfxTestSupport.h"
#include "engine/media/RVM_VideoPlayerEnhanced.h"
#include "engine/media/SlideShowPlayer.h"
#include "engine/media/ffmpeg/FFmpegVideoDecoder.h"

namespace {

constexpr int kShotWidth = 160, kShotHeight = 120;

class VideoRenderTest : public GlobalGfxImageTest {
 protected:
  void SetUp() override {
    GlobalGfxImageTest::SetUp();
    UseFFmpegVideoDecoder();
    std::filesystem::create_directories("sequences/en");
    const std::string data = std::string(BRASK_BUILD_DATA_DIR) + "/sequences/";
    std::filesystem::copy_file(data + "Seq1_Intro.wmv", "sequences/Seq1_Intro.wmv",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(data + "en/Seq1_Intro.db", "sequences/en/Seq1_Intro.db",
                               std::filesystem::copy_options::overwrite_existing);
    font = std::make_unique<RVM_Font>();
    ASSERT_EQ(gfx->CreateBuiltinFont(font.get(), 0xFFFFFFFFu, 0xFFFFFFFFu), 1);
  }
  void TearDown() override {
    font.reset();
    SetVideoDecoderFactory(nullptr);
    GlobalGfxImageTest::TearDown();
  }
  // The player on the still part of the intro (two seconds in), over the whole shot.
  void OpenIntro(RVM_VideoPlayerEnhanced& player) {
    player.SetGraphLog(false);
    player.SetLanguageFolder("en");
    player.SetSubtitleFont(font.get(), 1.0f, 0xFFFFFFFFu);
    player.SetVideoRect(0, 0, kShotWidth, kShotHeight);
    player.SetSubtitleArea(0, 0, kShotWidth, kShotHeight);
    ASSERT_EQ(player.Open("sequences\\Seq1_Intro.wmv", 8), 1);
    player.SetPosition(2.0, false);
    ASSERT_EQ(player.Run(), 1);
  }
  void Clear() {
    gfx->BeginScene();
    gfx->Clear(D3DCOLOR_ARGB(255, 0, 0, 0));
    gfx->EndScene();
  }
  std::unique_ptr<RVM_Font> font;
};

}  // namespace

TEST_F(VideoRenderTest, ThePictureAndItsSubtitleAreDrawnAndFadeWithTheColoursAlpha) {
  RVM_VideoPlayerEnhanced player;
  OpenIntro(player);
  Clear();
  ASSERT_EQ(player.Draw(0xFFFFFFFFu), 1);
  EXPECT_EQ(player.GetSubtitleLineCount() > 0, true);
  ExpectImage("video_subtitle", ReadBack(kShotWidth, kShotHeight), kShotWidth, kShotHeight);
  Clear();
  ASSERT_EQ(player.Draw(0x80FFFFFFu), 1);
  ExpectImage("video_subtitle_half", ReadBack(kShotWidth, kShotHeight), kShotWidth, kShotHeight);
}

TEST_F(VideoRenderTest, AVideoSourceTextureShowsThePlayersPicture) {
  RVM_VideoPlayerEnhanced player;
  OpenIntro(player);
  player.BindVideoSource(*gfx, 0);
  RVM_Texture texture;
  ASSERT_EQ(gfx->LoadTexture(&texture, ">>Video1"), 1);
  ASSERT_EQ(player.WaitForFrame(), 1);
  gfx->UpdateVideoSource(0);
  Clear();
  gfx->BeginScene();
  gfx->SetTexture(&texture);
  gfx->DrawScreenQuad(0, 0, kShotWidth, kShotHeight, 0xFFFFFFFFu);
  gfx->SetTexture(nullptr);
  gfx->EndScene();
  ExpectImage("video_source", ReadBack(kShotWidth, kShotHeight), kShotWidth, kShotHeight);
  texture.Release();
}

TEST_F(VideoRenderTest, TheSlideShowDrawsTheDemoSlidesFittedIntoTheScreen) {
  std::filesystem::create_directories("graphics/slides");
  FileList slides;
  for (const char* name : {"exit_1.png", "exit_2.png"}) {
    std::filesystem::copy_file(std::string(BRASK_BUILD_DATA_DIR) + "/graphics/slides/" + name,
                               std::string("graphics/slides/") + name,
                               std::filesystem::copy_options::overwrite_existing);
    slides.Add((std::string("graphics\\slides\\") + name).c_str());
  }
  slides.Add("graphics\\slides\\missing.png");
  SlideShowPlayer show;
  show.SetFit(true);
  // The window is 320 x 240: a wide image gets bars above and below, a tall one at the sides.
  const IntRect wide = show.GetImageRect(400, 100), tall = show.GetImageRect(100, 200);
  EXPECT_EQ(std::vector<int>({wide.left, wide.top, wide.right, wide.bottom}), std::vector<int>({0, 80, 320, 160}));
  EXPECT_EQ(std::vector<int>({tall.left, tall.top, tall.right, tall.bottom}), std::vector<int>({100, 0, 220, 240}));
  show.SetFit(false);
  const IntRect whole = show.GetImageRect(400, 100);
  EXPECT_EQ(std::vector<int>({whole.left, whole.top, whole.right, whole.bottom}), std::vector<int>({0, 0, 320, 240}));
  show.SetDisplayTime(0.2f);
  EXPECT_EQ(show.Run(slides), 0);
  EXPECT_EQ(show.GetLastStepCount(), 3);
  // Two images of 0.2 s each and the last one's second of fading out, at about 100 frames a
  // second at most.
  EXPECT_GT(show.GetFramesDrawn(), 10);
  EXPECT_LT(show.GetFramesDrawn(), 200);
}
