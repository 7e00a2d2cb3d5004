#include "engine/media/SoundManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
    g_LogTimeSuffix = false;
  }
  void TearDown() override {
    SoundManager::SetOpenALDeviceFactory(nullptr);
    SoundManager::DestroyInstance();
    g_LogTimeSuffix = true;
  }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }
};

// An OpenAL device whose output did not open.
class FailingDevice : public NoSoundDevice {
 public:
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
  EXPECT_TRUE(device->load("GuiClick", "sounds\\click.wav", 4));
  EXPECT_TRUE(device->loadStream("music", "sounds\\music.ogg"));
  EXPECT_EQ(device->play("GuiClick", false, 0.0f, 1.0f, 1.0f, false, false), -1);
  EXPECT_EQ(device->createSoundResource("GuiClick", false, true), -1);
  device->stop("GuiClick", -1);
  device->pause("GuiClick", 3);
  device->unpause("GuiClick", 3);
  device->setVolume("GuiClick", 3, 0.5f);
  device->setPitch("GuiClick", 3, 2.0f);
  device->setPan("GuiClick", 3, -1.0f);
  device->setPosition("GuiClick", 3, 1.0f);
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
  EXPECT_EQ(Log(), "");
}

TEST_F(SoundTest, AFailingOpenALDeviceIsReplacedBySilence) {
  SoundManager::SetOpenALDeviceFactory([](bool) -> SoundDevice* { return new FailingDevice; });
  FailingDevice::created = FailingDevice::deleted = 0;
  SoundManager* manager = SoundManager::Instance();
  manager->SetDevice(1, false);
  EXPECT_EQ(FailingDevice::created, 1);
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
  EXPECT_EQ(second->deviceKind, 0);
}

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
  EXPECT_FALSE(noCase("GuiClick", "guiclick"));
  EXPECT_FALSE(noCase("guiclick", "GuiClick"));
  EXPECT_TRUE(noCase("Gui", "guiClick"));
  EXPECT_FALSE(noCase("guiClick", "Gui"));
  EXPECT_TRUE(noCase("abc", "ABD"));
  StringComparer bytes;
  bytes.noCase = 0;
  EXPECT_TRUE(bytes("B", "a"));
  EXPECT_TRUE(bytes("GuiClick", "guiclick"));
  SoundNameMap<int> map;
  map["Footstep"] = 1;
  map["FOOTSTEP"] = 2;
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map["footstep"], 2);
}

TEST_F(SoundTest, ResourceStateAndPrefixedMessages) {
  NilSoundResource nil;
  EXPECT_EQ(nil.GetName(), "NilSoundResource");
  EXPECT_STREQ(nil.GetClassName(), "SoundResource");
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
  EXPECT_EQ(nil.getPosition(), -1.0f);
  nil.Warning("odd %i", 1);
  nil.Warning("odd %i", 2);
  EXPECT_EQ(Log(), "Warning:SoundResource: NilSoundResource: odd 1\nWarning:SoundResource: NilSoundResource: odd 2\n");
  try {
    nil.Error("broken");
    FAIL() << "Error did not throw";
  } catch (const ErrorMsg& e) {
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
  EXPECT_EQ(device.GetReservedPoolSize(), 5);
  device.setMasterVolume(0.25f);
  EXPECT_FLOAT_EQ(device.getMasterVolume(), 0.25f);
}

TEST_F(OpenALDeviceTest, UnknownNamesAreReportedAndLeaveTheTablesAlone) {
  OpenALSoundDevice device(false);
  EXPECT_FALSE(device.load("song", "music.mp3", 4));
  EXPECT_FALSE(device.load("hit", "hit.wav", 4));
  EXPECT_FALSE(device.loadStream("music", "music.wav"));
  EXPECT_EQ(device.play("Hit", false, 0.0f, 1.0f, 1.0f, false, false), -1);
  device.stop("hit", 2);
  device.stop("hit", -1);
  device.setVolume("hit", 2, 0.5f);
  EXPECT_EQ(device.getPosition("hit", 2), -1.0f);
  EXPECT_FALSE(device.isPaused("hit", 2));
  EXPECT_FALSE(device.isPlaying("hit", -1));
  EXPECT_FALSE(device.isLoaded("hit"));
  EXPECT_EQ(device.getTotalMemoryUsage(), 0);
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
TEST(QuietOutputTest, WithoutASoundCardTheDeviceOpensTheSilentOutputQuietly) {
  if (platform::HasAudioOutput()) GTEST_SKIP() << "this machine has a sound output";
  const std::string command = "BRASK_SOUND_CHILD=1 '" + std::filesystem::read_symlink("/proc/self/exe").string() +
                              "' --gtest_filter=QuietOutputChild.* --gtest_brief=1 2>&1";
  std::FILE* child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char line[512];
  while (std::fgets(line, sizeof line, child)) output += line;
  EXPECT_EQ(pclose(child), 0) << output;
  EXPECT_NE(output.find("device initialised 1"), std::string::npos) << output;
  EXPECT_EQ(output.find("ALSA"), std::string::npos) << output;
  EXPECT_EQ(output.find("AL lib"), std::string::npos) << output;
}

TEST(QuietOutputChild, OpensTheDevice) {
  if (!std::getenv("BRASK_SOUND_CHILD")) GTEST_SKIP() << "run by QuietOutputTest";
  unsetenv("ALSOFT_DRIVERS");
  SoundManager* manager = SoundManager::Instance();
  manager->SetDevice(1, false);
  std::printf("device initialised %d\n", manager->deviceKind);
  SoundManager::DestroyInstance();
}
