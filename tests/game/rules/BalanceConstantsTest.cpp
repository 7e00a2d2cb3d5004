// The game's balance constants from the constants file, the item tier colours, the level's
// enchant and boost probabilities and the names of the equipment slots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/data/BalanceConstants.h"
#include "game/rules/KorvexGameCtrl.h"

namespace {

// Feeds small configuration texts to the game's controller and checks where each value lands: in
// the global constants, the global colour list, the controller itself or its world. The fixture
// resets both globals and makes a new controller around each test, as the loader writes into
// shared state that would otherwise leak into the next one. Loading adds to what is there: a
// constant without its key keeps its value and colours are appended, so the order of loads within
// a test matters. Level and difficulty settings start afresh on each load instead. The slot name
// test only looks names up and reads the log.
class BalanceConstantsTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    g_BalanceConstants = BalanceConstants();
    g_ItemTierColors.Clear();
    // Level files written by an earlier test stay on disk until they are removed here.
    std::filesystem::remove_all("levels");
    ctrl = static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl());
  }
  void TearDown() override {
    delete ctrl;
    g_BalanceConstants = BalanceConstants();
    g_ItemTierColors.Clear();
    PlainLogTest::TearDown();
  }
  // Runs the game's constants loader on text.
  void LoadConstants(const std::string& text) {
    ConfigFileReader reader;
    // LoadFromMemory returns 0 on success. A failed ASSERT leaves only this helper, so the calling
    // test still runs on.
    ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.data()), 0);
    ctrl->LoadConstants(&reader);
  }
  static std::vector<uint32_t> TierColors() {
    std::vector<uint32_t> colors;
    for (int i = 0; i < g_ItemTierColors.GetCount(); ++i) colors.push_back(*g_ItemTierColors.GetAt(i));
    return colors;
  }

  KorvexGameCtrl* ctrl = nullptr;
};

TEST_F(BalanceConstantsTest, EveryKeyHasItsDefaultAndIsRead) {
  const BalanceConstants& c = g_BalanceConstants;
  const struct {
    const char* key;
    // Points at the live field, so the one table serves every later load without being built
    // again.
    const float* value;
    float byDefault;
  } keys[] = {{"SpellWeaken", &c.spellWeaken, 0.5f},
              {"DefaultPoisonTime", &c.defaultPoisonTime, 5.0f},
              {"DamageFuncFactorA", &c.damageFuncFactorA, 0.0f},
              {"ClickTolerance", &ctrl->searchRadius, 20.0f},
              {"ShieldRecoverNoActionTime", &c.shieldRecoverNoActionTime, 3.0f},
              {"DamageDealAverageTime", &c.damageDealAverageTime, 15.0f},
              {"NoMoveCounterMaximum", &c.noMoveCounterMaximum, 10.0f},
              {"NoMoveCounterDecreaseFactor", &c.noMoveCounterDecreaseFactor, 2.0f},
              {"ActionRememberTime", &c.actionRememberTime, 1.0f},
              {"DodgeTimeFrame", &c.dodgeTimeFrame, 0.1f},
              {"ArmourShieldFactor", &c.armourShieldFactor, 0.0f},
              {"ItemEnchantProb", &c.itemEnchantProb, 0.0f},
              {"ItemBoostProb", &c.itemBoostProb, 0.0f},
              {"SubtitlePause", &c.subtitlePause, 2.0f},
              {"SubtitleFadeOffset", &c.subtitleFadeOffset, 0.0f}};
  // A text with nothing but a comment shows that a missing key leaves the default in place.
  LoadConstants("; no keys\n");
  std::string all;
  for (size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_FLOAT_EQ(*keys[i].value, keys[i].byDefault) << keys[i].key;
    // Each key gets a number of its own, so a value stored in the wrong field shows up:
    // ClickTolerance at index 3 becomes 103.5.
    all += std::string(keys[i].key) + "=" + std::to_string(100 + i) + ".5\n";
  }
  EXPECT_EQ(ctrl->useMode, 0);
  EXPECT_TRUE(ctrl->onPlayerReviveScript.IsEmpty());
  EXPECT_TRUE(TierColors().empty());

  LoadConstants(all + "HighlightAttackTarget=1\nonPlayerRevive=\"revive.scr\"\n");
  for (size_t i = 0; i < std::size(keys); ++i) EXPECT_FLOAT_EQ(*keys[i].value, 100.5f + float(i)) << keys[i].key;
  EXPECT_EQ(ctrl->useMode, 1);
  EXPECT_EQ(ctrl->onPlayerReviveScript, "revive.scr");

  // A missing key keeps what the earlier read stored; only the key given changes.
  LoadConstants("SpellWeaken=0.25\n");
  EXPECT_FLOAT_EQ(c.spellWeaken, 0.25f);
  // Starts at 1 because SpellWeaken, at index 0, has just been changed.
  for (size_t i = 1; i < std::size(keys); ++i) EXPECT_FLOAT_EQ(*keys[i].value, 100.5f + float(i)) << keys[i].key;
  EXPECT_EQ(ctrl->useMode, 1);
  EXPECT_EQ(ctrl->onPlayerReviveScript, "revive.scr");

  // Without a reader everything is kept.
  ctrl->LoadConstants(nullptr);
  EXPECT_FLOAT_EQ(c.spellWeaken, 0.25f);
}

// The number is rounded first and any result but zero turns the mode on: 0.5 gives 1, -0.6 gives
// -1 and is stored as 1, 2 is stored as 1, while -0.4 gives 0.
TEST_F(BalanceConstantsTest, HighlightAttackTargetRoundsHalfAwayFromZero) {
  const struct {
    const char* value;
    int mode;
  } cases[] = {{"0.5", 1}, {"0.4", 0}, {"-0.6", 1}, {"-0.4", 0}, {"2", 1}, {"0", 0}};
  for (const auto& c : cases) {
    // 7 is no expected result, so a load that left the mode alone would fail, even in the cases
    // that expect 0.
    ctrl->useMode = 7;
    LoadConstants(std::string("HighlightAttackTarget=") + c.value + "\n");
    EXPECT_EQ(ctrl->useMode, c.mode) << c.value;
  }
}

TEST_F(BalanceConstantsTest, TierColoursAreAppendedUntilTheFirstGap) {
  LoadConstants("ItemTierColor0=1,0.5,0\nItemTierColor1=0.999,0,1\nItemTierColor3=1,1,1\n");
  // Components are scaled by 255 and cut, not rounded, under a full alpha: 0.5 gives 127.5 and so
  // 7F, 0.999 gives 254.7 and so FE. Key 3 is not reached because key 2 is missing.
  EXPECT_EQ(TierColors(), (std::vector<uint32_t>{0xFFFF7F00u, 0xFFFE00FFu}));
  // Read again, the colours are appended; components outside 0..1 keep their low 8 bits.
  LoadConstants("ItemTierColor0=2,-0.004,0\n");
  // 2 gives 510, or 1FE, which keeps FE; -0.004 gives -1.02, cut to -1, which keeps FF.
  EXPECT_EQ(TierColors(), (std::vector<uint32_t>{0xFFFF7F00u, 0xFFFE00FFu, 0xFFFEFF00u}));
  // The new entry's index is returned, here 3 after three colours, and the entry starts as opaque
  // black.
  EXPECT_EQ(AddItemTierColor(), 3);
  EXPECT_EQ(*g_ItemTierColors.GetAt(3), 0xFF000000u);
}

TEST_F(BalanceConstantsTest, DemoSettingsGiveTheTierColours) {
  std::string text = ReadWholeFile(std::string(BRASK_DATA_DIR) + "/cfg/settings.cfg");
  // A text without keys loads without complaint, so an empty file has to be caught here.
  ASSERT_FALSE(text.empty());
  LoadConstants(text);
  EXPECT_EQ(TierColors().size(), 4u);
  EXPECT_EQ(TierColors()[0], 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(ctrl->searchRadius, 20.0f);
}

TEST_F(BalanceConstantsTest, LevelProbabilitiesStartFromTheConstants) {
  LoadConstants("ItemEnchantProb=0.2\nItemBoostProb=0.3\n");
  WriteWholeFile("levels/own/own.cfg", "ItemEnchantProb=0.6\nItemBoostProb=0.7\n#a\ndesc=\"easy\"\n");
  WriteWholeFile("levels/half/half.cfg", "ItemEnchantProb=0.9\n");
  WriteWholeFile("levels/none/none.cfg", "MonsterLevel=2,3\n");
  ctrl->LoadLevelConfig("levels/own/own.cfg");
  EXPECT_FLOAT_EQ(ctrl->GetWorld().firstDropChance, 0.6f);
  EXPECT_FLOAT_EQ(ctrl->GetWorld().secondDropChance, 0.7f);
  ctrl->LoadLevelConfig("levels/half/half.cfg");
  EXPECT_FLOAT_EQ(ctrl->GetWorld().firstDropChance, 0.9f);
  // Back to the constant 0.3, not the 0.7 of the level loaded before: nothing carries over between
  // levels.
  EXPECT_FLOAT_EQ(ctrl->GetWorld().secondDropChance, 0.3f);
  ctrl->LoadLevelConfig("levels/none/none.cfg");
  EXPECT_FLOAT_EQ(ctrl->GetWorld().firstDropChance, 0.2f);
  EXPECT_FLOAT_EQ(ctrl->GetWorld().secondDropChance, 0.3f);
  // The engine's level keys are read first.
  EXPECT_EQ(ctrl->GetWorld().monsterLevelMax, 3);
}

// Names match in any case. A result of -1 is ambiguous, as "none" maps to it and an unknown name
// gives it too; only the second argument tells them apart, by raising an error for the unknown
// one.
TEST_F(BalanceConstantsTest, EquipmentSlotNames) {
  const struct {
    const char* name;
    int id;
  } cases[] = {{"all", 100},          {"none", -1},          {"WEAPON", 0},        {"head", 1},
               {"Body", 2},           {"potion1", 102},      {"potion2", 103},     {"weapon_socket", 200},
               {"HEAD_SOCKET", 201},  {"body_socket", 202},  {"gold", 101},        {"shield", -1},
               {"", -1},              {nullptr, -1}};
  // Without the error flag, unknown, empty and null names give -1 and log nothing.
  for (const auto& c : cases) EXPECT_EQ(ctrl->GetEquipmentSlotID(c.name, false), c.id) << (c.name ? c.name : "null");
  EXPECT_EQ(ReadWholeFile("logfile.txt").find("Unknown equipment type"), std::string::npos);
  EXPECT_EQ(ctrl->GetEquipmentSlotID("none", true), -1);  // in the table: no error
  try {
    ctrl->GetEquipmentSlotID("shield", true);
    // Reached only if the call above does not throw.
    ADD_FAILURE() << "no error";
  } catch (const ErrorMsg& e) {
    EXPECT_STREQ(e.message, "Unknown equipment type: 'shield'");
  }
  // The error is written to the log as well as thrown.
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Error:KorvexGameCtrl: Unknown equipment type: 'shield'\n"),
            std::string::npos)
      << ReadWholeFile("logfile.txt");
}

TEST_F(BalanceConstantsTest, DifficultySettingsAddNoKey) {
  ConfigFileReader reader;
  std::string text = "#a\ndesc=\"easy\"\nmonsterHealth=0.5\n";
  ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.data()), 0);
  ctrl->ReadDifficultySettings(&reader, 0);
  EXPECT_FLOAT_EQ(ctrl->GetMonsterHealthFactor(), 0.5f);
  ConfigFileReader empty;
  ctrl->ReadDifficultySettings(&empty, 0);
  // Without its key the factor returns to 1 rather than keeping the 0.5 read before, unlike the
  // balance constants.
  EXPECT_FLOAT_EQ(ctrl->GetMonsterHealthFactor(), 1.0f);
}

}  // namespace
