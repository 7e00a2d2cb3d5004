// The loading screen and the wait frames: the percentage that never goes back within a text,
// the text kept or replaced, the quit that ends the loading, the network poll, and on an
// off-screen device the frames presented (or not, when fading or asked not to), the log of
// each frame, the plain screen without textures, and the loading picture loaded once.
#include <gtest/gtest.h>

#include <string>

#include "OffscreenDevice.h"
#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameCtrl.h"
#include "game/control/LoadingScreenPacing.h"
#include "game/control/StateManager.h"
#include "platform/fs/PathResolver.h"
#include "platform/win32/QuitRequest.h"

namespace {

class LoadingCtrl : public GameCtrl {
 public:
  int polls = 0;
  void PollNetwork() override { ++polls; }
  using GameCtrl::loadingPicture;
  using GameCtrl::renderSkipCounter;
};

class LoadingScreenTest : public PlainLogTest {
 protected:
  void TearDown() override {
    PlainLogTest::TearDown();
    g_QuitRequested = false;
    platform::ClearQuitRequest();
    g_NoTextures = 0;
    g_WindowVisible = true;
  }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }
  LoadingCtrl ctrl;
};

TEST_F(LoadingScreenTest, ThePercentageNeverGoesBackWithinOneText) {
  struct Step {
    float percent;
    const char16_t* text;  // null: keep the text
    int shown;
    const char16_t* shownText;
  } steps[] = {
      {30.0f, u"Loading level", 30, u"Loading level"},
      {20.0f, nullptr, 30, u"Loading level"},          // lower, same text: the higher stays
      {20.0f, u"Loading level", 30, u"Loading level"},
      {20.0f, u"Loading objects", 20, u"Loading objects"},  // a new text starts again
      {44.5f, nullptr, 45, u"Loading objects"},        // rounded half away from zero
      {44.4f, nullptr, 45, u"Loading objects"},
      {0.0f, nullptr, 0, u"Loading objects"},          // 0 and below are always taken
      {-1.0f, nullptr, -1, u"Loading objects"},        // no bar
      {-0.5f, nullptr, -1, u"Loading objects"},
      {12.0f, u"", 12, u""},                           // an empty text replaces the text
      {5.0f, u"", 12, u""},
  };
  for (const Step& s : steps) {
    ctrl.UpdateLoadingScreen(s.percent, s.text ? wString(s.text) : wString());
    EXPECT_EQ(ctrl.GetLoadingPercent(), s.shown) << s.percent;
    EXPECT_TRUE(ctrl.GetLoadingText() == s.shownText) << s.percent;
  }
  EXPECT_EQ(ctrl.polls, int(std::size(steps)));  // the network is polled by every call
}

// A quit asked for meanwhile ends the loading with the orderly end of the program; a fading
// frame takes no messages and so does not end it.
TEST_F(LoadingScreenTest, AQuitEndsTheLoading) {
  for (int kind = 0; kind < 2; ++kind) {
    if (kind == 0) g_QuitRequested = true;
    else platform::RequestQuit();
    EXPECT_NO_THROW(ctrl.UpdateLoadingScreen(10.0f, wString(u"fading"), 0.5f, true));
    try {
      ctrl.UpdateLoadingScreen(10.0f, wString(u"quit"));
      ADD_FAILURE() << "the loading went on";
    } catch (const FinishProgramStruct& finish) {
      EXPECT_STREQ(finish.reason.CStr(), "WinMsg:Quit");
    }
    // Nothing after the throw ran: the text is the fading call's.
    EXPECT_TRUE(ctrl.GetLoadingText() == u"fading");
    g_QuitRequested = false;
    platform::ClearQuitRequest();
  }
}

// The device with the built-in font, which the texts use without font styles.
class LoadingScreenDeviceTest : public LoadingScreenTest {
 protected:
  void SetUp() override {
    LoadingScreenTest::SetUp();
    ASSERT_TRUE(g_Gfx && g_Gfx->IsDeviceCreated());
    g_DefaultFont = &font;
    g_Gfx->CreateBuiltinFont(g_DefaultFont, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // Every frame is drawn unless a test looks at the pacing itself.
    LoadingFramePacing() = LoadingScreenPacing{0.0};
  }
  void TearDown() override {
    LoadingFramePacing() = LoadingScreenPacing{};
    g_DefaultFont = nullptr;
    LoadingScreenTest::TearDown();
  }
  OffscreenDevice device{320, 240, true};
  RVM_Font font;
};

// A normal frame is presented (and logged when asked); a fading frame, a frame with the
// present flag clear and a frame without a bar are not, and the viewport and the scene state
// are as before.
TEST_F(LoadingScreenDeviceTest, FramesArePresentedUnlessFadingOrAskedNot) {
  ASSERT_TRUE(g_Gfx && g_Gfx->IsDeviceCreated());
  ctrl.engineSettings.logLoadScreenEvents = true;
  g_Gfx->SetViewport(10, 20, 110, 120);
  const int frames = g_Gfx->GetFrameCounter();
  ctrl.UpdateLoadingScreen(42.0f, wString(u"Loading the village"));
  EXPECT_EQ(g_Gfx->GetFrameCounter(), frames + 1);
  EXPECT_NE(Log().find("LoadScreen: Loading the village:42\n"), std::string::npos);
  EXPECT_EQ(g_Gfx->GetViewport().X, 10u);
  EXPECT_EQ(g_Gfx->GetViewport().Width, 100u);
  EXPECT_FALSE(g_Gfx->IsInScene());

  ctrl.UpdateLoadingScreen(50.0f, wString(), 0.5f, true);
  ctrl.UpdateLoadingScreen(60.0f, wString(), 1.0f, false);
  ctrl.UpdateLoadingScreen(-1.0f, wString());
  EXPECT_EQ(g_Gfx->GetFrameCounter(), frames + 1);
  EXPECT_FALSE(g_Gfx->IsInScene());
  // After the fading frame the normal blending is back: the vertex alpha.
  uint32_t arg2 = 0;
  g_Gfx->GetDevice()->GetTextureStageState(0, D3DTSS_ALPHAARG2, &arg2);
  EXPECT_EQ(arg2, uint32_t(D3DTA_DIFFUSE));

  // Called inside a scene, the frame is presented and the scene is open again afterwards.
  g_Gfx->BeginScene();
  ctrl.UpdateLoadingScreen(70.0f, wString());
  EXPECT_EQ(g_Gfx->GetFrameCounter(), frames + 2);
  EXPECT_TRUE(g_Gfx->IsInScene());
  g_Gfx->EndScene();
  EXPECT_NE(Log().find("LoadScreen: Loading the village:70\n"), std::string::npos);

  // The frames skipped by the render-skip counter and those of a hidden window are drawn but
  // not presented.
  ctrl.renderSkipCounter = 2;
  ctrl.UpdateLoadingScreen(71.0f, wString());
  ctrl.UpdateLoadingScreen(72.0f, wString());
  EXPECT_EQ(g_Gfx->GetFrameCounter(), frames + 2);
  ctrl.UpdateLoadingScreen(73.0f, wString());
  EXPECT_EQ(g_Gfx->GetFrameCounter(), frames + 3);
  g_WindowVisible = false;
  EXPECT_TRUE(ctrl.PresentFrame());
  EXPECT_EQ(ctrl.renderSkipCounter, 0);
  EXPECT_EQ(g_Gfx->GetFrameCounter(), frames + 3);
  g_WindowVisible = true;
  EXPECT_TRUE(ctrl.PresentFrame());
  EXPECT_EQ(g_Gfx->GetFrameCounter(), frames + 4);
}

// Progress that comes while the last presented frame is fresh is stored but not drawn, unless
// it starts a loading or brings a new text; once the gap is over the next report is drawn.
TEST_F(LoadingScreenDeviceTest, AFreshFrameHoldsBackTheNextReportsOfTheSameText) {
  ASSERT_TRUE(g_Gfx && g_Gfx->IsDeviceCreated());
  ctrl.engineSettings.logLoadScreenEvents = true;
  // An hour's gap, so that a slow machine cannot end it between two steps.
  LoadingFramePacing().gap = 3600.0;
  struct Step {
    float percent;
    const char16_t* text;  // null: keep the text
    bool gapOver;          // the last frame is older than the gap
    bool presented;
  } steps[] = {
      {10.0f, u"Loading the cellar", false, true},  // the first frame of a loading
      {20.0f, nullptr, false, false},
      {30.0f, nullptr, false, false},
      {40.0f, nullptr, true, true},
      {50.0f, u"Loading the cellar", false, false},  // the same text again
      {55.0f, u"Adding the objects", false, true},   // a new text
      {0.0f, nullptr, false, true},                  // a loading starts again
      {60.0f, nullptr, false, false},
  };
  int frames = g_Gfx->GetFrameCounter();
  for (const Step& s : steps) {
    if (s.gapOver) LoadingFramePacing().shownAt -= 3600.0;
    ctrl.UpdateLoadingScreen(s.percent, s.text ? wString(s.text) : wString());
    frames += s.presented ? 1 : 0;
    EXPECT_EQ(g_Gfx->GetFrameCounter(), frames) << s.percent;
    EXPECT_EQ(ctrl.GetLoadingPercent(), int(s.percent)) << s.percent;
    EXPECT_FALSE(g_Gfx->IsInScene()) << s.percent;
  }
  EXPECT_EQ(ctrl.polls, int(std::size(steps)));
  const std::string log = Log();
  EXPECT_NE(log.find("LoadScreen: Loading the cellar:40\n"), std::string::npos);
  EXPECT_EQ(log.find("LoadScreen: Loading the cellar:20\n"), std::string::npos);
  EXPECT_EQ(log.find("LoadScreen: Loading the cellar:50\n"), std::string::npos);
}

// Without textures the screen is black with the white progress line below the middle.
TEST_F(LoadingScreenDeviceTest, ThePlainScreenWithoutTextures) {
  ASSERT_TRUE(g_Gfx && g_Gfx->IsDeviceCreated());
  g_NoTextures = 1;
  ctrl.UpdateLoadingScreen(42.0f, wString(u"Loading"), 1.0f, false);
  IDirect3DDevice9* d = g_Gfx->GetDevice();
  EXPECT_EQ(d->TestReadPixel(5, 5) & 0xFFFFFFu, 0u);
  EXPECT_EQ(d->TestReadPixel(315, 235) & 0xFFFFFFu, 0u);
  // The progress line is centred on x = 110 at y = 130, the text 20 above it.
  auto whiteIn = [&](int y0, int y1) {
    int white = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 320; ++x)
        if ((d->TestReadPixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu) ++white;
    return white;
  };
  EXPECT_GT(whiteIn(125, 145), 20);
  EXPECT_GT(whiteIn(105, 125), 5);
  EXPECT_EQ(whiteIn(0, 100), 0);
  EXPECT_EQ(whiteIn(160, 240), 0);
}

// The same picture asked for twice is loaded once, and again after it was released; a missing
// picture without the default one leaves the picture as it was. Without textures nothing is
// loaded.
TEST_F(LoadingScreenDeviceTest, TheLoadingPictureIsLoadedOnce) {
  ASSERT_TRUE(g_Gfx && g_Gfx->IsDeviceCreated());
  const String picture((std::string(BRASK_BUILD_DATA_DIR) + "/graphics/gui/ui_button_close.png").c_str());
  ctrl.ShowLoadingScreenImage(picture);
  ASSERT_TRUE(ctrl.loadingPicture.HasData());
  const int textures = g_Gfx->GetCreatedTextureCount();
  ctrl.ShowLoadingScreenImage(picture);
  EXPECT_EQ(g_Gfx->GetCreatedTextureCount(), textures);
  // Another name that does not exist, and no default picture here: the picture stays.
  ctrl.ShowLoadingScreenImage(String("missing.jpg"));
  EXPECT_TRUE(ctrl.loadingPicture.HasData());
  ctrl.ShowLoadingScreenImage(picture);
  ctrl.loadingPicture.Release();
  ctrl.ShowLoadingScreenImage(picture);
  EXPECT_TRUE(ctrl.loadingPicture.HasData());
  ctrl.loadingPicture.Release();
  g_NoTextures = 1;
  ctrl.ShowLoadingScreenImage(picture);
  EXPECT_FALSE(ctrl.loadingPicture.HasData());
}

// The wait frames: two black frames presented after the device reset.
TEST_F(LoadingScreenDeviceTest, TheWaitFramesAreTwoPresentedFrames) {
  ASSERT_TRUE(g_Gfx && g_Gfx->IsDeviceCreated());
  const int frames = g_Gfx->GetFrameCounter();
  ctrl.ShowWaitFrames(-1);
  EXPECT_EQ(g_Gfx->GetFrameCounter(), frames + 2);
  EXPECT_FALSE(g_Gfx->IsInScene());
}

}  // namespace
