// The action keys: key names both ways, one action's value read and written, the controls
// file loaded and saved, and the display names of bindings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "core/KeyNames.h"
#include "core/Log.h"
#include "engine/gui/Controls.h"

namespace {

constexpr const char* kFile = "controls_test.cfg";

class ControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    InitializeKeyNames();
    std::filesystem::remove(kFile);
  }
  void TearDown() override {
    std::filesystem::remove(kFile);
    ShutdownKeyNames();
    g_LogTimeSuffix = true;
  }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }
  // Starts the log afresh: its first line truncates the file.
  static void FreshLog() {
    ResetLog();
    WriteLog("case");
  }
  static void Load(ConfigFileReader& reader, const std::string& text) {
    ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.data()), 0);
  }

  Controls controls;
};

TEST_F(ControlsTest, KeyNamesAndCodesBothWays) {
  const struct {
    KeyCode binding;
    const char* name;
    bool found;
  } cases[] = {
      {{1, 1}, "ESC", true},     {{2, 3}, "Mouse3", true},   {{1, 255}, "", false}, {{0, 0}, "", true},
      {{1, 17}, "W", true},      {{1, 200}, "Up", true},     {{1, 156}, "NumPadEnter", true},
      {{1, 68}, "F10", true},    {{2, 7}, "Mouse7", true},   {{3, 0}, "", false},
  };
  for (const auto& c : cases) {
    String name = "stale";
    EXPECT_EQ(Controls::GetKeyName(c.binding, name), c.found) << c.name;
    EXPECT_STREQ(name.CStr(), c.name);
    if (!c.found) continue;
    KeyCode back{9, 9};
    EXPECT_TRUE(Controls::GetKeyCode(c.name, back));
    EXPECT_EQ(back, c.binding) << c.name;
  }
  KeyCode unchanged{1, 30};
  EXPECT_FALSE(Controls::GetKeyCode("mouse0", unchanged));  // names compare with case
  EXPECT_FALSE(Controls::GetKeyCode("NoSuchKey", unchanged));
  EXPECT_EQ(unchanged, (KeyCode{1, 30}));
}

TEST_F(ControlsTest, OneActionsValueSetsItsBindings) {
  const KeyCode before1{1, 2}, before2{2, 4};
  const struct {
    const char* action;
    const char* file;
    KeyCode first, second;
    bool warned;
  } cases[] = {
      {"Up", "Up = \"W Up\"\n", {1, 17}, {1, 200}, false},
      {"Dodge", "Dodge = \"Space\"\n", {1, 57}, before2, false},
      // Two spaces: the second part is " F2", which is no key name.
      {"Help", "Help = \"F1  F2\"\n", {1, 59}, before2, true},
      {"Attack1", "Attack1 = \"mouse0\"\n", before1, before2, true},
      {"Attack2", "Attack2 = \"Mouse1 NoSuchKey\"\n", {2, 1}, before2, true},
      {"Inventory", "Other = \"I\"\n", {0, 0}, before2, false},
      {"Options", "Options = \"\"\n", {0, 0}, before2, false},
      {"Skill1", "Skill1 = \" Mouse1\"\n", {0, 0}, {2, 1}, false},
  };
  for (const auto& c : cases) {
    FreshLog();
    ConfigFileReader reader;
    Load(reader, c.file);
    ActionKeys record{before1, before2, 0xFFFF};
    EXPECT_EQ(controls.ParseKeyEntry(reader, c.action, record), !c.warned) << c.action;
    EXPECT_EQ(record.first, c.first) << c.action;
    EXPECT_EQ(record.second, c.second) << c.action;
    const std::string warning = std::string("Invalid keyboard code entry '") + c.action + "' in file '";
    EXPECT_EQ(Log().find(warning) != std::string::npos, c.warned) << c.action << ": " << Log();
  }
}

TEST_F(ControlsTest, WrittenValuesReadBackAsTheyWere) {
  const struct {
    ActionKeys record;
    const char* value;
  } cases[] = {
      {{{1, 17}, {1, 200}}, "W Up"},
      {{{0, 0}, {2, 1}}, " Mouse1"},
      {{{1, 57}, {0, 0}}, "Space"},
      {{{1, 255}, {2, 0}}, " Mouse0"},  // a code without a name is written as an empty name
      {{{2, 2}, {1, 255}}, "Mouse2"},
      {{{0, 0}, {0, 0}}, ""},
  };
  for (const auto& c : cases) {
    ConfigFileReader reader;
    Load(reader, "Up = \"old\"\n");
    EXPECT_TRUE(controls.WriteKeyEntry(c.record, reader, "Up"));
    String value;
    ASSERT_EQ(reader.GetString("Up", value), 0) << c.value;
    EXPECT_STREQ(value.CStr(), c.value);
    ActionKeys back;
    controls.ParseKeyEntry(reader, "Up", back);
    String name;
    if (Controls::GetKeyName(c.record.first, name)) {
      EXPECT_EQ(back.first, c.record.first) << c.value;
    }
    if (Controls::GetKeyName(c.record.second, name) && !name.IsEmpty()) {
      EXPECT_EQ(back.second, c.record.second) << c.value;
    }
  }
}

TEST_F(ControlsTest, TheFileIsLoadedAndSavedWithItsOtherContent) {
  WriteWholeFile(kFile, "; the player's keys\nUp = \"W Up\"\nSkill0 = \"0\"\nSkillDirect5 = \"5 Mouse2\"\nKept = 3\n");
  EXPECT_FALSE(controls.LoadActionKeys(kFile));
  EXPECT_STREQ(controls.GetFileName(), kFile);
  EXPECT_EQ(controls.GetAction(kActionUp).second, (KeyCode{1, 200}));
  EXPECT_EQ(controls.GetAction(kActionSkill0).first, (KeyCode{1, 11}));
  EXPECT_EQ(controls.GetAction(kActionSkillDirect5).second, (KeyCode{2, 2}));
  EXPECT_EQ(controls.GetAction(kActionInventory).first, KeyCode{});

  controls.GetAction(kActionSkill0).second = {2, 5};
  controls.GetAction(kActionTogglePause).first = {1, 197};
  EXPECT_FALSE(controls.SaveActionKeys());
  const std::string saved = ReadWholeFile(kFile);
  EXPECT_NE(saved.find("; the player's keys"), std::string::npos);
  EXPECT_NE(saved.find("Kept = 3"), std::string::npos);
  EXPECT_EQ(saved.find("Skill10"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(std::string(kFile) + ".tmp"));

  Controls again;
  EXPECT_FALSE(again.LoadActionKeys(kFile));
  for (int i = 0; i < kActionCount; ++i) {
    if (!Controls::GetActionName(i)) continue;
    EXPECT_EQ(again.GetAction(i).first, controls.GetAction(i).first) << Controls::GetActionName(i);
    EXPECT_EQ(again.GetAction(i).second, controls.GetAction(i).second) << Controls::GetActionName(i);
  }
  EXPECT_EQ(again.GetAction(kActionSkill0).second, (KeyCode{2, 5}));
}

TEST_F(ControlsTest, AnUnquotedValueIsWarnedOfAndItsLineWrittenAnew) {
  WriteWholeFile(kFile, "Up=W Up\nDown = \"S Down\"\n");
  controls.GetAction(kActionUp).first = {1, 72};
  EXPECT_FALSE(controls.LoadActionKeys(kFile));
  EXPECT_NE(Log().find("Invalid keyboard code entry 'Up' in file '" + std::string(kFile) + "'"), std::string::npos)
      << Log();
  EXPECT_EQ(controls.GetAction(kActionUp).first, (KeyCode{1, 72}));  // kept as it was
  EXPECT_EQ(controls.GetAction(kActionDown).second, (KeyCode{1, 208}));

  controls.GetAction(kActionUp).first = {1, 17};
  controls.GetAction(kActionUp).second = {1, 200};
  EXPECT_FALSE(controls.SaveActionKeys());
  const std::string saved = ReadWholeFile(kFile);
  EXPECT_EQ(saved.find("Up=W Up"), std::string::npos) << saved;
  FreshLog();
  Controls again;
  EXPECT_FALSE(again.LoadActionKeys(kFile));
  EXPECT_EQ(again.GetAction(kActionUp).first, (KeyCode{1, 17}));
  EXPECT_EQ(again.GetAction(kActionUp).second, (KeyCode{1, 200}));
  EXPECT_EQ(Log().find("Invalid keyboard code entry"), std::string::npos) << Log();
}

TEST_F(ControlsTest, ActionsAreFoundByTheirNames) {
  EXPECT_EQ(Controls::FindAction("Up"), int(kActionUp));
  EXPECT_EQ(Controls::FindAction("Skill0"), int(kActionSkill0));
  EXPECT_EQ(Controls::FindAction("SkillDirect5"), int(kActionSkillDirect5));
  EXPECT_EQ(Controls::FindAction("up"), -1);
  EXPECT_EQ(Controls::FindAction(""), -1);
  EXPECT_EQ(Controls::FindAction(nullptr), -1);
}

TEST_F(ControlsTest, AnUnreadableFileChangesNothing) {
  controls.GetAction(kActionUp).first = {1, 17};
  EXPECT_TRUE(controls.LoadActionKeys("no_such_controls.cfg"));
  EXPECT_EQ(controls.GetAction(kActionUp).first, (KeyCode{1, 17}));
  // Saving then writes a new file from the table, so the bindings are not lost.
  EXPECT_FALSE(controls.SaveActionKeys());
  Controls again;
  EXPECT_FALSE(again.LoadActionKeys("no_such_controls.cfg"));
  EXPECT_EQ(again.GetAction(kActionUp).first, (KeyCode{1, 17}));
  std::filesystem::remove("no_such_controls.cfg");
  EXPECT_TRUE(Controls().SaveActionKeys());  // no file named: nothing to write
  WriteWholeFile(kFile, "Up = \"S\"\n#entry\n}\n");
  EXPECT_TRUE(controls.LoadActionKeys(kFile));
  EXPECT_EQ(controls.GetAction(kActionUp).first, (KeyCode{1, 17}));
}

TEST_F(ControlsTest, DisplayNamesComeFromTheKeyNamesFile) {
  WriteWholeFile(kFile, "W = \"Taste W\"\nMouse0 = \"Maus \xC3\xA4\"\n");
  ASSERT_EQ(controls.GetKeyNames().Open(kFile), 0);
  controls.SetGuiTextLookup([](const char* section, const char* key) {
    return wString((std::string(section) + "/" + key).c_str());
  });
  const struct {
    KeyCode binding;
    bool utf8;
    const char16_t* shown;
    bool missingLogged;
  } cases[] = {
      {{1, 17}, false, u"Taste W", false},
      {{2, 0}, true, u"Maus \u00E4", false},
      {{2, 0}, false, u"Maus \u00C3\u00A4", false},  // widened byte by byte
      {{1, 30}, false, u"A", true},
      {{0, 0}, false, u"keys/keyNone", false},
      {{1, 255}, false, u"keys/keyNone", false},
  };
  for (const auto& c : cases) {
    FreshLog();
    controls.SetKeyNamesUtf8(c.utf8);
    EXPECT_TRUE(controls.GetKeyDisplayName(c.binding) == c.shown) << c.binding.kind << "," << c.binding.code;
    const std::string line = std::string("Missing Text Entry \"A\" in file \"") + kFile + "\"";
    EXPECT_EQ(Log().find(line) != std::string::npos, c.missingLogged) << Log();
  }
}

}  // namespace
