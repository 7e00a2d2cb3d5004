// The game's savegame files: a demo game saved and loaded back (script variables, stories,
// difficulty, game time, the hero's skills, slots, points and skill bars), damaged game.sv and
// character.sv files refused with the running game left as it was, and a save that cannot be
// written leaving the previous save in place.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "DemoGame.h"
#include "SaveFileSupport.h"
#include "TestSupport.h"
#include "core/Compress.h"
#include "core/File.h"
#include "core/Log.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace fs = std::filesystem;

namespace {

constexpr int kType = 5;
const char kFolder[] = "save 5";

// Exposes the game clock, which the files carry.
class SaveCtrl : public KorvexGameCtrl {
 public:
  double& Clock() { return gameClock; }
  bool multiplayer = false;
  bool IsMultiplayer() override { return multiplayer; }
};

class SaveGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    fs::remove_all("save");
    fs::remove_all(kFolder);
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
  }
  void TearDown() override {
    fs::remove_all(kFolder);
    fs::remove_all("current");
  }

  static bool Save(KorvexGameCtrl* ctrl) { return ctrl->SaveGame(kType, nullptr, -1, nullptr, 0, wString(), 0); }
  static std::string Path(const char* name) { return std::string(kFolder) + "/" + name; }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }
};

CreatureObj_KX* HeroOf(DemoGame& game) { return dynamic_cast<CreatureObj_KX*>(game.Hero()); }

void PutU16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = char(value & 0xff);
  bytes[at + 1] = char(value >> 8);
}
void PutI32(std::string& bytes, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(uint32_t(value) >> (8 * i));
}

// A game file changed on purpose, with its checksum made to fit again, so that the reader's
// own checks are reached.
std::string Resealed(std::string bytes) {
  if (bytes.size() < 6) return bytes;
  bytes.resize(bytes.size() - 4);
  bytes += std::string(4, '\0');
  PutI32(bytes, bytes.size() - 4, int32_t(Adler32(bytes.data(), bytes.size() - 4)));
  return bytes;
}

TEST_F(SaveGameTest, ADemoGameComesBackAsItWasSaved) {
  auto* ctrl = new SaveCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  LoadHeroSkills(ctrl);
  CreatureObj_KX* hero = HeroOf(game);
  ASSERT_NE(hero, nullptr);

  ScriptVariablesGame& variables = ctrl->GetScriptVariables();
  variables.iTmp[3] = 7;
  variables.iTmp[255] = -9;
  variables.fTmp[5] = 2.5f;
  variables.sTmp[0] = "kept";
  variables.sTmp[31] = "last kept";
  variables.sTmp[40] = "not saved";
  ASSERT_NE(variables.gameVariables.AddVariable("questDone", kScriptInt, 0), nullptr);
  variables.gameVariables.Find("questDone")->value.intValue = 3;
  StoryVariable* story = ctrl->GetStories().Find("OldWell");
  if (!story) story = ctrl->GetStories().Insert("OldWell");
  ASSERT_NE(story, nullptr);
  story->value = 4;
  ctrl->SetDifficulty(2, 0, 1);
  ctrl->Clock() = 1234.5;
  ASSERT_NO_FATAL_FAILURE(GiveSkillsAndPoints(ctrl, hero));
  SkillTreeEntry* strike = ctrl->FindSkillByName("PowerStrike");
  SkillTreeEntry* iron = ctrl->FindSkillByName("IronSkin");

  ASSERT_TRUE(Save(ctrl));
  EXPECT_TRUE(fs::exists(Path("game.sv")));
  EXPECT_TRUE(fs::exists(Path("character.sv")));
  EXPECT_FALSE(fs::exists(Path("game.sv.tmp")));
  EXPECT_FALSE(fs::exists(Path("character.sv.tmp")));
  double time = 0.0;
  EXPECT_TRUE(ctrl->GetCharacterGameTime(kType, &time));
  EXPECT_DOUBLE_EQ(time, 1234.5);

  // Everything changes before the load.
  variables.Reset();
  variables.sTmp[40] = "not saved";
  story->value = 0;
  ctrl->SetDifficulty(1, 0, 1);
  ctrl->Clock() = 0.0;
  strike->learned = iron->learned = 0;
  ctrl->AssignSkillSlot(2, nullptr);
  ctrl->AssignSkillDirectSlot(4, nullptr);
  hero->attributePoints = hero->skillPoints = 0;

  ASSERT_EQ(ctrl->LoadGame(kType, 0, 0), 1);
  CreatureObj_KX* loaded = HeroOf(game);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(variables.iTmp[3], 7);
  EXPECT_EQ(variables.iTmp[255], -9);
  EXPECT_FLOAT_EQ(variables.fTmp[5], 2.5f);
  EXPECT_STREQ(variables.sTmp[0].CStr(), "kept");
  EXPECT_STREQ(variables.sTmp[31].CStr(), "last kept");
  EXPECT_TRUE(variables.sTmp[40].IsEmpty());
  ASSERT_NE(variables.gameVariables.Find("questDone"), nullptr);
  EXPECT_EQ(variables.gameVariables.Find("questDone")->value.intValue, 3);
  ASSERT_NE(ctrl->GetStories().Find("OldWell"), nullptr);
  EXPECT_EQ(ctrl->GetStories().Find("OldWell")->value, 4);
  EXPECT_EQ(ctrl->GetDifficulty(), 2);
  EXPECT_DOUBLE_EQ(ctrl->Clock(), 1234.5);
  strike = ctrl->FindSkillByName("PowerStrike");
  iron = ctrl->FindSkillByName("IronSkin");
  ASSERT_TRUE(strike && iron);
  EXPECT_TRUE(strike->learned);
  EXPECT_TRUE(iron->learned);
  EXPECT_FALSE(ctrl->FindSkillByName("FireBolt")->learned);
  auto* input = dynamic_cast<KorvexInputCtrl*>(loaded->controller);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->activeSkill, strike);
  EXPECT_EQ(input->defensiveSkill, iron);
  EXPECT_EQ(ctrl->GetSkillShortcut(2), strike);
  EXPECT_EQ(strike->shortcutIndex, 2);
  EXPECT_EQ(ctrl->GetSkillHotkey(4), iron);
  EXPECT_EQ(iron->hotkeyIndex, 4);
  EXPECT_EQ(loaded->attributePoints, 3);
  EXPECT_EQ(loaded->skillPoints, 5);
  EXPECT_EQ(loaded->levelProgress, 2);
  EXPECT_EQ(loaded->progressDifficulty, 2);
}

TEST_F(SaveGameTest, TheNewestNumberedCharacterIsChosen) {
  auto* ctrl = new SaveCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  LoadHeroSkills(ctrl);
  fs::remove_all("save 1");
  fs::remove_all("save 2");
  EXPECT_EQ(ctrl->SelectCharacterSave(false), -2);
  struct Case {
    double first, second;
    int chosen;
  };
  for (const Case& c : {Case{10.0, 20.0, 2}, Case{20.0, 10.0, 1}, Case{15.0, 15.0, 1}}) {
    ctrl->Clock() = c.first;
    ASSERT_TRUE(ctrl->SaveGame(1, nullptr, -1, nullptr, 0, wString(), 0));
    ctrl->Clock() = c.second;
    ASSERT_TRUE(ctrl->SaveGame(2, nullptr, -1, nullptr, 0, wString(), 0));
    EXPECT_EQ(ctrl->SelectCharacterSave(false), c.chosen) << c.first << " " << c.second;
  }
  fs::remove_all("save 1");
  fs::remove_all("save 2");
}

// A damaged file is refused whole: the load answers 0 after "Corrupt file", and the running
// game keeps its variables, its hero and the hero's skills.
TEST_F(SaveGameTest, DamagedFilesAreRefusedAndTheRunningGameStays) {
  auto* ctrl = new SaveCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  LoadHeroSkills(ctrl);
  ASSERT_NE(HeroOf(game), nullptr);
  ScriptVariablesGame& variables = ctrl->GetScriptVariables();
  ctrl->LearnSkill("PowerStrike", false, false);
  ASSERT_TRUE(Save(ctrl));
  const std::string goodGame = ReadWholeFile(Path("game.sv"));
  const std::string goodCharacter = DecodedFile(Path("character.sv"));
  ASSERT_GT(goodGame.size(), 2200u);
  ASSERT_GT(goodCharacter.size(), 40u);

  // game.sv: version, level string, difficulty, 2048 bytes of temporaries, 32 empty strings,
  // then the story count.
  const size_t storyCount = 2 + 4 + size_t(GetI32(goodGame, 2)) + 4 + 2048 + 32 * 4;
  // character.sv: version, game time, the version text, then the learned-skill count.
  const size_t learnedCount = 2 + 8 + 4 + 2 * size_t(GetI32(goodCharacter, 10));
  // The advance points follow the learned names and the three slot names.
  size_t points = learnedCount + 4;
  for (int32_t i = 0, n = GetI32(goodCharacter, learnedCount) + 3; i < n; ++i)
    points += 4 + size_t(GetI32(goodCharacter, points));
  struct Case {
    const char* what;
    bool characterFile;
    std::string content;
    const char* message;
  };
  auto patched = [](std::string bytes, auto&& change) {
    change(bytes);
    return bytes;
  };
  // (A warning repeated word for word is folded into a repeat count: no two cases in a row
  // give the same one.)
  const Case cases[] = {
      {"game.sv cut in half", false, Resealed(goodGame.substr(0, goodGame.size() / 2)), "end of file"},
      {"game.sv of a newer version", false, Resealed(patched(goodGame, [](std::string& b) { PutU16(b, 0, 278); })),
       "Unknown savegame version 278"},
      {"game.sv without its game time", false, Resealed(goodGame.substr(0, goodGame.size() - 8)), "end of file"},
      {"game.sv with too many stories", false,
       Resealed(patched(goodGame, [&](std::string& b) { PutI32(b, storyCount, 0x10000000); })),
       "Invalid story variable count"},
      {"game.sv with a negative story count", false,
       Resealed(patched(goodGame, [&](std::string& b) { PutI32(b, storyCount, -1); })), "Invalid story variable count"},
      {"game.sv with a level name longer than the file", false,
       Resealed(patched(goodGame, [](std::string& b) { PutI32(b, 2, 0x7fffffff); })), "Invalid string length"},
      {"character.sv cut in half", true, goodCharacter.substr(0, goodCharacter.size() / 2), "Corrupt file"},
      {"character.sv of version 257", true, patched(goodCharacter, [](std::string& b) { PutU16(b, 0, 257); }),
       "Unknown character file version 257"},
      {"character.sv of version 277", true, patched(goodCharacter, [](std::string& b) { PutU16(b, 0, 277); }),
       "Unknown character file version 277"},
      {"character.sv with too many learned skills", true,
       patched(goodCharacter, [&](std::string& b) { PutI32(b, learnedCount, 0x01000000); }),
       "Invalid learned skill count"},
      {"character.sv with edited attribute points", true,
       patched(goodCharacter, [&](std::string& b) { PutI32(b, points, 999); }), "Invalid attribute points"},
      {"character.sv with edited skill points", true,
       patched(goodCharacter, [&](std::string& b) { PutI32(b, points + 8, 999); }), "Invalid skill points"},
      {"character.sv with a wrong end mark", true,
       patched(goodCharacter, [](std::string& b) { PutU16(b, b.size() - 2, 0x4321); }), "Invalid end mark: 0x4321"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile(Path("game.sv"), goodGame);
    WriteCharacterFile(Path("character.sv"), goodCharacter);
    if (c.characterFile) {
      WriteCharacterFile(Path("character.sv"), c.content);
    } else {
      WriteWholeFile(Path("game.sv"), c.content);
    }
    variables.iTmp[3] = 42;
    ctrl->Clock() = 77.0;
    CreatureObj* hero = game.Hero();
    const float x = hero->x;
    ResetLog();
    int loaded = -1;
    EXPECT_EQ(ErrorOf([&] { loaded = ctrl->LoadGame(kType, 0, 0); }), "");
    EXPECT_EQ(loaded, 0);
    const std::string log = Log();
    EXPECT_NE(log.find("Corrupt file"), std::string::npos) << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(game.Hero(), hero);
    EXPECT_FLOAT_EQ(hero->x, x);
    EXPECT_EQ(variables.iTmp[3], 42);
    EXPECT_DOUBLE_EQ(ctrl->Clock(), 77.0);
    EXPECT_TRUE(ctrl->FindSkillByName("PowerStrike")->learned);
  }
  // The sound pair still loads.
  WriteWholeFile(Path("game.sv"), goodGame);
  WriteCharacterFile(Path("character.sv"), goodCharacter);
  EXPECT_EQ(ctrl->LoadGame(kType, 0, 0), 1);
}

// Damage as a disk or a hand makes it, to each file of a save as it lies on the disk: a flipped
// bit anywhere, a changed byte, a file cut short or with bytes appended, a file of 3 GB, all
// zeros. game.sv and character.sv are refused, naming the file, and the running game stays;
// a damaged level state leaves that level as its files describe it, and the game goes on.
TEST_F(SaveGameTest, DamagedFilesOnTheDiskAreRefusedByName) {
  auto* ctrl = new SaveCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  LoadHeroSkills(ctrl);
  ASSERT_NE(HeroOf(game), nullptr);
  ctrl->GetScriptVariables().iTmp[3] = 7;
  ASSERT_TRUE(Save(ctrl));
  const char* names[] = {"game.sv", "character.sv", "cellar.cfg.ld"};
  std::string good[3];
  for (int i = 0; i < 3; ++i) good[i] = ReadWholeFile(Path(names[i]));
  ASSERT_GT(good[2].size(), 16u);

  const auto flip = [](const std::string& bytes, size_t at, int bit) {
    std::string damaged = bytes;
    damaged[at % damaged.size()] = char(damaged[at % damaged.size()] ^ (1 << bit));
    return damaged;
  };
  for (int file = 0; file < 3; ++file) {
    const std::string& bytes = good[file];
    std::vector<std::pair<std::string, std::string>> damaged;
    // Bits across the file: the header, the version, the middle and the last byte.
    for (size_t at : {size_t(0), size_t(1), size_t(5), size_t(9), size_t(13), bytes.size() / 3, bytes.size() / 2,
                      bytes.size() - 5, bytes.size() - 1})
      for (int bit : {0, 4, 7}) damaged.emplace_back("bit " + std::to_string(bit) + " of byte " + std::to_string(at), flip(bytes, at, bit));
    std::string changed = bytes;
    PutI32(changed, bytes.size() / 2, 0x01020304);
    damaged.emplace_back("a changed field", changed);
    damaged.emplace_back("cut short", bytes.substr(0, bytes.size() - 7));
    damaged.emplace_back("cut to 3 bytes", bytes.substr(0, 3));
    damaged.emplace_back("appended to", bytes + std::string("\x01\x02\x03\x04\x05", 5));
    damaged.emplace_back("4 KiB appended", bytes + std::string(4096, '\0'));
    damaged.emplace_back("all zeros", std::string(bytes.size(), '\0'));
    damaged.emplace_back("3 GB", "");
    for (const auto& [what, content] : damaged) {
      SCOPED_TRACE(std::string(names[file]) + ": " + what);
      for (int i = 0; i < 3; ++i) WriteWholeFile(Path(names[i]), good[i]);
      if (what == "3 GB") {
        // A sparse file: its length is all that matters.
        fs::resize_file(Path(names[file]), 3ull << 30);
      } else {
        WriteWholeFile(Path(names[file]), content);
      }
      ctrl->GetScriptVariables().iTmp[3] = 42;
      ResetLog();
      // Each case's warning is logged whole, not folded into the repeats of the one before.
      ResetErrorState(0);
      int loaded = -1;
      EXPECT_EQ(ErrorOf([&] { loaded = ctrl->LoadGame(kType, 0, 0); }), "");
      const std::string log = Log();
      const std::string named = std::string("Corrupt file: ") + kFolder + "\\" + names[file];
      if (file < 2) {
        EXPECT_EQ(loaded, 0);
        EXPECT_NE(log.find(named), std::string::npos) << log;
        EXPECT_EQ(ctrl->GetScriptVariables().iTmp[3], 42) << "the running game stays";
      } else {
        // A level state that reads whole after a flipped bit is possible in principle (a bit
        // of a value that no check covers); it must then load as a save.
        EXPECT_EQ(loaded, 1);
        // Bytes added after the state are never taken for a part of it.
        if (what.find("appended") != std::string::npos) {
          EXPECT_NE(log.find(named), std::string::npos) << log;
        }
        if (log.find("Corrupt file") != std::string::npos) {
          EXPECT_NE(log.find(named), std::string::npos) << log;
        }
        EXPECT_NE(game.Hero(), nullptr);
      }
    }
  }
}

// A save folder without its game file or its character file is refused by the missing file's
// name; the running game stays and the folder keeps the files it has (a new game would clear
// the working folder).
TEST_F(SaveGameTest, ASaveWithAFileMissingIsRefusedByName) {
  auto* ctrl = new SaveCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  LoadHeroSkills(ctrl);
  ASSERT_NE(HeroOf(game), nullptr);
  const struct {
    const char* what;
    int type;
    const char* folder;
    const char* missing;
    int useCurrentLevel;
  } cases[] = {
      {"a numbered save without game.sv", kType, "save 5", "game.sv", 0},
      {"a numbered save without character.sv", kType, "save 5", "character.sv", 0},
      {"the working folder without game.sv", -1, "current", "game.sv", 1},
      {"the working folder without character.sv", -1, "current", "character.sv", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ctrl->GetScriptVariables().iTmp[3] = 7;
    ASSERT_TRUE(ctrl->SaveGame(c.type, nullptr, -1, nullptr, 0, wString(), 0));
    const std::string folder = c.folder;
    ASSERT_TRUE(fs::exists(folder + "/game.sv"));
    fs::remove(folder + "/" + c.missing);
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(folder)) kept.push_back(entry.path().filename().string());
    ASSERT_FALSE(kept.empty());
    ctrl->GetScriptVariables().iTmp[3] = 42;
    CreatureObj* hero = game.Hero();
    ResetLog();
    ResetErrorState(0);
    int loaded = -1;
    EXPECT_EQ(ErrorOf([&] { loaded = ctrl->LoadGame(c.type, 0, c.useCurrentLevel); }), "");
    EXPECT_EQ(loaded, 0);
    const std::string log = Log();
    EXPECT_NE(log.find("Corrupt file: " + folder + "\\" + c.missing + " (missing beside '"), std::string::npos) << log;
    EXPECT_EQ(ctrl->GetScriptVariables().iTmp[3], 42) << "the running game stays";
    EXPECT_EQ(game.Hero(), hero);
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
    fs::remove_all(folder);
  }
}

// The save made when the first level starts keeps no level path and no level state; it loads
// on the start level.
TEST_F(SaveGameTest, TheFirstLevelSaveKeepsNoLevel) {
  auto* ctrl = new SaveCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  LoadHeroSkills(ctrl);
  ASSERT_TRUE(ctrl->SaveGame(kType, "FIRST_GAME_LEVEL", -1, nullptr, 0, wString(), 0));
  const std::string first = ReadWholeFile(Path("game.sv"));
  ASSERT_GT(first.size(), 6u);
  EXPECT_EQ(GetI32(first, 2), 0);
  for (const auto& entry : fs::directory_iterator(kFolder)) EXPECT_NE(entry.path().extension(), ".ld") << entry.path();

  // A save of the running game names its level and keeps its state.
  ASSERT_TRUE(Save(ctrl));
  const std::string running = ReadWholeFile(Path("game.sv"));
  EXPECT_EQ(running.substr(6, size_t(GetI32(running, 2))), "levels\\cellar\\cellar.cfg");
  EXPECT_TRUE(fs::exists(Path("cellar.cfg.ld")));

  WriteWholeFile(Path("game.sv"), first);
  ASSERT_EQ(ctrl->LoadGame(kType, 0, 0), 1);
  EXPECT_STREQ(ctrl->currentLevelName.CStr(), "levels\\cellar\\cellar.cfg");
}

// A learned skill that the skill tree no longer has is left out with a warning; the rest of
// the character loads.
TEST_F(SaveGameTest, ALearnedSkillMissingFromTheTreeIsLeftOut) {
  auto* ctrl = new SaveCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  LoadHeroSkills(ctrl);
  ctrl->LearnSkill("PowerStrike", false, false);
  ctrl->LearnSkill("IronSkin", false, false);
  HeroOf(game)->skillPoints = 4;
  ASSERT_TRUE(Save(ctrl));
  std::string content = DecodedFile(Path("character.sv"));
  const size_t at = content.find("PowerStrike");
  ASSERT_NE(at, std::string::npos);
  content[at + 10] = 'X';
  WriteCharacterFile(Path("character.sv"), content);

  ResetLog();
  ASSERT_EQ(ctrl->LoadGame(kType, 0, 0), 1);
  EXPECT_NE(Log().find("Learned skill 'PowerStrikX' in savegame not found"), std::string::npos) << Log();
  EXPECT_FALSE(ctrl->FindSkillByName("PowerStrike")->learned);
  EXPECT_TRUE(ctrl->FindSkillByName("IronSkin")->learned);
  EXPECT_EQ(HeroOf(game)->skillPoints, 4);
}

// With keepPosition the loaded hero stands where the hero before it stood, facing the same way.
TEST_F(SaveGameTest, ALoadCanKeepTheHerosPlace) {
  auto* ctrl = new SaveCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  LoadHeroSkills(ctrl);
  CreatureObj* hero = game.Hero();
  const float savedX = hero->x, savedY = hero->y;
  ASSERT_TRUE(Save(ctrl));
  hero->x = savedX + 37.0f;
  hero->y = savedY - 21.0f;
  hero->angle = 1.25f;
  // A load also gives the player back the control that a scene took twice.
  ctrl->GetInputCtrl(0)->Disable(false);
  ctrl->GetInputCtrl(0)->Disable(false);
  ASSERT_TRUE(ctrl->GetInputCtrl(0)->IsDisabled());
  ASSERT_EQ(ctrl->LoadGame(kType, 1, 0), 1);
  EXPECT_FALSE(ctrl->GetInputCtrl(0)->IsDisabled());
  EXPECT_FLOAT_EQ(game.Hero()->x, savedX + 37.0f);
  EXPECT_FLOAT_EQ(game.Hero()->y, savedY - 21.0f);
  EXPECT_FLOAT_EQ(game.Hero()->angle, 1.25f);

  game.Hero()->x = savedX + 50.0f;
  ASSERT_EQ(ctrl->LoadGame(kType, 0, 0), 1);
  EXPECT_NE(game.Hero()->x, savedX + 50.0f);
}

// The camera of a loaded game looks at its hero: the scroll of the game before (the camera
// keys, or the S of the quick-save chord that scrolled it once) does not carry over.
TEST_F(SaveGameTest, ALoadPutsTheCameraBackOnTheHero) {
  auto* ctrl = new SaveCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  LoadHeroSkills(ctrl);
  ASSERT_TRUE(Save(ctrl));
  ctrl->cameraFocusOffset = {-119.0f, 40.0f};
  ASSERT_EQ(ctrl->LoadGame(kType, 0, 0), 1);
  EXPECT_EQ(ctrl->cameraFocusOffset.x, 0.0f);
  EXPECT_EQ(ctrl->cameraFocusOffset.y, 0.0f);
}

// A story of the savegame that the current story table lacks is warned about and added with
// its saved value; the stories the table has take theirs.
TEST_F(SaveGameTest, AStoryMissingFromTheTableIsAddedWithItsValue) {
  auto* ctrl = new SaveCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  LoadHeroSkills(ctrl);
  StoryTable& stories = ctrl->GetStories();
  stories.Clear();
  stories.Insert("Kept")->value = 2;
  stories.Insert("Gone")->value = 9;
  ASSERT_TRUE(Save(ctrl));
  stories.Clear();
  stories.Insert("Kept")->value = 0;
  ResetLog();
  ASSERT_EQ(ctrl->LoadGame(kType, 0, 0), 1);
  EXPECT_NE(Log().find("Story 'Gone' in savegame removed in current game version"), std::string::npos) << Log();
  ASSERT_NE(stories.Find("Gone"), nullptr);
  EXPECT_EQ(stories.Find("Gone")->value, 9);
  EXPECT_EQ(stories.Find("Kept")->value, 2);
}

// A save just written loads without a word about its stories, also in a program that loads it
// before it has read the story table (a start straight into the game): the stories of the
// game's own files take the save's values.
TEST_F(SaveGameTest, TheStoriesOfASaveJustWrittenLoadWithoutAWarning) {
  auto* ctrl = new SaveCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  LoadHeroSkills(ctrl);
  // The demo's story table.
  fs::create_directories("cfg");
  fs::copy_file(std::string(BRASK_BUILD_DATA_DIR) + "/cfg/stories.cfg", "cfg/stories.cfg",
                fs::copy_options::overwrite_existing);
  StoryTable& stories = ctrl->GetStories();
  ctrl->LoadStories();
  ASSERT_NE(stories.Find("OldWell"), nullptr);
  stories.Find("OldWell")->value = 2;
  ASSERT_TRUE(Save(ctrl));
  for (const bool emptied : {false, true}) {
    SCOPED_TRACE(emptied ? "a table not read yet" : "the running game's table");
    if (emptied) stories.Clear();
    else stories.Find("OldWell")->value = 0;
    ResetLog();
    ASSERT_EQ(ctrl->LoadGame(kType, 0, 0), 1);
    EXPECT_EQ(Log().find("in savegame removed"), std::string::npos) << Log();
    ASSERT_NE(stories.Find("OldWell"), nullptr);
    EXPECT_EQ(stories.Find("OldWell")->value, 2);
  }
  fs::remove("cfg/stories.cfg");
}

// In a network game a character read arrives with full health, mana, shield and dodge energy.
TEST_F(SaveGameTest, ANetworkCharacterArrivesRefreshed) {
  auto* ctrl = new SaveCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  LoadHeroSkills(ctrl);
  CreatureObj_KX* hero = HeroOf(game);
  ASSERT_TRUE(Save(ctrl));
  hero->health = 0.5f;
  hero->mana = 0.0f;
  hero->shieldEnergy = 0.0f;
  hero->dodgeEnergy = 0.0f;
  File file;
  ASSERT_TRUE(file.Open(String(Path("character.sv").c_str()), true, File::kDiskInMemory, false));
  ctrl->multiplayer = true;
  EXPECT_TRUE(ctrl->ReadCharacterSv(file, hero));
  ctrl->multiplayer = false;
  const CreatureAttributes& full = hero->effectiveAttributes;
  EXPECT_FLOAT_EQ(hero->health, full.hitpointsMax);
  EXPECT_FLOAT_EQ(hero->mana, full.manaMax);
  EXPECT_FLOAT_EQ(hero->shieldEnergy, full.shieldEnergyMax);
  EXPECT_FLOAT_EQ(hero->dodgeEnergy, full.dodgeEnergyMax);
}

TEST_F(SaveGameTest, AFailedSaveLeavesThePreviousSave) {
  auto* ctrl = new SaveCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  LoadHeroSkills(ctrl);
  ctrl->Clock() = 100.0;
  ASSERT_TRUE(Save(ctrl));
  const std::string oldGame = ReadWholeFile(Path("game.sv"));
  const std::string oldCharacter = ReadWholeFile(Path("character.sv"));
  const std::string oldLevel = ReadWholeFile(Path("cellar.cfg.ld"));
  ASSERT_FALSE(oldLevel.empty());
  const size_t largest = std::max({oldGame.size(), oldCharacter.size(), oldLevel.size()});
  const auto previousSaveIsWhole = [&] {
    EXPECT_EQ(ReadWholeFile(Path("game.sv")), oldGame);
    EXPECT_EQ(ReadWholeFile(Path("character.sv")), oldCharacter);
    EXPECT_EQ(ReadWholeFile(Path("cellar.cfg.ld")), oldLevel) << "the level's state stays with its save";
    double time = 0.0;
    EXPECT_TRUE(ctrl->GetCharacterGameTime(kType, &time));
    EXPECT_DOUBLE_EQ(time, 100.0);
    // Nothing of the failed save stays behind.
    for (const auto& entry : fs::directory_iterator("."))
      EXPECT_EQ(entry.path().filename().string().find(std::string(kFolder) + "."), std::string::npos) << entry.path();
    for (const auto& entry : fs::directory_iterator(kFolder))
      EXPECT_TRUE(entry.path().extension() == ".sv" || entry.path().extension() == ".ld") << entry.path();
  };

  // A file where the new save is written: nothing of it can be written.
  {
    WriteWholeFile(std::string(kFolder) + ".new", "in the way");
    ctrl->Clock() = 200.0;
    ResetLog();
    EXPECT_FALSE(Save(ctrl));
    EXPECT_NE(Log().find("Savegame not saved"), std::string::npos) << Log();
    fs::remove(std::string(kFolder) + ".new");
    previousSaveIsWhole();
  }
  // A disk that takes no more: every file larger than the limit fails to be written, from the
  // first of them to only the largest. The save reports its failure (the script gets 0) and
  // the previous save stays whole.
  for (const size_t limit : {size_t(0), size_t(600), largest / 2, largest - 1}) {
    SCOPED_TRACE("files up to " + std::to_string(limit) + " bytes");
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(channel[0]);
      signal(SIGXFSZ, SIG_IGN);
      rlimit size{rlim_t(limit), rlim_t(limit)};
      setrlimit(RLIMIT_FSIZE, &size);
      ctrl->Clock() = 300.0;
      // The log file itself may be beyond the limit: the warnings are counted instead.
      const int32_t warnings = GetWarningCount();
      char result[2] = {'?', '?'};
      try {
        result[0] = Save(ctrl) ? 'S' : 'F';
      } catch (...) {
        result[0] = 'E';
      }
      result[1] = GetWarningCount() > warnings ? 'W' : '-';
      _exit(write(channel[1], result, 2) == 2 ? 0 : 1);
    }
    close(channel[1]);
    char result[3] = {0, 0, 0};
    EXPECT_EQ(read(channel[0], result, 2), 2);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_STREQ(result, "FW") << "F: the save failed, W: a warning says so";
    previousSaveIsWhole();
  }
}

}  // namespace
