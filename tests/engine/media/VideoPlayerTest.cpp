#include "engine/media/RVM_VideoPlayerEnhanced.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../gfx/GfxTestSupport.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "engine/media/SlideShowPlayer.h"
#include "engine/media/ffmpeg/FFmpegVideoDecoder.h"
#include "platform/fs/PathResolver.h"

namespace {

const std::string kDemoIntro = std::string(BRASK_BUILD_DATA_DIR) + "/sequences/Seq1_Intro.wmv";
constexpr int kIntroWidth = 320, kIntroHeight = 240;
// The pictures are compared after a lossy codec's round trip through the same decoder; the
// tolerance allows for a decoder build that rounds differently.
constexpr int kFrameTolerance = 6;

class VideoPlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    RVM_ResetReportState();
    ResetErrorState();
    ResetLog();
    std::filesystem::remove("logfile.txt");
    g_LogTimeSuffix = false;
    UseFFmpegVideoDecoder();
  }
  void TearDown() override {
    SoundManager::SetOpenALDeviceFactory(nullptr);
    SoundManager::DestroyInstance();
    SetVideoDecoderFactory(nullptr);
    g_LogTimeSuffix = true;
  }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }
  // The demo's intro as <folder>\<name>.wmv of the run folder.
  static void CopyIntro(const std::string& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(kDemoIntro, folder + "/" + name + ".wmv",
                               std::filesystem::copy_options::overwrite_existing);
  }
};

// A sound device that records what the player asks of it and plays one track whose position
// the test sets.
class TrackDevice : public NoSoundDevice {
 public:
  bool load(const char* name, const char*, int) override { return Note("load", name), loads; }
  bool loadStream(const char* name, const char*) override { return Note("loadStream", name), loads; }
  bool loadSoundTrack(const char* name, std::unique_ptr<VideoDecoder> track) override {
    if (!takesSoundTracks) return false;
    Note("loadSoundTrack", name, " " + std::to_string(track->GetSoundRate()));
    return true;
  }
  void unloadResource(const char* name) override { Note("unload", name); }
  int play(const char* name, bool loop, float start, float volume, float, bool, bool) override {
    Note("play", name, loop ? " loop" : "");
    playedFrom = start;
    playedVolume = volume;
    paused = false;
    return 7;
  }
  void stop(const char* name, int duplicate) override { Note("stop", name, " " + std::to_string(duplicate)); }
  void pause(const char* name, int duplicate) override {
    Note("pause", name, " " + std::to_string(duplicate));
    paused = true;
  }
  void unpause(const char* name, int duplicate) override {
    Note("unpause", name, " " + std::to_string(duplicate));
    paused = false;
  }
  void setPosition(const char* name, int duplicate, float position) override {
    Note("setPosition", name, " " + std::to_string(duplicate) + " " + std::to_string(int(position * 10.0f + 0.5f)));
    trackPosition = position;
  }
  void setVolume(const char* name, int duplicate, float volume) override {
    Note("setVolume", name, " " + std::to_string(duplicate) + " " + std::to_string(int(volume * 100.0f + 0.5f)));
  }
  float getPosition(const char*, int) override { return trackPosition; }
  bool isPaused(const char*, int) override { return paused; }
  bool isPlaying(const char*, int) override { return true; }
  bool isLoaded(const char*) override { return true; }
  double getLength(const char*) override { return 4.0; }

  void Note(const char* what, const char* name, const std::string& more = "") {
    calls += std::string(what) + " " + name + more + "\n";
  }
  std::string calls;
  bool loads = true;
  bool takesSoundTracks = false;  // plays a video's own sound track (loadSoundTrack)
  float playedVolume = -1.0f;
  bool paused = false;
  float trackPosition = 0.0f;
  float playedFrom = -1.0f;
};
TrackDevice* g_TrackDevice = nullptr;

void InstallTrackDevice() {
  SoundManager::SetOpenALDeviceFactory([](bool) -> SoundDevice* { return g_TrackDevice = new TrackDevice; });
  SoundManager::Instance()->SetDevice(1, false);
  ASSERT_EQ(SoundManager::Instance()->deviceKind, 1);
}

// The pictures of the demo's intro at 0.0, 0.6, 2.0 and 3.5 seconds.
struct StoredFrame {
  double time;
  const char* image;
};
constexpr StoredFrame kIntroFrames[] = {
    {0.0, "intro_0_0"}, {0.6, "intro_0_6"}, {2.0, "intro_2_0"}, {3.5, "intro_3_5"}};

std::string StoredImage(const char* name) { return std::string(BRASK_TEST_DATA) + "/" + name; }

}  // namespace

TEST_F(VideoPlayerTest, TheDemoIntroDecodesToItsStoredPicturesInOrderAndAfterASeek) {
  std::string error;
  std::unique_ptr<VideoDecoder> decoder = CreateVideoDecoder();
  ASSERT_TRUE(decoder);
  ASSERT_TRUE(decoder->Open(kDemoIntro.c_str(), error)) << error;
  EXPECT_EQ(decoder->GetWidth(), kIntroWidth);
  EXPECT_EQ(decoder->GetHeight(), kIntroHeight);
  EXPECT_NEAR(decoder->GetDuration(), 4.0, 0.05);
  // In order: the first picture at or after each time.
  std::vector<uint32_t> pixels;
  double time = -1.0;
  int pictures = 0;
  for (const StoredFrame& frame : kIntroFrames) {
    while (time < frame.time - 0.001) {
      ASSERT_TRUE(decoder->NextFrame(pixels, time)) << "ends before " << frame.time;
      ++pictures;
    }
    EXPECT_NEAR(time, frame.time, 0.021);
    ExpectStoredImage(StoredImage(frame.image), pixels, kIntroWidth, kIntroHeight, kFrameTolerance);
  }
  while (decoder->NextFrame(pixels, time)) ++pictures;
  EXPECT_EQ(pictures, 100);  // four seconds at 25 pictures a second
  EXPECT_FALSE(decoder->NextFrame(pixels, time));
  // Seeking backwards and forwards gives the same pictures.
  for (int i : {2, 0, 3, 1}) {
    const StoredFrame& frame = kIntroFrames[i];
    ASSERT_TRUE(decoder->Seek(frame.time));
    ASSERT_TRUE(decoder->NextFrame(pixels, time));
    EXPECT_NEAR(time, frame.time, 0.021);
    ExpectStoredImage(StoredImage(frame.image), pixels, kIntroWidth, kIntroHeight, kFrameTolerance);
  }
}

TEST_F(VideoPlayerTest, ThePlayerHandsItsPicturesOverInTimeAndStopsAndRewindsAtTheEnd) {
  CopyIntro("sequences", "Seq1_Intro");
  RVM_VideoPlayerEnhanced player;
  ASSERT_EQ(player.Open("sequences\\Seq1_Intro.wmv", 8), 1) << Log();
  EXPECT_TRUE(player.IsOpen());
  EXPECT_EQ(player.GetVideoWidth(), kIntroWidth);
  EXPECT_EQ(player.GetVideoHeight(), kIntroHeight);
  EXPECT_NEAR(player.GetDuration(), 4.0, 0.05);
  EXPECT_EQ(player.GetPosition(), 0.0);  // not running: the clock stands
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(player.GetPosition(), 0.0);
  // From 3.5 s to the end: the pictures come one after the other as the clock reaches them.
  EXPECT_EQ(player.SetPosition(3.5, false), 1);
  // The player's clock runs from Run(): the half second to the end is measured from there, not
  // from after the picture check below, which takes a while on a loaded machine.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(player.Run(), 1);
  ASSERT_NE(player.GetPresenter(), nullptr);
  EXPECT_TRUE(player.GetPresenter()->IsFrameWaiting());
  ExpectStoredImage(StoredImage("intro_3_5"), player.GetPresenter()->GetWaitingPixels(), kIntroWidth, kIntroHeight,
                    kFrameTolerance);
  // A game thread that comes late finds the next pictures due at once: each is handed over
  // without waiting for the one after it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int frames = 1, result = 0;
  for (int i = 0; i < 200 && (result = player.WaitForFrame()) == 1; ++i) ++frames;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(result, 0);  // the end of the video stops the player
  EXPECT_GE(frames, 10);
  EXPECT_LE(frames, 14);
  EXPECT_GE(seconds, 0.4);
  EXPECT_LT(seconds, 3.0);
  EXPECT_FALSE(player.IsRunning());
  EXPECT_EQ(player.GetPosition(), 0.0);  // and rewinds it
  // Looped, the video goes on from its start.
  player.SetLoop(true);
  player.SetPosition(3.8, false);
  ASSERT_EQ(player.Run(), 1);
  for (int i = 0; i < 15; ++i) ASSERT_EQ(player.WaitForFrame(), 1) << i;
  EXPECT_TRUE(player.IsRunning());
  EXPECT_LT(player.GetPosition(), 1.0);
  // Paused, the clock stands and no picture comes; run again, it goes on from there.
  player.Pause();
  const double paused = player.GetPosition();
  EXPECT_EQ(player.WaitForFrame(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(player.GetPosition(), paused);
  ASSERT_EQ(player.Run(), 1);
  EXPECT_GE(player.GetPosition(), paused);
  EXPECT_LT(player.GetPosition(), paused + 0.3);
  player.Close();
  EXPECT_FALSE(player.IsOpen());
  EXPECT_EQ(player.GetPosition(), -1.0);
  EXPECT_EQ(Log(), "");
}

TEST_F(VideoPlayerTest, PositionsClampToTheVideoAndTheVolumeGoesToTheVideosOwnLevel) {
  CopyIntro("sequences", "clip");
  RVM_VideoPlayerEnhanced player;
  ASSERT_EQ(player.Open("sequences/clip.wmv", 0), 1);
  player.SetPosition(9.0, false);
  EXPECT_NEAR(player.GetPosition(), player.GetDuration(), 1e-9);
  player.SetPosition(-2.0, false);
  EXPECT_EQ(player.GetPosition(), 0.0);
  player.SetPosition(1.5, false);
  player.SetPosition(0.5, true);
  EXPECT_NEAR(player.GetPosition(), 2.0, 1e-9);
  EXPECT_EQ(player.GetMediaPosition(), 20000000);
  struct Case {
    float volume;
    int level;
  } cases[] = {{0.0f, -10000}, {-1.0f, -10000}, {0.5f, -1500}, {1.0f, 0}, {2.0f, 0}};
  for (const Case& c : cases) {
    player.SetVolume(c.volume);
    EXPECT_EQ(player.GetOwnVolume(), c.level) << c.volume;
  }
}

TEST_F(VideoPlayerTest, AVideoThatIsMissingOrBrokenIsReportedWithItsNameAndTheReason) {
  WriteWholeFile("sequences/empty.wmv", "");
  WriteWholeFile("sequences/text.wmv", std::string(3000, 'x'));
  // A pipe in place of a video: refused at once, not waited on.
  ASSERT_EQ(::mkfifo("sequences/pipe.wmv", 0600), 0);
  // The demo's intro followed by 3 GB (a sparse file: only its length matters).
  std::filesystem::copy_file(kDemoIntro, "sequences/huge.wmv", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::resize_file("sequences/huge.wmv", 3ull << 30);
  const char* names[] = {"sequences\\none.wmv", "sequences\\empty.wmv", "sequences\\text.wmv",
                         "sequences\\pipe.wmv", "sequences\\huge.wmv"};
  for (const char* name : names) {
    ResetLog();
    RVM_VideoPlayerEnhanced player;
    EXPECT_EQ(player.Open(name, 8), 0) << name;
    const std::string log = Log();
    EXPECT_EQ(log.rfind(std::string("Video '") + name + "' does not play: ", 0), 0u) << log;
    if (std::strstr(name, "pipe")) {
      EXPECT_EQ(log.rfind(std::string("Video '") + name + "' does not play: cannot open the file (Not a regular file)\n", 0), 0u) << log;
    }
    EXPECT_NE(log.find(std::string("\nWarning:RVM_VideoPlayerOverlayBase: RenderFile '") + name + "' failed\n"),
              std::string::npos)
        << log;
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
  }
  EXPECT_NE(Log().find("the file is larger than 2 GiB"), std::string::npos) << Log();
  std::filesystem::remove("sequences/huge.wmv");
  // Without a decoder (the dedicated server) and with a name too long for the player, no
  // video opens either.
  SetVideoDecoderFactory(nullptr);
  CopyIntro("sequences", "Seq1_Intro");
  ResetLog();
  RVM_VideoPlayerEnhanced player;
  EXPECT_EQ(player.Open("sequences\\Seq1_Intro.wmv", 8), 0);
  EXPECT_EQ(Log(),
            "Video 'sequences\\Seq1_Intro.wmv' does not play: no video decoder in this program\n"
            "Warning:RVM_VideoPlayerOverlayBase: RenderFile 'sequences\\Seq1_Intro.wmv' failed\n");
  std::string longName(2000, 'v');
  EXPECT_EQ(player.Open(longName.c_str(), 0), 0);
}

TEST_F(VideoPlayerTest, ACutVideoPlaysWhatItHoldsAndEnds) {
  std::ifstream in(kDemoIntro, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Case {
    const char* name;
    size_t bytes;
    const char* log;
  } cases[] = {{"sequences\\head.wmv", 2000,
                "Warning:RVM_VideoPlayerOverlayBase: Can not determine video duration of file 'sequences\\head.wmv'\n"},
               {"sequences\\half.wmv", whole.size() / 2,
                "Warning:RVM_VideoPlayerOverlayBase: Can not determine video duration of file 'sequences\\half.wmv'\n"}};
  for (const Case& c : cases) {
    std::string file = c.name;
    file.replace(file.find('\\'), 1, "/");
    WriteWholeFile(file, whole.substr(0, c.bytes));
    ResetLog();
    RVM_VideoPlayerEnhanced player;
    ASSERT_EQ(player.Open(c.name, 0), 1) << c.name;
    player.Run();
    int frames = 0;
    while (frames < 200 && player.WaitForFrame() == 1) ++frames;
    EXPECT_LT(frames, 100) << c.name;
    EXPECT_FALSE(player.IsRunning()) << c.name;
    EXPECT_EQ(Log(), c.log);
  }
}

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

TEST_F(VideoPlayerTest, SubtitlesComeFromTheDatabaseInTheLanguageFolderByTheVideosTime) {
  CopyIntro("sequences", "clip");
  MakeDatabase("sequences/english/clip.db",
               "CREATE TABLE subtitle (start REAL, \"end\" REAL, text TEXT);"
               "INSERT INTO subtitle VALUES (5.0, 6.0, 'text B');"
               "INSERT INTO subtitle VALUES (1.0, 3.0, 'text A');"
               "INSERT INTO subtitle VALUES (6.3, 6.4, 'text C');");
  RVM_VideoPlayerEnhanced player;
  player.SetLanguageFolder("english");
  ASSERT_EQ(player.Open("sequences\\clip.wmv", 0), 1);
  ASSERT_TRUE(player.AreSubtitlesOpen());
  const double duration = player.GetDuration();
  struct Case {
    double t;
    const char* text;
    double start, end;
  } cases[] = {{0.5, "", 0.5, 1.0},       {1.2, "text A", 1.0, 3.0}, {2.9, "text A", 1.0, 3.0},
               {3.5, "", 3.5, 5.0},       {5.0, "text B", 5.0, 6.0}, {6.5, "", 6.5, duration},
               {6.3, "text C", 6.3, 6.4},  // a start that is no float: the row still holds it
               {0.0, "", 0.0, 1.0}};
  for (const Case& c : cases) {
    player.LookUpSubtitle(c.t);
    EXPECT_EQ(Narrow(player.GetSubtitleText()), c.text) << c.t;
    EXPECT_NEAR(player.GetSubtitleStart(), c.start, 1e-6) << c.t;
    EXPECT_NEAR(player.GetSubtitleEnd(), c.end, 1e-6) << c.t;
  }
  player.Close();
  EXPECT_FALSE(player.AreSubtitlesOpen());
  // Without the language folder only the database beside the video counts: none here.
  RVM_VideoPlayerEnhanced plain;
  ASSERT_EQ(plain.Open("sequences\\clip.wmv", 0), 1);
  EXPECT_FALSE(plain.AreSubtitlesOpen());
  // A database without the table: no subtitle until the time leaves the video's end.
  MakeDatabase("sequences/english/clip.db", "CREATE TABLE other (a);");
  ASSERT_EQ(player.Open("sequences\\clip.wmv", 0), 1);
  ResetLog();
  player.LookUpSubtitle(1.2);
  EXPECT_EQ(Narrow(player.GetSubtitleText()), "");
  EXPECT_NEAR(player.GetSubtitleEnd(), duration, 1e-6);
  EXPECT_NE(Log().find("no such table: subtitle"), std::string::npos) << Log();
}

TEST_F(VideoPlayerTest, TheDemoIntrosSubtitleShowsAtItsTime) {
  CopyIntro("sequences", "Seq1_Intro");
  std::filesystem::create_directories("sequences/en");
  std::filesystem::copy_file(std::string(BRASK_BUILD_DATA_DIR) + "/sequences/en/Seq1_Intro.db", "sequences/en/Seq1_Intro.db",
                             std::filesystem::copy_options::overwrite_existing);
  RVM_VideoPlayerEnhanced player;
  player.SetLanguageFolder("en\\");
  ASSERT_EQ(player.Open("sequences/Seq1_Intro.wmv", 8), 1);
  ASSERT_TRUE(player.AreSubtitlesOpen());
  player.LookUpSubtitle(0.2);
  EXPECT_EQ(Narrow(player.GetSubtitleText()), "");
  EXPECT_NEAR(player.GetSubtitleEnd(), 0.5, 1e-6);
  player.LookUpSubtitle(2.0);
  EXPECT_EQ(Narrow(player.GetSubtitleText()), "The old well of the village has run dry.");
  player.LookUpSubtitle(3.6);
  EXPECT_EQ(Narrow(player.GetSubtitleText()), "");
  EXPECT_EQ(Log().find("Seq1_Intro"), std::string::npos) << Log();
}

TEST_F(VideoPlayerTest, TheTrackBesideTheVideoPlaysFromThePictureAndIsKeptInStep) {
  CopyIntro("sequences", "clip");
  WriteWholeFile("sequences/clip.ogg", "track");  // the device is the test's: any bytes do
  InstallTrackDevice();
  RVM_VideoPlayerEnhanced player;
  player.SetLanguageFolder("english");
  player.SetStreamTrack(false);
  ASSERT_EQ(player.Open("sequences\\clip.wmv", 0), 1);
  EXPECT_EQ(player.GetTrackName(), String("sequences\\clip.ogg"));
  EXPECT_EQ(player.GetOwnVolume(), -10000);  // the track replaces the video's own sound
  EXPECT_EQ(g_TrackDevice->calls, "load sequences\\clip.ogg\n");
  g_TrackDevice->calls.clear();
  player.SetPosition(1.0, false);
  ASSERT_EQ(player.Run(), 1);
  EXPECT_EQ(player.GetTrackDuplicate(), 7);
  EXPECT_EQ(g_TrackDevice->calls, "play sequences\\clip.ogg\n");
  // From the picture's position: 1.0 s and the moment until the first picture came.
  EXPECT_GE(g_TrackDevice->playedFrom, 1.0f);
  EXPECT_LT(g_TrackDevice->playedFrom, 1.5f);
  // Pause and run again resume the same track without playing it anew.
  g_TrackDevice->calls.clear();
  player.Pause();
  ASSERT_EQ(player.Run(), 1);
  EXPECT_EQ(player.GetTrackDuplicate(), 7);
  EXPECT_EQ(g_TrackDevice->calls, "pause sequences\\clip.ogg 7\nunpause sequences\\clip.ogg 7\n");
  // In step within 0.2 s; out of step, the sixth check in a row moves the track.
  player.Pause();
  g_TrackDevice->paused = false;
  g_TrackDevice->trackPosition = float(player.GetPosition()) + 0.2f;
  EXPECT_EQ(player.SyncTrack(), 1);  // the first call starts the timer
  std::this_thread::sleep_for(std::chrono::milliseconds(1020));
  EXPECT_EQ(player.SyncTrack(), 1);
  EXPECT_EQ(player.GetSyncMisses(), 0);
  g_TrackDevice->trackPosition = float(player.GetPosition()) + 0.3f;
  g_TrackDevice->calls.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(1020));
  for (int miss = 1; miss <= 6; ++miss) {
    EXPECT_EQ(player.SyncTrack(), 0) << miss;
    EXPECT_EQ(player.GetSyncMisses(), miss == 6 ? 0 : miss);
    EXPECT_EQ(player.SyncTrack(), 1) << "no check within 0.2 s";
    std::this_thread::sleep_for(std::chrono::milliseconds(210));
  }
  EXPECT_EQ(g_TrackDevice->calls,
            "setPosition sequences\\clip.ogg 7 " + std::to_string(int(player.GetPosition() * 10.0 + 0.5)) + "\n");
  // Closing stops and unloads the track.
  g_TrackDevice->calls.clear();
  player.Close();
  EXPECT_EQ(g_TrackDevice->calls, "stop sequences\\clip.ogg 7\nunload sequences\\clip.ogg\n");
  EXPECT_EQ(player.GetTrackName(), String(""));
  // A track that does not load leaves the video to play without one.
  g_TrackDevice->loads = false;
  ASSERT_EQ(player.Open("sequences\\clip.wmv", 0), 1);
  EXPECT_EQ(player.GetTrackName(), String(""));
  EXPECT_EQ(player.GetOwnVolume(), 0);
}

TEST_F(VideoPlayerTest, TheVideosOwnSoundPlaysPausesMovesAndStopsWithThePicture) {
  CopyIntro("sequences", "clip");
  InstallTrackDevice();
  TrackDevice& device = *g_TrackDevice;
  device.takesSoundTracks = true;
  RVM_VideoPlayerEnhanced player;
  ASSERT_EQ(player.Open("sequences\\clip.wmv", 0), 1);
  EXPECT_EQ(player.GetOwnSoundName(), String("sequences\\clip.wmv"));
  EXPECT_EQ(device.calls, "loadSoundTrack sequences\\clip.wmv 22050\n");
  // Before it plays, the volume and the position are kept for the play.
  device.calls.clear();
  player.SetVolume(0.5f);
  player.SetPosition(1.0, false);
  EXPECT_EQ(device.calls, "");
  ASSERT_EQ(player.Run(), 1);
  EXPECT_EQ(player.GetOwnSoundDuplicate(), 7);
  EXPECT_EQ(device.calls, "play sequences\\clip.wmv\n");
  EXPECT_GE(device.playedFrom, 1.0f);
  EXPECT_LT(device.playedFrom, 1.5f);
  EXPECT_NEAR(device.playedVolume, std::pow(10.0f, -1500.0f / 2000.0f), 1e-5f);
  // Pause and run resume the same sound.
  device.calls.clear();
  player.Pause();
  ASSERT_EQ(player.Run(), 1);
  EXPECT_EQ(device.calls, "pause sequences\\clip.wmv 7\nunpause sequences\\clip.wmv 7\n");
  // The volume goes to the playing sound; a seek starts it again at the new position.
  device.calls.clear();
  player.SetVolume(0.0f);
  player.SetPosition(3.0, false);
  EXPECT_EQ(device.calls, "setVolume sequences\\clip.wmv 7 0\nstop sequences\\clip.wmv 7\nplay sequences\\clip.wmv\n");
  EXPECT_NEAR(device.playedFrom, 3.0f, 0.2f);
  EXPECT_EQ(device.playedVolume, 0.0f);
  // A seek while paused moves it at the next run.
  device.calls.clear();
  player.Pause();
  player.SetPosition(0.5, false);
  EXPECT_EQ(device.calls, "pause sequences\\clip.wmv 7\nstop sequences\\clip.wmv 7\n");
  EXPECT_EQ(player.GetOwnSoundDuplicate(), -1);
  device.calls.clear();
  ASSERT_EQ(player.Run(), 1);
  EXPECT_EQ(device.calls, "play sequences\\clip.wmv\n");
  EXPECT_NEAR(device.playedFrom, 0.5f, 0.2f);
  // A looped video that ends starts its sound again from the beginning.
  player.SetLoop(true);
  player.SetPosition(player.GetDuration() - 0.1, false);
  device.calls.clear();
  for (int i = 0; i < 100 && device.calls.empty(); ++i) player.WaitForFrame();
  EXPECT_EQ(device.calls, "stop sequences\\clip.wmv 7\nplay sequences\\clip.wmv\n");
  EXPECT_LT(device.playedFrom, 0.3f);
  player.SetLoop(false);
  device.calls.clear();
  player.Stop();
  EXPECT_EQ(device.calls, "stop sequences\\clip.wmv 7\n");
  EXPECT_EQ(player.GetOwnSoundDuplicate(), -1);
  device.calls.clear();
  player.Close();
  EXPECT_EQ(device.calls, "unload sequences\\clip.wmv\n");
  EXPECT_EQ(player.GetOwnSoundName(), String(""));
  // A video without sound loads none and says nothing.
  std::filesystem::copy_file(std::string(BRASK_BUILD_DATA_DIR) + "/sequences/credits.wmv", "sequences/silent.wmv",
                             std::filesystem::copy_options::overwrite_existing);
  device.calls.clear();
  ASSERT_EQ(player.Open("sequences\\silent.wmv", 0), 1);
  ASSERT_EQ(player.Run(), 1);
  EXPECT_EQ(device.calls, "");
  EXPECT_EQ(player.GetOwnSoundName(), String(""));
  EXPECT_EQ(Log(), "");
}

// The intro with its sound track's codec tag changed to one no decoder knows: the pictures
// play on, silent, after a warning that names the file.
TEST_F(VideoPlayerTest, ABrokenSoundTrackIsAWarningAndThePicturesPlayOnSilently) {
  std::string bytes = ReadWholeFile(kDemoIntro);
  // The track's format record: WMA 2 (0x0161), one channel, 22,050 samples a second.
  const std::string format("\x61\x01\x01\x00\x22\x56\x00\x00", 8);
  const size_t at = bytes.find(format);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 2, "\x77\x77");
  std::filesystem::create_directories("sequences");
  WriteWholeFile("sequences/broken.wmv", bytes);
  InstallTrackDevice();
  g_TrackDevice->takesSoundTracks = true;
  RVM_VideoPlayerEnhanced player;
  ASSERT_EQ(player.Open("sequences\\broken.wmv", 0), 1);
  EXPECT_EQ(Log().rfind("Warning:RVM_VideoPlayerOverlayBase: Video 'sequences\\broken.wmv' plays without its sound track: ", 0),
            0u)
      << Log();
  EXPECT_EQ(player.GetOwnSoundName(), String(""));
  ASSERT_EQ(player.Run(), 1);
  EXPECT_EQ(player.WaitForFrame(), 1);
  EXPECT_EQ(g_TrackDevice->calls, "");
}

TEST(VideoVolumeTest, AVolumeLevelInHundredthsOfADecibelGivesItsGain) {
  struct Case {
    int level;
    float gain;
  } cases[] = {{-20000, 0.0f}, {-10000, 0.0f}, {-3000, 0.0316228f}, {-1500, 0.177828f}, {-2000, 0.1f}, {0, 1.0f}};
  for (const Case& c : cases) EXPECT_NEAR(VolumeGain(c.level), c.gain, 1e-6f) << c.level;
}

TEST_F(VideoPlayerTest, WithoutTheOpenALDeviceTheVideoPlaysWithoutItsTrack) {
  CopyIntro("sequences", "clip");
  WriteWholeFile("sequences/clip.ogg", "track");
  RVM_VideoPlayerEnhanced player;
  ASSERT_EQ(player.Open("sequences\\clip.wmv", 0), 1);
  EXPECT_EQ(player.GetTrackName(), String(""));
  ASSERT_EQ(player.Run(), 1);
  EXPECT_EQ(player.GetTrackDuplicate(), -1);
}

TEST_F(VideoPlayerTest, GraphLogAndTheGlobalPlayer) {
  {
    RVM_VideoPlayerEnhanced player;
    EXPECT_EQ(player.SetGraphLog(true), 1);
    EXPECT_TRUE(player.HasGraphLog());
    EXPECT_TRUE(platform::PathExists("graphbuilder.log"));
    EXPECT_EQ(player.Open("sequences\\none.wmv", 0), 0);
    EXPECT_EQ(player.SetGraphLog(false), 1);
    EXPECT_FALSE(player.HasGraphLog());
    EXPECT_NE(ReadWholeFile("graphbuilder.log").find("sequences\\none.wmv: cannot open the file"), std::string::npos);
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
  show.SetDisplayTime(0.1f);
  EXPECT_EQ(show.Run(list), 0);
  EXPECT_EQ(show.GetLastStepCount(), 3);
  FileList missing;
  missing.Add("slides\\none.png");
  EXPECT_EQ(show.Run(missing), 0);
  EXPECT_EQ(show.GetLastStepCount(), 1);
  EXPECT_EQ(show.Run(FileList()), 0);
  EXPECT_EQ(show.GetLastStepCount(), 0);
  // A quit request ends the show at once.
  show.SetFrameHook([] { return true; });
  EXPECT_EQ(show.Run(list), 1);
  EXPECT_EQ(show.GetLastStepCount(), 1);
}
