// The savegame files of older versions: game.sv and character.sv written as each older
// version the readers accept lays them out, read by the running game. The files are made by
// the test's own writers from a file of the current version: game.sv field by field, and
// character.sv from its current fields with the hero's record taken back to the older
// layout (fields the older version lacks cut out, the places it kept for dropped fields put
// back in).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoGame.h"
#include "SaveFileSupport.h"
#include "TestSupport.h"
#include "core/Compress.h"
#include "core/File.h"
#include "core/Log.h"
#include "game/gui/MissionLogGui.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace fs = std::filesystem;

namespace {

constexpr int kType = 6;
const char kFolder[] = "save 6";

class VersionCtrl : public KorvexGameCtrl {
 public:
  double& Clock() { return gameClock; }
};

std::string FloatBytes(float v) { return FieldBytes().F32(v).data; }

// BRASK_WRITE_SEEDS=<folder> keeps the files of the versions as the fuzz targets' seeds
// (fuzz/corpus/game_sv, fuzz/corpus/character_sv).
void KeepSeed(const std::string& name, const std::string& bytes) {
  if (const char* folder = std::getenv("BRASK_WRITE_SEEDS")) WriteWholeFile(std::string(folder) + "/" + name, bytes);
}

// Where a marker's bytes stand in the record; the marker must occur exactly once.
size_t Find(const std::string& record, const std::string& marker) {
  const size_t at = record.find(marker);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(record.find(marker, at + 1), std::string::npos);
  return at;
}

// Values the hero's record carries in the fields that versions added, each found by its
// bytes in the current record.
const std::string kOnUpdate = "MARK_ONUPDATE";      // element: from 275
constexpr float kMaxDistY = 31337.53f;              // element's active force: from 273
constexpr float kMaxDist = 300.5f;                  // what an older file's reader gives instead
const std::string kQuickUse = "MARK_QUICKUSE";      // creature: from 270
constexpr float kRecordValue = 777.26f;             // creature, after its flag: from 269
constexpr uint32_t kGuiColour = 0xA1B2C3D4u;        // creature, with its strategy: from 267
constexpr float kClockStart = 4242.53f;             // element: older versions keep 8 bytes after it

// The hero's record of the current version in the layout of version v.
std::string RecordOfVersion(std::string record, uint16_t version) {
  // From the end of the record to its start, so that earlier positions stay valid.
  const size_t quick = Find(record, FieldBytes().Str(kQuickUse).data);
  if (version < 270) record.erase(quick, 4 + kQuickUse.size());
  if (version < 274) record.erase(quick - 1, 1);  // the level progress before it
  const size_t value = Find(record, FloatBytes(kRecordValue));
  if (version < 269) record.erase(value - 1, 5);  // the flag and the value
  const size_t colour = Find(record, FieldBytes().I32(int32_t(kGuiColour)).data);
  if (version < 267) record.erase(colour, 8 + size_t(GetI32(record, colour + 4)));
  const size_t maxDistY = Find(record, FloatBytes(kMaxDistY));
  if (version < 273) record.erase(maxDistY, 4);
  const size_t onUpdate = Find(record, FieldBytes().Str(kOnUpdate).data);
  if (version < 275) record.erase(onUpdate, 4 + kOnUpdate.size());
  if (version < 269) {
    // Eight bytes after the clock start, one after controller index, party and inactive flag.
    const size_t clock = Find(record, FloatBytes(kClockStart)) + 4;
    record.insert(clock + 4 + 4 + 1, 1, '\0');
    record.insert(clock, 8, '\0');
  }
  return record;
}

class SaveGameVersionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    fs::remove_all(kFolder);
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    ctrl = new VersionCtrl;
    game = std::make_unique<DemoGame>("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
    WriteWholeFile("hero_class.cfg", "MainChar1=\"Hero\"\nMainCharSkillsCfg1=\"cfg\\skills_hero.cfg\"\n");
    ctrl->LoadSettingsFile("hero_class.cfg");
    ctrl->LoadSkills();
  }
  void TearDown() override {
    game.reset();
    fs::remove_all(kFolder);
    fs::remove_all("current");
  }
  bool Save() { return ctrl->SaveGame(kType, nullptr, -1, nullptr, 0, wString(), 0); }
  std::string Path(const char* name) { return std::string(kFolder) + "/" + name; }
  CreatureObj_KX* Hero() { return dynamic_cast<CreatureObj_KX*>(game->Hero()); }

  VersionCtrl* ctrl = nullptr;
  std::unique_ptr<DemoGame> game;
};

// game.sv of each version: the difficulty from 266 on; an older file leaves the running
// game's difficulty.
TEST_F(SaveGameVersionsTest, GameFilesOfOlderVersionsLoad) {
  ScriptVariablesGame& variables = ctrl->GetScriptVariables();
  variables.Reset();
  ctrl->GetStories().Clear();
  ctrl->GetStories().Insert("OldWell")->value = 4;
  ASSERT_NE(variables.gameVariables.AddVariable("questDone", kScriptInt, 0), nullptr);
  variables.gameVariables.Find("questDone")->value.intValue = 3;
  variables.iTmp[3] = 7;
  variables.fTmp[255] = 2.5f;
  variables.sTmp[31] = "last kept";
  ctrl->SetDifficulty(3, 0, 1);
  ctrl->Clock() = 1234.5;
  ASSERT_TRUE(Save());
  const std::string current = ReadWholeFile(Path("game.sv"));

  // The writer of the test: version, level, difficulty (from 266), the temporaries, the
  // strings, the stories, the game variables, the game time; what the current file holds after
  // the game time (the mission log) is kept as it is, without its first-unseen index before
  // the version that brought it.
  File stack;
  stack.CreateInMemory(256);
  variables.gameVariables.Save(stack);
  const std::string stackBytes(reinterpret_cast<const char*>(stack.GetBuffer()), size_t(stack.GetCurrentSize()));
  const auto write = [&](uint16_t version, const std::string& story = "OldWell") {
    FieldBytes b;
    b.U16(version).Str("levels\\cellar\\cellar.cfg");
    if (version > 265) b.I32(3);
    for (int i = 0; i < ScriptVariablesGame::kTempCount; ++i) b.F32(i == 255 ? 2.5f : 0.0f).I32(i == 3 ? 7 : 0);
    for (int i = 0; i < 32; ++i) b.Str(i == 31 ? "last kept" : "");
    b.I32(1).Str(story).I32(4);
    b.Raw(stackBytes).F64(1234.5);
    return b.data;
  };
  // The current version ends with the checksum of everything before it.
  const std::string newest = write(KorvexGameCtrl::kCheckedGameVersion);
  ASSERT_EQ(current.substr(0, newest.size()), newest) << "the test's writer lays game.sv out as the game does";
  ASSERT_GE(current.size(), newest.size() + 4);
  const std::string tail = current.substr(newest.size(), current.size() - newest.size() - 4);
  const auto sealed = [](std::string bytes) {
    const uint32_t sum = Adler32(bytes.data(), bytes.size());
    for (int i = 0; i < 4; ++i) bytes += char(sum >> (8 * i));
    return bytes;
  };
  ASSERT_EQ(sealed(newest + tail), current);

  struct Case {
    uint16_t version;
    int difficulty;
  };
  const Case cases[] = {{100, 1}, {234, 1}, {258, 1}, {265, 1}, {266, 3}, {275, 3}, {276, 3}, {277, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    std::string bytes = write(c.version) + (c.version >= MissionLogGui::kNewEntryIndexVersion ? tail : tail.substr(4));
    if (c.version >= KorvexGameCtrl::kCheckedGameVersion) bytes = sealed(bytes);
    WriteWholeFile(Path("game.sv"), bytes);
    if (c.version == 265 || c.version == 276) KeepSeed("game_" + std::to_string(c.version) + ".sv", bytes);
    variables.Reset();
    ctrl->GetStories().Clear();
    ctrl->SetDifficulty(1, 0, 1);
    ctrl->Clock() = 0.0;
    File file;
    ASSERT_TRUE(file.Open(String(Path("game.sv").c_str()), true, File::kDiskInMemory, true));
    String level;
    ASSERT_TRUE(ctrl->ReadGameSv(file, level));
    EXPECT_STREQ(level.CStr(), "levels\\cellar\\cellar.cfg");
    EXPECT_EQ(ctrl->GetDifficulty(), c.difficulty);
    EXPECT_EQ(variables.iTmp[3], 7);
    EXPECT_FLOAT_EQ(variables.fTmp[255], 2.5f);
    EXPECT_STREQ(variables.sTmp[31].CStr(), "last kept");
    ASSERT_NE(ctrl->GetStories().Find("OldWell"), nullptr);
    EXPECT_EQ(ctrl->GetStories().Find("OldWell")->value, 4);
    ASSERT_NE(variables.gameVariables.Find("questDone"), nullptr);
    EXPECT_EQ(variables.gameVariables.Find("questDone")->value.intValue, 3);
    EXPECT_DOUBLE_EQ(ctrl->Clock(), 1234.5);
  }

  // A story name that the story table would not give back as it is, or could not hold,
  // refuses the file.
  for (const std::string& story :
       {std::string("Old\0Well", 8), std::string(255, 's'), std::string(), std::string("\xb1Well"), std::string("\x1fWell")}) {
    SCOPED_TRACE(story.size());
    WriteWholeFile(Path("game.sv"), write(276, story) + tail);
    variables.iTmp[3] = 42;
    File file;
    ASSERT_TRUE(file.Open(String(Path("game.sv").c_str()), true, File::kDiskInMemory, true));
    ResetLog();
    String level;
    EXPECT_FALSE(ctrl->ReadGameSv(file, level));
    EXPECT_NE(ReadWholeFile("logfile.txt").find("Invalid story variable name"), std::string::npos);
    EXPECT_EQ(variables.iTmp[3], 42);
  }
  // The longest name the table keeps loads.
  WriteWholeFile(Path("game.sv"), write(276, std::string(254, 's')) + tail);
  File file;
  ASSERT_TRUE(file.Open(String(Path("game.sv").c_str()), true, File::kDiskInMemory, true));
  String level;
  EXPECT_TRUE(ctrl->ReadGameSv(file, level));
  ASSERT_NE(ctrl->GetStories().Find(std::string(254, 's').c_str()), nullptr);
}

// character.sv of each version the reader accepts: progressDifficulty from 266 (older files
// give 1), the skill shortcuts from 264, the hotkeys from 276, and the hero's record in the
// layout of its version.
TEST_F(SaveGameVersionsTest, CharacterFilesOfOlderVersionsLoad) {
  CreatureObj_KX* hero = Hero();
  ASSERT_NE(hero, nullptr);
  ASSERT_NO_FATAL_FAILURE(GiveSkillsAndPoints(ctrl, hero));
  SkillTreeEntry* strike = ctrl->FindSkillByName("PowerStrike");
  SkillTreeEntry* iron = ctrl->FindSkillByName("IronSkin");
  hero->onUpdate = kOnUpdate.c_str();
  hero->actForce.maxDist = kMaxDist;
  hero->actForce.maxDistY = kMaxDistY;
  hero->quickUseItemName = kQuickUse.c_str();
  hero->recordFlag = 1;
  hero->recordValue = kRecordValue;
  hero->guiColor = kGuiColour;
  hero->clockStart = kClockStart;
  ctrl->Clock() = 99.0;
  ASSERT_TRUE(Save());
  const std::string current = DecodedFile(Path("character.sv"));

  // The current file's parts: version, game time, version text, learned skills, the three
  // slots, the points (16 bytes), level progress, progressDifficulty, the record, the ten
  // shortcuts, the five hotkeys, the end mark.
  size_t at = 2 + 8;
  at += 4 + 2 * size_t(GetI32(current, at));
  const int32_t names = GetI32(current, at) + 3;  // the learned skills and the slots
  at += 4;
  for (int32_t i = 0; i < names; ++i) at += 4 + size_t(GetI32(current, at));
  const std::string head = current.substr(2, at + 16 + 1 - 2);  // game time .. level progress
  const size_t recordStart = at + 16 + 1 + 1;
  ASSERT_EQ(uint8_t(current[recordStart - 1]), 2);  // progressDifficulty
  FieldBytes shortcuts, hotkeys;
  for (int i = 0; i < KorvexGameCtrl::kSkillShortcutCount; ++i) shortcuts.Str(i == 2 ? "PowerStrike" : "");
  for (int i = 0; i < KorvexGameCtrl::kSkillHotkeyCount; ++i) hotkeys.Str(i == 4 ? "IronSkin" : "");
  const size_t recordEnd = current.size() - 2 - hotkeys.data.size() - shortcuts.data.size();
  ASSERT_EQ(current.substr(recordEnd), shortcuts.data + hotkeys.data + FieldBytes().U16(0x1234).data);
  const std::string record = current.substr(recordStart, recordEnd - recordStart);
  ASSERT_EQ(RecordOfVersion(record, 276), record);

  // The writer of the test: the current fields in the layout of the version.
  const auto write = [&](uint16_t version) {
    FieldBytes b;
    b.U16(version).Raw(head);
    if (version >= 266) b.Raw(std::string(1, char(2)));
    b.Raw(RecordOfVersion(record, version));
    if (version >= 264) b.Raw(shortcuts.data);
    if (version >= 276) b.Raw(hotkeys.data);
    b.U16(0x1234);
    return b.data;
  };
  const uint16_t versions[] = {258, 259, 263, 264, 265, 266, 268, 269, 270, 272, 273, 274, 275, 276};
  for (uint16_t version : versions) {
    SCOPED_TRACE(version);
    WriteCharacterFile(Path("character.sv"), write(version));
    if (version == 263 || version == 265 || version == 276)
      KeepSeed("character_" + std::to_string(version) + ".sv", write(version));
    strike->learned = iron->learned = 0;
    ctrl->SetSkillSlot(1, nullptr);
    ctrl->SetSkillSlot(3, nullptr);
    ctrl->AssignSkillSlot(2, nullptr);
    ctrl->AssignSkillDirectSlot(4, nullptr);
    auto creature = std::make_unique<CreatureObj_KX>();
    File file;
    ASSERT_TRUE(file.Open(String(Path("character.sv").c_str()), true, File::kDiskInMemory, false));
    ResetLog();
    ASSERT_TRUE(ctrl->ReadCharacterSv(file, creature.get())) << ReadWholeFile("logfile.txt");
    EXPECT_TRUE(strike->learned);
    EXPECT_TRUE(iron->learned);
    auto* input = dynamic_cast<KorvexInputCtrl*>(hero->controller);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->activeSkill, strike);
    EXPECT_EQ(input->defensiveSkill, iron);
    EXPECT_EQ(creature->attributePoints, 3);
    EXPECT_EQ(creature->skillPoints, 5);
    EXPECT_EQ(creature->levelProgress, 2);
    EXPECT_EQ(creature->progressDifficulty, version >= 266 ? 2 : 1);
    EXPECT_EQ(ctrl->GetSkillShortcut(2), version >= 264 ? strike : nullptr);
    EXPECT_EQ(ctrl->GetSkillHotkey(4), version >= 276 ? iron : nullptr);
    EXPECT_STREQ(creature->onUpdate.CStr(), version >= 275 ? kOnUpdate.c_str() : "");
    EXPECT_FLOAT_EQ(creature->actForce.maxDistY, version >= 273 ? kMaxDistY : kMaxDist);
    EXPECT_STREQ(creature->quickUseItemName.CStr(), version >= 270 ? kQuickUse.c_str() : "");
    EXPECT_FLOAT_EQ(creature->recordValue, version >= 269 ? kRecordValue : 0.0f);
    EXPECT_EQ(creature->guiColor, version >= 267 ? kGuiColour : 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(float(creature->clockStart), kClockStart);
    EXPECT_FLOAT_EQ(creature->actForce.maxDist, kMaxDist);
  }

  // A skill named at two shortcut places (and two hotkey places) ends at the later one only.
  {
    FieldBytes twice, twiceHotkeys;
    for (int i = 0; i < KorvexGameCtrl::kSkillShortcutCount; ++i) twice.Str(i == 2 || i == 7 ? "PowerStrike" : "");
    for (int i = 0; i < KorvexGameCtrl::kSkillHotkeyCount; ++i) twiceHotkeys.Str(i == 1 || i == 4 ? "IronSkin" : "");
    std::string content = write(276);
    content.replace(recordEnd, shortcuts.data.size() + hotkeys.data.size(), twice.data + twiceHotkeys.data);
    WriteCharacterFile(Path("character.sv"), content);
    auto creature = std::make_unique<CreatureObj_KX>();
    File file;
    ASSERT_TRUE(file.Open(String(Path("character.sv").c_str()), true, File::kDiskInMemory, false));
    ASSERT_TRUE(ctrl->ReadCharacterSv(file, creature.get()));
    EXPECT_EQ(ctrl->GetSkillShortcut(2), nullptr);
    EXPECT_EQ(ctrl->GetSkillShortcut(7), strike);
    EXPECT_EQ(strike->shortcutIndex, 7);
    EXPECT_EQ(ctrl->GetSkillHotkey(1), nullptr);
    EXPECT_EQ(ctrl->GetSkillHotkey(4), iron);
    EXPECT_EQ(iron->hotkeyIndex, 4);
  }

  // Outside the versions the reader accepts, the file is refused.
  for (uint16_t version : {uint16_t(257), uint16_t(277)}) {
    SCOPED_TRACE(version);
    WriteCharacterFile(Path("character.sv"), write(276).replace(0, 2, FieldBytes().U16(version).data));
    auto creature = std::make_unique<CreatureObj_KX>();
    File file;
    ASSERT_TRUE(file.Open(String(Path("character.sv").c_str()), true, File::kDiskInMemory, false));
    EXPECT_FALSE(ctrl->ReadCharacterSv(file, creature.get()));
  }
}

}  // namespace
