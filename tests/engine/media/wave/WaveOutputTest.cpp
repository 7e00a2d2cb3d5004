// Plays the demo game's sounds through the OpenAL device into OpenAL Soft's "wave" output and
// compares the samples written with the sounds' own: where a sound starts, that loops loop,
// that a stream plays to its end, and what volume and panning do. The output runs in real
// time at the demo sounds' rate, so no resampling stands between the two.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../SoundFiles.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "engine/media/OpenALSoundDevice.h"
#include "engine/media/OpenALSoundResource.h"
#include "platform/fs/PathResolver.h"

namespace {

constexpr int kRate = 22050;

// Stereo frames of the output, left and right as floats of full scale 1.
struct Output {
  std::vector<float> left, right;
};

// Reads the 16-bit PCM of a ".wav" file, whatever its header's format chunk says beside.
bool ReadWav(const std::string& path, int& channels, std::vector<int16_t>& samples) {
  const std::string bytes = ReadWholeFile(path);
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return false;
  auto u32 = [&bytes](size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16 |
           uint32_t(uint8_t(bytes[at + 3])) << 24;
  };
  int bits = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    size_t length = u32(at + 4);
    if (id == "fmt " && at + 24 <= bytes.size()) {
      channels = uint8_t(bytes[at + 10]) | uint8_t(bytes[at + 11]) << 8;
      bits = uint8_t(bytes[at + 22]) | uint8_t(bytes[at + 23]) << 8;
    } else if (id == "data") {
      if (bits != 16) return false;
      // The writer fills the sizes in when it closes; take what is there.
      length = std::min(length, bytes.size() - at - 8);
      samples.resize(length / 2);
      std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
      return true;
    }
    at += 8 + length + (length & 1);
  }
  return false;
}

// The first channel of an Ogg Vorbis file as the decoder gives it, from a time on.
std::vector<float> DecodeOgg(const std::string& path, double from = 0.0) {
  std::vector<float> samples;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return samples;
  OggVorbis_File decoder;
  if (OpenOggDecoder(in, &decoder) != 0) {
    std::fclose(in);
    return samples;
  }
  if (from > 0.0) ov_time_seek(&decoder, from);
  char chunk[4096];
  int section = 0;
  const int channels = ov_info(&decoder, -1)->channels;
  for (long n; (n = ov_read(&decoder, chunk, sizeof chunk, 0, 2, 1, &section)) > 0;)
    for (long i = 0; i < n / 2; i += channels) {
      int16_t s;
      std::memcpy(&s, chunk + 2 * i, 2);
      samples.push_back(float(s) / 32768.0f);
    }
  ov_clear(&decoder);
  return samples;
}

// The samples of one of the demo's sounds (the first channel), as floats.
std::vector<float> DemoSamples(const char* file) {
  std::vector<float> samples;
  const std::string path = std::string(BRASK_BUILD_DATA_DIR) + "/" + file;
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0) return DecodeOgg(path);
  int channels = 0;
  std::vector<int16_t> raw;
  if (!ReadWav(path, channels, raw) || channels != 1) return samples;
  for (int16_t s : raw) samples.push_back(float(s) / 32768.0f);
  return samples;
}

// A file of the demo's data folder, named the data's way.
std::string Demo(const char* name) { return std::string(BRASK_BUILD_DATA_DIR) + "/" + name; }

// The first frame where either channel is not silent, from frame from on; -1 for none.
long Onset(const Output& out, long from = 0) {
  for (size_t i = size_t(from); i < out.left.size(); ++i)
    if (std::fabs(out.left[i]) > 1e-4f || std::fabs(out.right[i]) > 1e-4f) return long(i);
  return -1;
}

// How closely the signal at a follows b (normalised correlation over n frames, 1 = the same
// shape at any gain), and the gain from b to a.
double Correlation(const std::vector<float>& a, size_t atA, const std::vector<float>& b, size_t atB, size_t n,
                   double* gain = nullptr) {
  if (atA + n > a.size() || atB + n > b.size()) return 0.0;
  double ab = 0.0, aa = 0.0, bb = 0.0;
  for (size_t i = 0; i < n; ++i) {
    ab += double(a[atA + i]) * b[atB + i];
    aa += double(a[atA + i]) * a[atA + i];
    bb += double(b[atB + i]) * b[atB + i];
  }
  if (gain) *gain = bb > 0.0 ? ab / bb : 0.0;
  return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// The frame of the sound that the heard frames from at on follow best over n frames, and how
// closely (the mixer fades a sound in over its first few frames, so callers look a little
// after an onset).
long SourceFrameAt(const std::vector<float>& heard, size_t at, const std::vector<float>& sound, size_t n,
                   double* match = nullptr) {
  double best = -1.0;
  long frame = -1;
  for (size_t s = 0; s + n <= sound.size(); ++s) {
    const double c = Correlation(heard, at, sound, s, n);
    if (c > best) best = c, frame = long(s);
  }
  if (match) *match = best;
  return frame;
}

double Energy(const std::vector<float>& a, size_t from, size_t n) {
  double e = 0.0;
  for (size_t i = from; i < from + n && i < a.size(); ++i) e += double(a[i]) * a[i];
  return e;
}

class WaveOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetErrorState();
    ResetLog();
    g_LogTimeSuffix = false;
    wavePath = platform::GetStartDirectory() + "/" + TestRunFolder() + "/heard.wav";
    if (TestRunFolder().empty() || TestRunFolder()[0] == '/') wavePath = TestRunFolder() + "/heard.wav";
    // 16-bit stereo at the demo's rate, without dithering, limiter or near-field filters, so
    // that silence is exact and a sample heard is the sample played times its gains.
    WriteWholeFile("alsoft.conf", "[general]\nfrequency=22050\nchannels=stereo\nsample-type=int16\nhrtf=false\n"
                                  "dither=false\noutput-limiter=false\nperiod_size=64\n"
                                  "[decoder]\nnfc=false\ndistance-comp=false\n[wave]\nfile=" +
                                      wavePath + "\n");
    setenv("ALSOFT_CONF", "alsoft.conf", 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    device = std::make_unique<OpenALSoundDevice>(false);
    if (!device->isInitialized()) GTEST_SKIP() << "no wave output";
  }
  void TearDown() override { g_LogTimeSuffix = true; }

  // Closes the device, which finishes the file, and reads what was heard.
  Output Heard() {
    device.reset();
    Output out;
    int channels = 0;
    std::vector<int16_t> raw;
    EXPECT_TRUE(ReadWav(wavePath, channels, raw)) << wavePath;
    EXPECT_EQ(channels, 2);
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
      out.left.push_back(float(raw[i]) / 32768.0f);
      out.right.push_back(float(raw[i + 1]) / 32768.0f);
    }
    return out;
  }
  static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }

  std::string wavePath;
  std::unique_ptr<OpenALSoundDevice> device;
};

}  // namespace

TEST_F(WaveOutputTest, ASoundStartsWhereItWasPlayedFrom) {
  ASSERT_TRUE(device->load("Footstep", Demo("sounds\\footstep.wav").c_str(), 4));
  const std::vector<float> step = DemoSamples("sounds/footstep.wav");
  ASSERT_GT(step.size(), 3000u);
  // Started 1,100 frames in (about 0.05 s): a whole frame, so that no interpolation between
  // two frames stands between the samples played and heard.
  ASSERT_GE(device->play("footstep", false, 1100.0f / kRate, 1.0f, 1.0f, false, false), 0);
  Sleep(400);
  const Output out = Heard();
  const long onset = Onset(out);
  ASSERT_GE(onset, 0);
  // What is heard from the onset on is the step from frame 1,100 on, the same on both sides.
  const size_t from = 1100, n = 800, settle = 100;
  double match = 0.0;
  EXPECT_NEAR(SourceFrameAt(out.left, size_t(onset) + settle, step, n, &match), long(from + settle), 2);
  EXPECT_GT(match, 0.999);
  EXPECT_NEAR(SourceFrameAt(out.right, size_t(onset) + settle, step, n, &match), long(from + settle), 2);
  EXPECT_GT(match, 0.999);
  // It plays once: silence after its end.
  const long end = onset + long(step.size() - from);
  EXPECT_EQ(Onset(out, end + 10), -1);
  EXPECT_EQ(Log(), "");
}

TEST_F(WaveOutputTest, ALoopedSoundBeginsAgainAtItsEnd) {
  ASSERT_TRUE(device->load("ambient", Demo("sounds\\ambient\\birds.ogg").c_str(), 4));
  const std::vector<float> birds = DemoSamples("sounds/ambient/birds.ogg");
  const double length = device->getLength("ambient");
  ASSERT_NEAR(length, double(birds.size()) / kRate, 1e-6);
  // Started 5,500 frames (a quarter of a second) before its end, given as a start a loop
  // further on.
  const int id = device->play("ambient", true, float(2.0 * length - 5500.0 / kRate), 1.0f, 1.0f, false, false);
  ASSERT_GE(id, 0);
  Sleep(700);
  device->stop("ambient", id);
  const Output out = Heard();
  const long onset = Onset(out);
  ASSERT_GE(onset, 0);
  const size_t tail = birds.size() - 5500, settle = 100, n = 1500;
  double match = 0.0;
  EXPECT_NEAR(SourceFrameAt(out.left, size_t(onset) + settle, birds, n, &match), long(tail + settle), 2);
  EXPECT_GT(match, 0.999);
  // After the end comes the beginning again, without a gap.
  const size_t seam = size_t(onset) + 5500;
  EXPECT_NEAR(SourceFrameAt(out.left, seam + settle, birds, n, &match), long(settle), 2);
  EXPECT_GT(match, 0.999);
  EXPECT_EQ(Log(), "");
}

TEST_F(WaveOutputTest, AStreamPlaysToItsEnd) {
  ASSERT_TRUE(device->loadStream("music", Demo("sounds\\music\\cellar.ogg").c_str()));
  const std::vector<float> music = DemoSamples("sounds/music/cellar.ogg");
  ASSERT_GT(music.size(), size_t(kRate));
  // Its last 0.6 seconds: the stream seeks there, refills and ends by itself.
  const float start = float(device->getLength("music") - 0.6);
  const int id = device->play("music", false, start, 1.0f, 1.0f, false, true);
  ASSERT_GE(id, 0);
  Sleep(1100);
  EXPECT_TRUE(device->isPlaying("music", id));  // played out, removed only by the next play
  const Output out = Heard();
  const long onset = Onset(out);
  ASSERT_GE(onset, 0);
  // The stream is stereo: the heard left side is its left side.
  const std::vector<float> left = DecodeOgg(Demo("sounds/music/cellar.ogg"), double(start));
  ASSERT_GT(left.size(), size_t(0.5 * kRate));
  // Find the heard start within the first frames (the tail may begin quietly).
  double best = 0.0;
  size_t at = 0;
  for (size_t shift = 0; shift < 400; ++shift) {
    const double c = Correlation(out.left, size_t(onset) > shift ? size_t(onset) - shift : 0, left, 0, 2000);
    if (c > best) best = c, at = size_t(onset) > shift ? size_t(onset) - shift : 0;
  }
  EXPECT_GT(best, 0.99);
  // Heard to the end of the file: its last tenth of a second too, then silence.
  const size_t last = left.size() - size_t(0.1 * kRate);
  EXPECT_GT(Correlation(out.left, at + last, left, last, size_t(0.09 * kRate)), 0.99);
  EXPECT_EQ(Onset(out, long(at + left.size()) + 10), -1);
  EXPECT_EQ(Log(), "");
}

TEST_F(WaveOutputTest, VolumeAndPanChangeWhatIsHeard) {
  ASSERT_TRUE(device->load("hit", Demo("sounds\\footstep.wav").c_str(), 8));
  const std::vector<float> step = DemoSamples("sounds/footstep.wav");
  const size_t n = step.size();
  // Four plays one after the other: full, half volume, hard left, hard right.
  struct Play {
    float volume, pan;
  } plays[] = {{1.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
  for (const Play& p : plays) {
    const int id = device->play("hit", false, 0.0f, p.volume, 1.0f, false, false);
    ASSERT_GE(id, 0);
    device->setPan("hit", id, p.pan);
    Sleep(300);
  }
  const Output out = Heard();
  std::vector<double> leftGain, rightGain;
  long from = 0;
  for (size_t k = 0; k < 4; ++k) {
    const long onset = Onset(out, from);
    ASSERT_GE(onset, 0) << k;
    double gl = 0.0, gr = 0.0;
    Correlation(out.left, size_t(onset), step, 0, n - 100, &gl);
    Correlation(out.right, size_t(onset), step, 0, n - 100, &gr);
    leftGain.push_back(gl);
    rightGain.push_back(gr);
    from = onset + long(n) + 10;
  }
  // Centred: the same on both sides; half the volume, half the samples.
  EXPECT_NEAR(leftGain[0], rightGain[0], 0.01);
  EXPECT_GT(leftGain[0], 0.3);
  EXPECT_NEAR(leftGain[1] / leftGain[0], 0.5, 0.02);
  EXPECT_NEAR(rightGain[1] / rightGain[0], 0.5, 0.02);
  // Hard left: the right side silent; hard right: the left side.
  EXPECT_GT(leftGain[2], leftGain[0]);
  EXPECT_LT(std::fabs(rightGain[2]), 0.02);
  EXPECT_GT(rightGain[3], rightGain[0]);
  EXPECT_LT(std::fabs(leftGain[3]), 0.02);
  EXPECT_EQ(Log(), "");
}

TEST_F(WaveOutputTest, TheMasterVolumeScalesEverySound) {
  ASSERT_TRUE(device->load("step", Demo("sounds\\footstep.wav").c_str(), 4));
  const std::vector<float> step = DemoSamples("sounds/footstep.wav");
  ASSERT_GE(device->play("step", false, 0.0f, 1.0f, 1.0f, false, false), 0);
  Sleep(300);
  device->setMasterVolume(0.25f);
  ASSERT_GE(device->play("step", false, 0.0f, 1.0f, 1.0f, false, false), 0);
  Sleep(300);
  const Output out = Heard();
  const long first = Onset(out);
  ASSERT_GE(first, 0);
  const long second = Onset(out, first + long(step.size()) + 10);
  ASSERT_GE(second, 0);
  double g1 = 0.0, g2 = 0.0;
  Correlation(out.left, size_t(first), step, 0, step.size() - 100, &g1);
  Correlation(out.left, size_t(second), step, 0, step.size() - 100, &g2);
  EXPECT_NEAR(g2 / g1, 0.25, 0.01);
  EXPECT_GT(Energy(out.left, size_t(first), step.size()), 4.0 * Energy(out.left, size_t(second), step.size()));
}

// A looped stream shorter than a refill: play fills both buffers from the start, and every
// refill of the update thread rewinds the decoder again, so the sound goes round without a gap.
TEST_F(WaveOutputTest, ALoopedStreamGoesRoundThroughItsRefills) {
  std::vector<double> samples;
  for (int i = 0; i < 11025; ++i) {
    const double t = double(i) / kRate;
    samples.push_back(0.4 * std::sin(6.2831853 * (200.0 + 1600.0 * t) * t));
  }
  soundfiles::WriteFile("sweep.ogg", soundfiles::OggBytes(1, kRate, samples));
  const std::vector<float> sweep = DecodeOgg("sweep.ogg");
  ASSERT_EQ(sweep.size(), 11025u);
  ASSERT_TRUE(device->loadStream("sweep", "sweep.ogg"));
  const int id = device->play("sweep", true, 0.0f, 1.0f, 1.0f, false, true);
  ASSERT_GE(id, 0);
  Sleep(1900);
  device->stop("sweep", id);
  const Output out = Heard();
  const long onset = Onset(out);
  ASSERT_GE(onset, 0);
  // At each moment the frame of the sweep is the time since the onset, modulo its length:
  // also in the fourth round, which the update thread's refills supplied.
  for (size_t later : {2000u, 13000u, 24000u, 35000u}) {
    double match = 0.0;
    const long frame = SourceFrameAt(out.left, size_t(onset) + later, sweep, 600, &match);
    EXPECT_NEAR(frame, long(later % sweep.size()), 2) << later;
    EXPECT_GT(match, 0.999) << later;
  }
  EXPECT_EQ(Log(), "");
}
