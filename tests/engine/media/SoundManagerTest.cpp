/*
 * Exercises the sound manager with its silent and OpenAL devices, the sound file helpers, the name
 * comparer, and the choice of audio output. The fixture resets errors and log before a case and
 * drops the device factory and the manager after it, because both are shared by the whole process.
 * Many cases compare the complete log text, so an extra or reworded message fails them. The output
 * choice holds for a whole process, so those tests start this same program again with a filter and
 * an environment variable, and search what the child prints.
 */
#include "engine/media/SoundManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "core/Log.h"
#include "engine/media/OpenALSoundDevice.h"
#include "platform/audio/AudioOutput.h"

namespace {

// OpenAL Soft's null output opens without an audio device, so the OpenAL device can be built
// here; it must be chosen before the library's first call.
const bool kNullAudioOutput = (setenv("ALSOFT_DRIVERS", "null", 0), true);

class SoundTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetErrorState();
    ResetLog();
    // Log lines are compared letter by letter, so the time suffix has to be off; TearDown switches
    // it on again for later tests.
    g_LogTimeSuffix = false;
  }
  void TearDown() override {
    // A factory left set would hand this test's fake device to the next test that asks for kind 1.
    SoundManager::SetOpenALDeviceFactory(nullptr);
    SoundManager::DestroyInstance();
    g_LogTimeSuffix = true;
  }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }
};

// An OpenAL device whose output did not open.
class FailingDevice : public NoSoundDevice {
 public:
  // The manager deletes the device itself, so the object cannot be asked afterwards; static
  // counters outlive it.
  FailingDevice() { ++created; }
  ~FailingDevice() override { ++deleted; }
  bool isInitialized() override { return false; }
  static int created, deleted;
};
int FailingDevice::created = 0;
int FailingDevice::deleted = 0;

}  // namespace

TEST_F(SoundTest, ANewManagerHoldsTheSilentDevice) {
  SoundManager* manager = SoundManager::Instance();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(SoundManager::Instance(), manager);
  EXPECT_EQ(manager->deviceKind, 0);
  EXPECT_STREQ(manager->GetClassName(), "SoundManager");
  SoundDevice* device = manager->device;
  ASSERT_NE(device, nullptr);
  EXPECT_STREQ(device->GetClassName(), "NoSoundDevice");
  EXPECT_TRUE(device->isInitialized());
  // The silent device reports a load as successful, so a caller goes on as usual, yet isLoaded
  // below stays false because nothing is kept.
  EXPECT_TRUE(device->load("GuiClick", "sounds\\click.wav", 4));
  EXPECT_TRUE(device->loadStream("music", "sounds\\music.ogg"));
  // -1 stands where a duplicate's number would be: no sound was started.
  EXPECT_EQ(device->play("GuiClick", false, 0.0f, 1.0f, 1.0f, false, false), -1);
  EXPECT_EQ(device->createSoundResource("GuiClick", false, true), -1);
  device->stop("GuiClick", -1);
  device->pause("GuiClick", 3);
  device->unpause("GuiClick", 3);
  device->setVolume("GuiClick", 3, 0.5f);
  device->setPitch("GuiClick", 3, 2.0f);
  device->setPan("GuiClick", 3, -1.0f);
  device->setPosition("GuiClick", 3, 1.0f);
  // The manager accepts the volume, but the silent device stores none and still answers 0 below.
  manager->SetMasterVolume(0.7f);
  EXPECT_EQ(device->getPosition("GuiClick", 3), -1.0f);
  EXPECT_FALSE(device->isPlaying("GuiClick", -1));
  EXPECT_FALSE(device->isPaused("GuiClick", 3));
  EXPECT_FALSE(device->isLoaded("GuiClick"));
  EXPECT_EQ(device->getLength("GuiClick"), 0.0);
  EXPECT_EQ(device->getSize("GuiClick"), 0);
  EXPECT_EQ(device->getTotalMemoryUsage(), 0);
  EXPECT_EQ(device->getMasterVolume(), 0.0f);
  device->unloadResource("GuiClick");
  device->unload();
  // Unknown names pass without a message here, whereas the OpenAL device warns about many of the
  // same calls.
  EXPECT_EQ(Log(), "");
}

TEST_F(SoundTest, AFailingOpenALDeviceIsReplacedBySilence) {
  SoundManager::SetOpenALDeviceFactory([](bool) -> SoundDevice* { return new FailingDevice; });
  // Static counts survive from an earlier run of this test in the same process, so they are zeroed
  // before SetDevice.
  FailingDevice::created = FailingDevice::deleted = 0;
  SoundManager* manager = SoundManager::Instance();
  manager->SetDevice(1, false);
  EXPECT_EQ(FailingDevice::created, 1);
  // Ownership passes to the manager with the factory's return: it must delete the rejected device
  // before or after installing the silent one, and exactly once.
  EXPECT_EQ(FailingDevice::deleted, 1);
  EXPECT_EQ(manager->deviceKind, 0);
  EXPECT_STREQ(manager->device->GetClassName(), "NoSoundDevice");
  EXPECT_TRUE(manager->device->isInitialized());
  EXPECT_EQ(Log(), "");  // the manager reports nothing
}

TEST_F(SoundTest, SetDeviceKeepsKindAndDeviceInStep) {
  SoundManager* manager = SoundManager::Instance();
  manager->SetDevice(1, true);
  // Kind 1 exactly while an initialised OpenAL device is installed.
  if (manager->deviceKind == 1) {
    EXPECT_STREQ(manager->device->GetClassName(), "OpenALSoundDevice");
    EXPECT_TRUE(manager->device->isInitialized());
  } else {
    EXPECT_STREQ(manager->device->GetClassName(), "NoSoundDevice");
  }
  // An unknown kind ends as 0 with the silent device; the requested 7 is not stored, so deviceKind
  // still describes what is installed.
  manager->SetDevice(7, false);
  EXPECT_EQ(manager->deviceKind, 0);
  EXPECT_STREQ(manager->device->GetClassName(), "NoSoundDevice");
}

TEST_F(SoundTest, DestroyedInstanceIsBuiltAnewAndSilent) {
  SoundManager* first = SoundManager::Instance();
  first->SetDevice(1, false);
  SoundManager::DestroyInstance();
  SoundManager* second = SoundManager::Instance();
  ASSERT_NE(second, nullptr);
  // Only the kind is checked, not that the pointers differ: the allocator may give the second
  // manager the address of the first.
  EXPECT_EQ(second->deviceKind, 0);
}

// 0 is wav, 1 is ogg and 2 is anything else. No dot is needed, but something must precede the
// three letters: "xogg" gives 1 while "ogg" gives 2. "a.wave" ends in "ave" and so gives 2.
TEST(SoundFileTest, FileTypeByTheLastThreeLetters) {
  struct Case {
    const char* name;
    int type;
  } cases[] = {
      {"sounds\\hit.wav", 0}, {"HIT.WAV", 0}, {"xogg", 1}, {"music.Ogg", 1}, {"ogg", 2},
      {"", 2},                {"a.mp3", 2},   {"wav", 2},  {"a.wave", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSoundFileType(c.name), c.type) << c.name;
  EXPECT_EQ(GetSoundFileType(nullptr), 2);
}

// Zero comes about in three ways: beep.wav is not of the ogg type, missing.ogg does not exist, and
// bad.ogg has the right ending but no readable stream. A caller cannot tell these apart by the
// result.
TEST(SoundFileTest, LengthIsZeroForOtherTypesAndMissingOrBadFiles) {
  WriteWholeFile("beep.wav", "RIFF....WAVE");
  WriteWholeFile("bad.ogg", "this is no ogg stream");
  EXPECT_EQ(GetSoundFileLength("beep.wav"), 0.0);
  EXPECT_EQ(GetSoundFileLength("missing.ogg"), 0.0);
  EXPECT_EQ(GetSoundFileLength("bad.ogg"), 0.0);
}

TEST(SoundFileTest, DeviceNamesAreTheLastListedDevice) {
  String names = GetSoundDeviceNames();
  // The null output lists one device; "error" only when the library cannot list any.
  EXPECT_FALSE(names == "error");
}

TEST(StringComparerTest, NamesCompareWithoutCaseAndPrefixesFirst) {
  StringComparer noCase;
  // A map treats two keys as the same when neither sorts before the other, so both directions have
  // to be false.
  EXPECT_FALSE(noCase("GuiClick", "guiclick"));
  EXPECT_FALSE(noCase("guiclick", "GuiClick"));
  EXPECT_TRUE(noCase("Gui", "guiClick"));
  EXPECT_FALSE(noCase("guiClick", "Gui"));
  EXPECT_TRUE(noCase("abc", "ABD"));
  StringComparer bytes;
  // With noCase at 0 the byte values decide: 'B' (66) sorts before 'a' (97), although without case
  // it would come after.
  bytes.noCase = 0;
  EXPECT_TRUE(bytes("B", "a"));
  EXPECT_TRUE(bytes("GuiClick", "guiclick"));
  SoundNameMap<int> map;
  map["Footstep"] = 1;
  map["FOOTSTEP"] = 2;
  // The size is checked before the next lookup, since operator[] would itself insert a missing
  // name.
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map["footstep"], 2);
}

TEST_F(SoundTest, ResourceStateAndPrefixedMessages) {
  NilSoundResource nil;
  EXPECT_EQ(nil.GetName(), "NilSoundResource");
  EXPECT_STREQ(nil.GetClassName(), "SoundResource");
  // A new resource already counts as used; stop() is what releases it further down.
  EXPECT_TRUE(nil.isUsed());
  nil.play(0.5f, 2.0f);
  EXPECT_EQ(nil.GetState(), SoundResource::kPlaying);
  EXPECT_EQ(nil.getVolume(), 0.5f);
  EXPECT_EQ(nil.getPitch(), 2.0f);
  nil.pause();
  EXPECT_TRUE(nil.isPaused());
  nil.unpause();
  EXPECT_FALSE(nil.isPaused());
  nil.stop();
  EXPECT_FALSE(nil.isUsed());
  nil.setPosition(3.0f);
  // The nil resource keeps volume, pitch and state, but no position: the 3.0 just set is dropped.
  EXPECT_EQ(nil.getPosition(), -1.0f);
  nil.Warning("odd %i", 1);
  // The number differs so that the second warning is written out in full; an identical one would
  // be logged as a repeat count.
  nil.Warning("odd %i", 2);
  EXPECT_EQ(Log(), "Warning:SoundResource: NilSoundResource: odd 1\nWarning:SoundResource: NilSoundResource: odd 2\n");
  try {
    nil.Error("broken");
    FAIL() << "Error did not throw";
  } catch (const ErrorMsg& e) {
    // The exception text carries the resource name only, without the "Warning:SoundResource:" lead
    // of the log lines.
    EXPECT_STREQ(e.message, "NilSoundResource: broken");
  }
}

// The OpenAL device on the null output: the pools, the tables and their messages.
class OpenALDeviceTest : public SoundTest {};

TEST_F(OpenALDeviceTest, OpensWithTwentySevenGeneralAndFiveReservedSources) {
  OpenALSoundDevice device(false);
  if (!device.isInitialized()) GTEST_SKIP() << "no OpenAL output";
  EXPECT_STREQ(device.GetClassName(), "OpenALSoundDevice");
  EXPECT_EQ(device.GetSourceCount(), 32);
  EXPECT_EQ(device.GetGeneralPoolSize(), 27);
  // The two pools share out all the sources: 27 + 5 = 32.
  EXPECT_EQ(device.GetReservedPoolSize(), 5);
  device.setMasterVolume(0.25f);
  EXPECT_FLOAT_EQ(device.getMasterVolume(), 0.25f);
}

TEST_F(OpenALDeviceTest, UnknownNamesAreReportedAndLeaveTheTablesAlone) {
  OpenALSoundDevice device(false);
  EXPECT_FALSE(device.load("song", "music.mp3", 4));
  EXPECT_FALSE(device.load("hit", "hit.wav", 4));
  // A stream has to be ogg, so a wav name is refused by its type, before any attempt to open the
  // file.
  EXPECT_FALSE(device.loadStream("music", "music.wav"));
  EXPECT_EQ(device.play("Hit", false, 0.0f, 1.0f, 1.0f, false, false), -1);
  device.stop("hit", 2);
  // This gives the same message as the stop above, so the log shows "Warning Repeat: 1" in place
  // of a second line.
  device.stop("hit", -1);
  device.setVolume("hit", 2, 0.5f);
  EXPECT_EQ(device.getPosition("hit", 2), -1.0f);
  EXPECT_FALSE(device.isPaused("hit", 2));
  EXPECT_FALSE(device.isPlaying("hit", -1));
  EXPECT_FALSE(device.isLoaded("hit"));
  EXPECT_EQ(device.getTotalMemoryUsage(), 0);
  // isPaused, isLoaded and getTotalMemoryUsage add no line, and isPlaying words its message
  // differently from the others.
  EXPECT_EQ(Log(),
            "Warning:OpenALSoundDevice: the sound file has an unsupported format music.mp3\n"
            "Warning:OpenALSoundDevice: could not open file hit.wav\n"
            "Warning:OpenALSoundDevice: error while loading the file hit.wav\n"
            "Warning:OpenALSoundDevice: the sound file has an unsupported format music.wav\n"
            "Warning:OpenALSoundDevice: resource 'Hit' not found\n"
            "Warning:OpenALSoundDevice: stop: resource 'hit' not found\n"
            "Warning Repeat: 1\n"
            "Warning:OpenALSoundDevice: setVolume: resource 'hit' not found\n"
            "Warning:OpenALSoundDevice: getPosition: resource 'hit' not found\n"
            "Warning:OpenALSoundDevice: isPlaying: resource 'hit' invalid resourceDupl ID\n");
}

TEST_F(OpenALDeviceTest, LockLinesAtLoggingLevelTwo) {
  OpenALSoundDevice device(false);
  device.setLogging(2);
  // play still holds the mutex when it calls createSoundResource, which takes it again; the lock
  // lines therefore nest, with the warning innermost.
  EXPECT_EQ(device.play("x", false, 0.0f, 1.0f, 1.0f, false, false), -1);
  device.setVolume("y", 1, 1.0f);  // never logs its lock
  EXPECT_EQ(Log(),
            "play got ownership of the mutex.\n"
            "createSoundResource got ownership of the mutex.\n"
            "Warning:OpenALSoundDevice: resource 'x' not found\n"
            "createSoundResource relased the mutex.\n"
            "play relased the mutex.\n"
            "Warning:OpenALSoundDevice: setVolume: resource 'y' not found\n");
}

// Without a sound card or sound server the OpenAL device opens OpenAL Soft's silent output,
// and nothing reaches the console on the way. The device is opened in a second run of this
// program (the library chooses its output once per process), without the test's own choice.
// Runs the tests that the filter names in a second run of this program; its output, and
// whether it ended well.
std::string RunChildTests(const char* filter) {
  // /proc/self/exe leads to this program whatever the working directory is. The variable lets the
  // child tests run instead of skipping, and 2>&1 brings library messages on stderr into the
  // captured text.
  const std::string command = "BRASK_SOUND_CHILD=1 '" + std::filesystem::read_symlink("/proc/self/exe").string() +
                              "' --gtest_filter=" + filter + " --gtest_brief=1 2>&1";
  std::FILE* child = popen(command.c_str(), "r");
  // This text lacks the line a caller expects from the child, so its check fails here too.
  if (!child) return "popen failed";
  std::string output;
  // A longer line arrives in pieces and is joined again by the appending, so nothing is cut off.
  char line[512];
  while (std::fgets(line, sizeof line, child)) output += line;
  if (pclose(child) != 0) output += "\nthe child failed";
  return output;
}

TEST(QuietOutputTest, WithoutASoundCardTheDeviceOpensTheSilentOutputQuietly) {
  if (platform::HasAudioOutput()) GTEST_SKIP() << "this machine has a sound output";
  const std::string output = RunChildTests("QuietOutputChild.*");
  EXPECT_EQ(output.find("the child failed"), std::string::npos) << output;
  // The child prints its deviceKind, so 1 means the OpenAL device opened and was not replaced by
  // the silent one.
  EXPECT_NE(output.find("device initialised 1"), std::string::npos) << output;
  EXPECT_EQ(output.find("ALSA"), std::string::npos) << output;
  EXPECT_EQ(output.find("AL lib"), std::string::npos) << output;
}

// The environment variables OpenAL Soft finds its configuration files by, set for one test
// and put back after it.
class AudioConfigEnvironment {
 public:
  static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "ALSOFT_CONF"};
  AudioConfigEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // The flag keeps an unset variable apart from one set to an empty text. The value is copied
      // because later setenv calls may invalidate getenv's pointer.
      saved.emplace_back(value != nullptr, value ? value : "");
    }
  }
  ~AudioConfigEnvironment() {
    // Saved entries follow the order of kNames, so the index pairs each value with its variable.
    for (size_t i = 0; i < saved.size(); ++i) {
      if (saved[i].first) setenv(kNames[i], saved[i].second.c_str(), 1);
      else unsetenv(kNames[i]);
    }
  }
  std::vector<std::pair<bool, std::string>> saved;
};

// A home folder without configuration files, the XDG system folders pointed at an empty one.
std::filesystem::path FreshAudioHome() {
  namespace fs = std::filesystem;
  const fs::path home = fs::current_path() / "alsoft_home";
  // Files of the previous case must go, or a configuration written there would still be found.
  fs::remove_all(home);
  fs::create_directories(home / "xdg_system");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (home / "xdg_system").c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("ALSOFT_CONF");
  return home;
}

TEST(AudioConfigTest, AConfigurationFileThatNamesDriversIsFound) {
  namespace fs = std::filesystem;
  // Has to be built before FreshAudioHome changes the variables, so that it saves the original
  // values.
  AudioConfigEnvironment environment;
  FreshAudioHome();
  // The variables now lead to empty places, so a configuration found here lies where the test
  // cannot redirect it, and would spoil the cases expecting false.
  if (platform::AudioConfigNamesDrivers()) GTEST_SKIP() << "this machine's own OpenAL configuration names drivers";
  struct Case {
    const char* what;
    const char* file;  // below the home folder
    const char* text;
    bool named;
  };
  // A key before any section header counts like one under [general], as "drivers=alsa" shows,
  // while the same key under [pulse] does not. Quotes, indentation and a trailing comment do no
  // harm.
  const Case cases[] = {
      {"the user's file", ".alsoftrc", "[general]\ndrivers = pulse,alsa\n", true},
      {"the XDG user folder's file", ".config/alsoft.conf", "drivers=alsa\n", true},
      {"the XDG_CONFIG_HOME folder's file", "xdg_home/alsoft.conf", "drivers = \"wave\"\n", true},
      {"the file ALSOFT_CONF names", "named.conf", "# the output\n[general]\n  drivers = null  # silent\n", true},
      {"an XDG system folder's file", "xdg_system/alsoft.conf", "drivers=oss\n", true},
      {"a commented key", ".alsoftrc", "[general]\n#drivers = pulse\n", false},
      {"an empty value", ".alsoftrc", "drivers =\n", false},
      {"the key of another section", ".alsoftrc", "[pulse]\ndrivers = pulse\n", false},
      {"a section's other key", ".alsoftrc", "[general]\nchannels = stereo\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path home = FreshAudioHome();
    setenv("XDG_CONFIG_HOME", (home / "xdg_home").c_str(), 1);
    // The .config folder is the fallback for an unset XDG_CONFIG_HOME, so this case must remove
    // the variable.
    if (std::string(c.file) == ".config/alsoft.conf") unsetenv("XDG_CONFIG_HOME");
    // Set in every case although the file exists in just one: a missing ALSOFT_CONF file must not
    // end the search.
    setenv("ALSOFT_CONF", (home / "named.conf").c_str(), 1);
    fs::create_directories((home / c.file).parent_path());
    WriteWholeFile((home / c.file).string(), c.text);
    EXPECT_EQ(platform::AudioConfigNamesDrivers(), c.named);
  }
}

// Without a sound card the program keeps an output that the user's OpenAL configuration
// names, in a program of its own (the choice is made once per process).
TEST(QuietOutputTest, AConfiguredOutputIsKept) {
  if (platform::HasAudioOutput()) GTEST_SKIP() << "this machine has a sound output";
  AudioConfigEnvironment environment;
  const std::filesystem::path home = FreshAudioHome();
  if (platform::AudioConfigNamesDrivers()) GTEST_SKIP() << "this machine's own OpenAL configuration names drivers";
  // The unconfigured run comes first, because the file written for the second stays in the home
  // folder. Both children inherit the redirected environment.
  for (const bool configured : {false, true}) {
    SCOPED_TRACE(configured ? "configured" : "not configured");
    if (configured) WriteWholeFile((home / ".alsoftrc").string(), "[general]\ndrivers = pulse\n");
    const std::string output = RunChildTests("AudioOutputChild.PreparesTheOutput");
    EXPECT_EQ(output.find("the child failed"), std::string::npos) << output;
    // "(unset)" shows that the preparation left the choice to the configuration file; without one
    // it selects the null output itself.
    EXPECT_NE(output.find(configured ? "output (unset)" : "output null"), std::string::npos) << output;
  }
}

TEST(AudioOutputChild, PreparesTheOutput) {
  if (!std::getenv("BRASK_SOUND_CHILD")) GTEST_SKIP() << "run by QuietOutputTest";
  // The child sets ALSOFT_DRIVERS to null at its own start, like any run of this program; it is
  // removed so that PrepareAudioOutput has to decide.
  unsetenv("ALSOFT_DRIVERS");
  platform::PrepareAudioOutput();
  const char* drivers = std::getenv("ALSOFT_DRIVERS");
  std::printf("output %s\n", drivers ? drivers : "(unset)");
}

TEST(QuietOutputChild, OpensTheDevice) {
  if (!std::getenv("BRASK_SOUND_CHILD")) GTEST_SKIP() << "run by QuietOutputTest";
  // Must come before SetDevice, or the null output would be preselected and the test would prove
  // nothing.
  unsetenv("ALSOFT_DRIVERS");
  SoundManager* manager = SoundManager::Instance();
  manager->SetDevice(1, false);
  std::printf("device initialised %d\n", manager->deviceKind);
  // No fixture cleans up here, so the manager is destroyed by hand, and messages from closing the
  // device still reach the parent.
  SoundManager::DestroyInstance();
}
