// The OpenAL device on the null output: loading ".wav" and ".ogg" files whole and streamed,
// the messages of broken files, and the duplicates the device hands out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SoundFiles.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "engine/media/OpenALSoundDevice.h"
#include "engine/media/SoundManager.h"

namespace {

// The null output plays in real time without an audio device; chosen before the library's
// first call.
const bool kNullOutput = (setenv("ALSOFT_DRIVERS", "null", 0), true);

using namespace soundfiles;

class SoundLoadingTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetErrorState();
    ResetLog();
    g_LogTimeSuffix = false;
    device = std::make_unique<OpenALSoundDevice>(false);
    if (!device->isInitialized()) GTEST_SKIP() << "no OpenAL output";
  }
  void TearDown() override {
    device.reset();
    g_LogTimeSuffix = true;
  }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }
  static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  std::unique_ptr<OpenALSoundDevice> device;
};

}  // namespace

TEST_F(SoundLoadingTest, WavFilesOfEveryLayoutLoadWithTheirSizeAndLength) {
  struct Case {
    int channels, bits, rate;
    long frames;
  } cases[] = {{1, 8, 11025, 11025}, {1, 16, 22050, 11025}, {2, 8, 22050, 4410}, {2, 16, 44100, 22050}};
  for (const Case& c : cases) {
    const std::string name = "tone" + std::to_string(c.channels) + "_" + std::to_string(c.bits) + ".wav";
    WriteFile(name, WavBytes(c.channels, c.bits, c.rate, Tone(c.channels, c.frames, 440.0f, c.rate)));
    // The data names files the Windows way, in any letter case.
    const std::string dataName = "..\\" + std::filesystem::current_path().filename().string() + "\\" + name;
    ASSERT_TRUE(device->load(name.c_str(), dataName.c_str(), 4)) << name;
    EXPECT_EQ(device->getSize(name.c_str()), c.frames * c.channels * c.bits / 8) << name;
    EXPECT_NEAR(device->getLength(name.c_str()), double(c.frames) / c.rate, 1e-6) << name;
    const int id = device->play(name.c_str(), false, 0.0f, 1.0f, 1.0f, false, false);
    EXPECT_GE(id, 0) << name;
    EXPECT_TRUE(device->isPlaying(name.c_str(), id)) << name;
  }
  EXPECT_EQ(device->getTotalMemoryUsage(), 11025 + 22050 + 8820 + 88200);
  EXPECT_EQ(Log(), "");
}

TEST_F(SoundLoadingTest, OggFilesLoadWholeOrStreamed) {
  WriteFile("mono.ogg", OggBytes(1, 22050, Tone(1, 33075, 330.0f, 22050)));
  WriteFile("stereo.ogg", OggBytes(2, 44100, Tone(2, 44100, 330.0f, 44100)));
  ASSERT_TRUE(device->load("Mono", "MONO.OGG", 4));
  // Decoded whole: 16-bit samples of every frame.
  EXPECT_EQ(device->getSize("mono"), 33075 * 2);
  EXPECT_NEAR(device->getLength("mono"), 1.5, 1e-6);
  ASSERT_TRUE(device->loadStream("Music", "stereo.ogg"));
  EXPECT_EQ(device->getSize("music"), 0);  // a stream keeps no samples
  EXPECT_NEAR(device->getLength("music"), 1.0, 1e-3);
  EXPECT_TRUE(device->isLoaded("MUSIC"));
  // One duplicate of a stream at a time.
  const int id = device->play("music", true, 0.0f, 0.8f, 1.0f, false, true);
  ASSERT_GE(id, 0);
  EXPECT_EQ(device->play("music", false, 0.0f, 1.0f, 1.0f, false, true), -1);
  Sleep(250);
  const float position = device->getPosition("music", id);
  EXPECT_GT(position, 0.1f);
  EXPECT_LT(position, 1.0f);
  // Loading a name again keeps the first sound.
  EXPECT_TRUE(device->loadStream("music", "mono.ogg"));
  EXPECT_NEAR(device->getLength("music"), 1.0, 1e-3);
  EXPECT_EQ(Log(), "Warning:OpenALSoundDevice: loadStream: 'music' was already loaded.\n");
}

TEST_F(SoundLoadingTest, BrokenAndMissingFilesAreReportedByName) {
  // The format chunk and then the end: no data.
  WriteFile("truncated.wav", WavBytes(1, 16, 22050, Tone(1, 100, 440.0f, 22050)).substr(0, 36));
  WriteFile("odd.wav", WavBytes(1, 16, 22050, Tone(1, 100, 440.0f, 22050)).replace(22, 2, "\x05\x00", 2));
  // A data chunk that claims more bytes than the file has, far more.
  WriteFile("boast.wav", WavBytes(1, 16, 22050, Tone(1, 100, 440.0f, 22050)).replace(40, 4, "\x00\x00\x00\x90", 4));
  WriteFile("noise.wav", "this is no RIFF file at all");
  WriteFile("noise.ogg", "OggS but nothing a decoder reads");
  WriteFile("quad.ogg", OggBytes(4, 22050, Tone(4, 2205, 440.0f, 22050)));
  std::filesystem::create_directory("folder.wav");
  const char* names[] = {"truncated.wav", "odd.wav", "boast.wav", "noise.wav", "noise.ogg", "quad.ogg", "missing.ogg", "folder.wav"};
  for (const char* name : names) EXPECT_FALSE(device->load(name, name, 4)) << name;
  EXPECT_FALSE(device->loadStream("noise", "noise.ogg"));
  EXPECT_FALSE(device->loadStream("quad", "quad.ogg"));
  EXPECT_FALSE(device->loadStream("missing", "missing.ogg"));
  for (const char* name : names) EXPECT_FALSE(device->isLoaded(name)) << name;
  EXPECT_EQ(Log(),
            "Warning:OpenALSoundDevice: loadWav(truncated.wav) - alutLoadWAVFile: The sound data was corrupt or truncated\n"
            "Warning:OpenALSoundDevice: error while loading the file truncated.wav\n"
            "Warning:OpenALSoundDevice: loadWav(odd.wav) - alutLoadWAVFile: Unsupported mode within an otherwise usable file type\n"
            "Warning:OpenALSoundDevice: error while loading the file odd.wav\n"
            "Warning:OpenALSoundDevice: loadWav(boast.wav) - RIFF: a chunk runs past the end of the file\n"
            "Warning:OpenALSoundDevice: error while loading the file boast.wav\n"
            "Warning:OpenALSoundDevice: loadWav(noise.wav) - RIFF: not a RIFF WAVE file\n"
            "Warning:OpenALSoundDevice: error while loading the file noise.wav\n"
            "Warning:OpenALSoundDevice: loadOgg(noise.ogg) - ov_open_callbacks: not an Ogg Vorbis stream\n"
            "Warning:OpenALSoundDevice: error while loading the file noise.ogg\n"
            "Warning:OpenALSoundDevice: loadOgg(quad.ogg) - ov_info: only mono and stereo sounds play\n"
            "Warning:OpenALSoundDevice: error while loading the file quad.ogg\n"
            "Warning:OpenALSoundDevice: could not open file missing.ogg\n"
            "Warning:OpenALSoundDevice: error while loading the file missing.ogg\n"
            "Warning:OpenALSoundDevice: could not open file folder.wav\n"
            "Warning:OpenALSoundDevice: error while loading the file folder.wav\n"
            "Warning:OpenALSoundDevice: loadOggStreamed - ov_open_callbacks: not an Ogg Vorbis stream\n"
            "Warning:OpenALSoundDevice: error while loading the file noise.ogg\n"
            "Warning:OpenALSoundDevice: loadOggStreamed - ov_info: only mono and stereo sounds play\n"
            "Warning:OpenALSoundDevice: error while loading the file quad.ogg\n"
            "Warning:OpenALSoundDevice: could not open file missing.ogg\n"
            "Warning:OpenALSoundDevice: error while loading the file missing.ogg\n");
  // Each file is said once: the tries of the sounds' later plays fail without a word, so they
  // cannot fill the log up to its warning cap.
  const std::string said = Log();
  for (const char* name : names) EXPECT_FALSE(device->load(name, name, 4)) << name;
  EXPECT_FALSE(device->loadStream("noise", "noise.ogg"));
  EXPECT_FALSE(device->loadStream("missing", "missing.ogg"));
  EXPECT_EQ(Log(), said);
  // Unloading forgets them: a file mended meanwhile is read again.
  device->unload();
  WriteFile("noise.wav", WavBytes(1, 16, 22050, Tone(1, 100, 440.0f, 22050)));
  EXPECT_TRUE(device->load("noise.wav", "noise.wav", 4));
}

// A real header followed by 3 GB of zeros (a sparse file made here), with the RIFF size of
// the sound or one that claims the zeros too, and a file of many empty chunks: each is
// refused at once, naming the file.
TEST_F(SoundLoadingTest, WavFilesPaddedWithZerosAreRefusedAtOnce) {
  const std::string wav = WavBytes(1, 16, 22050, Tone(1, 100, 440.0f, 22050));
  const uintmax_t huge = uintmax_t(3) << 30;
  WriteFile("padded.wav", wav);
  std::filesystem::resize_file("padded.wav", huge);
  std::string claiming = wav;
  const uint32_t riff = uint32_t(huge - 8);
  for (int i = 0; i < 4; ++i) claiming[size_t(4 + i)] = char((riff >> (8 * i)) & 0xFF);
  WriteFile("claiming.wav", claiming);
  std::filesystem::resize_file("claiming.wav", huge);
  // 2,000 empty chunks before the samples.
  std::string empty = wav.substr(0, 36) + std::string(2000 * 8, 'x') + wav.substr(36);
  for (size_t at = 36; at < 36 + 2000 * 8; at += 8) empty.replace(at + 4, 4, std::string(4, '\0'));
  const uint32_t emptyRiff = uint32_t(empty.size() - 8);
  for (int i = 0; i < 4; ++i) empty[size_t(4 + i)] = char((emptyRiff >> (8 * i)) & 0xFF);
  WriteFile("empty.wav", empty);
  for (const char* name : {"padded.wav", "claiming.wav", "empty.wav"}) EXPECT_FALSE(device->load(name, name, 4)) << name;
  std::filesystem::remove("padded.wav");
  std::filesystem::remove("claiming.wav");
  EXPECT_EQ(Log(),
            "Warning:OpenALSoundDevice: loadWav(padded.wav) - RIFF: the file is far larger than its RIFF size\n"
            "Warning:OpenALSoundDevice: error while loading the file padded.wav\n"
            "Warning:OpenALSoundDevice: loadWav(claiming.wav) - RIFF: an empty chunk follows the data chunk\n"
            "Warning:OpenALSoundDevice: error while loading the file claiming.wav\n"
            "Warning:OpenALSoundDevice: loadWav(empty.wav) - RIFF: too many chunks\n"
            "Warning:OpenALSoundDevice: error while loading the file empty.wav\n");
}

TEST_F(SoundLoadingTest, DuplicatesUpToTheLimitAndAgainOnceOneHasStopped) {
  WriteFile("step.wav", WavBytes(1, 16, 22050, Tone(1, 22050, 200.0f, 22050)));
  ASSERT_TRUE(device->load("Step", "step.wav", 4));
  device->setLogging(1);
  ResetLog();
  std::vector<int> ids;
  // Names are the same whatever their letter case.
  for (const char* name : {"step", "STEP", "Step", "sTeP"}) ids.push_back(device->play(name, false, 0.0f, 1.0f, 1.0f, false, false));
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(device->play("step", false, 0.0f, 1.0f, 1.0f, false, false), -1);
  device->stop("step", 2);
  device->stop("step", -1);  // nothing, and nothing reported
  device->stop("step", 9);
  // The stopped duplicate still counts until the next play removes it.
  EXPECT_TRUE(device->isPlaying("step", 2));
  EXPECT_EQ(device->play("step", false, 0.0f, 1.0f, 1.0f, false, false), 5);
  EXPECT_FALSE(device->isPlaying("step", 2));
  EXPECT_TRUE(device->isPlaying("step", -1));
  device->pause("step", 3);
  EXPECT_TRUE(device->isPaused("step", 3));
  EXPECT_FALSE(device->isPaused("step", 4));
  device->unpause("step", 3);
  EXPECT_FALSE(device->isPaused("step", 3));
  EXPECT_EQ(Log(),
            "play resource 'step', dupl:1, start:0.00, volume:1.00, pitch:1.00\n"
            "play resource 'STEP', dupl:2, start:0.00, volume:1.00, pitch:1.00\n"
            "play resource 'Step', dupl:3, start:0.00, volume:1.00, pitch:1.00\n"
            "play resource 'sTeP', dupl:4, start:0.00, volume:1.00, pitch:1.00\n"
            "maximum of duplicates reached for resource 'step'\n"
            "stop resource 'step', duplicate 2\n"
            "Warning:OpenALSoundDevice: stop: resource 'step' invalid resourceDupl ID\n"
            "delete unused resource 'step', duplicate 2\n"
            "play resource 'step', dupl:5, start:0.00, volume:1.00, pitch:1.00\n"
            "pause resource 'step', duplicate 3\n"
            "unpause resource 'step', duplicate 3\n");
}

TEST_F(SoundLoadingTest, GeneralSourcesRunOutWhileTheReservedOnesStayFree) {
  WriteFile("hum.wav", WavBytes(1, 16, 22050, Tone(1, 22050, 100.0f, 22050)));
  ASSERT_TRUE(device->load("hum", "hum.wav", 100));
  for (int i = 0; i < 27; ++i) ASSERT_GE(device->play("hum", false, 0.0f, 1.0f, 1.0f, false, false), 0) << i;
  EXPECT_EQ(device->play("hum", false, 0.0f, 1.0f, 1.0f, false, false), -1);
  for (int i = 0; i < 5; ++i) EXPECT_GE(device->play("hum", false, 0.0f, 1.0f, 1.0f, false, true), 0) << i;
  EXPECT_EQ(device->play("hum", false, 0.0f, 1.0f, 1.0f, false, true), -1);
  EXPECT_EQ(Log(),
            "Warning:OpenALSoundDevice: there is no source available.\n"
            "Warning:OpenALSoundDevice: there is no source available.\n");
}

TEST_F(SoundLoadingTest, LoopedPlaysStartWithinTheSound) {
  WriteFile("two.wav", WavBytes(1, 16, 22050, Tone(1, 44100, 100.0f, 22050)));
  ASSERT_TRUE(device->load("two", "two.wav", 8));
  struct Case {
    float start, expected;
  } cases[] = {{7.5f, 1.5f}, {-0.5f, 1.5f}, {-2.5f, 1.5f}, {0.25f, 0.25f}};
  for (const Case& c : cases) {
    const int id = device->play("two", true, c.start, 1.0f, 1.0f, false, false);
    ASSERT_GE(id, 0);
    // The null output plays on in real time: a little later than the start.
    const float position = device->getPosition("two", id);
    EXPECT_GE(position, c.expected - 0.01f) << c.start;
    EXPECT_LT(position, c.expected + 0.2f) << c.start;
    device->stop("two", id);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(SoundLoadingTest, AutoUnloadedSoundsGoAfterTheirLastPlay) {
  WriteFile("blip.wav", WavBytes(1, 16, 22050, Tone(1, 441, 800.0f, 22050)));
  WriteFile("other.wav", WavBytes(1, 16, 22050, Tone(1, 441, 600.0f, 22050)));
  ASSERT_TRUE(device->load("blip", "blip.wav", 4));
  ASSERT_TRUE(device->load("other", "other.wav", 4));
  ASSERT_GE(device->play("blip", false, 0.0f, 1.0f, 1.0f, true, false), 0);
  device->setLogging(1);
  Sleep(150);
  ASSERT_GE(device->play("other", false, 0.0f, 1.0f, 1.0f, false, false), 0);
  EXPECT_FALSE(device->isLoaded("blip"));
  EXPECT_TRUE(device->isLoaded("other"));
  EXPECT_EQ(device->play("blip", false, 0.0f, 1.0f, 1.0f, false, false), -1);
  EXPECT_EQ(Log(),
            "delete unused resource 'blip', duplicate 1\n"
            "auto unload 'blip'\n"
            "resource 'blip' unloaded\n"
            "play resource 'other', dupl:2, start:0.00, volume:1.00, pitch:1.00\n"
            "Warning:OpenALSoundDevice: resource 'blip' not found\n");
}

// A stream shorter than one refill has decoded its end when play has filled its buffers; it
// still plays that out, and a play of another sound meanwhile must not cut it off.
TEST_F(SoundLoadingTest, AStreamPlaysToItsEndThoughItsDecoderEndedAtTheStart) {
  WriteFile("short.ogg", OggBytes(1, 22050, Tone(1, 6615, 300.0f, 22050)));
  WriteFile("click.wav", WavBytes(1, 16, 22050, Tone(1, 220, 900.0f, 22050)));
  ASSERT_TRUE(device->loadStream("short", "short.ogg"));
  ASSERT_TRUE(device->load("click", "click.wav", 4));
  const int id = device->play("short", false, 0.0f, 1.0f, 1.0f, false, true);
  ASSERT_GE(id, 0);
  Sleep(50);
  ASSERT_GE(device->play("click", false, 0.0f, 1.0f, 1.0f, false, false), 0);
  EXPECT_TRUE(device->isPlaying("short", id));
  Sleep(100);
  EXPECT_GT(device->getPosition("short", id), 0.1f);
  // Played out (0.3 s): the next play removes it, and the stream plays again.
  Sleep(400);
  ASSERT_GE(device->play("click", false, 0.0f, 1.0f, 1.0f, false, false), 0);
  EXPECT_FALSE(device->isPlaying("short", -1));
  EXPECT_GE(device->play("short", false, 0.0f, 1.0f, 1.0f, false, true), 0);
  EXPECT_EQ(Log(), "");
}

// A decoder error in the first buffers, which the play fills at once, is reported and stops
// that stream; the play returns to its caller.
TEST_F(SoundLoadingTest, ADecoderErrorAtTheStartOfAStreamStopsItWithItsMessage) {
  std::string bytes = OggBytes(2, 44100, Tone(2, 44100 * 6, 250.0f, 44100));
  // A page in the first two seconds goes missing: the decoder meets the gap while the play
  // fills its two buffers.
  const size_t page = bytes.find("OggS", bytes.size() / 4);
  const size_t next = bytes.find("OggS", page + 4);
  ASSERT_NE(next, std::string::npos);
  bytes.erase(page, next - page);
  WriteFile("spoilt.ogg", bytes);
  ASSERT_TRUE(device->loadStream("spoilt", "spoilt.ogg"));
  int id = -2;
  EXPECT_EQ(ErrorOf([&] { id = device->play("spoilt", false, 0.0f, 1.0f, 1.0f, false, true); }), "");
  EXPECT_EQ(Log(), "Error:OpenALSoundStreamResource: spoilt: error while streaming file\n");
  // The other sounds go on.
  WriteFile("click.wav", WavBytes(1, 16, 22050, Tone(1, 220, 900.0f, 22050)));
  ASSERT_TRUE(device->load("click", "click.wav", 4));
  EXPECT_GE(device->play("click", false, 0.0f, 1.0f, 1.0f, false, false), 0);
}

// A decoder error on the update thread is reported and stops that stream; the program and
// the other sounds go on.
TEST_F(SoundLoadingTest, ADecoderErrorWhileStreamingStopsTheStreamWithItsMessage) {
  std::string bytes = OggBytes(2, 44100, Tone(2, 44100 * 6, 250.0f, 44100));
  // A page after the first three seconds goes missing: past the two buffers that play fills,
  // the decoder meets the gap in the page sequence on the first refill.
  const size_t page = bytes.find("OggS", bytes.size() * 11 / 20);
  const size_t next = bytes.find("OggS", page + 4);
  ASSERT_NE(next, std::string::npos);
  bytes.erase(page, next - page);
  WriteFile("spoilt.ogg", bytes);
  ASSERT_TRUE(device->loadStream("spoilt", "spoilt.ogg"));
  const int id = device->play("spoilt", false, 0.0f, 1.0f, 1.0f, false, true);
  ASSERT_GE(id, 0);
  Sleep(2500);
  EXPECT_EQ(Log(), "Error:OpenALSoundStreamResource: spoilt: error while streaming file\n");
  EXPECT_FALSE(device->isPaused("spoilt", id));
  // Stopped there: the next play removes it.
  WriteFile("click.wav", WavBytes(1, 16, 22050, Tone(1, 220, 900.0f, 22050)));
  ASSERT_TRUE(device->load("click", "click.wav", 4));
  ASSERT_GE(device->play("click", false, 0.0f, 1.0f, 1.0f, false, false), 0);
  EXPECT_FALSE(device->isPlaying("spoilt", -1));
}
