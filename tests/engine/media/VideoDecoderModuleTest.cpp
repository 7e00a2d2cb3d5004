#include "engine/media/VideoDecoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Log.h"

// The client takes its video decoder from a module loaded with the first video. The module
// is looked up once per run, so each case runs in a program of its own (as ctest runs them).
namespace {

class VideoDecoderModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    std::filesystem::remove("logfile.txt");
    g_LogTimeSuffix = false;
  }
  void TearDown() override {
    SetVideoDecoderFactory(nullptr);
    g_LogTimeSuffix = true;
  }
};

TEST_F(VideoDecoderModuleTest, TheModuleDecodesTheDemoIntro) {
  UseVideoDecoderModule(BRASK_VIDEO_DECODER_MODULE);
  std::unique_ptr<VideoDecoder> decoder = CreateVideoDecoder();
  ASSERT_NE(decoder, nullptr) << ReadWholeFile("logfile.txt");
  std::string error;
  ASSERT_TRUE(decoder->Open((std::string(BRASK_BUILD_DATA_DIR) + "/sequences/Seq1_Intro.wmv").c_str(), error)) << error;
  EXPECT_EQ(decoder->GetWidth(), 320);
  EXPECT_EQ(decoder->GetHeight(), 240);
  std::vector<uint32_t> pixels;
  double time = -1.0;
  ASSERT_TRUE(decoder->NextFrame(pixels, time));
  EXPECT_EQ(pixels.size(), size_t(320 * 240));
  EXPECT_GE(time, 0.0);
  // A second decoder comes from the module already loaded, and reads the sound track.
  std::unique_ptr<VideoDecoder> sound = CreateVideoDecoder();
  ASSERT_NE(sound, nullptr);
  ASSERT_TRUE(sound->OpenSoundTrack((std::string(BRASK_BUILD_DATA_DIR) + "/sequences/Seq1_Intro.wmv").c_str(), error))
      << error;
  EXPECT_EQ(sound->GetSoundChannels(), 1);
  EXPECT_EQ(sound->GetSoundRate(), 22050);
  EXPECT_NEAR(sound->GetSoundLength(), 4.0, 0.15);
  ASSERT_TRUE(sound->SeekSound(1.0));
  char chunk[400];
  EXPECT_EQ(sound->ReadSound(chunk, sizeof(chunk)), int(sizeof(chunk)));
  EXPECT_NEAR(sound->TellSound(), 1.0 + 200.0 / 22050.0, 1e-9);
}

// Whether a file of the name is mapped into this process (/proc/self/maps names every file).
bool IsMapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(name) != std::string::npos) return true;
  return false;
}

TEST_F(VideoDecoderModuleTest, TheModuleAndFFmpegLeaveWithTheLastDecoderAndComeBackWithTheNext) {
  UseVideoDecoderModule(BRASK_VIDEO_DECODER_MODULE);
  const std::string module = std::filesystem::path(BRASK_VIDEO_DECODER_MODULE).filename().string();
  ASSERT_FALSE(IsMapped(module));
  // This test program links FFmpeg itself; the client does not, and loses it with the module.
  const bool ffmpegLinked = IsMapped("libavcodec");
  std::unique_ptr<VideoDecoder> first = CreateVideoDecoder();
  ASSERT_NE(first, nullptr) << ReadWholeFile("logfile.txt");
  std::unique_ptr<VideoDecoder> second = CreateVideoDecoder();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(IsMapped(module));
  EXPECT_TRUE(IsMapped("libavcodec"));
  first.reset();
  EXPECT_TRUE(IsMapped(module)) << "unloaded while a decoder of it lives";
  std::string error;
  ASSERT_TRUE(second->Open((std::string(BRASK_BUILD_DATA_DIR) + "/sequences/Seq1_Intro.wmv").c_str(), error)) << error;
  second.reset();
  EXPECT_FALSE(IsMapped(module));
  EXPECT_EQ(IsMapped("libavcodec"), ffmpegLinked);
  std::unique_ptr<VideoDecoder> again = CreateVideoDecoder();
  ASSERT_NE(again, nullptr) << ReadWholeFile("logfile.txt");
  EXPECT_TRUE(again->Open((std::string(BRASK_BUILD_DATA_DIR) + "/sequences/Seq1_Intro.wmv").c_str(), error)) << error;
}

TEST_F(VideoDecoderModuleTest, AMissingModuleIsLoggedOnceWithItsPathAndNoVideoOpens) {
  UseVideoDecoderModule("NoSuchVideoDecoder.so");
  EXPECT_EQ(CreateVideoDecoder(), nullptr);
  EXPECT_EQ(CreateVideoDecoder(), nullptr);
  const std::string log = ReadWholeFile("logfile.txt");
  const std::string line = "Video decoder module '";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_NE(log.find("NoSuchVideoDecoder.so' cannot be loaded: "), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "logged twice:\n" << log;
}

}  // namespace
