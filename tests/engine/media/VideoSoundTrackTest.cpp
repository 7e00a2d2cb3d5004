// A video's own sound track through FFmpeg: the demo's intro carries a 440 Hz tone of four
// seconds (tools/videogen), decoded to 16-bit samples from its start and after a seek.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/ffmpeg/FFmpegVideoDecoder.h"

namespace {

const std::string kData = std::string(BRASK_BUILD_DATA_DIR) + "/sequences/";

// Every sample of the track from where the decoder stands, read in small odd-sized chunks
// (each read gives whole sample frames).
std::vector<int16_t> ReadAll(VideoDecoder& decoder) {
  std::vector<int16_t> samples;
  char chunk[1001];
  for (int reads = 0; reads < 100000; ++reads) {
    const int n = decoder.ReadSound(chunk, sizeof(chunk));
    if (n <= 0) break;
    EXPECT_EQ(n % 2, 0);
    const size_t at = samples.size();
    samples.resize(at + size_t(n) / 2);
    std::memcpy(samples.data() + at, chunk, size_t(n));
  }
  return samples;
}

// The tone's frequency from its rising zero crossings between the two sample numbers.
double Frequency(const std::vector<int16_t>& s, size_t from, size_t to, int rate) {
  size_t first = 0, last = 0;
  int crossings = 0;
  for (size_t i = from + 1; i < to && i < s.size(); ++i)
    if (s[i - 1] < 0 && s[i] >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  return crossings > 1 ? double(crossings - 1) * rate / double(last - first) : 0.0;
}

double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to - from)) / 32768.0;
}

TEST(VideoSoundTrackTest, TheIntrosToneDecodesWithItsFrequencyAndLengthFromTheStartAndAfterASeek) {
  struct Case {
    double seek;  // -1: none
    double remaining;
  } cases[] = {{-1.0, 4.0}, {0.0, 4.0}, {2.0, 2.0}, {3.5, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seek);
    std::unique_ptr<VideoDecoder> decoder = CreateFFmpegVideoDecoder();
    std::string error = "not cleared";
    ASSERT_TRUE(decoder->OpenSoundTrack((kData + "Seq1_Intro.wmv").c_str(), error)) << error;
    EXPECT_EQ(error, "");
    ASSERT_EQ(decoder->GetSoundChannels(), 1);
    ASSERT_EQ(decoder->GetSoundRate(), 22050);
    EXPECT_NEAR(decoder->GetSoundLength(), 4.0, 0.15);
    if (c.seek >= 0.0) {
      ASSERT_TRUE(decoder->SeekSound(c.seek));
      EXPECT_DOUBLE_EQ(decoder->TellSound(), c.seek);
    }
    const std::vector<int16_t> samples = ReadAll(*decoder);
    const double seconds = double(samples.size()) / 22050.0;
    // The encoder pads the last block of 2,048 samples.
    EXPECT_GE(seconds, c.remaining - 0.05);
    EXPECT_LE(seconds, c.remaining + 0.15);
    EXPECT_NEAR(decoder->TellSound(), std::max(c.seek, 0.0) + seconds, 1e-9);
    // The tone over its steady part (away from the fades at 0 and 4 s).
    const size_t from = 2205, to = std::min(samples.size(), size_t(c.remaining * 22050.0) - 2205);
    ASSERT_GT(to, from + 2205);
    EXPECT_NEAR(Frequency(samples, from, to, 22050), 440.0, 2.0);
    EXPECT_NEAR(Rms(samples, from, to), 0.25 / std::sqrt(2.0), 0.03);
    // After the track, nothing more.
    char rest[64];
    EXPECT_EQ(decoder->ReadSound(rest, sizeof(rest)), 0);
  }
}

TEST(VideoSoundTrackTest, AVideoWithoutSoundHasNoTrackAndNoReason) {
  std::unique_ptr<VideoDecoder> decoder = CreateFFmpegVideoDecoder();
  std::string error = "not cleared";
  EXPECT_FALSE(decoder->OpenSoundTrack((kData + "credits.wmv").c_str(), error));
  EXPECT_EQ(error, "");
  char chunk[64];
  EXPECT_EQ(decoder->ReadSound(chunk, sizeof(chunk)), 0);
  EXPECT_FALSE(decoder->SeekSound(1.0));
}

}  // namespace
