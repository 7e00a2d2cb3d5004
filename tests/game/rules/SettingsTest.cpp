// The game's settings keys, the camera look-ahead of the display's aspect ratio, gamma, the
// controls files with the key names, and the user options written back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/KeyNames.h"
#include "core/Log.h"
#include "engine/gui/Controls.h"
#include "game/control/GameConfig.h"
#include "game/control/GameCtrl.h"
#include "game/control/ProgramEntry.h"
#include "game/rules/KorvexGameCtrl.h"

namespace {

// Fixture that runs a fresh controller against real files in the working directory. Settings reach
// it in two ways: Read hands a text straight to ReadGameSettings, while OpenSettings fills the
// global g_GameConfig, which WriteUserOptions and UpdateBoolSetting compare with the current
// values and change. Several results land in globals that outlive the controller, so SetUp and
// TearDown both put them back.
class SettingsTest : public PlainLogTest {
 protected:
  // A leftover file would change what a test sees: ReadControlsConfig prefers
  // cfg/controls_user.cfg to the shipped file, and LoadControls reports an error only while
  // lang/en has no key-name file. Removing a path that does not exist is no error for
  // std::filesystem, so the first run needs no special case.
  void SetUp() override {
    PlainLogTest::SetUp();
    InitializeKeyNames();
    g_Controls.ClearBindings();
    std::filesystem::remove_all("levels");
    std::filesystem::create_directories("cfg");
    std::filesystem::remove_all("lang/en");
    for (const char* name : {"cfg/controls.cfg", "cfg/controls_user.cfg", "cfg/controls_user.cfg.bak",
                             "cfg/settings_test.cfg"})
      std::filesystem::remove(name);
    // Reading a text without a key keeps the present value, so the defaults that the first test
    // expects from an empty text are the ones set here.
    g_LoadVideoAudioStreamed = false;
    g_CamAboveGround = 50.0f;
    g_Gamma = 0.5f;
    g_KeyNamesUtf8 = false;
    ctrl = static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl());
    ctrl->GetWorld().languageDir = "en";
  }
  // The controller goes first, while the settings and key names are still there. Clearing
  // g_GameConfig keeps the options of one test from being compared in the next.
  void TearDown() override {
    delete ctrl;
    g_GameConfig.Clear();
    g_LoadVideoAudioStreamed = false;
    g_CamAboveGround = 50.0f;
    g_Gamma = 0.5f;
    g_KeyNamesUtf8 = false;
    ShutdownKeyNames();
    PlainLogTest::TearDown();
  }
  // Whether the log holds text after its first from characters.
  static bool LogHas(const std::string& text, size_t from = 0) {
    // The file is read anew on each call. A caller that takes the log's size before a step and
    // passes it as from sees only what that step logged.
    return ReadWholeFile("logfile.txt").find(text, from) != std::string::npos;
  }
  // A failed ASSERT leaves only this helper, not the calling test, which then goes on with unread
  // settings.
  void Read(const std::string& text) {
    ConfigFileReader reader;
    ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.data()), 0);
    ctrl->ReadGameSettings(reader);
  }
  // The settings file of WriteUserOptions, opened as the settings reader.
  void OpenSettings(const std::string& text) {
    // The text goes through a real file because the tests later open or compare the same path to
    // see what was written back.
    WriteWholeFile("cfg/settings_test.cfg", text);
    ASSERT_EQ(g_GameConfig.Open("cfg/settings_test.cfg"), 0);
  }
  // Options that equal the controller's current values, so that nothing differs.
  static std::string UnchangedOptions() {
    // The values are in the file's form, not the controller's: GammaCorrection=0 stands for the
    // g_Gamma of 0.5 that SetUp sets. When a default of the controller changes, its entry here has
    // to follow, or the test of the untouched file fails.
    return "GammaCorrection=0\nGlobalVolume=1\nMusicVolume=1\nSoundFxVolume=1\nSpeechVolume=1\n"
           "EffectDetails=-1\nUseHighlightShader0=1\nUseHighlightShader1=1\nUseHighlightShader2=1\n"
           "ShadowDetails=-1\nNoPRShader=0\nMouseGuiSpd=0.3\n";
  }
  // The order is left, right, up, down. The call takes no display size, so it gives what the last
  // ApplyLookAhead worked out.
  std::array<float, 4> Factors() const {
    std::array<float, 4> f{};
    ctrl->GetLookAheadFactors(f.data());
    return f;
  }

  KorvexGameCtrl* ctrl = nullptr;
};

TEST_F(SettingsTest, EveryKeyHasItsDefaultAndIsRead) {
  Read("");
  EXPECT_FALSE(g_LoadVideoAudioStreamed);
  EXPECT_FLOAT_EQ(g_CamAboveGround, 50.0f);
  EXPECT_FALSE(ctrl->allowMoveAndAttack);
  EXPECT_EQ(ctrl->clickScheme, 1);
  EXPECT_FLOAT_EQ(ctrl->GetLookAheadBase().x, 0.0f);
  EXPECT_FLOAT_EQ(ctrl->startYaw, 0.0f);
  EXPECT_FLOAT_EQ(g_Gamma, 0.5f);

  Read("LoadVideoAudioStreamed=1\nCamAboveGround=72.5\nAllowMoveAndAttack=0.5\nControlType=0\n"
       "CamOffCenter=3, -4\nCamOffCenterDynamicHor=0.1, 0.2\nCamOffCenterDynamicVer=0.3, 0.4\n"
       "CamOffCenterDynamicHor_16_9=0.5, 0.6\nCamOffCenterDynamicVer_16_9=0.7, 0.8\nCamStartAngle=90\n"
       "GammaCorrection=0.5\n");
  EXPECT_TRUE(g_LoadVideoAudioStreamed);
  EXPECT_FLOAT_EQ(g_CamAboveGround, 72.5f);
  EXPECT_TRUE(ctrl->allowMoveAndAttack);  // 0.5 rounds away from zero to 1
  EXPECT_EQ(ctrl->clickScheme, 0);
  EXPECT_FLOAT_EQ(ctrl->GetLookAheadBase().x, 3.0f);
  EXPECT_FLOAT_EQ(ctrl->GetLookAheadBase().y, -4.0f);
  // Four different pairs, in the order of the stored arrays below, so that a key read into the
  // wrong array or with its two numbers swapped shows up.
  const float pairs[4][2] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
  const float* stored[4] = {ctrl->lookAheadHor, ctrl->lookAheadVer, ctrl->lookAheadHor16x9, ctrl->lookAheadVer16x9};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(stored[i][0], pairs[i][0]) << i;
    EXPECT_FLOAT_EQ(stored[i][1], pairs[i][1]) << i;
  }
  // The file gives degrees and the controller keeps radians: 90 becomes about 1.5708.
  EXPECT_FLOAT_EQ(ctrl->startYaw, 90.0f * 0.017453292f);
  // The start camera faces the start yaw; the debug reset keeps it and the start pitch.
  EXPECT_FLOAT_EQ(ctrl->GetCameraYaw(), ctrl->startYaw);
  EXPECT_FLOAT_EQ(ctrl->GetCameraTargetYaw(), ctrl->startYaw);
  EXPECT_FLOAT_EQ(ctrl->resetYaw, ctrl->startYaw);
  EXPECT_FLOAT_EQ(ctrl->resetPitch, ctrl->engineSettings.startPitch);
  EXPECT_FLOAT_EQ(ctrl->cameraDistance, ctrl->engineSettings.cameraHeightLimit);
  // The file's range of -1 to 1 maps to 0 to 1 by (value + 1) / 2, so 0.5 becomes 0.75.
  EXPECT_FLOAT_EQ(g_Gamma, 0.75f);

  // A second reading without the keys keeps every value; a switch below one half is off.
  Read("AllowMoveAndAttack=0.4\n");
  EXPECT_FALSE(ctrl->allowMoveAndAttack);
  // These values differ from the defaults, so a reading that reset missing keys would be noticed,
  // for instance by a height of 50 instead of 72.5.
  EXPECT_TRUE(g_LoadVideoAudioStreamed);
  EXPECT_FLOAT_EQ(g_CamAboveGround, 72.5f);
  EXPECT_FLOAT_EQ(ctrl->startYaw, 90.0f * 0.017453292f);
  EXPECT_FLOAT_EQ(g_Gamma, 0.75f);
}

// Scheme 0 puts the primary and the secondary action both on button 0 and the skill on button 1;
// the other values tried here, even -1, give 0, 1 and 2. The number is cut, not rounded, so 0.9 is
// scheme 0, unlike the on/off keys, where 0.5 already counts as on.
TEST_F(SettingsTest, ControlTypeChoosesTheMouseButtons) {
  const struct {
    const char* text;
    int scheme, primary, secondary, skill;
  } cases[] = {{"ControlType=0", 0, 0, 0, 1},  {"ControlType=1", 1, 0, 1, 2}, {"ControlType=2", 2, 0, 1, 2},
               {"ControlType=-1", -1, 0, 1, 2}, {"ControlType=0.9", 0, 0, 0, 1}, {"", 1, 0, 1, 2}};
  for (const auto& c : cases) {
    // The row with no key keeps the scheme it finds. Without this line it would find the 0 left by
    // the row with 0.9 and not the expected 1.
    ctrl->clickScheme = 1;
    Read(c.text);
    EXPECT_EQ(ctrl->clickScheme, c.scheme) << c.text;
    EXPECT_EQ(ctrl->primaryButton, c.primary) << c.text;
    EXPECT_EQ(ctrl->secondaryButton, c.secondary) << c.text;
    EXPECT_EQ(ctrl->skillActionButton, c.skill) << c.text;
  }
}

// Both conditions have to hold: the program was started with the screenshot switch on, and the
// settings say 54. Each of the other rows lacks one of them and leaves the messages on.
TEST_F(SettingsTest, ScreenshotMode54SwitchesTheDebugMessagesOff) {
  const struct {
    int running;  // the program's screenshot switch at start-up
    const char* text;
    bool debugMessages;
  } cases[] = {{1, "ScreenShotMode=54", false}, {1, "ScreenShotMode=53", true}, {0, "ScreenShotMode=54", true},
               {1, "", true}};
  const int saved = g_ScreenShotMode;
  for (const auto& c : cases) {
    g_ScreenShotMode = c.running;
    // Set again for each row, because the first row leaves it false and the later ones expect it
    // to stay true.
    ctrl->engineSettings.debugMessages = true;
    Read(c.text);
    EXPECT_EQ(ctrl->engineSettings.debugMessages, c.debugMessages) << c.running << " " << c.text;
  }
  g_ScreenShotMode = saved;
}

TEST_F(SettingsTest, LookAheadBlendsTheFactorsByAspectRatio) {
  // The blend runs from 0 at 4:3 to 1 at 16:9 and is held at those ends. For 1680x1050 the ratio
  // is 1.6, and (1.6 - 1.3333) / (1.7778 - 1.3333) gives 0.6; 1280x1024 is narrower than 4:3 and
  // stays 0. A height of 0 gives 0 too, so it must be caught before the division.
  const struct {
    int width, height;
    float blend;
  } blends[] = {{1280, 1024, 0.0f}, {1024, 768, 0.0f}, {1680, 1050, 0.6f},
                {1920, 1080, 1.0f}, {2560, 1080, 1.0f}, {0, 0, 0.0f}, {800, 0, 0.0f}};
  for (const auto& b : blends)
    EXPECT_NEAR(KorvexGameCtrl::LookAheadBlend(b.width, b.height), b.blend, 1e-5f) << b.width << "x" << b.height;

  Read("CamOffCenterDynamicHor=0.1, 0.2\nCamOffCenterDynamicVer=0.3, 0.4\n"
       "CamOffCenterDynamicHor_16_9=0.5, 1.2\nCamOffCenterDynamicVer_16_9=-0.7, 0.4\n");
  // Each factor moves from its normal value to its 16:9 value by the blend, and neither 1.2 nor
  // -0.7 is clamped. At 1680x1050 left is 0.1 + 0.4 * 0.6 = 0.34 and up is 0.3 - 0.6 = -0.3; down
  // is 0.4 in both sets and does not move.
  const struct {
    int width, height;
    float left, right, up, down;
  } factors[] = {{1024, 768, 0.1f, 0.2f, 0.3f, 0.4f},
                 {1920, 1080, 0.5f, 1.2f, -0.7f, 0.4f},
                 {1680, 1050, 0.1f + 0.4f * 0.6f, 0.2f + 1.0f * 0.6f, 0.3f - 1.0f * 0.6f, 0.4f}};
  for (const auto& f : factors) {
    ctrl->ApplyLookAhead(f.width, f.height);
    const auto got = Factors();
    EXPECT_NEAR(got[0], f.left, 1e-5f) << f.width;
    EXPECT_NEAR(got[1], f.right, 1e-5f) << f.width;
    EXPECT_NEAR(got[2], f.up, 1e-5f) << f.width;
    EXPECT_NEAR(got[3], f.down, 1e-5f) << f.width;
  }
}

TEST_F(SettingsTest, GammaIsReadClampedAndWrittenBack) {
  // The result is held between 0 and 1: -3 would give -1 and becomes 0, 5 would give 3 and becomes
  // 1, while -0.5 gives 0.25 unclamped.
  const struct {
    const char* text;
    float gamma;
  } cases[] = {{"GammaCorrection=0", 0.5f}, {"GammaCorrection=1", 1.0f}, {"GammaCorrection=-3", 0.0f},
               {"GammaCorrection=5", 1.0f}, {"GammaCorrection=-0.5", 0.25f}};
  for (const auto& c : cases) {
    g_Gamma = 0.5f;
    Read(c.text);
    EXPECT_FLOAT_EQ(g_Gamma, c.gamma) << c.text;
  }

  // Written back as the inverse of the reading: gamma 0.5 is 0, gamma 0.25 is -0.5.
  const struct {
    float gamma;
    float written;
  } back[] = {{0.5f, 0.0f}, {0.25f, -0.5f}, {1.0f, 1.0f}};
  for (const auto& b : back) {
    // 0.3 is none of the values to be written, so the option differs in every row and the file has
    // to be saved.
    OpenSettings("GammaCorrection=0.3\n");
    g_Gamma = b.gamma;
    ctrl->WriteUserOptions();
    // A separate reader opens the file, so the value checked comes from the disk and not from
    // g_GameConfig.
    ConfigFileReader saved;
    ASSERT_EQ(saved.Open("cfg/settings_test.cfg"), 0);
    float value = 99.0f;
    ASSERT_EQ(saved.GetFloat("GammaCorrection", value), 0);
    EXPECT_FLOAT_EQ(value, b.written) << b.gamma;
  }
}

TEST_F(SettingsTest, UserOptionsAreSavedOnlyWhenOneDiffers) {
  // Nothing differs: the settings file stays as it is, the player's controls are written.
  WriteWholeFile("cfg/controls.cfg", "Inventory=\"I\"\n");
  ctrl->ReadControlsConfig();
  // Code 48 is the B key. The binding is changed in memory only, while both controls files still
  // say I, so a B in the player's file proves that WriteUserOptions saved the live bindings.
  g_Controls.GetAction(kActionInventory).first = {1, 48};
  // The comment line in front makes the comparison stricter: a save that dropped comments would
  // change the file even with equal values.
  OpenSettings("; options\n" + UnchangedOptions());
  const std::string before = ReadWholeFile("cfg/settings_test.cfg");
  ctrl->WriteUserOptions();
  EXPECT_EQ(ReadWholeFile("cfg/settings_test.cfg"), before);
  EXPECT_NE(ReadWholeFile("cfg/controls_user.cfg").find("Inventory=\"B\""), std::string::npos)
      << ReadWholeFile("cfg/controls_user.cfg");
  EXPECT_FALSE(std::filesystem::exists("cfg/settings_test.cfg.tmp"));

  // A switch of 0.4 while the switch is on, and missing options, are written.
  std::string text = UnchangedOptions();
  // 21 and 17 are the lengths of the text replaced and of the line cut out, line break included;
  // they have to follow if UnchangedOptions changes. 0.4 reads as off while the switch is on, so
  // it must be replaced by 1.
  text.replace(text.find("UseHighlightShader1=1"), 21, "UseHighlightShader1=0.4");
  text.erase(text.find("ShadowDetails=-1\n"), 17);
  OpenSettings(text);
  ctrl->engineSettings.effectDetails = 25;
  ctrl->engineSettings.musicVolume = 0.5f;
  ctrl->WriteUserOptions();
  EXPECT_FALSE(std::filesystem::exists("cfg/settings_test.cfg.tmp"));
  ConfigFileReader saved;
  ASSERT_EQ(saved.Open("cfg/settings_test.cfg"), 0);
  // ShadowDetails equals the controller's value and is written only because the file lacks it.
  // GlobalVolume and NoPRShader were the same on both sides and must survive the save.
  const struct {
    const char* key;
    double value;
  } expected[] = {{"UseHighlightShader1", 1}, {"ShadowDetails", -1}, {"EffectDetails", 25}, {"MusicVolume", 0.5},
                  {"GlobalVolume", 1},        {"NoPRShader", 0}};
  for (const auto& e : expected) {
    double value = 99;
    ASSERT_EQ(saved.GetDouble(e.key, value), 0) << e.key;
    EXPECT_DOUBLE_EQ(value, e.value) << e.key;
  }
}

// The stored number is rounded before its truth is compared: 0.4 is off, 0.5 and -0.6 are on. When
// the truth agrees, the number stays as it was, so 0.5 is not tidied to 1. A missing key is
// written even for false, the value it might seem to have already.
TEST_F(SettingsTest, UpdateBoolSettingWritesOnlyADifferentTruth) {
  const struct {
    const char* text;
    bool value;
    bool writes;
    double stored;
  } cases[] = {{"Switch=1\n", true, false, 1},   {"Switch=0\n", true, true, 1},  {"Switch=0.4\n", true, true, 1},
               {"Switch=0.5\n", true, false, 0.5}, {"Switch=-0.6\n", true, false, -0.6},
               {"Switch=2\n", false, true, 0},   {"Other=1\n", false, true, 0},  {"Switch=0\n", false, false, 0}};
  for (const auto& c : cases) {
    OpenSettings(c.text);
    EXPECT_EQ(KorvexGameCtrl::UpdateBoolSetting("Switch", c.value), c.writes) << c.text;
    double stored = 99;
    ASSERT_EQ(g_GameConfig.GetDouble("Switch", stored), 0) << c.text;
    EXPECT_DOUBLE_EQ(stored, c.stored) << c.text;
  }
}

TEST_F(SettingsTest, ControlsAreCopiedWhenThePlayersFileIsMissingOrBroken) {
  const std::string shipped = "; shipped bindings\nInventory=\"I\"\nAttack1=\"LControl Mouse1\"\n";
  // In the broken file the binding to B stands before the stray brace, yet the expected key is I:
  // a file with an error is dropped as a whole, not used up to the error.
  const struct {
    const char* name;
    bool hasUserFile;
    std::string userFile;
    int inventoryCode;  // the binding read: 23 (I) from the shipped file, 48 (B) from the user's
    bool copied;
  } cases[] = {{"missing", false, "", 23, true},
               {"broken", true, "Inventory=\"B\"\n#entry\n}\n", 23, true},
               {"own", true, "Inventory=\"B\"\n", 48, false}};
  for (const auto& c : cases) {
    g_Controls.ClearBindings();
    WriteWholeFile("cfg/controls.cfg", shipped);
    std::filesystem::remove("cfg/controls_user.cfg");
    if (c.hasUserFile) WriteWholeFile("cfg/controls_user.cfg", c.userFile);
    // The log grows over all rows. Without this offset, the message of the broken row would also
    // be found in the row after it.
    const size_t logged = ReadWholeFile("logfile.txt").size();
    ctrl->ReadControlsConfig();
    EXPECT_EQ(g_Controls.GetAction(kActionInventory).first, (KeyCode{1, c.inventoryCode})) << c.name;
    EXPECT_EQ(ReadWholeFile("cfg/controls_user.cfg") == shipped, c.copied) << c.name;
    EXPECT_FALSE(std::filesystem::exists("cfg/controls_user.cfg.tmp")) << c.name;
    // A broken file of the player is kept beside the copy and reported; a missing one is not.
    const bool broken = std::string(c.name) == "broken";
    EXPECT_EQ(std::filesystem::exists("cfg/controls_user.cfg.bak"), broken) << c.name;
    if (broken) {
      EXPECT_EQ(ReadWholeFile("cfg/controls_user.cfg.bak"), c.userFile);
    }
    EXPECT_EQ(LogHas("Can not read \"cfg\\controls_user.cfg\" - kept as", logged), broken) << c.name;
    std::filesystem::remove("cfg/controls_user.cfg.bak");
  }
}

TEST_F(SettingsTest, LoadControlsNeedsTheShippedFileAndTheKeyNames) {
  // Without the shipped file nothing is loaded, even with the player's file.
  WriteWholeFile("cfg/controls_user.cfg", "Inventory=\"B\"\n");
  ctrl->LoadControls();
  EXPECT_EQ(g_Controls.GetAction(kActionInventory).first, KeyCode{});
  EXPECT_FALSE(ctrl->AreKeyNamesLoaded());

  // Without the language's key-name file: the error names the path; the bindings are read.
  WriteWholeFile("cfg/controls.cfg", "Inventory=\"I\"\n");
  // The bindings are read before the key names, so this error does not cost them. The 48 below
  // shows that the player's file from the first step wins over the shipped I.
  EXPECT_EQ(ErrorOf([&] { ctrl->LoadControls(); }), "Can not load file: \"lang\\en\\keynames.cfg\"");
  EXPECT_FALSE(ctrl->AreKeyNamesLoaded());
  EXPECT_EQ(g_Controls.GetAction(kActionInventory).first, (KeyCode{1, 48}));

  // A damaged key-name file costs only the key names: the built-in ones stand in, and the
  // warning gives the reason.
  std::filesystem::create_directories("lang/en");
  // Unlike a missing file, a damaged one must not raise an error. Each row breaks the reading in
  // another way, the first with a value of 10 << 20 = 10485760 characters in one line.
  const struct {
    const char* what;
    std::string content;
    const char* reason;
  } damaged[] = {
      {"a line of 10 MB", "B=\"" + std::string(10 << 20, 'x') + "\"\n", "Line too long in file lang\\en\\keynames.cfg"},
      {"a stray brace", "#\nB=\"Taste\"\n}\n", "Invalid '}' in file 'lang\\en\\keynames.cfg' at line 3"},
      {"an unclosed block", "#\n{\nB=\"Taste\"\n", "Unfinished block in file 'lang\\en\\keynames.cfg'"},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.what);
    WriteWholeFile("lang/en/keynames.cfg", d.content);
    // Each row starts with an empty log, so the path, the reason and the closing words must all
    // come from its own load.
    ResetLog();
    EXPECT_EQ(ErrorOf([&] { ctrl->LoadControls(); }), "");
    EXPECT_FALSE(ctrl->AreKeyNamesLoaded());
    EXPECT_TRUE(LogHas("Can not load file: \"lang\\en\\keynames.cfg\" (")) << ReadWholeFile("logfile.txt");
    EXPECT_TRUE(LogHas(d.reason)) << ReadWholeFile("logfile.txt");
    EXPECT_TRUE(LogHas("the built-in key names stand in"));
    EXPECT_EQ(g_Controls.GetAction(kActionInventory).first, (KeyCode{1, 48}));
    EXPECT_FALSE(g_Controls.GetKeyDisplayName({1, 48}).IsEmpty());
  }
  // The bytes C3 A4 are the UTF-8 form of U+00E4. Read one byte at a time they would give two
  // characters, so the comparison below fails unless the utf8 line takes effect.
  WriteWholeFile("lang/en/keynames.cfg", "utf8=1\nB=\"Taste \xC3\xA4\"\n");
  ctrl->GetWorld().languageDir = "en\\";  // a folder that ends with a backslash keeps it
  ctrl->LoadControls();
  EXPECT_TRUE(ctrl->AreKeyNamesLoaded());
  EXPECT_TRUE(g_KeyNamesUtf8);
  // The display name comes from the file that was loaded, read as UTF-8.
  EXPECT_TRUE(g_Controls.GetKeyDisplayName({1, 48}) == u"Taste \u00E4");

  // The player's file written back holds the bindings, read back alike.
  ASSERT_TRUE(ctrl->SaveActionKeys());
  // Emptied first, so that 48 can come only from the file just saved; the shipped file would give
  // I.
  g_Controls.ClearBindings();
  ctrl->ReadControlsConfig();
  EXPECT_EQ(g_Controls.GetAction(kActionInventory).first, (KeyCode{1, 48}));
}

// The demo's key-name file names every key and mouse button of the key-name table, so a key
// that the options window takes is shown by its name and no start logs a missing entry.
TEST_F(SettingsTest, TheDemosKeyNamesNameEveryKeyTheOptionsWindowCanTake) {
  const std::string demo = BRASK_BUILD_DATA_DIR;
  // LoadControls works with paths relative to the working directory, so the demo's files are
  // copied to where it looks.
  WriteWholeFile("cfg/controls.cfg", ReadWholeFile(demo + "/cfg/controls.cfg"));
  std::filesystem::create_directories("lang/en");
  WriteWholeFile("lang/en/keynames.cfg", ReadWholeFile(demo + "/lang/en/keynames.cfg"));
  ctrl->LoadControls();
  ASSERT_TRUE(ctrl->AreKeyNamesLoaded());
  for (const KeyNameEntry& key : g_KeyNames) {
    // Entries of device 0 are skipped; the bindings in these tests use device 1 for keys and 2 for
    // mouse buttons.
    if (key.device == 0) continue;
    const wString shown = g_Controls.GetKeyDisplayName({key.device, key.code});
    EXPECT_FALSE(shown.IsEmpty()) << key.name.CStr();
  }
  // Checked after the loop, because asking for a display name is what could log a missing entry.
  EXPECT_FALSE(LogHas("Missing Text Entry"));
  // The display counts mouse buttons from 1 and the codes count from 0, so code 7 is shown as
  // button 8.
  const struct {
    KeyCode key;
    const char16_t* shown;
  } names[] = {{{1, 36}, u"J"},           {{1, 39}, u"Semicolon"}, {{1, 83}, u"Num ."},
               {{1, 43}, u"\\"},          {{1, 209}, u"Page down"}, {{2, 7}, u"Mouse button 8"}};
  for (const auto& n : names) EXPECT_TRUE(g_Controls.GetKeyDisplayName(n.key) == n.shown) << n.key.code;
}

TEST_F(SettingsTest, SavedBindingsReadBackWithBothKeys) {
  g_Controls.ClearBindings();
  // One action with two keys, one with a single key and one with an unknown key name, which stays
  // unbound through saving and reading back.
  WriteWholeFile("cfg/controls.cfg", "Attack1=\"LControl Mouse1\"\nToggleMap=\"Tab\"\nHelp=\"NoSuchKey\"\n");
  ctrl->ReadControlsConfig();
  // A copy, since ClearBindings empties the original before the comparison.
  const ActionKeys before = g_Controls.GetAction(kActionAttack1);
  EXPECT_EQ(before.second, (KeyCode{2, 1}));
  ASSERT_TRUE(ctrl->SaveActionKeys());
  // With the shipped file gone, the second reading has only the player's file to take the bindings
  // from.
  std::filesystem::remove("cfg/controls.cfg");
  g_Controls.ClearBindings();
  ctrl->ReadControlsConfig();
  EXPECT_EQ(g_Controls.GetAction(kActionAttack1).first, before.first);
  EXPECT_EQ(g_Controls.GetAction(kActionAttack1).second, before.second);
  EXPECT_EQ(g_Controls.GetAction(kActionToggleMap).first, (KeyCode{1, 15}));
  EXPECT_EQ(g_Controls.GetAction(kActionHelp).first, KeyCode{});
}

}  // namespace
