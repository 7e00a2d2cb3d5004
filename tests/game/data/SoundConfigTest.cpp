// The sound definitions of cfg\sounds.cfg and the sound-name check.
#include <climits>
#include <cstring>
#include <filesystem>

#include "AssetsTestSupport.h"
#include "core/ConfigFileReader.h"
#include "game/control/GameCtrl.h"
#include "game/control/ProgramEntry.h"
#include "game/data/SoundConfig.h"

namespace {

// Each test writes its own cfg/sounds.cfg and loads it through a GameCtrl, or reads an entry
// directly. The sound switch is a global, so it is put back to 0 after each test, even when an
// assertion ended the test early.
class SoundConfigTest : public AssetsTest {
 protected:
  void TearDown() override {
    g_NoSound = 0;
    AssetsTest::TearDown();
  }
};

TEST_F(SoundConfigTest, ReadsDefinitionsWithTheirDefaults) {
  Write("sounds/door.wav", "RIFF");
  Write("sounds/en/voice.wav", "RIFF");
  Write("cfg/sounds.cfg",
        "DefaultDist=250\nDefaultRep=2\nDefaultminTimeDiff=0.5\n"
        "#a\ndesc=\"door\"\nfile=\"sounds\\door.wav\"\nvolume=0.8\nrep=0\nRandPitch=0.1\nPlayProb=0.5\n"
        "alternative1=\"door2\"\nalternative2=\"door3\"\nalternative4=\"skipped\"\n"
        "#b\ndesc=\"mix\"\nadditional1=\"door\"\n"
        "#c\ndesc=\"voice\"\nfile=\"sounds\\LANG\\voice.wav\"\ndist=50\nLoadOnDemand=0\nFadeTime=2\n"
        "#d\ndesc=\"gone\"\nfile=\"sounds\\missing.wav\"\n");
  GameCtrl ctrl;
  // The controller's own game-state reset stops the sounds once; the counts below come after it.
  const int stops = ctrl.GetWorld().stopAllSoundsCount;
  ctrl.GetWorld().languageDir = "en\\";
  ctrl.LoadSounds();
  // The reference stays usable across the reload below, because the table object remains and only
  // its content is replaced. Pointers to definitions found earlier must not be used after that.
  auto& table = ctrl.GetWorld().soundDefinitions;

  const SoundData* door = table.Find("door");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->rep, 1);  // rep 0 gives one repetition
  EXPECT_EQ(door->dist, 250.0f);
  EXPECT_EQ(door->minTimeDiff, 0.5f);
  EXPECT_EQ(door->volume, 0.8f);
  EXPECT_EQ(door->randPitch, 0.1f);
  EXPECT_EQ(door->playProb, 0.5f);
  // This and loadOnDemand have no key in the entry or among the defaults of the file, so the
  // built-in values show.
  EXPECT_EQ(door->fadeTime, 0.5f);
  EXPECT_EQ(door->loadOnDemand, 1);
  EXPECT_EQ(door->lastPlayTime, -999.0);
  EXPECT_EQ(door->fileExists, 1);
  ASSERT_EQ(door->alternative.GetCount(), 2);  // up to the first missing index
  EXPECT_STREQ(door->alternative.GetAt(1)->CStr(), "door3");

  const SoundData* mix = table.Find("mix");
  ASSERT_NE(mix, nullptr);  // additional sounds stand in for a file
  EXPECT_EQ(mix->rep, 3);   // DefaultRep + 1
  EXPECT_EQ(mix->additional.GetCount(), 1);

  const SoundData* voice = table.Find("voice");
  ASSERT_NE(voice, nullptr);
  EXPECT_STREQ(voice->file.CStr(), "sounds\\en\\voice.wav");
  EXPECT_EQ(voice->fileExists, 1);
  EXPECT_EQ(voice->dist, 50.0f);
  EXPECT_EQ(voice->loadOnDemand, 0);
  EXPECT_EQ(voice->fadeTime, 2.0f);

  const SoundData* gone = table.Find("gone");
  // A missing sound file does not drop the definition; it stays findable with fileExists at 0, and
  // only a warning is written.
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->fileExists, 0);
  EXPECT_TRUE(Logged(
      "Warning:GameCtrl: file:'cfg\\sounds.cfg', line: 25: Invalid sound file:'sounds\\missing.wav' in entry 'gone'"));
  EXPECT_TRUE(Logged("Sounds loaded"));

  // A reload of a changed file stops what plays and replaces the definitions as a whole.
  Write("cfg/sounds.cfg", "#a\ndesc=\"other\"\nadditional1=\"x\"\n");
  // Two writes in quick succession could carry the same time, so the time is moved ahead to make
  // sure that the file counts as changed.
  std::filesystem::last_write_time("cfg/sounds.cfg",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  ctrl.LoadSounds();
  EXPECT_EQ(ctrl.GetWorld().stopAllSoundsCount - stops, 1);
  EXPECT_EQ(table.Find("door"), nullptr);
  ASSERT_NE(table.Find("other"), nullptr);
  EXPECT_EQ(table.Find("other")->rep, 1);  // without "rep" and "DefaultRep": one
}

TEST_F(SoundConfigTest, EntriesWithoutDescOrFileStopTheLoad) {
  GameCtrl ctrl;
  Write("cfg/sounds.cfg", "#a\nfile=\"x.wav\"\n");
  EXPECT_EQ(ErrorOf([&] { ctrl.LoadSounds(); }), "file:'cfg\\sounds.cfg', line: 1: Sound entry 0 without 'desc'");
  Write("cfg/sounds.cfg", "#a\ndesc=\"a\"\nfile=\"x.wav\"\n#b\ndesc=\"quiet\"\nvolume=1\n");
  EXPECT_EQ(ErrorOf([&] { ctrl.LoadSounds(); }),
            "file:'cfg\\sounds.cfg', line: 4: Sound entry 1 (quiet) without 'file'");
  // A file the reader cannot parse stops the load with the reader's own reason.
  Write("cfg/sounds.cfg", "#a\ndesc=\"a\"\n{\n");
  EXPECT_EQ(ErrorOf([&] { ctrl.LoadSounds(); }), "Unfinished block in file 'cfg\\sounds.cfg'");
  Write("cfg/sounds.cfg", "#a\ndesc=\"a\"\nfile=\"x.wav\"\n}\n");
  EXPECT_EQ(ErrorOf([&] { ctrl.LoadSounds(); }), "Invalid '}' in file 'cfg\\sounds.cfg' at line 4");
}

TEST_F(SoundConfigTest, AReloadReadsTheFileOnlyWhenItOrTheConstantsChanged) {
  // The constant "loud" is not defined yet at the first load, which succeeds all the same. That
  // lets the test change the outcome later without touching the file.
  Write("cfg/sounds.cfg", "#a\ndesc=\"door\"\nadditional1=\"x\"\nvolume=loud\n");
  GameCtrl ctrl;
  // The controller's own game-state reset stops the sounds once; the counts below come after it.
  const int stops = ctrl.GetWorld().stopAllSoundsCount;
  ctrl.LoadSounds();
  ASSERT_NE(ctrl.GetWorld().soundDefinitions.Find("door"), nullptr);
  // The first load has no earlier definitions to replace, so it stops no sounds; only a load that
  // really reads again does.
  EXPECT_EQ(ctrl.GetWorld().stopAllSoundsCount - stops, 0);

  // Unchanged: nothing stops and nothing is read.
  ResetLog();
  WriteLog("again");
  ctrl.LoadSounds();
  ctrl.LoadSounds();
  EXPECT_EQ(ctrl.GetWorld().stopAllSoundsCount - stops, 0);
  EXPECT_FALSE(Logged("Sounds loaded"));

  // A named constant the file uses changed: read again.
  ctrl.GetNamedConstants().Set("loud", 0.5);
  ctrl.LoadSounds();
  EXPECT_EQ(ctrl.GetWorld().stopAllSoundsCount - stops, 1);
  EXPECT_EQ(ctrl.GetWorld().soundDefinitions.Find("door")->volume, 0.5f);

  // The file changed: read again.
  Write("cfg/sounds.cfg", "#a\ndesc=\"bell\"\nadditional1=\"x\"\n");
  std::filesystem::last_write_time("cfg/sounds.cfg",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  ctrl.LoadSounds();
  EXPECT_EQ(ctrl.GetWorld().stopAllSoundsCount - stops, 2);
  EXPECT_EQ(ctrl.GetWorld().soundDefinitions.Find("door"), nullptr);
  EXPECT_NE(ctrl.GetWorld().soundDefinitions.Find("bell"), nullptr);
}

// The stored count is the number in the file plus one, and the sum must not overflow. So 3 gives
// 4, 2147483646 just reaches INT_MAX, and 1e300 stops there. At the lower end the value is first
// held at INT_MIN and then raised by one.
TEST_F(SoundConfigTest, RepeatCountsStopAtTheIntRange) {
  const struct {
    const char* text;
    int rep;
  } cases[] = {
      {"#a\ndesc=\"a\"\nfile=\"x.wav\"\nrep=3\n", 4},
      {"DefaultRep=1e300\n#a\ndesc=\"a\"\nfile=\"x.wav\"\n", INT_MAX},
      {"DefaultRep=2147483646\n#a\ndesc=\"a\"\nfile=\"x.wav\"\n", INT_MAX},
      {"#a\ndesc=\"a\"\nfile=\"x.wav\"\nrep=1e300\n", INT_MAX},
      {"#a\ndesc=\"a\"\nfile=\"x.wav\"\nrep=-1e300\n", INT_MIN + 1},
  };
  for (const auto& c : cases) {
    ConfigFileReader reader;
    ASSERT_EQ(reader.LoadFromMemory(int(strlen(c.text)), c.text), 0);
    ErrorClass reporter;
    SoundData sound;
    String name;
    // The defaults are read from the same reader first and handed in, since the entry falls back
    // on them for keys it lacks.
    ReadSoundEntry(reader, 0, ReadSoundDefaults(reader), "en\\", sound, name, reporter);
    EXPECT_EQ(sound.rep, c.rep) << c.text;
  }
}

// A negative repetition time (which would let additional sounds play each other for ever)
// is refused with a warning naming the file's line and the entry; the default stands in.
TEST_F(SoundConfigTest, NegativeRepetitionTimesAreRefused) {
  // The two sounds name each other as additional sounds. One has a negative time of its own and
  // the other would inherit the negative default, so both ways to such a value are covered.
  Write("cfg/sounds.cfg",
        "DefaultminTimeDiff=-2\n"
        "#a\ndesc=\"gui_click\"\nadditional1=\"gui_tick\"\nminTimeDiff=-1\n"
        "#b\ndesc=\"gui_tick\"\nadditional1=\"gui_click\"\n");
  GameCtrl ctrl;
  ctrl.LoadSounds();
  const SoundData* click = ctrl.GetWorld().soundDefinitions.Find("gui_click");
  const SoundData* tick = ctrl.GetWorld().soundDefinitions.Find("gui_tick");
  ASSERT_NE(click, nullptr);
  ASSERT_NE(tick, nullptr);
  // The default in the file is refused too, so both sounds fall back to the built-in 0.15.
  EXPECT_EQ(click->minTimeDiff, 0.15f);
  EXPECT_EQ(tick->minTimeDiff, 0.15f);
  EXPECT_TRUE(Logged("file:'cfg\\sounds.cfg', line: 1: Invalid DefaultminTimeDiff -2")) << Log();
  EXPECT_TRUE(Logged("file:'cfg\\sounds.cfg', line: 5: Invalid minTimeDiff -1 in entry 'gui_click'")) << Log();
}

// For a repeated name the first definition wins, so the volume is 0.1 and not 0.2. An empty desc
// only costs the entry itself, with a warning, whereas an entry with no desc key at all stops the
// load.
TEST_F(SoundConfigTest, DuplicateAndEmptyNamesAreSkipped) {
  Write("cfg/sounds.cfg",
        "#a\ndesc=\"door\"\nadditional1=\"a\"\nvolume=0.1\n"
        "#b\ndesc=\"door\"\nadditional1=\"b\"\nvolume=0.2\n"
        "#c\ndesc=\"\"\nadditional1=\"c\"\n");
  GameCtrl ctrl;
  ctrl.LoadSounds();
  ASSERT_NE(ctrl.GetWorld().soundDefinitions.Find("door"), nullptr);
  EXPECT_EQ(ctrl.GetWorld().soundDefinitions.Find("door")->volume, 0.1f);
  EXPECT_TRUE(Logged("Warning:GameCtrl: file:'cfg\\sounds.cfg', line: 9: Sound entry 2 without 'desc'")) << Log();
}

TEST_F(SoundConfigTest, FindSoundEmptiesUnknownNamesWhileSoundIsOn) {
  Write("cfg/sounds.cfg", "#a\ndesc=\"door\"\nadditional1=\"x\"\n");
  GameCtrl ctrl;
  ctrl.LoadSounds();
  // FindSound works on the array in place: a known name is kept and an unknown one is emptied with
  // a warning.
  String names[3] = {"door", "nothing", ""};
  // With sound switched off the names are not checked, so even the unknown one has to survive this
  // call unchanged.
  g_NoSound = 1;
  ctrl.FindSound(names, 3);
  EXPECT_STREQ(names[1].CStr(), "nothing");
  g_NoSound = 0;
  ctrl.FindSound(names, 3);
  EXPECT_STREQ(names[0].CStr(), "door");
  EXPECT_TRUE(names[1].IsEmpty());
  EXPECT_TRUE(Logged("Warning:GameCtrl: Sound 'nothing' does not exist"));
}

}  // namespace
