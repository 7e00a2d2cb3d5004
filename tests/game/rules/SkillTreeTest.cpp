// The skill tree: the entries and keys read from cfg\skills.cfg and the character classes'
// skills files in the three reading passes, the required skills, the level-up values, the
// level chains, the errors of bad files, and the demo game's skills.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Log.h"
#include "core/TextDatabase.h"
#include "game/data/KI_Strategy.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/KorvexGameStateManager.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

namespace fs = std::filesystem;

// A controller whose kind of program the test chooses.
class TreeCtrl : public KorvexGameCtrl {
 public:
  using KorvexGameCtrl::world;
  bool server = false;
  bool IsDedicatedServer() override { return server; }
};

// Two classes: the hero (its skills in cfg\hero.cfg) and the mage (cfg\mage.cfg).
constexpr char kTwoClasses[] =
    "MainChar1=\"Hero\"\nMainCharSkillsCfg1=\"cfg\\hero.cfg\"\n"
    "MainChar2=\"Mage\"\nMainCharSkillsCfg2=\"cfg\\mage.cfg\"\nMainChar=\"Hero\"\n";

// A fresh controller with the demo's strategies and actions and the given class records.
struct TreeRun {
  TreeCtrl ctrl;
  explicit TreeRun(const char* settings = kTwoClasses) {
    ctrl.LoadActions();
    ctrl.LoadStrategies();
    WriteWholeFile("skills_settings.cfg", settings);
    ctrl.LoadSettingsFile("skills_settings.cfg");
  }
  SkillTreeEntry* Find(const char* name) { return ctrl.FindSkillByName(name); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    SearchTree<SkillTreeEntry>& tree = ctrl.GetSkillTree();
    tree.ResetIterator();
    while (SkillTreeEntry* entry = tree.GetNext()) names.push_back(entry->name.CStr());
    return names;
  }
};

// Writes the skills files of a test: the shared file and the two classes' files (an empty
// text removes the file).
void WriteSkillFiles(const std::string& shared, const std::string& hero = "", const std::string& mage = "") {
  fs::create_directories("cfg");
  const std::pair<const char*, const std::string*> files[] = {
      {"cfg/skills.cfg", &shared}, {"cfg/hero.cfg", &hero}, {"cfg/mage.cfg", &mage}};
  for (const auto& [path, text] : files) {
    if (text->empty()) fs::remove(path);
    else WriteWholeFile(path, *text);
  }
}

std::string Entry(const std::string& name, const std::string& keys = "") {
  return "#" + name + "\ndesc=\"" + name + "\"\n" + keys + "\n";
}

std::string Narrow(const wString& text) {
  std::string out;
  for (const char16_t* c = text.CStr(); c && *c; ++c) out.push_back(char(*c));
  return out;
}

class SkillTreeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CopyDemoLevels(BRASK_BUILD_DATA_DIR); }
  void SetUp() override {
    ResetLog();
    if (g_TextDatabase) g_TextDatabase->Close();
  }
  void TearDown() override {
    if (g_TextDatabase) g_TextDatabase->Close();
  }
  static void OpenDemoDatabase() {
    fs::create_directories("lang/en");
    fs::copy_file(fs::path(BRASK_BUILD_DATA_DIR) / "lang/en/localisation.db", "lang/en/localisation.db",
                  fs::copy_options::overwrite_existing);
    InitializeTextDatabase();
    ASSERT_TRUE(g_TextDatabase->Open("lang/en/localisation.db"));
  }
};

TEST_F(SkillTreeTest, EntryKeysAreConverted) {
  struct Case {
    const char* name;
    const char* keys;
    int type;
    int learned;
    int weaponStrategy;
  };
  const Case cases[] = {
      {"Plain", "", 0, 0, 0},
      {"LearnedLow", "learned=0.4", 0, 0, 0},
      {"LearnedHalf", "learned=0.5", 0, 1, 0},
      {"LearnedMinusHalf", "learned=-0.5", 0, 1, 0},
      {"LearnedOne", "learned=1", 0, 1, 0},
      {"WeaponOne", "WeaponStrategy=1", 0, 0, 0},
      {"WeaponThree", "WeaponStrategy=3.9", 0, 0, 2},
      {"TypeActive", "type=\"Active\"", 1, 0, 0},
      {"TypeOffensive", "type=\"offensive\"", 2, 0, 0},
      {"TypeDefensive", "type=\"DEFENSIVE\"", 3, 0, 0},
      {"TypePassive", "type=\"passive\"", 0, 0, 0},
  };
  std::string file;
  for (const Case& c : cases) file += Entry(c.name, c.keys);
  WriteSkillFiles(file);
  TreeRun run;
  run.ctrl.ReadSkillsConfig(1);
  for (const Case& c : cases) {
    SkillTreeEntry* entry = run.Find(c.name);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->type, c.type) << c.name;
    EXPECT_EQ(entry->learned, c.learned) << c.name;
    EXPECT_EQ(entry->learnedAtStart, c.learned) << c.name;
    EXPECT_EQ(entry->WeaponStrategy, c.weaponStrategy) << c.name;
  }
}

TEST_F(SkillTreeTest, EveryFieldOfAnEntry) {
  WriteSkillFiles(Entry("Full",
                        "ID=7.8\nInfoScript=\"scripts\\info.c\"\nRequireLogic=2\nNextLevelSkill=\"Full2\"\n"
                        "SkillLevel=2.7\nRequLevel=4.9\nAdvanceCost=3.5\nIconGuiPos=3, 5\n"
                        "DisallowSkill1=\"Other\"\nDisallowSkill4=\"Fourth\"\n"
                        "damDealFactorScript=\"d.c\"\ndamReceiveFactorScript=\"r.c\"\ndamWeaponFactorScript=\"w.c\"\n"
                        "strategy=\"SkillPowerStrike\"\nUpdateScript=\"u.c\"\nUpdateScriptInterval=0.25\n"
                        "HighlightDeadMonsters=0.6\nTargetMode=2.5\nTargetFilter=9\n"
                        "Effect1_=\"FireGlow\"\nEffect1_0=\"FireBurst\"\nEffect3_=\"Spark\"\narmour=4\n") +
                  Entry("Defaults") + Entry("Placeholder", "type=\"active\"\nNoSkill=1\nIconGuiPos=4, 4"));
  TreeRun run;
  run.ctrl.ReadSkillsConfig(1);
  SkillTreeEntry* full = run.Find("Full");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->ID, 7);
  EXPECT_STREQ(full->InfoScript.CStr(), "scripts\\info.c");
  EXPECT_EQ(full->RequireLogic, 2);
  EXPECT_STREQ(full->NextLevelSkill.CStr(), "Full2");
  EXPECT_EQ(full->SkillLevel, 2);
  EXPECT_EQ(full->RequLevel, 4);
  EXPECT_EQ(full->AdvanceCost, 3);
  EXPECT_EQ(full->IconGuiPos[0], 3);
  EXPECT_EQ(full->IconGuiPos[1], 5);
  EXPECT_STREQ(full->DisallowSkill[0].CStr(), "Other");
  EXPECT_STREQ(full->DisallowSkill[3].CStr(), "Fourth");
  EXPECT_STREQ(full->damDealFactorScript.CStr(), "d.c");
  EXPECT_STREQ(full->damReceiveFactorScript.CStr(), "r.c");
  EXPECT_STREQ(full->damWeaponFactorScript.CStr(), "w.c");
  EXPECT_EQ(full->strategy, run.ctrl.world.GetStrategyEntry("SkillPowerStrike", false));
  EXPECT_NE(full->strategy, nullptr);
  EXPECT_STREQ(full->UpdateScript.CStr(), "u.c");
  EXPECT_FLOAT_EQ(full->UpdateScriptInterval, 0.25f);
  EXPECT_EQ(full->HighlightDeadMonsters, 1);
  EXPECT_EQ(full->TargetMode, 2);
  EXPECT_EQ(full->TargetFilter, 9);
  EXPECT_EQ(full->effects[0].GetCount(), 2);
  EXPECT_EQ(full->effects[1].GetCount(), 0);
  EXPECT_EQ(full->effects[2].GetCount(), 1);
  EXPECT_FLOAT_EQ(full->item.GetAbilityValue(15, 0), 4.0f);
  EXPECT_EQ(full->NoSkill, 0);

  SkillTreeEntry* defaults = run.Find("Defaults");
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults->ID, -1);
  EXPECT_EQ(defaults->RequireLogic, 1);
  EXPECT_EQ(defaults->SkillLevel, 1);
  EXPECT_EQ(defaults->AdvanceCost, 1);
  EXPECT_FLOAT_EQ(defaults->UpdateScriptInterval, 1.0f);
  EXPECT_EQ(defaults->TargetMode, 1);
  EXPECT_EQ(defaults->TargetFilter, 5);
  EXPECT_EQ(defaults->strategy, nullptr);
  EXPECT_EQ(defaults->ownClass, 0);  // ReadSkillsConfig alone does not mark the class

  SkillTreeEntry* placeholder = run.Find("Placeholder");
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->NoSkill, 1);
  EXPECT_EQ(placeholder->IconGuiPos[0], -1);
  EXPECT_EQ(placeholder->IconGuiPos[1], -1);
  EXPECT_EQ(run.ctrl.FindPlaceholderSkill(1), placeholder);
}

// An entry without a name is left out (an empty "desc" value is the reader's error, below).
TEST_F(SkillTreeTest, AnEntryWithAnEmptyNameIsNotCreated) {
  WriteSkillFiles("#nodesc\ntype=\"active\"\n\n" + Entry("Kept") + "#nodesc either\nID=3\n");
  TreeRun run;
  EXPECT_EQ(ErrorOf([&] { run.ctrl.ReadSkillsConfig(1); }), "");
  EXPECT_EQ(run.Names(), std::vector<std::string>{"Kept"});
}

TEST_F(SkillTreeTest, DisplayNamesAndInfoFromTheDatabase) {
  struct Case {
    const char* name;
    const char* keys;
    const char* displayName;
    const char* info;
  };
  const Case cases[] = {
      // No row: the name as written, the info key.
      {"Jab", "name=\"Quick jab\"\ninfo=\"A fast poke.\"", "Quick jab", "A fast poke."},
      // A row: both texts from it, the info key ignored; with or without the prefix.
      {"Strike1", "name=\"skl_strike\"\ninfo=\"ignored\"", "Strike", "A swift blow with the weapon in hand."},
      {"Strike2", "name=\"DB:skl_strike\"", "Strike", "A swift blow with the weapon in hand."},
      // No name key: the entry name is the row's id.
      {"skl_heal", "", "Mend", "Heals a little over time."},
      {"Unnamed", "info=\"Only info\"", "Unnamed", "Only info"},
      // The id is a bound parameter: quotes in it match no row.
      {"Quoted", "name=\"x' OR '1'='1\"", "x' OR '1'='1", ""},
  };
  std::string file;
  for (const Case& c : cases) file += Entry(c.name, c.keys);
  WriteSkillFiles(file);
  OpenDemoDatabase();
  TreeRun run;
  run.ctrl.ReadSkillsConfig(1);
  for (const Case& c : cases) {
    SkillTreeEntry* entry = run.Find(c.name);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(Narrow(entry->displayName), c.displayName) << c.name;
    EXPECT_EQ(Narrow(entry->info), c.info) << c.name;
  }

  // Without a database every name is taken as written.
  g_TextDatabase->Close();
  run.ctrl.ReadSkillsConfig(1);
  EXPECT_EQ(Narrow(run.Find("Strike2")->displayName), "DB:skl_strike");
  EXPECT_EQ(Narrow(run.Find("Strike1")->info), "ignored");
}

TEST_F(SkillTreeTest, RequiredSkillsResolveUpToTheFirstGap) {
  WriteSkillFiles(Entry("A") + Entry("B") +
                  Entry("Gap", "RequSkill2=\"A\"") +                   // the first place is empty
                  Entry("Both", "RequSkill1=\"A\"\nRequSkill2=\"b\"") +  // any case
                  Entry("Late", "RequSkill1=\"Z\"") + Entry("Z"));       // named before it is read
  TreeRun run;
  run.ctrl.ReadSkillsConfig(1);
  SkillTreeEntry* a = run.Find("A");
  SkillTreeEntry* b = run.Find("B");
  EXPECT_EQ(run.Find("Gap")->requiredSkills[0], nullptr);
  EXPECT_EQ(run.Find("Gap")->requiredSkills[1], nullptr);
  EXPECT_EQ(run.Find("Both")->requiredSkills[0], a);
  EXPECT_EQ(run.Find("Both")->requiredSkills[1], b);
  EXPECT_EQ(run.Find("Both")->requiredSkills[2], nullptr);
  EXPECT_EQ(run.Find("Late")->requiredSkills[0], run.Find("Z"));
}

TEST_F(SkillTreeTest, BadFilesAreErrors) {
  struct Case {
    const char* label;
    std::string shared;
    std::string hero;
    const char* error;
  };
  const Case cases[] = {
      // The messages name the file and the line of the entry or key that is wrong.
      {"unknown reference", Entry("B") + Entry("A", "ID=1\nRequSkill1=\"Ghost\""), "",
       "file:'cfg\\skills.cfg', line: 7: Unknown skill entry reference 'Ghost' in entry 'A'"},
      {"unknown strategy", Entry("A", "strategy=\"NoSuchStrategy\""), "",
       "file:'cfg\\skills.cfg', line: 3: Strategy entry 'NoSuchStrategy' not found"},
      {"duplicate in a file", Entry("A") + Entry("B") + Entry("a"), "",
       "file:'cfg\\skills.cfg', line: 8: Duplicate skill entry 'a'"},
      {"duplicate across files", Entry("A"), Entry("B") + Entry("A"),
       "file:'cfg\\hero.cfg', line: 5: Duplicate skill entry 'A'"},
      {"unbalanced block", Entry("A", "Block {\n"), "", "cfg\\skills.cfg"},
      {"empty desc value", "#nameless\ndesc=\"\"\n" + Entry("A"), "", "Empty name string"},
  };
  for (const Case& c : cases) {
    WriteSkillFiles(c.shared, c.hero);
    TreeRun run;
    const std::string error = ErrorOf([&] { run.ctrl.ReadSkillsConfig(1); });
    // A message that names its place is compared whole; the others by the part they must hold.
    if (std::string(c.error).rfind("file:", 0) == 0) EXPECT_EQ(error, c.error) << c.label;
    else EXPECT_NE(error.find(c.error), std::string::npos) << c.label << ": " << error;
  }

  // A missing skills file is the reader's message.
  fs::remove("cfg/skills.cfg");
  TreeRun run;
  const std::string error = ErrorOf([&] { run.ctrl.ReadSkillsConfig(1); });
  EXPECT_NE(error.find("skills.cfg"), std::string::npos) << error;
  EXPECT_NE(ErrorOf([&] { run.ctrl.ReadSkillsConfig(3); }), "");
  EXPECT_EQ(ErrorOf([&] { run.ctrl.ReadSkillsConfig(2); }), "");  // pass 2 does not read it
}

TEST_F(SkillTreeTest, PassesAndTheOwnClass) {
  WriteSkillFiles(Entry("Shared"), Entry("HeroSkill"), Entry("MageSkill"));
  struct Case {
    bool server;
    std::vector<std::string> ownClass;
    std::vector<std::string> foreign;
  };
  const Case cases[] = {
      {false, {"HeroSkill", "Shared"}, {"MageSkill"}},
      {true, {"HeroSkill", "MageSkill", "Shared"}, {}},
  };
  for (const Case& c : cases) {
    TreeRun run;
    run.ctrl.server = c.server;
    run.ctrl.LoadSkills();
    std::vector<std::string> own, foreign;
    for (const std::string& name : run.Names())
      (run.Find(name.c_str())->ownClass ? own : foreign).push_back(name);
    EXPECT_EQ(own, c.ownClass) << (c.server ? "server" : "client");
    EXPECT_EQ(foreign, c.foreign) << (c.server ? "server" : "client");
  }

  // Each pass alone: 1 the shared and hero files, 2 adds the other classes', 3 everything.
  TreeRun run;
  run.ctrl.ReadSkillsConfig(1);
  EXPECT_EQ(run.Names(), (std::vector<std::string>{"HeroSkill", "Shared"}));
  run.ctrl.ReadSkillsConfig(2);
  EXPECT_EQ(run.Names(), (std::vector<std::string>{"HeroSkill", "MageSkill", "Shared"}));
  run.ctrl.ReadSkillsConfig(1);  // starts again from an empty tree
  EXPECT_EQ(run.Names(), (std::vector<std::string>{"HeroSkill", "Shared"}));
  run.ctrl.ReadSkillsConfig(3);
  EXPECT_EQ(run.Names(), (std::vector<std::string>{"HeroSkill", "MageSkill", "Shared"}));

  // A class file that cannot be read adds nothing and raises nothing.
  WriteSkillFiles(Entry("Shared"), "", Entry("MageSkill", "Block {\n"));
  EXPECT_EQ(ErrorOf([&] { run.ctrl.LoadSkills(); }), "");
  EXPECT_EQ(run.Names(), std::vector<std::string>{"Shared"});

  // A class without a skills file appends nothing.
  WriteSkillFiles(Entry("Shared"), Entry("HeroSkill"));
  TreeRun noFile("MainChar1=\"Hero\"\nMainChar=\"Hero\"\n");
  noFile.ctrl.LoadSkills();
  EXPECT_EQ(noFile.Names(), std::vector<std::string>{"Shared"});
}

TEST_F(SkillTreeTest, ReadingEmptiesSlotsShortcutsAndHotkeys) {
  WriteSkillFiles(Entry("Shared"), Entry("HeroSkill"), Entry("MageSkill"));
  struct Case {
    int pass;
    bool keepsHotkeySkill;  // the entries survive only a pass that adds to the tree
  };
  for (const Case& c : {Case{2, true}, Case{1, false}, Case{3, false}}) {
    TreeRun run;
    run.ctrl.AddInputCtrl(new KorvexInputCtrl(1), 1);
    run.ctrl.AddInputCtrl(new KorvexInputCtrl(3), 3);
    run.ctrl.ReadSkillsConfig(1);
    SkillTreeEntry* shared = run.Find("Shared");
    SkillTreeEntry* heroSkill = run.Find("HeroSkill");
    for (int i = 0; i < 2; ++i) {
      auto* input = static_cast<KorvexInputCtrl*>(run.ctrl.GetInputCtrl(i));
      input->activeSkill = input->defensiveSkill = input->offensiveSkill = shared;
      input->hotkeySkill = heroSkill;
    }
    run.ctrl.AssignSkillSlot(4, shared);
    run.ctrl.AssignSkillDirectSlot(2, heroSkill);
    run.ctrl.ReadSkillsConfig(c.pass);
    for (int i = 0; i < 2; ++i) {
      auto* input = static_cast<KorvexInputCtrl*>(run.ctrl.GetInputCtrl(i));
      EXPECT_EQ(input->activeSkill, nullptr) << c.pass;
      EXPECT_EQ(input->defensiveSkill, nullptr) << c.pass;
      EXPECT_EQ(input->offensiveSkill, nullptr) << c.pass;
      EXPECT_EQ(input->hotkeySkill, c.keepsHotkeySkill ? heroSkill : nullptr) << c.pass;
    }
    EXPECT_EQ(run.ctrl.GetSkillShortcut(4), nullptr) << c.pass;
    EXPECT_EQ(run.ctrl.GetSkillHotkey(2), nullptr) << c.pass;
    if (c.keepsHotkeySkill) {
      EXPECT_EQ(shared->shortcutIndex, -1);
      EXPECT_EQ(heroSkill->hotkeyIndex, -1);
    }
  }
}

TEST_F(SkillTreeTest, LevelUpValuesOfThePasses) {
  struct Case {
    const char* label;
    std::string shared;
    std::string mage;
    int skillPoints, attributePoints;
    float hitPoint, mana, shield;
  };
  const std::string allKeys =
      "AdvancePointsSkillPerLevel=3.9\nAdvancePointsAttribPerLevel=4\nAdvanceGainHitpoint=2.5\n"
      "AdvanceGainMana=1.5\nAdvanceGainShield=0.5\n";
  const Case cases[] = {
      {"none", Entry("A"), Entry("M"), 1, 2, 1.0f, 1.0f, 1.0f},
      {"shared only", allKeys + Entry("A"), Entry("M"), 3, 4, 2.5f, 1.5f, 0.5f},
      // Pass 2 overrides only the keys the other class's file holds.
      {"mage overrides", allKeys + Entry("A"), "AdvanceGainMana=9\n" + Entry("M"), 3, 4, 2.5f, 9.0f, 0.5f},
      // Inside an entry the key still counts; the first one wins.
      {"in an entry", Entry("A", "AdvanceGainShield=7") + Entry("B", "AdvanceGainShield=8"), Entry("M"), 1, 2, 1.0f,
       1.0f, 7.0f},
  };
  for (const Case& c : cases) {
    WriteSkillFiles(c.shared, Entry("H"), c.mage);
    TreeRun run;
    run.ctrl.LoadSkills();
    EXPECT_EQ(run.ctrl.skillPointsPerLevel, c.skillPoints) << c.label;
    EXPECT_EQ(run.ctrl.attributePointsPerLevel, c.attributePoints) << c.label;
    EXPECT_FLOAT_EQ(run.ctrl.hitPointGain, c.hitPoint) << c.label;
    EXPECT_FLOAT_EQ(run.ctrl.manaGain, c.mana) << c.label;
    EXPECT_FLOAT_EQ(run.ctrl.shieldGain, c.shield) << c.label;
  }
}

// A chain L1 -> L2 -> ... of count levels, the first learnedCount of them learned.
std::string Chain(int count, int learnedCount, const char* last = "") {
  std::string file;
  for (int i = 1; i <= count; ++i) {
    std::string keys = "ID=5\nSkillLevel=" + std::to_string(i) + "\nlearned=" + (i <= learnedCount ? "1" : "0") + "\n";
    if (i < count) keys += "NextLevelSkill=\"L" + std::to_string(i + 1) + "\"\n";
    else if (*last) keys += std::string("NextLevelSkill=\"") + last + "\"\n";
    file += Entry("L" + std::to_string(i), keys);
  }
  return file;
}

TEST_F(SkillTreeTest, LevelChainResolution) {
  struct Case {
    int learnedCount;
    bool onlyLearned;
    int skillBonus;    // the hero's bonus for the chain's ID
    int generalBonus;  // the hero's bonus for every skill
    bool withBonus;
    int expectedLevel;
  };
  const Case cases[] = {
      {0, false, 0, 0, false, 4},  // the last entry of the chain
      {0, true, 0, 0, false, 1},   // nothing beyond the start is learned
      {2, true, 0, 0, false, 2},
      {4, true, 0, 0, false, 4},
      {2, true, 1, 0, true, 3},    // one level of bonus
      {2, true, 1, 1, true, 4},    // the skill's and the general bonus add up
      {2, true, 5, 0, true, 4},    // no further than the chain
      {2, true, 1, 0, false, 2},   // the bonus only when asked for
      {1, true, 0, 2, true, 3},
  };
  WriteSkillFiles(Chain(4, 0) + Entry("Gap", "NextLevelSkill=\"Missing\""));
  TreeRun run;
  run.ctrl.ReadSkillsConfig(1);
  CreatureObj_KX hero;
  run.ctrl.SetMainCharacter(&hero);
  for (const Case& c : cases) {
    for (int i = 1; i <= 4; ++i) run.Find(("L" + std::to_string(i)).c_str())->learned = i <= c.learnedCount;
    hero.skillBonuses.Clear();
    hero.AddSkillBonus(5, c.skillBonus);
    hero.skillBonusTotal = c.generalBonus;
    SkillTreeEntry* result = run.ctrl.ResolveNextLevelSkill(run.Find("L1"), c.onlyLearned, c.withBonus);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->SkillLevel, c.expectedLevel)
        << "learned " << c.learnedCount << " onlyLearned " << c.onlyLearned << " bonus " << c.skillBonus << "+"
        << c.generalBonus << " withBonus " << c.withBonus;
  }
  // A missing next level ends the chain; no entry, no result.
  EXPECT_EQ(run.ctrl.ResolveNextLevelSkill(run.Find("Gap"), false, false), run.Find("Gap"));
  EXPECT_EQ(run.ctrl.ResolveNextLevelSkill(nullptr, false, false), nullptr);

  // Without a hero there is no bonus.
  TreeRun noHero;
  noHero.ctrl.ReadSkillsConfig(1);
  EXPECT_EQ(noHero.ctrl.ResolveNextLevelSkill(noHero.Find("L1"), true, true), noHero.Find("L1"));
}

TEST_F(SkillTreeTest, LevelChainLoopsAreErrors) {
  struct Case {
    const char* label;
    std::string file;
    const char* error;  // "" for none
  };
  const Case cases[] = {
      {"eleven levels", Chain(11, 0), ""},
      {"twelve levels", Chain(12, 0), "file:'cfg\\skills.cfg', line: 76: NextLevelSkill loop in skill: L11"},
      {"last names itself", Chain(3, 0, "l3"), "file:'cfg\\skills.cfg', line: 20: NextLevelSkill loop in skill: L3"},
      {"two entries in a circle", Chain(2, 0, "L1"), "file:'cfg\\skills.cfg', line: 6: NextLevelSkill loop in skill: L1"},
  };
  for (const Case& c : cases) {
    WriteSkillFiles(c.file);
    TreeRun run;
    run.ctrl.ReadSkillsConfig(1);
    const std::string error = ErrorOf([&] { run.ctrl.ResolveNextLevelSkill(run.Find("L1"), false, false); });
    if (*c.error) EXPECT_NE(error.find(c.error), std::string::npos) << c.label << ": " << error;
    else EXPECT_EQ(error, "") << c.label;
  }
  // An entry that no file gave (so no line to name) names itself, without an empty place.
  TreeRun run;
  SkillTreeEntry* self = run.ctrl.GetSkillTree().Insert("Self");
  self->name = "Self";
  self->NextLevelSkill = "Self";
  EXPECT_EQ(ErrorOf([&] { run.ctrl.ResolveNextLevelSkill(self, false, false); }), "NextLevelSkill loop in skill: Self");
}

// The demo game's skills: the shared placeholders and the hero class's tree.
TEST_F(SkillTreeTest, DemoSkillsLoad) {
  fs::create_directories("cfg");
  for (const char* file : {"cfg/skills.cfg", "cfg/skills_hero.cfg", "cfg/settings.cfg"})
    fs::copy_file(fs::path(BRASK_BUILD_DATA_DIR) / file, file, fs::copy_options::overwrite_existing);
  OpenDemoDatabase();
  TreeRun run(ReadWholeFile("cfg/settings.cfg").c_str());
  ResetLog();  // the skills alone load without a complaint
  WriteLog("Loading the skills");
  run.ctrl.LoadSkills();
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
  EXPECT_EQ(log.find("Warning"), std::string::npos) << log;

  for (int type = 1; type <= 3; ++type) {
    SkillTreeEntry* placeholder = run.ctrl.FindPlaceholderSkill(type);
    ASSERT_NE(placeholder, nullptr) << type;
    EXPECT_EQ(Narrow(placeholder->displayName), "No skill");
  }

  SkillTreeEntry* strike = run.Find("PowerStrike");
  ASSERT_NE(strike, nullptr);
  EXPECT_EQ(strike->type, 1);
  EXPECT_EQ(strike->learned, 1);
  EXPECT_EQ(strike->ownClass, 1);
  EXPECT_EQ(Narrow(strike->displayName), "Power strike");
  EXPECT_EQ(strike->strategy, run.ctrl.world.GetStrategyEntry("SkillPowerStrike", false));
  ASSERT_NE(strike->strategy, nullptr);
  EXPECT_NE(run.ctrl.world.GetActionEntry("HeroPowerStrike", false), nullptr);

  SkillTreeEntry* bolt = run.Find("FireBolt");
  SkillTreeEntry* bolt2 = run.Find("FireBolt2");
  ASSERT_NE(bolt, nullptr);
  ASSERT_NE(bolt2, nullptr);
  EXPECT_EQ(bolt->type, 1);
  EXPECT_EQ(bolt->learned, 0);
  EXPECT_NE(bolt->strategy, nullptr);
  EXPECT_EQ(bolt->effects[0].GetCount(), 1);
  EXPECT_EQ(bolt2->requiredSkills[0], bolt);
  EXPECT_EQ(run.ctrl.ResolveNextLevelSkill(bolt, false, false), bolt2);
  EXPECT_EQ(run.ctrl.ResolveNextLevelSkill(bolt, true, false), bolt);
  bolt2->learned = 1;
  EXPECT_EQ(run.ctrl.ResolveNextLevelSkill(bolt, true, false), bolt2);

  SkillTreeEntry* skin = run.Find("IronSkin");
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->type, 3);
  EXPECT_EQ(skin->learned, 1);
  EXPECT_FLOAT_EQ(skin->item.GetAbilityValue(15, 0), 5.0f);

  EXPECT_EQ(run.ctrl.skillPointsPerLevel, 1);
  EXPECT_EQ(run.ctrl.attributePointsPerLevel, 2);
  EXPECT_FLOAT_EQ(run.ctrl.hitPointGain, 5.0f);
  EXPECT_FLOAT_EQ(run.ctrl.manaGain, 4.0f);
  EXPECT_FLOAT_EQ(run.ctrl.shieldGain, 2.0f);
}

// The game state loads the tree when it begins: the hero of the demo game has its class's
// skills as its own, and the demo's placeholders fill the slots.
TEST_F(SkillTreeTest, EnteringTheGameLoadsTheHeroSkills) {
  fs::create_directories("cfg");
  for (const char* file : {"cfg/skills.cfg", "cfg/skills_hero.cfg", "cfg/settings.cfg"})
    fs::copy_file(fs::path(BRASK_BUILD_DATA_DIR) / file, file, fs::copy_options::overwrite_existing);
  auto* ctrl = static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl());
  StateManager* manager = CreateKorvexGameStateManager();
  ctrl->SetStateManager(manager);
  ctrl->LoadActions();
  ctrl->LoadStrategies();
  ctrl->LoadSettingsFile("cfg/settings.cfg");
  manager->SetState(100);
  EXPECT_NE(ctrl->GetMainCharacter(), nullptr);
  for (const char* name : {"PowerStrike", "FireBolt", "FireBolt2", "IronSkin", "NoSkillActive"}) {
    SkillTreeEntry* entry = ctrl->FindSkillByName(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->ownClass, 1) << name;
  }
  manager->SetState(1);
  delete manager;
  delete ctrl;
}

}  // namespace
