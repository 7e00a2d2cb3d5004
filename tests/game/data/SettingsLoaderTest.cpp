// The loading frame, the engine settings, the language list and the game constants: defaults,
// reading, the corrections against the device, the projection, the named constants and the
// reloads of a new game in debug mode.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "TestSupport.h"
#include "core/Error.h"
#include "core/Log.h"
#include "game/control/GameConfig.h"
#include "game/control/GameCtrl.h"
#include "game/control/ProgramEntry.h"
#include "game/control/StateManager.h"

namespace {

// Degrees to radians. The settings text gives angles in degrees while the engine settings hold
// radians, so expected angles are written as degrees times this factor.
constexpr float kDeg = 0.017453292f;

// The newline pins the end of a log line but nothing pins its start, so a caller may pass just the
// tail of a line. This works only while g_LogTimeSuffix is off, since a time at the end of the
// line would break the match.
bool LogHas(const std::string& line) { return ReadLog().find(line + "\n") != std::string::npos; }

// Exposes the readers the controller links to the named constants.
class TestCtrl : public GameCtrl {
 public:
  using GameCtrl::creatureTable;
  using GameCtrl::levelConfig;
  using GameCtrl::objectTable;
  // A new game's level is not loaded: these tests look at the game data a new game reads.
  CreatureObj* ChangeLevel(const char*, String, bool, int, String, bool, bool, bool) override { return nullptr; }
};

// The text replaces what the reader held before, which lets one reader or g_GameConfig serve
// several cases in a row. Errors about such text name the file as '*memory*'.
void LoadConfig(ConfigFileReader& reader, const std::string& text) {
  // A failing ASSERT leaves only this helper, not the test that called it, and it compiles only
  // because the function returns void.
  ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.c_str()), 0);
}

// Moves a file's modification time by seconds, so that a rewrite within the same second
// still counts as a change.
void TouchLater(const char* path, int seconds) {
  // Call this after the rewrite: the shift is added to the time the file has now, and a later
  // write would set the time anew.
  auto time = std::filesystem::last_write_time(path);
  std::filesystem::last_write_time(path, time + std::chrono::seconds(seconds));
}

// Puts the working folder and the globals into a known state around each test. Tests build their
// own controllers, after SetUp has run, because a controller already reads files while it is being
// built.
class SettingsLoaderTest : public testing::Test {
 protected:
  // The log is not emptied here, so a test that needs a message to be absent has to compare with
  // an earlier copy of the log or call ResetLog itself.
  void SetUp() override {
    std::filesystem::remove_all("cfg");
    std::filesystem::remove_all("lang");
    // Comes after the folders are removed, so that what it writes is still there when a test
    // builds its controller.
    WriteEmptyAnimationCycles();
    g_GameConfig.Clear();
    g_DebugMode = 0;
    g_LogTimeSuffix = false;
  }
  // These globals outlive the fixture. A debug mode, language folder or loaded configuration left
  // behind would change the results of whichever test runs next in the same process.
  void TearDown() override {
    g_LogTimeSuffix = true;
    g_GameConfig.Clear();
    g_DebugMode = 0;
    g_LanguageDir = "";
  }
};

// --- the loading frame ------------------------------------------------------------------------

TEST_F(SettingsLoaderTest, DifficultyNames) {
  // Named levels run from 1 to 3. Levels 0 and 4 are the nearest values outside and both give
  // "unknown"; the array is indexed directly by level. A new controller starts at level 1, "easy".
  TestCtrl ctrl;
  const char* expected[] = {"unknown", "easy", "normal", "hard", "unknown"};
  for (int level = 0; level <= 4; ++level) {
    String name;
    EXPECT_STREQ(ctrl.GetDifficultyName(level, name).CStr(), expected[level]) << level;
  }
  EXPECT_EQ(ctrl.GetDifficulty(), 1);
}

TEST_F(SettingsLoaderTest, ProjectionBlendsByDisplayShape) {
  // The blend t is 0 up to a width to height ratio of 4:3, 1 from 16:9 on, and linear between.
  // 1280x1024 is 1.25 and stays at 0, 2560x1080 is 2.37 and stops at 1, and 1680x1050 is 1.6,
  // giving (1.6 - 1.3333) / (1.7778 - 1.3333) = 0.6.
  struct Case {
    int width, height;
    float t;
  } cases[] = {{1280, 1024, 0.0f}, {1024, 768, 0.0f}, {1920, 1080, 1.0f}, {2560, 1080, 1.0f}, {1680, 1050, 0.6f}};
  TestCtrl ctrl;
  EngineSettings& s = ctrl.engineSettings;
  s.fov = 60 * kDeg;
  s.fov16x9 = 50 * kDeg;
  s.maxCamHeight = 400;
  s.maxCamHeight16x9 = 450;
  for (const Case& c : cases) {
    EXPECT_NEAR(WideScreenBlend(c.width, c.height), c.t, 1e-5) << c.width << "x" << c.height;
    ctrl.ApplyProjection(c.width, c.height);
    // The tangents of the half angles are blended, not the angles. For t = 0.6 that is 0.5774 +
    // 0.6 * (0.4663 - 0.5774) = 0.5107, a field of view of about 54.1 degrees, where blending the
    // angles would give 54. The tolerance is fine enough to tell the two apart. The camera height
    // is blended directly: 400 + 0.6 * 50 = 430.
    float a = std::tan(30 * kDeg), b = std::tan(25 * kDeg);
    EXPECT_NEAR(s.fieldOfView, 2 * std::atan(a + c.t * (b - a)), 1e-5) << c.width;
    EXPECT_NEAR(s.projectedMaxCamHeight, 400 + c.t * 50, 1e-3) << c.width;
  }
  // Without a device the projection is that of a 4:3 display.
  ctrl.SetupProjection();
  // The last case of the loop left about 54.1 degrees behind, so 60 shows that the projection was
  // worked out again.
  EXPECT_NEAR(s.fieldOfView, 60 * kDeg, 1e-5);
}

TEST_F(SettingsLoaderTest, OptionalAndRequiredFiles) {
  TestCtrl ctrl;
  ConfigFileReader reader;
  // Taken after the controller is built, so that anything logged during construction does not
  // count as a message of the optional open.
  std::string before = ReadLog();
  EXPECT_FALSE(ctrl.OpenConfigFile(reader, "cfg\\missing.cfg", GameCtrl::kOptional));
  EXPECT_EQ(ReadLog(), before);  // skipped without a message
  // The same missing file without kOptional: the result is false again, but now a warning is
  // logged. Callers therefore learn of the failure from the result in both modes.
  EXPECT_FALSE(ctrl.OpenConfigFile(reader, "cfg\\missing.cfg"));
  EXPECT_FALSE(reader.IsLoaded());
  EXPECT_TRUE(LogHas("Warning:GameCtrl: Can not load file 'cfg\\missing.cfg': Can not open file cfg\\missing.cfg, Code:2"))
      << ReadLog();
  // A file whose braces do not close is reported by the reader and left not loaded.
  WriteWholeFile("cfg/broken.cfg", "#a\ndesc=\"a\"\nblock {\n");
  // A syntax error counts as a failed open just as a missing file does, and the reader must not
  // keep the part it had read before the error.
  EXPECT_FALSE(ctrl.OpenConfigFile(reader, "cfg\\broken.cfg"));
  EXPECT_FALSE(reader.IsLoaded());
  EXPECT_NE(ReadLog().find("Unfinished block in file 'cfg\\broken.cfg'"), std::string::npos);
}

TEST_F(SettingsLoaderTest, EntriesWithoutUniqueDescAreWarnedAndNotIndexed) {
  // Entries are counted from 0, in the messages too: 0 is the first Sword, 1 has no desc, 2
  // repeats Sword and 3 is Axe.
  WriteWholeFile("cfg/entries.cfg", "#one\ndesc=\"Sword\"\n#two\nvalue=1\n#three\ndesc=\"Sword\"\n#four\ndesc=\"Axe\"\n");
  TestCtrl ctrl;
  ConfigFileReader reader;
  ASSERT_TRUE(ctrl.OpenConfigFile(reader, "cfg\\entries.cfg"));
  std::string log = ReadLog();
  EXPECT_NE(log.find(": No 'desc' entry in entry 1 in file 'cfg\\entries.cfg'\n"), std::string::npos) << log;
  EXPECT_NE(log.find(": 'desc' entry in 'cfg\\entries.cfg' (2) not unique: 'Sword'\n"), std::string::npos) << log;
  EXPECT_EQ(reader.FindEntry("Sword"), 0);  // the first entry of a name keeps it
  // The rejected entries keep their places, so Axe stays at 3 and does not move up to 1.
  EXPECT_EQ(reader.FindEntry("Axe"), 3);
  EXPECT_STREQ(reader.GetEntryDesc(1), "");
  EXPECT_STREQ(reader.GetEntryDesc(2), "");
  // Entries 1 and 2 both have an empty name now, yet searching for the empty name must not find
  // them.
  EXPECT_EQ(reader.FindEntry(""), -1);
}

// A change of cfg\constants.cfg makes every linked reader count as changed, so the loaders
// of a new game in debug mode read their files again; without debug nothing is read again.
TEST_F(SettingsLoaderTest, ConstantsChangeMakesLinkedReadersReload) {
  // Written before the controller is built, because the constants are looked up right after
  // construction without any explicit load.
  WriteWholeFile("cfg/constants.cfg", "; speeds\nFast = 3\nSlow = 1\n");
  WriteWholeFile("cfg/3dobjs.cfg", "#a\ndesc=\"Rock\"\nsFile=\"rock.3sc\"\nspeed=Fast\n");
  WriteWholeFile("rock.3sc", "");
  TestCtrl ctrl;
  double value = 0;
  ASSERT_TRUE(ctrl.GetNamedConstants().Lookup("Fast", value));
  EXPECT_EQ(value, 3);
  ASSERT_TRUE(ctrl.OpenConfigFile(ctrl.objectTable, "cfg\\3dobjs.cfg"));
  float speed = 0;
  // A result of 0 means the value was read. The text holds the name Fast, which the reader turns
  // into 3 through the constants it is linked to.
  EXPECT_EQ(ctrl.objectTable.GetFloat("speed", speed, 0), 0);
  EXPECT_EQ(speed, 3);
  EXPECT_FALSE(ctrl.objectTable.HasChanged());
  // The readers of the 3D objects, the 3D creatures and the level are linked from the start.
  EXPECT_EQ(ctrl.objectTable.GetConstants(), &ctrl.GetNamedConstants());
  EXPECT_EQ(ctrl.creatureTable.GetConstants(), &ctrl.GetNamedConstants());
  EXPECT_EQ(ctrl.levelConfig.GetConstants(), &ctrl.GetNamedConstants());

  // Only the constants file is rewritten. cfg\3dobjs.cfg stays untouched until the end of the
  // test, so a later change of speed can come only from the constants.
  WriteWholeFile("cfg/constants.cfg", "Fast = 5\nSlow = 1\n");
  TouchLater("cfg/constants.cfg", 10);
  // SetUp left g_DebugMode at 0. The constants are not read again, so the object reader has no
  // reason to count as changed although the file on disk is newer.
  ctrl.StartNewGame("levels\\start.cfg");  // without debug: nothing is read again
  ASSERT_TRUE(ctrl.GetNamedConstants().Lookup("Fast", value));
  EXPECT_EQ(value, 3);
  EXPECT_FALSE(ctrl.objectTable.HasChanged());

  // The same call with debug on picks up the rewrite: first the constants go from 3 to 5, then the
  // object loader sees its reader as changed and loads again.
  g_DebugMode = 1;
  ctrl.StartNewGame("levels\\start.cfg");
  ASSERT_TRUE(ctrl.GetNamedConstants().Lookup("Fast", value));
  EXPECT_EQ(value, 5);
  // The object file did not change, yet the new game's 3D object loader read it again.
  EXPECT_FALSE(ctrl.objectTable.HasChanged());
  EXPECT_EQ(ctrl.objectTable.GetFloat("speed", speed, 0), 0);
  EXPECT_EQ(speed, 5);
  // An unchanged constants file is not read again.
  int changes = ctrl.GetNamedConstants().GetChangeCount();
  // The count tells linked readers that their values are stale. If a load of an unchanged file
  // raised it, each new game in debug mode would make them all read their files again.
  ctrl.LoadConstantsFile();
  EXPECT_EQ(ctrl.GetNamedConstants().GetChangeCount(), changes);
}

TEST_F(SettingsLoaderTest, TreasureKeyAndMainCharacterInfo) {
  TestCtrl ctrl;
  ConfigFileReader reader;
  // The key holds a number, a list name and a second number. Entry 1 lacks the key, which is
  // reported by the result false and not by an error.
  LoadConfig(reader, "#a\nTreasure=0.5, \"chest\", 3\n#b\nother=1\n");
  float first = 0, second = 0;
  String list;
  EXPECT_TRUE(ctrl.ReadTreasureKey(&reader, 0, first, list, second));
  EXPECT_EQ(first, 0.5f);
  EXPECT_STREQ(list.CStr(), "chest");
  EXPECT_EQ(second, 3.0f);
  EXPECT_FALSE(ctrl.ReadTreasureKey(&reader, 1, first, list, second));

  LoadConfig(reader, "MainChar1=\"Warrior\"\nMainCharSkillsCfg1=\"cfg\\warrior.cfg\"\nMainChar=\"Warrior\"\n");
  ctrl.LoadConstants(&reader);
  GameCtrl::MainCharacterProperty info;
  // No hero is attached yet, so the name comes from the settings and the rest from the property of
  // the same name.
  ctrl.GetMainCharacterInfo(info);
  EXPECT_STREQ(info.name.CStr(), "Warrior");
  EXPECT_STREQ(info.skillsCfg.CStr(), "cfg\\warrior.cfg");
  EXPECT_EQ(info.classMask, 0);  // no cfg\3dCreatures.cfg entry gives the key: mask 0
  // The hero's own name wins; a name without a property gives a new record.
  CreatureObj hero;
  // Attached before it gets its name: the name is looked up when the information is asked for, not
  // when the hero is attached.
  ctrl.AttachMainCharacter(&hero);
  hero.name = "Mage";
  ctrl.GetMainCharacterInfo(info);
  EXPECT_STREQ(info.name.CStr(), "Mage");
  // The same info object still held the Warrior's values, so this also shows that a name without a
  // property overwrites the old fields.
  EXPECT_STREQ(info.skillsCfg.CStr(), "");
  // The mask tells two cases apart: -1 means there is no property for the name, 0 means there is
  // one but no class was found for it.
  EXPECT_EQ(info.classMask, -1);
  // The hero is a local declared after the controller and is destroyed first, so it is detached
  // before the controller would be left with a dangling pointer.
  ctrl.AttachMainCharacter(nullptr);
}

// --- engine settings --------------------------------------------------------------------------

struct SettingCase {
  // One row per key: the key and its text, how to fetch the stored result, and the numbers
  // expected without and with the key.
  const char* key;
  const char* value;
  // Returns double so that bool, int and float settings fit into one table and can be compared in
  // the same way.
  std::function<double(GameCtrl&)> get;
  // Expected when the key is absent. Tests that check only the reading leave this column unused.
  double byDefault;
  double read;
};

TEST_F(SettingsLoaderTest, EngineSettingsDefaultsAndReading) {
  // The return type is spelled out because a plain lambda would return a copy of the whole
  // settings. The getters in the table capture this lambda by reference, so it has to outlive
  // them.
  auto s = [](GameCtrl& c) -> EngineSettings& { return c.engineSettings; };
  // The values are picked to show each key's conversion. TestChar cuts 2.7 to 2, while CastShadows
  // rounds 1.5 to 2 and FloorSize 63.6 to 64. XFire and UseHighlightShader1 take any nonzero
  // number as on, so 0.2 and 0.4 give 1, but AllowConsole turns 0.4 into 0. DisableVideos is
  // stored inverted, MouseRotSpd is divided by 1000, and LightingUpdateFPS becomes an interval, 4
  // giving 1/4 = 0.25 seconds. Angles go from degrees to radians.
  const SettingCase cases[] = {
      {"WindowsMouseCursor", "1", [](GameCtrl& c) { return c.UsesWindowsMouseCursor(); }, 0, 1},
      {"MouseGuiSpd", "0.5", [&](GameCtrl& c) { return s(c).mouseGuiSpeed; }, 0.3f, 0.5f},
      {"ScreenshotModeMoveSpd", "100", [&](GameCtrl& c) { return s(c).screenshotModeMoveSpeed; }, 400, 100},
      {"DebugMessages", "0", [&](GameCtrl& c) { return s(c).debugMessages; }, 1, 0},
      {"AllowConsole", "0.4", [&](GameCtrl& c) { return s(c).allowConsole; }, 1, 0},
      {"MaxFPS", "60", [&](GameCtrl& c) { return s(c).maxFPS; }, 200, 60},
      {"MinFPS", "5", [&](GameCtrl& c) { return s(c).minFPS; }, 10, 5},
      {"TestChar", "2.7", [](GameCtrl& c) { return c.testChar; }, 0, 2},
      {"XFire", "0.2", [](GameCtrl& c) { return c.xfire; }, 0, 1},
      {"GameSpeed", "2", [](GameCtrl& c) { return c.GetGameSpeed(); }, 1, 2},
      {"DisableVideos", "1", [&](GameCtrl& c) { return s(c).videosAllowed; }, 1, 0},
      {"FoV", "90", [&](GameCtrl& c) { return s(c).fov; }, 60 * kDeg, 90 * kDeg},
      {"SnapAimAngle", "10", [&](GameCtrl& c) { return s(c).snapAimAngle; }, 5 * kDeg, 10 * kDeg},
      {"MouseRotSpd", "2", [&](GameCtrl& c) { return s(c).mouseRotSpeed; }, 0.004f, 0.002f},
      {"MaxCamHeight", "500", [&](GameCtrl& c) { return s(c).maxCamHeight; }, DefaultMaxCamHeight(), 500},
      {"MinCamHeight", "50", [&](GameCtrl& c) { return s(c).minCamHeight; }, 100, 50},
      {"MaxPitch2", "30", [&](GameCtrl& c) { return s(c).maxPitch2; }, 37 * kDeg, 30 * kDeg},
      {"LightingUpdateFPS", "4", [&](GameCtrl& c) { return s(c).lightingUpdateInterval; }, 0, 0.25f},
      {"CastShadows", "1.5", [&](GameCtrl& c) { return s(c).castShadows; }, 0, 2},
      {"CompressSavegames", "0", [](GameCtrl& c) { return c.compressSavegames; }, 1, 0},
      {"BlurShadows", "1", [&](GameCtrl& c) { return s(c).blurShadows; }, 2, 1},
      {"FloorSize", "63.6", [&](GameCtrl& c) { return s(c).floorSize; }, 50, 64},
      {"MaxObjLights", "6", [&](GameCtrl& c) { return s(c).maxObjLights; }, 8, 6},
      {"SpecularLighting", "0", [&](GameCtrl& c) { return s(c).specularLighting; }, 1, 0},
      {"preload", "0", [&](GameCtrl& c) { return s(c).preload; }, 1, 0},
      {"PointLightSizeFactor", "200", [&](GameCtrl& c) { return s(c).pointLightSizeFactor; }, 300, 200},
      {"UseHighlightShader1", "0.4", [&](GameCtrl& c) { return s(c).useHighlightShaderKind[1]; }, 1, 1},
      {"UseHighlightShader2", "0", [&](GameCtrl& c) { return s(c).useHighlightShaderKind[2]; }, 1, 0},
      {"DialogTextSpeed", "30", [&](GameCtrl& c) { return s(c).dialogTextSpeed; }, 25, 30},
      {"MusicFadeTime", "3", [&](GameCtrl& c) { return s(c).musicFightFadeTime; }, 1.5f, 3},
      {"GuiInactiveTime", "2", [](GameCtrl& c) { return c.guiInactiveTime; }, 1, 2},
      {"GlobalVolume", "0.5", [&](GameCtrl& c) { return s(c).globalVolume; }, 1, 0.5f},
      {"AutoSave", "0", [&](GameCtrl& c) { return s(c).autoSave; }, 1, 0},
      {"VolumeFallOff", "2", [&](GameCtrl& c) { return s(c).volumeFallOff; }, 1, 2},
  };
  DeviceCapabilities caps;
  for (const SettingCase& c : cases) {
    {
      // Each reading gets a new controller, so a value set by one row cannot pass for the default
      // of another. The block ends the first controller before the second is built.
      TestCtrl ctrl;
      // Replaces the text of the row before, which would otherwise still be loaded, with one that
      // has none of the tested keys.
      LoadConfig(g_GameConfig, "unrelated=1\n");
      ctrl.ReadEngineSettings(g_GameConfig, caps);
      EXPECT_NEAR(c.get(ctrl), c.byDefault, 1e-5) << c.key << " default";
    }
    TestCtrl ctrl;
    LoadConfig(g_GameConfig, std::string(c.key) + "=" + c.value + "\n");
    ctrl.ReadEngineSettings(g_GameConfig, caps);
    EXPECT_NEAR(c.get(ctrl), c.read, 1e-5) << c.key << " read";
  }
  // Checked on a controller that has read no engine settings: this default comes from construction
  // alone.
  EXPECT_STREQ(TestCtrl().engineSettings.settingsCfg.CStr(), "cfg\\settings.cfg");
}

// Frame and refresh rates no loop can keep to (none, a fraction of a frame, no number, which
// reads as 0, infinite, absurdly high) are warned about, naming the key, and take the default.
TEST_F(SettingsLoaderTest, FrameRatesOutOfRangeAreWarnedAboutAndTakeTheDefault) {
  auto s = [](GameCtrl& c) -> EngineSettings& { return c.engineSettings; };
  auto maxFps = [&](GameCtrl& c) { return double(s(c).maxFPS); };
  auto minFps = [&](GameCtrl& c) { return double(s(c).minFPS); };
  auto lighting = [&](GameCtrl& c) { return double(s(c).lightingUpdateInterval); };
  auto visibility = [&](GameCtrl& c) { return double(s(c).visibilityUpdateInterval); };
  // For MaxFPS both ends of the accepted range, 1 and 1000, are tested as valid, with 0.01 and
  // 5000 outside. For the two update rates 0 is valid and gives the interval 0, which is also the
  // default, so only the warning tells 0 from -5. A rate of 2 gives the interval 0.5.
  const struct {
    const char* key;
    const char* value;
    std::function<double(GameCtrl&)> get;
    double expected;
    bool warned;
  } cases[] = {
      {"MaxFPS", "0", maxFps, 200, true},         {"MaxFPS", "sixty", maxFps, 200, true},
      {"MaxFPS", "0.01", maxFps, 200, true},      {"MaxFPS", "1e999", maxFps, 200, true},
      {"MaxFPS", "-60", maxFps, 200, true},       {"MaxFPS", "5000", maxFps, 200, true},
      {"MaxFPS", "1", maxFps, 1, false},          {"MaxFPS", "1000", maxFps, 1000, false},
      {"MinFPS", "0", minFps, 10, true},          {"MinFPS", "nan", minFps, 10, true},
      {"MinFPS", "30", minFps, 30, false},        {"LightingUpdateFPS", "-5", lighting, 0, true},
      {"LightingUpdateFPS", "1e999", lighting, 0, true}, {"LightingUpdateFPS", "0", lighting, 0, false},
      {"VisibilityUpdateFPS", "-1", visibility, 0, true}, {"VisibilityUpdateFPS", "2", visibility, 0.5, false},
  };
  DeviceCapabilities caps;
  for (const auto& c : cases) {
    // Several rows share a key, so a warning left by an earlier row would be taken for one of this
    // row.
    ResetLog();
    // A different warning first, so that the repeat counting never swallows this one.
    ErrorClass().Warning("next case");
    TestCtrl ctrl;
    StateManager manager;
    ctrl.SetStateManager(&manager);
    LoadConfig(g_GameConfig, std::string(c.key) + "=" + c.value + "\n");
    ctrl.ReadEngineSettings(g_GameConfig, caps);
    EXPECT_NEAR(c.get(ctrl), c.expected, 1e-6) << c.key << "=" << c.value;
    std::string log = ReadWholeFile("logfile.txt");
    bool warned = log.find(std::string(c.key) + " is not a rate from ") != std::string::npos;
    // Compared in both directions: a refused rate must be reported, and an accepted one must not
    // be, even where the resulting value is the same.
    EXPECT_EQ(warned, c.warned) << c.key << "=" << c.value << "\n" << log;
    // The manager was declared after the controller and is destroyed before it, so the pointer is
    // cleared first.
    ctrl.SetStateManager(nullptr);
  }
}

// Numbers beyond the int range stop at its ends on their way to an int, whatever the key's
// rounding: no value of the file makes the conversion undefined.
TEST_F(SettingsLoaderTest, NumbersBeyondTheIntRangeStopAtItsEnds) {
  auto s = [](GameCtrl& c) -> EngineSettings& { return c.engineSettings; };
  // 1e999 is beyond the range of a double and reads as infinity. The value for FloorSize is the
  // largest int itself, which a float cannot hold: the nearest one is 2147483648, already one too
  // many. The default column is not checked here.
  const SettingCase cases[] = {
      {"CastShadows", "1e999", [&](GameCtrl& c) { return s(c).castShadows; }, 0, 2147483647.0},
      {"CastShadows", "-1e999", [&](GameCtrl& c) { return s(c).castShadows; }, 0, -2147483648.0},
      {"FloorSize", "2147483647", [&](GameCtrl& c) { return s(c).floorSize; }, 50, 2147483647.0},
      {"WallMipMap", "-1e999", [&](GameCtrl& c) { return s(c).wallMipMap; }, 0, -2147483648.0},
  };
  DeviceCapabilities caps;
  for (const SettingCase& c : cases) {
    TestCtrl ctrl;
    LoadConfig(g_GameConfig, std::string(c.key) + "=" + c.value + "\n");
    ctrl.ReadEngineSettings(g_GameConfig, caps);
    // An exact comparison is possible because a double holds both ends of the int range without
    // rounding.
    EXPECT_EQ(c.get(ctrl), c.read) << c.key << "=" << c.value;
  }
  {
    TestCtrl ctrl;
    // The file lists red, green, blue and the array stores them reversed. Blue 0.5 gives 0.5 * 255
    // = 127.5, cut to 127; green stops at 0 and red at 255.
    LoadConfig(g_GameConfig, "ShadowCol=1e999, -1e999, 0.5\n");
    ctrl.ReadEngineSettings(g_GameConfig, caps);
    EXPECT_EQ(ctrl.engineSettings.shadowColor[0], 127);  // blue first
    EXPECT_EQ(ctrl.engineSettings.shadowColor[1], 0);
    EXPECT_EQ(ctrl.engineSettings.shadowColor[2], 255);
  }
  TestCtrl ctrl;
  ConfigFileReader reader;
  LoadConfig(reader, "MouseOverDelay=1e999\n");
  ctrl.LoadConstants(&reader);
  EXPECT_EQ(ctrl.gameConstants.mouseOverDelayTicks, 2147483647);
  LoadConfig(reader, "MouseOverDelay=-1e999\n");
  ctrl.LoadConstants(&reader);
  // Written as a subtraction because 2147483648 does not fit an int, so the negated literal would
  // have a wider type.
  EXPECT_EQ(ctrl.gameConstants.mouseOverDelayTicks, -2147483647 - 1);
}

TEST_F(SettingsLoaderTest, DebugFieldOfViewAndMapSwitches) {
  DeviceCapabilities caps;
  // Both shader models are present, so that the corrections for weaker devices do not switch off
  // the emulation which the last block turns on.
  caps.shaderModel1 = caps.shaderModel2 = true;
  {
    // "ShowFPS" follows "debug"; a "FoV_diag" of 0 is no diagonal field of view.
    TestCtrl ctrl;
    LoadConfig(g_GameConfig, "debug=1\nFoV_diag=0\nFoV=70\n");
    ctrl.ReadEngineSettings(g_GameConfig, caps);
    EXPECT_TRUE(ctrl.engineSettings.showFPS);
    EXPECT_EQ(g_DebugMode, 1);
    EXPECT_NEAR(ctrl.engineSettings.fov, 70 * kDeg, 1e-6);
    EXPECT_NEAR(ctrl.engineSettings.fov16x9, 70 * kDeg, 1e-6);  // follows "FoV"
  }
  {
    // A diagonal field of view fixes both values (4:3 without a device: diagonal 5, height 3).
    TestCtrl ctrl;
    LoadConfig(g_GameConfig, "FoV_diag=90\nFoV=70\n");
    ctrl.ReadEngineSettings(g_GameConfig, caps);
    // Half of 90 degrees has the tangent 1, which is the half diagonal. On a 4:3 display the half
    // height is 3/5 of it, so the vertical angle is 2 * atan(0.6), about 61.9 degrees. The FoV of
    // 70 in the same text has no effect.
    float expected = 2.0f * std::atan(std::sqrt(1.0f / (16.0f / 9.0f + 1.0f)));
    EXPECT_NEAR(ctrl.engineSettings.fov, expected, 1e-5);
    EXPECT_NEAR(ctrl.engineSettings.fov16x9, expected, 1e-5);
  }
  {
    // "NoBump" 1 and "NoReflectionMaps" 0: bump maps off, reflection maps on; without the
    // fixed-function emulation specular and self-illumination maps are off.
    TestCtrl ctrl;
    LoadConfig(g_GameConfig, "NoBump=1\nNoReflectionMaps=0\n");
    ctrl.ReadEngineSettings(g_GameConfig, caps);
    const EngineSettings& s = ctrl.engineSettings;
    EXPECT_FALSE(s.bumpMapsOn);
    EXPECT_TRUE(s.reflectionMapsOn);
    EXPECT_FALSE(s.specularMapsOn);
    EXPECT_FALSE(s.selfIllumMapsOn);
    EXPECT_EQ(s.useHighlightShader, 0);
  }
  {
    TestCtrl ctrl;
    // Both lists are split at semicolons. The empty part in "glow;;blur" is dropped, which leaves
    // two effects, and the blank before the second video is trimmed.
    LoadConfig(g_GameConfig,
               "UseFixedFunctionShader=1\nShaderEffects=\"glow;;blur\"\nShadowCol=0.2, 0.4, 1\n"
               "VideosAtStart=\"videos\\a.ogv; videos\\b.ogv\"\n");
    ctrl.ReadEngineSettings(g_GameConfig, caps);
    const EngineSettings& s = ctrl.engineSettings;
    EXPECT_TRUE(s.specularMapsOn);
    EXPECT_EQ(s.useHighlightShader, 1);
    ASSERT_EQ(s.shaderEffects.GetCount(), 2);
    EXPECT_STREQ(s.shaderEffects.GetAt(1)->CStr(), "blur");
    EXPECT_EQ(s.shadowColor[0], 255);  // blue first
    // Green 0.4 * 255 = 102, and below it red 0.2 * 255 = 51.
    EXPECT_EQ(s.shadowColor[1], 102);
    EXPECT_EQ(s.shadowColor[2], 51);
    ASSERT_EQ(ctrl.GetStartVideos().GetCount(), 2);
    EXPECT_STREQ(ctrl.GetStartVideos().GetName(1), "videos\\b.ogv");
  }
}

TEST_F(SettingsLoaderTest, CorrectionsAgainstTheDevice) {
  {
    // Compression level 2 on a device without DXT5 ends with compression off.
    DeviceCapabilities caps;
    // DXT1 is present on purpose: level 2 needs DXT5, and the reader does not fall back to a lower
    // level but turns compression off altogether.
    caps.deviceExists = caps.dxt1 = true;
    TestCtrl ctrl;
    LoadConfig(g_GameConfig, "CompressTex=2\nCompressTexSizeMin=256\n");
    ctrl.ReadEngineSettings(g_GameConfig, caps);
    EXPECT_EQ(ctrl.engineSettings.compressTex, 0);
    EXPECT_FALSE(ctrl.engineSettings.textureCompressionOn);
    // With compression off the configured 256 is replaced by 1024, and the floor textures follow
    // the main level down to 0.
    EXPECT_EQ(ctrl.engineSettings.compressTexSizeMin, 1024);
    EXPECT_EQ(ctrl.engineSettings.compressFloorTex, 0);
    EXPECT_TRUE(LogHas("Warning:GameCtrl: Texture format 894720068 mode 2 not supported by device")) << ReadLog();
    EXPECT_TRUE(LogHas("Warning:GameCtrl: Texture compression not supported - disabled"));
    caps.dxt5 = true;
    TestCtrl supported;
    // The same text is read again by a new controller. Only the DXT5 capability differs, so the
    // differing results come from the device alone.
    supported.ReadEngineSettings(g_GameConfig, caps);
    EXPECT_EQ(supported.engineSettings.compressTex, 2);
    EXPECT_TRUE(supported.engineSettings.textureCompressionOn);
    EXPECT_EQ(supported.engineSettings.compressTexSizeMin, 256);
    EXPECT_EQ(supported.engineSettings.compressFloorTex, 2);
  }
  {
    TestCtrl ctrl;
    LoadConfig(g_GameConfig, "TexFilter=3\n");
    // Caught by hand because the message matters too. ADD_FAILURE covers the case that nothing is
    // thrown, where the catch block and its check would be skipped.
    try {
      ctrl.ReadEngineSettings(g_GameConfig, DeviceCapabilities());
      ADD_FAILURE() << "no error";
    } catch (const ErrorMsg& error) {
      EXPECT_STREQ(error.message, "file:'*memory*', line: 1: Invalid filter");
    }
    // The error is both thrown and written to the log, with the same position in the text.
    EXPECT_TRUE(LogHas("Error:GameCtrl: file:'*memory*', line: 1: Invalid filter"));
  }
  {
    DeviceCapabilities caps;
    caps.vertexProcessing = 2;
    caps.maxActiveLights = 4;
    TestCtrl ctrl;
    LoadConfig(g_GameConfig, "TexFilter=2\n");
    // The anisotropic filter only causes a warning and the reading goes on; it is the missing
    // shader model 2 under pure hardware vertex processing that stops it.
    EXPECT_THROW(ctrl.ReadEngineSettings(g_GameConfig, caps), ErrorMsg);
    EXPECT_TRUE(LogHas("Warning:GameCtrl: Anisotropic filtering not (entirely) supported"));
    EXPECT_TRUE(LogHas("Error:GameCtrl: Internal error: Pure hardware vertex processing with Shader version < 2.0"));
    caps.shaderModel1 = caps.shaderModel2 = true;
    // A new controller, since the exception left the previous one partly read.
    TestCtrl pure;
    LoadConfig(g_GameConfig, "MaxObjLights=8\n");
    pure.ReadEngineSettings(g_GameConfig, caps);
    // The text does not ask for the emulation; the device forces it on. MaxObjLights is then held
    // to the device's four active lights although 8 was configured.
    EXPECT_EQ(pure.engineSettings.useFixedFunctionShader, 1);
    EXPECT_EQ(pure.engineSettings.maxObjLights, 4);
    EXPECT_TRUE(LogHas("Warning:GameCtrl: fixed function shader required with pure hardware vertex processing"));
  }
  {
    // Without shader model 2 the emulation is switched off, bloom is off, and detail levels
    // follow the machine.
    DeviceCapabilities caps;
    // Shader model 1 without 2 is the middle case. Effect details are 25 here, 0 without any
    // capability and 100 on the strong machine below; shadow details go from 5 here to 10 there.
    caps.shaderModel1 = true;
    TestCtrl ctrl;
    LoadConfig(g_GameConfig, "UseFixedFunctionShader=1\nBloomShader=1\nNoPRShader=1\n");
    ctrl.ReadEngineSettings(g_GameConfig, caps);
    EXPECT_EQ(ctrl.engineSettings.useFixedFunctionShader, 0);
    EXPECT_FALSE(ctrl.engineSettings.bloomShader);
    EXPECT_TRUE(ctrl.noPRShader);
    EXPECT_EQ(ctrl.engineSettings.effectDetails, 25);
    EXPECT_EQ(ctrl.engineSettings.shadowDetails, 5);
    EXPECT_TRUE(LogHas("Warning:GameCtrl: Fixed function shader requires vertex shader 2.0, ffshader disabled"));
    EXPECT_TRUE(LogHas("Effect details set to 'low'"));
    EXPECT_TRUE(LogHas("Shadow details set to 'low'"));
    TestCtrl weak;
    weak.ReadEngineSettings(g_GameConfig, DeviceCapabilities());
    EXPECT_EQ(weak.engineSettings.effectDetails, 0);
    EXPECT_TRUE(weak.noPRShader);  // forced on without shader model 1
    EXPECT_TRUE(LogHas("Effect details set to 'very low'"));
    // Builds on the capabilities above, so the strong machine has shader model 1 as well as the
    // features added here.
    caps.shaderModel2 = caps.sse2OrHyperThreading = true;
    caps.textureMemoryMB = 256;
    TestCtrl strong;
    LoadConfig(g_GameConfig, "NoPRShader=0\n");
    strong.ReadEngineSettings(g_GameConfig, caps);
    EXPECT_EQ(strong.engineSettings.effectDetails, 100);
    EXPECT_EQ(strong.engineSettings.shadowDetails, 10);
    EXPECT_FALSE(strong.noPRShader);
  }
}

// LoadSettings ends with the projection, the language list and the settings file.
TEST_F(SettingsLoaderTest, LoadSettingsChainsLanguagesAndConstants) {
  // LoadSettings works on the configuration already loaded into g_GameConfig. The settingsCfg key
  // leads it to another file than the default cfg\settings.cfg.
  LoadConfig(g_GameConfig, "MaxCamHeight=420\nsettingsCfg=\"cfg\\demo_settings.cfg\"\n");
  WriteWholeFile("cfg/demo_settings.cfg", "ItemScale=2\n");
  // A line holds the display name, the language folder and optionally a file folder; comment and
  // blank lines do not count, so three languages remain. The file is UTF-8. The literal is split
  // before "ais" because the hex escape would otherwise take the letter a as a further digit.
  WriteWholeFile("lang/languages.cfg",
                 "; languages\n\"English\" \"en\"\n\"Deutsch\" \"de\" \"en\"\n\n\"Fran\xc3\xa7" "ais\" \"fr\"\n");
  g_LanguageDir = "de\\";
  TestCtrl ctrl;
  ctrl.LoadSettings();
  EXPECT_EQ(ctrl.gameConstants.itemScale, 2.0f);
  EXPECT_NEAR(ctrl.engineSettings.cameraHeightLimit, 420, 1e-4);
  const auto& languages = ctrl.GetLanguages();
  ASSERT_EQ(languages.GetCount(), 3);
  EXPECT_TRUE(languages.GetAt(0)->displayName == u"English");
  EXPECT_STREQ(languages.GetAt(0)->fileFolder.CStr(), "");
  EXPECT_STREQ(languages.GetAt(1)->fileFolder.CStr(), "en");
  EXPECT_TRUE(languages.GetAt(2)->displayName == u"Fran\u00e7ais");
  // The current folder "de\" selects the Deutsch line, whose third column sends file lookups to
  // "en". The backslash is added, as the list has none.
  EXPECT_STREQ(ctrl.GetLanguageFileDir().CStr(), "en\\");
  // A language without file folder keeps the language folder.
  g_LanguageDir = "fr\\";
  TestCtrl french;
  french.LoadSettings();
  EXPECT_STREQ(french.GetLanguageFileDir().CStr(), "fr\\");
  // A settings file that cannot be opened stops the game.
  std::filesystem::remove("cfg/demo_settings.cfg");
  // g_GameConfig still names the file just removed, so the failure comes from the settings file
  // and not from the engine settings.
  TestCtrl missing;
  EXPECT_THROW(missing.LoadSettings(), ErrorMsg);
  EXPECT_TRUE(LogHas("Error:GameCtrl: Can not open 'cfg\\demo_settings.cfg'"));
  // A missing language list leaves the list empty.
  std::filesystem::remove_all("lang");
  // An empty file is enough: the settings file has to exist, but none of its keys is required. The
  // language list, by contrast, may be missing.
  WriteWholeFile("cfg/demo_settings.cfg", "");
  TestCtrl noLanguages;
  noLanguages.LoadSettings();
  EXPECT_EQ(noLanguages.GetLanguages().GetCount(), 0);
}

// --- game constants ---------------------------------------------------------------------------

TEST_F(SettingsLoaderTest, GameConstantsDefaultsAndReading) {
  TestCtrl ctrl;
  ConfigFileReader reader;
  // The link belongs to the reader and survives later loads of text, which is what lets
  // ItemScale=Big be resolved further down.
  ctrl.LinkToConstants(reader);
  LoadConfig(reader, "unrelated=1\n");
  ctrl.LoadConstants(&reader);
  // A reference, not a copy, so the checks after each later load see the new values.
  const GameConstants& c = ctrl.gameConstants;
  EXPECT_EQ(c.minTimeBetweenBloodEffects, 0.5f);
  EXPECT_EQ(c.projectileTerrainSmoothFactor, 3.0f);
  EXPECT_STREQ(c.goldCoinsItemID.CStr(), "Gold Coins");
  EXPECT_EQ(c.maxSummonedMonsters, 5);
  EXPECT_EQ(c.highlightGlowColor, 0x64DC960Au);
  EXPECT_EQ(c.highlightGlowTexSize, 128);
  EXPECT_EQ(c.mouseOverDelayTicks, 5);
  EXPECT_EQ(c.mouseOverOffset[1], 10);
  EXPECT_NEAR(c.wallFadeOutAngleIfInWall, 60 * kDeg, 1e-6);
  EXPECT_EQ(c.objectCfgFiles.GetCount(), 0);
  EXPECT_EQ(c.highlightMode[1], 0);  // a missing key switches the mode off
  EXPECT_EQ(ctrl.GetMainCharacterProperties().GetCount(), 0);
  GameCtrl::MainCharacterProperty info;
  // With neither a hero nor a main character in the settings the name falls back to "Hero".
  EXPECT_STREQ(ctrl.GetMainCharacterInfo(info).name.CStr(), "Hero");

  // The constant is set directly, without a constants file, and must exist before the text that
  // uses it is read.
  ctrl.GetNamedConstants().Set("Big", 4);
  LoadConfig(reader,
             "ItemScale=Big\nMaxTerrainSteepness=45\nObjectCfgFiles=\"cfg\\a.cfg; cfg\\b.cfg\"\n"
             "MainChar1=\"Warrior\"\nMainChar3=\"Thief\"\nHighlightGlowColor=1, 0, 0, 1\n"
             "Highlight0Mode=1\nHighlight1Mode=2\nSpecialMark3=\"boss\"\nMouseOverDelay=2.5\n"
             "MouseOverOffset=3, 4\nonHeroLevelUp=\"LevelUp\"\nFriendlyFire=0.5\nlevel=\"levels\\a.cfg\"\n");
  // The first load left 0 here. Setting 1 makes it visible that the value 2 neither switches the
  // mode off nor is stored itself.
  ctrl.gameConstants.highlightMode[1] = 1;
  ctrl.LoadConstants(&reader);
  EXPECT_EQ(c.itemScale, 4.0f);
  // The steepness is given in degrees and kept as a slope: 45 degrees rises one unit per unit of
  // distance, so 1.
  EXPECT_NEAR(c.maxTerrainSlope, 1.0f, 1e-5);
  ASSERT_EQ(c.objectCfgFiles.GetCount(), 2);
  EXPECT_STREQ(c.objectCfgFiles.GetName(1), "cfg\\b.cfg");
  // MainChar3 without MainChar2: only the first is taken; the first names the main character.
  ASSERT_EQ(ctrl.GetMainCharacterProperties().GetCount(), 1);
  EXPECT_STREQ(ctrl.GetMainCharacterInfo(info).name.CStr(), "Warrior");
  // The four values are red, green, blue and alpha from 0 to 1, packed with alpha in the top byte:
  // 1, 0, 0, 1 gives FF for alpha, FF for red and 00 for the rest.
  EXPECT_EQ(c.highlightGlowColor, 0xFFFF0000u);
  EXPECT_EQ(c.highlightMode[0], 1);
  EXPECT_EQ(c.highlightMode[1], 1);  // 2 leaves the mode as it was
  // The numbering differs between keys: SpecialMark3 counts from 1 and fills index 2, while
  // Highlight0Mode counts from 0.
  EXPECT_STREQ(c.specialMark[2].CStr(), "boss");
  EXPECT_EQ(c.mouseOverDelay, 2.5f);
  // The delay is kept twice, as read and as whole ticks, and the ticks are cut: 2.5 becomes 2.
  EXPECT_EQ(c.mouseOverDelayTicks, 2);
  EXPECT_EQ(c.mouseOverOffset[0], 3);
  EXPECT_STREQ(ctrl.onHeroLevelUpScript.CStr(), "LevelUp");
  EXPECT_EQ(ctrl.friendlyFire, 0.5f);

  // Three or five glow values leave the colour; a reload empties the file lists.
  for (const char* glow : {"0, 0, 1", "0, 0, 1, 1, 1"}) {
    // Exactly four values are needed. The red from the load before must stay, and not give way to
    // the default colour. ObjectCfgFiles is absent from this text, which is what empties its list.
    LoadConfig(reader, std::string("HighlightGlowColor=") + glow + "\n");
    ctrl.LoadConstants(&reader);
    EXPECT_EQ(c.highlightGlowColor, 0xFFFF0000u) << glow;
  }
  EXPECT_EQ(c.objectCfgFiles.GetCount(), 0);
  // The list of main characters is not emptied by a reload.
  EXPECT_EQ(ctrl.GetMainCharacterProperties().GetCount(), 1);
}

TEST_F(SettingsLoaderTest, MainCharacterClassesComeFromTheCreatureFile) {
  WriteWholeFile("cfg/3dCreatures.cfg", "#a\ndesc=\"Warrior\"\nCharacterClass=6.7\n#b\ndesc=\"Thief\"\n");
  TestCtrl ctrl;
  // The creature file has to be open before LoadConstants runs, because the class of a main
  // character is looked up there, by desc, while the list is filled.
  ASSERT_TRUE(ctrl.OpenConfigFile(ctrl.creatureTable, "cfg\\3dCreatures.cfg"));
  ConfigFileReader reader;
  LoadConfig(reader, "MainChar1=\"Warrior\"\nMainChar2=\"Thief\"\n");
  ctrl.LoadConstants(&reader);
  ASSERT_EQ(ctrl.GetMainCharacterProperties().GetCount(), 2);
  // CharacterClass=6.7 is cut to 6, not rounded to 7. The Thief has an entry without the key and
  // gets 0.
  EXPECT_EQ(ctrl.GetMainCharacterProperties().GetAt(0)->classMask, 6);
  EXPECT_EQ(ctrl.GetMainCharacterProperties().GetAt(1)->classMask, 0);
}

}  // namespace
