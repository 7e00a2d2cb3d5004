// The difficulty: its defaults, the keys of a difficulty's entry (each entry read from the
// defaults), the factors the controller answers with, and setting a difficulty with its
// bookkeeping of the difficulties played.
#include <string>

#include "BalanceTestSupport.h"
#include "game/data/DifficultySettings.h"

namespace {

// Drives BalanceCtrl with small or demo configuration files and checks what ends up in the global
// g_DifficultySettings. SetDifficulty and ReadDifficultySettings write that global, and the
// controller's factor getters answer in line with it. As the global outlives a test, the fixture
// resets it on both sides of each one. Most tests place their files first, make a controller, set
// one or more difficulties and compare the factors, the bookkeeping or the log. Difficulty numbers
// count from 1, while the entries of the file count from 0.
class DifficultyTest : public BalanceTest {
 protected:
  void SetUp() override {
    BalanceTest::SetUp();
    ResetDifficultyFactors();
  }
  // Runs in the reverse order of SetUp: the factors go back to their defaults before the base
  // fixture is taken down, so no later test inherits them.
  void TearDown() override {
    ResetDifficultyFactors();
    BalanceTest::TearDown();
  }
  // Covers the five plain factors only. The two multiplayer curves are not looked at, so a test
  // that cares about them has to evaluate them itself.
  static void ExpectDefaultFactors() {
    const DifficultySettings& s = g_DifficultySettings;
    for (float factor : {s.monsterHealth, s.monsterDamage, s.monsterMoveSpd, s.monsterShotSpeed,
                         s.heroHealthRegeneration})
      EXPECT_FLOAT_EQ(factor, 1.0f);
  }
};

TEST_F(DifficultyTest, DefaultsAreOneAndTheBuiltInCurves) {
  ExpectDefaultFactors();
  const GameFunction& health = g_DifficultySettings.monsterHealthMultiplayerFunc;
  const GameFunction& xp = g_DifficultySettings.monsterXPMultiplayerFunc;
  ASSERT_EQ(health.curve.GetKeyCount(), 4);
  ASSERT_EQ(xp.curve.GetKeyCount(), 4);
  // Each further player adds 0.5 to the health curve, while the experience curve follows 0.5 + 0.5
  // / players: 3 players give 2.0 and 0.6666667. Both arrays are indexed by players - 1.
  const float healthValues[4] = {1.0f, 1.5f, 2.0f, 2.5f};
  const float xpValues[4] = {1.0f, 0.75f, 0.6666667f, 0.625f};
  for (int players = 1; players <= 4; ++players) {
    EXPECT_FLOAT_EQ(health.Evaluate(float(players)), healthValues[players - 1]);
    EXPECT_FLOAT_EQ(xp.Evaluate(float(players)), xpValues[players - 1]);
  }
  EXPECT_FLOAT_EQ(health.Evaluate(1.5f), 1.25f);  // linear between the keys
  EXPECT_EQ(health.attribute, GameFunction::kNone);
  EXPECT_EQ(health.operation, GameFunction::kMultiply);
  BalanceCtrl ctrl;
  EXPECT_FLOAT_EQ(ctrl.GetMonsterHealthFactor(), 1.0f);
  EXPECT_FLOAT_EQ(ctrl.GetMonsterDamageFactor(), 1.0f);
}

TEST_F(DifficultyTest, EntryKeysAndFunctions) {
  // Written before the controller is made, because its constructor already reads the functions.
  // The line runs from 1 at one player to 7 at four, a slope of 2, so two players give 3.
  WriteWholeFile("cfg/functions.cfg", "#a\ndesc=\"Crowd\"\nfunc=1,1,4,7\ninterpolation=1\n");
  BalanceCtrl ctrl;
  ConfigFileReader reader;
  // The five factors get five different numbers, so a key stored in the wrong field shows up.
  ParseConfig(reader,
              "#one\ndesc=\"one\"\nmonsterHealth=2\nmonsterDamage=3\nmonsterMoveSpd=4\nmonsterShotSpeed=5\n"
              "heroHealthRegeneration=6\nmonsterHealthMultiplayerFunc=\"crowd\"\n"
              "monsterXPMultiplayerFunc=\"NoSuchCurve\"\n");
  ctrl.ReadDifficultySettings(&reader, 0);
  const DifficultySettings& s = g_DifficultySettings;
  EXPECT_FLOAT_EQ(s.monsterHealth, 2.0f);
  EXPECT_FLOAT_EQ(s.monsterDamage, 3.0f);
  EXPECT_FLOAT_EQ(s.monsterMoveSpd, 4.0f);
  EXPECT_FLOAT_EQ(s.monsterShotSpeed, 5.0f);
  EXPECT_FLOAT_EQ(s.heroHealthRegeneration, 6.0f);
  EXPECT_FLOAT_EQ(ctrl.GetMonsterHealthFactor(), 2.0f);
  EXPECT_FLOAT_EQ(ctrl.GetMonsterDamageFactor(), 3.0f);
  // The entry wrote "crowd": the lookup ignores case, and the copied function carries the spelling
  // of the functions file.
  EXPECT_EQ(s.monsterHealthMultiplayerFunc.name, "Crowd");
  EXPECT_FLOAT_EQ(s.monsterHealthMultiplayerFunc.Evaluate(2.0f), 3.0f);
  EXPECT_TRUE(Logged("Warning:GameCtrl: unknown game function 'NoSuchCurve'")) << Log();
  // An unknown function name costs a warning but leaves the built-in curve, which gives 0.75 for
  // two players.
  EXPECT_FLOAT_EQ(s.monsterXPMultiplayerFunc.Evaluate(2.0f), 0.75f);

  // The copy does not follow a later reload of the functions.
  WriteWholeFile("cfg/functions.cfg", "#a\ndesc=\"Crowd\"\nfunc=1,5,4,5\n");
  Touch("cfg/functions.cfg");
  ctrl.LoadFunctions();
  // The table itself now answers with the flat curve of 5, which proves that the reload happened.
  // Only then does the unchanged 3 of the settings show that they hold a copy.
  EXPECT_FLOAT_EQ(ctrl.TransformByFunction("Crowd")->Evaluate(2.0f), 5.0f);
  EXPECT_FLOAT_EQ(s.monsterHealthMultiplayerFunc.Evaluate(2.0f), 3.0f);
}

TEST_F(DifficultyTest, EachEntryStartsFromTheDefaults) {
  UseDemoFile("cfg/functions.cfg");
  UseDemoFile("cfg/difficulty.cfg");
  BalanceCtrl ctrl;
  ctrl.SetDifficulty(3, 0, 1);
  EXPECT_FLOAT_EQ(g_DifficultySettings.monsterDamage, 1.4f);
  EXPECT_FLOAT_EQ(g_DifficultySettings.monsterHealthMultiplayerFunc.Evaluate(2.0f), 1.75f);
  // Normal names no key: the values of hard do not carry over.
  ctrl.SetDifficulty(2, 0, 1);
  ExpectDefaultFactors();
  // The curve goes back too: 1.5 is the built-in value for two players, where hard gave 1.75.
  EXPECT_FLOAT_EQ(g_DifficultySettings.monsterHealthMultiplayerFunc.Evaluate(2.0f), 1.5f);
  ctrl.SetDifficulty(1, 0, 1);
  EXPECT_FLOAT_EQ(g_DifficultySettings.monsterHealth, 0.75f);
  EXPECT_FLOAT_EQ(g_DifficultySettings.monsterDamage, 0.6f);
  EXPECT_FLOAT_EQ(g_DifficultySettings.heroHealthRegeneration, 1.5f);
  EXPECT_FLOAT_EQ(g_DifficultySettings.monsterMoveSpd, 1.0f);
  EXPECT_EQ(Log().find("Warning"), std::string::npos) << Log();
}

TEST_F(DifficultyTest, SettingADifficultyKeepsLowestHighestAndName) {
  UseDemoFile("cfg/difficulty.cfg");
  BalanceCtrl ctrl;
  // The lowest starts at 99, above the difficulties used here, so the first one played replaces
  // it.
  EXPECT_EQ(ctrl.GetLowestDifficultyPlayed(), 99);
  ctrl.SetDifficulty(3, 0, 1);
  // With 0 as the third argument the name stays as it was, but the difficulty and the lowest and
  // highest played are still updated.
  ctrl.SetDifficulty(1, 0, 0);
  EXPECT_EQ(ctrl.difficulty, 1);
  EXPECT_EQ(ctrl.GetLowestDifficultyPlayed(), 1);
  EXPECT_EQ(ctrl.GetHighestDifficultyPlayed(), 3);
  EXPECT_EQ(ctrl.GetCurrentDifficultyName(), "hard");  // the name was not updated
  ctrl.SetDifficulty(2, 0, 1);
  EXPECT_EQ(ctrl.GetCurrentDifficultyName(), "normal");
  // Hard is difficulty 3 but entry 2, the offset of one between the two numberings.
  EXPECT_EQ(ctrl.difficultyConfig.FindEntry("hard"), 2);
  // 4 and 0 lie on either side of the three entries. They have no name to give, yet both still
  // count as played, which moves the highest to 4 and the lowest to 0.
  ctrl.SetDifficulty(4, 0, 1);
  EXPECT_EQ(ctrl.GetCurrentDifficultyName(), "unknown");
  ctrl.SetDifficulty(0, 0, 1);
  EXPECT_EQ(ctrl.GetCurrentDifficultyName(), "unknown");
  EXPECT_EQ(ctrl.GetLowestDifficultyPlayed(), 0);
  EXPECT_EQ(ctrl.GetHighestDifficultyPlayed(), 4);
}

TEST_F(DifficultyTest, UnchangedDifficultyIsSkippedUntilTheFileChanges) {
  UseDemoFile("cfg/difficulty.cfg");
  BalanceCtrl ctrl;
  ctrl.SetDifficulty(3, 0, 1);
  // 9 serves as a marker written past the controller: it survives when the entry is not read and
  // is overwritten when it is.
  g_DifficultySettings.monsterDamage = 9.0f;
  // With 1 as the second argument, the same difficulty from an unchanged file is not read again.
  ctrl.SetDifficulty(3, 1, 1);
  EXPECT_FLOAT_EQ(g_DifficultySettings.monsterDamage, 9.0f);
  // The lowest and highest played are kept also when the call returns early.
  ctrl.SetDifficulty(3, 1, 1);
  EXPECT_EQ(ctrl.GetLowestDifficultyPlayed(), 3);

  Touch("cfg/difficulty.cfg");
  ctrl.SetDifficulty(3, 1, 1);
  EXPECT_FLOAT_EQ(g_DifficultySettings.monsterDamage, 1.4f);
  // Another difficulty is always read.
  g_DifficultySettings.monsterDamage = 9.0f;
  ctrl.SetDifficulty(2, 1, 1);
  EXPECT_FLOAT_EQ(g_DifficultySettings.monsterDamage, 1.0f);
  // A change of the named constants makes it be read again.
  g_DifficultySettings.monsterDamage = 9.0f;
  // Configuration values may be written as constant names, so a changed constant can alter what an
  // unchanged file means. Setting one is therefore enough to end the skipping.
  ctrl.GetNamedConstants().Set("Anything", 1.0);
  ctrl.SetDifficulty(2, 1, 1);
  EXPECT_FLOAT_EQ(g_DifficultySettings.monsterDamage, 1.0f);
}

TEST_F(DifficultyTest, MissingDifficultyFileIsReportedAndGivesTheDefaults) {
  BalanceCtrl ctrl;
  // A stale value shows that the defaults are put in place even though no file could be read.
  g_DifficultySettings.monsterHealth = 5.0f;
  ctrl.SetDifficulty(2, 0, 1);
  ExpectDefaultFactors();
  EXPECT_NE(Log().find("Warning:GameCtrl: Can not load file 'cfg\\difficulty.cfg': Can not open file"),
            std::string::npos)
      << Log();
  EXPECT_FALSE(ctrl.difficultyConfig.IsLoaded());
}

TEST_F(DifficultyTest, EntryScriptRunsOnceAndMarksTheDevelopmentTools) {
  WriteWholeFile("cfg/difficulty.cfg", "#one\ndesc=\"easy\"\nrunScript=\"cfg\\easy.scr\"\n#two\ndesc=\"normal\"\n");
  WriteWholeFile("cfg/easy.scr", "int a = 1;\nreturn a;\n");
  BalanceCtrl ctrl;
  // The entry without a script goes first, to show that setting a difficulty does not by itself
  // set consoleUsed.
  ctrl.SetDifficulty(2, 0, 1);
  EXPECT_FALSE(ctrl.consoleUsed);
  ctrl.SetDifficulty(1, 0, 1);
  EXPECT_TRUE(ctrl.consoleUsed);
  // The flag alone does not tell whether the script ran through, so the log is searched for script
  // errors as well.
  EXPECT_EQ(Log().find("Script Error"), std::string::npos) << Log();
}

}  // namespace
