// The player controller's damage history (buckets, the weighted damage per second, the
// disabled controller), its skill slots, the slotted skills' update scripts, the skills' damage
// factor scripts and their product on the game's creature, and the skill tree's advance test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/data/BalanceConstants.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/SkillTreeEntry.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/DamageValues_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

// A controller whose game function "Note" writes its argument (a text, or a number as a whole
// number) and a space into notes, so that a test sees which scripts ran, in which order and
// with which object.
class NoteCtrl : public GameCtrl {
 public:
  NoteCtrl() {
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
  }
  std::string notes;
  bool holdAI = false;
  bool IsInputBlocked(int value) override { return holdAI || GameCtrl::IsInputBlocked(value); }
  bool CallGameScriptFunction(ScriptArgument& result, const char* name, ScriptArgument* args, int count,
                              uint8_t) override {
    if (std::string(name) != "Note" || count != 1) return false;
    notes += args[0].type == kScriptString ? std::string(args[0].text.CStr())
                                           : std::to_string(int(std::lround(args[0].GetFloat())));
    notes += " ";
    result.SetInt(0);
    return true;
  }
};

// Gives the controller the history its construction makes for the window: max(1, int(window
// x 2)) empty buckets. The buffer is the controller's own (new[]) and is let go by
// ReleaseHistory before the controller ends.
void GiveHistory(KorvexInputCtrl& input, float window) {
  delete[] input.damageHistory;
  input.historyWindow = window;
  input.historyCount = std::max(1, int(window * 2.0f));
  input.damageHistory = new float[input.historyCount]();
  input.historyTime = 0.0f;
}

void ReleaseHistory(KorvexInputCtrl& input) {
  delete[] input.damageHistory;
  input.damageHistory = nullptr;
  input.historyCount = 0;
}

// Steps the controller in frames of the given length until its history clock reaches t.
void RunUntil(KorvexInputCtrl& input, float t, float frame) {
  while (input.historyTime + frame * 0.5f < t) input.Update(frame);
}

class PlayerSkillScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    input.SetWorld(&ctrl.GetWorld());
    GiveHistory(input, 15.0f);
    // Two elements first, so that no creature of a test has the id 0 or 1, which factor
    // scripts returning "obj" could not tell from a factor of 0 or 1.
    for (int i = 0; i < 2; ++i) ctrl.GetWorld().AddObj(new WorldElem(), 0, false);
  }
  void TearDown() override {
    ReleaseHistory(input);
    g_LogTimeSuffix = true;
  }

  CreatureObj_KX* AddCreature(const char* cfgID, bool player) {
    auto* c = new CreatureObj_KX();
    c->cfgID = cfgID;
    c->size = c->movementSize = 16.0f;
    c->x = c->y = 100.0f;
    delete c->damageValues;
    c->damageValues = new DamageValues_KX;
    ctrl.GetWorld().AddObj(c, 0, false);
    c->playerCharacter = player;
    return c;
  }
  // The hero, the controller's main creature.
  CreatureObj_KX* AddHero() {
    CreatureObj_KX* hero = AddCreature("hero", true);
    input.SetMainElement(input.AddElement(hero));
    return hero;
  }
  // A learned skill of that type with its update script.
  static SkillTreeEntry& Skill(SkillTreeEntry& s, const char* name, int type, const char* updateScript = "") {
    s.name = name;
    s.type = type;
    s.learned = 1;
    s.UpdateScript = updateScript;
    return s;
  }

  NoteCtrl ctrl;
  KorvexInputCtrl input{1};
};

// --- damage history ---------------------------------------------------------------------------

TEST_F(PlayerSkillScriptsTest, ADefaultWindowHasThirtyHalfSecondBuckets) {
  struct Case {
    float t;
    int index;
  } cases[] = {{0.0f, 0}, {0.49f, 0}, {0.5f, 1}, {14.5f, 29}, {15.0f, 30}, {-0.1f, -1}, {-0.5f, -1}, {-0.51f, -2}};
  for (const Case& c : cases) EXPECT_EQ(input.BucketIndex(c.t), c.index) << "t = " << c.t;
  EXPECT_EQ(input.GetHistoryBucketCount(), 30);
}

TEST_F(PlayerSkillScriptsTest, RecentDamageWeighsMostInTheDamagePerSecond) {
  // One hit of 30 at hitAt, read at readAt: 30 x 30 x weight / (15 x 465).
  struct Case {
    const char* what;
    float hitAt, readAt, frame;
    float expected;
  } cases[] = {
      {"in the current bucket", 0.0f, 0.0f, 0.1f, 30.0f * 30.0f * 30.0f / (15.0f * 465.0f)},
      {"14.5 s ago, the oldest bucket", 0.0f, 14.5f, 0.1f, 30.0f * 30.0f * 1.0f / (15.0f * 465.0f)},
      {"one bucket back", 3.0f, 3.5f, 0.25f, 30.0f * 30.0f * 29.0f / (15.0f * 465.0f)},
      {"20 s ago, gone", 0.0f, 20.0f, 0.1f, 0.0f},
      {"15 s ago in one long frame, gone", 0.0f, 15.0f, 15.0f, 0.0f},
      {"after a step back in time, the bucket before 0", -0.1f, -0.1f, 0.1f, 3.871f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GiveHistory(input, 15.0f);
    input.historyTime = c.hitAt;
    input.RecordDealtDamage(30.0f);
    RunUntil(input, c.readAt, c.frame);
    EXPECT_NEAR(input.GetAverageDamageDealt(), c.expected, 0.001f);
  }
  EXPECT_NEAR(30.0f * 30.0f * 30.0f / (15.0f * 465.0f), 3.87f, 0.005f);
  EXPECT_NEAR(30.0f * 30.0f * 1.0f / (15.0f * 465.0f), 0.13f, 0.005f);
}

TEST_F(PlayerSkillScriptsTest, TheHistoryEmptiesOnlyTheBucketsItEnters) {
  // A hit in every bucket, then half the window: the 15 buckets entered are empty, the others
  // keep their damage, the running bucket too.
  for (int i = 0; i < 30; ++i) {
    input.RecordDealtDamage(float(i + 1));
    input.Update(0.5f);
  }
  ASSERT_EQ(input.BucketIndex(input.historyTime), 30);
  const float* h = input.GetDamageHistory();
  // Bucket 0 was entered again at 15 s.
  EXPECT_EQ(h[0], 0.0f);
  for (int i = 1; i < 30; ++i) EXPECT_EQ(h[i], float(i + 1)) << i;
  input.Update(7.5f);  // buckets 31 .. 45, that is 1 .. 15
  for (int i = 0; i < 30; ++i) EXPECT_EQ(h[i], i <= 15 ? 0.0f : float(i + 1)) << i;
  // A step back in time empties nothing.
  input.RecordDealtDamage(5.0f);
  input.Update(-3.0f);
  EXPECT_EQ(h[15], 5.0f);
  for (int i = 16; i < 30; ++i) EXPECT_EQ(h[i], float(i + 1)) << i;
}

TEST_F(PlayerSkillScriptsTest, ADisabledOrHeldControllerRecordsNoDamage) {
  struct Case {
    const char* what;
    int kind;
    int disables;
    bool holdAI;
    bool records;
  } cases[] = {
      {"a player controller", 1, 0, false, true},
      {"a disabled player controller (a conversation)", 1, 1, false, false},
      {"a player controller while the AI is held", 1, 0, true, true},
      {"an AI controller", 3, 0, false, true},
      {"an AI controller under the AI hold", 3, 0, true, false},
      {"a twice disabled AI controller", 3, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KorvexInputCtrl other(c.kind);
    other.SetWorld(&ctrl.GetWorld());
    GiveHistory(other, 15.0f);
    for (int i = 0; i < c.disables; ++i) other.Disable(false);
    ctrl.holdAI = c.holdAI;
    other.RecordDealtDamage(30.0f);
    EXPECT_EQ(other.GetDamageHistory()[0], c.records ? 30.0f : 0.0f);
    ctrl.holdAI = false;
    ReleaseHistory(other);
  }
  // Enabled again, it records.
  input.Disable(false);
  input.RecordDealtDamage(30.0f);
  input.Enable();
  input.RecordDealtDamage(10.0f);
  EXPECT_EQ(input.GetDamageHistory()[0], 10.0f);
}

TEST_F(PlayerSkillScriptsTest, OnlyRealDamageEntersTheHistory) {
  for (float amount : {0.0f, -4.0f, std::nanf(""), INFINITY}) input.RecordDealtDamage(amount);
  input.RecordDealtDamage(2.0f);
  EXPECT_EQ(input.GetDamageHistory()[0], 2.0f);
  EXPECT_TRUE(std::isfinite(input.GetAverageDamageDealt()));
}

TEST_F(PlayerSkillScriptsTest, AShortOrEmptyWindowKeepsOneBucketAndNeverDividesByZero) {
  struct Case {
    const char* what;
    float window;
    float expected;  // after a hit of 10 in the current bucket
  } cases[] = {
      {"0.2 s: one bucket of 0.2 s", 0.2f, 1.0f * 10.0f * 1.0f / (0.2f * 1.0f)},
      {"0 s: one bucket, no rate", 0.0f, 0.0f},
      {"a negative window counts by its length", -0.2f, 50.0f},
      {"0.5 s: one bucket", 0.5f, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GiveHistory(input, c.window);
    ASSERT_EQ(input.GetHistoryBucketCount(), 1);
    input.RecordDealtDamage(10.0f);
    EXPECT_NEAR(input.GetAverageDamageDealt(), c.expected, 0.001f);
    // Long past, the hit is gone (a window of 0 s keeps answering 0).
    input.Update(0.1f);
    input.Update(1000.0f);
    EXPECT_EQ(input.GetAverageDamageDealt(), 0.0f);
    if (c.window == 0.0f) {
      EXPECT_EQ(input.BucketIndex(input.historyTime), 0);
    }
  }
  // Without any history nothing is recorded and the average is 0.
  ReleaseHistory(input);
  input.RecordDealtDamage(10.0f);
  input.Update(1.0f);
  EXPECT_EQ(input.GetAverageDamageDealt(), 0.0f);
  EXPECT_EQ(input.BucketIndex(3.0f), 0);
}

TEST_F(PlayerSkillScriptsTest, AFarHistoryClockStaysInRange) {
  input.historyTime = 3.0e9f;  // beyond the whole numbers' range in buckets
  input.RecordDealtDamage(30.0f);
  input.Update(0.5f);
  const float average = input.GetAverageDamageDealt();
  EXPECT_TRUE(std::isfinite(average));
  EXPECT_GE(average, 0.0f);
}

TEST_F(PlayerSkillScriptsTest, ConstructionMakesTheHistoryOfTheBalanceWindow) {
  const BalanceConstants saved = g_BalanceConstants;
  struct Case {
    float window;
    int buckets;
  } cases[] = {{15.0f, 30}, {2.25f, 4}, {0.2f, 1}, {0.0f, 1}};
  for (const Case& c : cases) {
    g_BalanceConstants.damageDealAverageTime = c.window;
    KorvexInputCtrl made(1);
    ASSERT_NE(made.GetDamageHistory(), nullptr);
    EXPECT_EQ(made.historyWindow, c.window);
    ASSERT_EQ(made.GetHistoryBucketCount(), c.buckets);
    for (int i = 0; i < c.buckets; ++i) EXPECT_EQ(made.GetDamageHistory()[i], 0.0f);
  }
  g_BalanceConstants = saved;
}

// --- skill slots ------------------------------------------------------------------------------

TEST_F(PlayerSkillScriptsTest, SlotSkillsByTypeWithTheHeldHotkeyFirst) {
  SkillTreeEntry active, hotkey, offensive, defensive, placeholder;
  Skill(active, "strike", 1);
  Skill(hotkey, "fireball", 1);
  Skill(offensive, "fury", 2);
  Skill(defensive, "guard", 3);
  Skill(placeholder, "noDefensive", 3);
  placeholder.NoSkill = 1;
  struct Case {
    const char* what;
    int type;
    SkillTreeEntry* hotkeyHeld;
    SkillTreeEntry* defensiveSlot;
    bool allowPlaceholder;
    SkillTreeEntry* expected;
  } cases[] = {
      {"active", 1, nullptr, &defensive, false, &active},
      {"active while a hotkey is held", 1, &hotkey, &defensive, false, &hotkey},
      {"offensive, a hotkey held", 2, &hotkey, &defensive, false, &offensive},
      {"defensive", 3, nullptr, &defensive, false, &defensive},
      {"a placeholder", 3, nullptr, &placeholder, false, nullptr},
      {"a placeholder, allowed", 3, nullptr, &placeholder, true, &placeholder},
      {"an empty slot", 3, nullptr, nullptr, true, nullptr},
      {"type 0", 0, &hotkey, &defensive, true, nullptr},
      {"type 4", 4, nullptr, &defensive, true, nullptr},
      {"type -1", -1, nullptr, &defensive, true, nullptr},
  };
  input.activeSkill = &active;
  input.offensiveSkill = &offensive;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    input.hotkeySkill = c.hotkeyHeld;
    input.defensiveSkill = c.defensiveSlot;
    EXPECT_EQ(input.GetSlotSkill(c.type, false, c.allowPlaceholder), c.expected);
    // A controller outside a game has no tree to follow: resolving keeps the entry.
    EXPECT_EQ(input.GetSlotSkill(c.type, true, c.allowPlaceholder), c.expected);
  }
}

// --- skill update scripts ---------------------------------------------------------------------

TEST_F(PlayerSkillScriptsTest, AnUpdateScriptRunsOnceAnIntervalHowLongTheFrame) {
  struct Case {
    const char* what;
    float interval, timer, dt;
    int runs;
    float timerAfter;
  } cases[] = {
      {"interval 1.0, a frame of 2.5 s from 0", 1.0f, 0.0f, 2.5f, 1, 0.5f},
      {"the first frame runs it", 1.0f, 0.0f, 0.25f, 1, 0.75f},
      {"a whole interval from 0", 1.0f, 0.0f, 1.0f, 1, 1.0f},
      {"time left", 1.0f, 0.7f, 0.5f, 0, 0.2f},
      {"reaching exactly 0 waits", 1.0f, 0.5f, 0.5f, 0, 0.0f},
      {"many intervals", 0.25f, 0.1f, 10.0f, 1, 0.1f},
      {"a negative interval counts by its length", -2.0f, 0.0f, 0.5f, 1, 1.5f},
      {"interval 0: every frame", 0.0f, 0.0f, 0.1f, 1, 0.0f},
      {"no time", 1.0f, 0.0f, 0.0f, 0, 0.0f},
      {"a step back", 1.0f, 0.0f, -1.0f, 0, 0.0f},
      {"not a number", 1.0f, 0.0f, std::nanf(""), 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SkillTreeEntry skill;
  Skill(skill, "regen", 3, "Note('ran');");
    skill.UpdateScriptInterval = c.interval;
    skill.updateTimer = c.timer;
    ctrl.notes.clear();
    input.RunSkillUpdateScript(&skill, c.dt);
    std::string expected;
    for (int i = 0; i < c.runs; ++i) expected += "ran ";
    EXPECT_EQ(ctrl.notes, expected);
    EXPECT_NEAR(skill.updateTimer, c.timerAfter, 1e-5f);
  }
  // Interval 0 keeps running frame after frame.
  SkillTreeEntry everyFrame;
  Skill(everyFrame, "aura", 2, "Note('f');");
  everyFrame.UpdateScriptInterval = 0.0f;
  ctrl.notes.clear();
  for (int i = 0; i < 3; ++i) input.RunSkillUpdateScript(&everyFrame, 0.02f);
  EXPECT_EQ(ctrl.notes, "f f f ");
  // Without a skill nothing happens.
  input.RunSkillUpdateScript(nullptr, 1.0f);
}

TEST_F(PlayerSkillScriptsTest, AnUpdateScriptSeesTheHeroAndAnEmptyOneStillKeepsTime) {
  SkillTreeEntry skill;
  Skill(skill, "regen", 3, "Note(obj);");
  input.RunSkillUpdateScript(&skill, 0.1f);
  EXPECT_EQ(ctrl.notes, "-1 ");  // no main creature yet
  CreatureObj_KX* hero = AddHero();
  ctrl.notes.clear();
  skill.updateTimer = 0.0f;
  input.RunSkillUpdateScript(&skill, 0.1f);
  EXPECT_EQ(ctrl.notes, std::to_string(hero->objectId) + " ");

  SkillTreeEntry silent;
  Skill(silent, "quiet", 3);
  input.RunSkillUpdateScript(&silent, 2.5f);
  EXPECT_NEAR(silent.updateTimer, 0.5f, 1e-6f);

  // A failing script is reported under its name and the game goes on.
  SkillTreeEntry broken;
  Skill(broken, "broken", 3, "NoSuchFunction(1);");
  EXPECT_NO_THROW(input.RunSkillUpdateScript(&broken, 0.1f));
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Skill UpdateScript"), std::string::npos);
}

TEST_F(PlayerSkillScriptsTest, TheUpdateRunsTheThreeSlotsInOrderButNotTheHotkeySkill) {
  SkillTreeEntry active, offensive, defensive, hotkey;
  Skill(active, "strike", 1, "Note('active');");
  Skill(offensive, "fury", 2, "Note('offensive');");
  Skill(defensive, "guard", 3, "Note('defensive');");
  Skill(hotkey, "fire", 1, "Note('hotkey');");
  input.activeSkill = &active;
  input.offensiveSkill = &offensive;
  input.defensiveSkill = &defensive;
  input.hotkeySkill = &hotkey;
  input.Update(0.1f);
  EXPECT_EQ(ctrl.notes, "active defensive offensive ");
  EXPECT_NEAR(input.historyTime, 0.1f, 1e-6f);
  // Within the interval none runs again.
  ctrl.notes.clear();
  input.Update(0.1f);
  EXPECT_EQ(ctrl.notes, "");
  // An empty slot is passed over.
  input.offensiveSkill = nullptr;
  input.Update(1.0f);
  EXPECT_EQ(ctrl.notes, "active defensive ");
}

// --- damage factor scripts --------------------------------------------------------------------

TEST_F(PlayerSkillScriptsTest, FactorScriptsGiveTheirNumberAndOtherwiseOne) {
  CreatureObj_KX* other = AddCreature("rat", false);
  ASSERT_GT(other->objectId, 1);
  struct Case {
    const char* what;
    const char* script;
    float expected;
  } cases[] = {
      {"no script", "", 1.0f},
      {"an Int", "return 2;", 2.0f},
      {"a Float", "return 0.25;", 0.25f},
      {"a negative Float", "return -1.5;", -1.5f},
      {"zero", "return 0;", 0.0f},
      {"a String", "return 'strong';", 1.0f},
      {"no return value", "int x = 3;", 1.0f},
      {"a failing script", "return NoSuchFunction(1);", 1.0f},
      {"the creature is the script's object", "return obj;", float(other->objectId)},
  };
  struct Kind {
    const char* label;
    String SkillTreeEntry::*script;
    float (KorvexInputCtrl::*factor)(SkillTreeEntry*, CreatureObj*);
  } kinds[] = {
      {"WeaponDamageFactorScript", &SkillTreeEntry::damWeaponFactorScript, &KorvexInputCtrl::GetWeaponDamageFactor},
      {"DamageReceiveFactorScript", &SkillTreeEntry::damReceiveFactorScript, &KorvexInputCtrl::GetDamageReceiveFactor},
      {"DamageDealFactorScript", &SkillTreeEntry::damDealFactorScript, &KorvexInputCtrl::GetDamageDealFactor},
  };
  for (const Kind& k : kinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k.label) + ": " + c.what);
      SkillTreeEntry skill;
  Skill(skill, "fury", 2);
      skill.*k.script = c.script;
      EXPECT_EQ((input.*k.factor)(&skill, other), c.expected);
    }
    // Each script runs under its own name, which its errors show.
    EXPECT_NE(ReadWholeFile("logfile.txt").find(k.label), std::string::npos);
    // Without a creature the script's object is none; without a skill the factor is 1.
    SkillTreeEntry skill;
  Skill(skill, "fury", 2);
    skill.*k.script = "return obj;";
    EXPECT_EQ((input.*k.factor)(&skill, nullptr), -1.0f);
    EXPECT_EQ((input.*k.factor)(nullptr, other), 1.0f);
  }
}

TEST_F(PlayerSkillScriptsTest, TheCreaturesFactorsMultiplyTheLearnedOffensiveAndDefensiveSkills) {
  CreatureObj_KX* hero = AddHero();
  CreatureObj_KX* rat = AddCreature("rat", false);
  SkillTreeEntry active, offensive, defensive;
  Skill(active, "strike", 1);
  Skill(offensive, "fury", 2);
  Skill(defensive, "guard", 3);
  // Each skill's three scripts give one number for all three factors.
  auto give = [](SkillTreeEntry& s, const char* script) {
    s.damWeaponFactorScript = s.damReceiveFactorScript = s.damDealFactorScript = script;
  };
  give(active, "return 7;");
  give(offensive, "return 2;");
  give(defensive, "return 1.5;");
  struct Case {
    const char* what;
    std::function<void()> change;
    float expected;
  } cases[] = {
      {"both selected skills", [] {}, 3.0f},
      {"an unlearned offensive skill", [&] { offensive.learned = 0; }, 1.5f},
      {"an active skill in the offensive slot", [&] { input.offensiveSkill = &active; }, 1.5f},
      {"an empty defensive slot", [&] { input.defensiveSkill = nullptr; }, 2.0f},
      {"a placeholder in the defensive slot", [&] { defensive.NoSkill = 1; }, 2.0f},
      {"not a player", [&] { hero->playerCharacter = false; }, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    input.activeSkill = &active;
    input.offensiveSkill = &offensive;
    input.defensiveSkill = &defensive;
    offensive.learned = defensive.learned = 1;
    defensive.NoSkill = 0;
    hero->playerCharacter = true;
    c.change();
    EXPECT_FLOAT_EQ(hero->GetSkillWeaponFactor(), c.expected);
    EXPECT_FLOAT_EQ(hero->GetSkillReceiveFactor(rat), c.expected);
    EXPECT_FLOAT_EQ(hero->GetSkillDealFactor(rat), c.expected);
  }
  // The receive factor's script sees the source, the deal factor's the victim.
  ASSERT_GT(rat->objectId, 1);
  hero->playerCharacter = true;
  input.offensiveSkill = &offensive;
  input.defensiveSkill = nullptr;
  offensive.damReceiveFactorScript = offensive.damDealFactorScript = "return obj;";
  EXPECT_EQ(hero->GetSkillReceiveFactor(rat), float(rat->objectId));
  EXPECT_EQ(hero->GetSkillDealFactor(rat), float(rat->objectId));
  EXPECT_EQ(hero->GetSkillDealFactor(nullptr), -1.0f);
}

TEST_F(PlayerSkillScriptsTest, TheDealFactorScalesABlowOnce) {
  CreatureObj_KX* hero = AddHero();
  CreatureObj_KX* rat = AddCreature("rat", false);
  SkillTreeEntry offensive;
  Skill(offensive, "fury", 2);
  offensive.damDealFactorScript = "return 2;";
  input.offensiveSkill = &offensive;
  DamageValues_KX blow;
  blow.damPhys[0].value = 10.0f;
  hero->ApplyDealFactor(rat, &blow);
  hero->ApplyDealFactor(rat, &blow);
  EXPECT_EQ(blow.damPhys[0].value, 20.0f);

  // A creature that a plain input controller steers has no skills.
  CreatureObj_KX* other = AddCreature("other", true);
  InputCtrl plain(1);
  plain.AddElement(other);
  EXPECT_EQ(other->GetSkillDealFactor(rat), 1.0f);
}

// --- the skill tree's advance test ------------------------------------------------------------

class CanAdvanceSkillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    game = static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl());
    hero = new CreatureObj_KX();
    hero->cfgID = "hero";
    game->GetWorld().AddObj(hero, 0, false);
  }
  void TearDown() override { delete game; }

  SkillTreeEntry* Add(const char* name, const char* next = "", int level = 1) {
    SkillTreeEntry* e = game->GetSkillTree().Insert(name);
    e->name = name;
    e->NextLevelSkill = next;
    e->SkillLevel = level;
    return e;
  }

  KorvexGameCtrl* game = nullptr;
  CreatureObj_KX* hero = nullptr;
};

TEST_F(CanAdvanceSkillTest, FiveRulesDecide) {
  SkillTreeEntry* fire = Add("fire1", "fire2", 1);
  Add("fire2", "", 2);
  SkillTreeEntry* single = Add("single");
  SkillTreeEntry* top = Add("deep5", "deep6", 5);
  SkillTreeEntry* deep6 = Add("deep6", "", 6);
  SkillTreeEntry* dangling = Add("dangling", "nowhere");
  SkillTreeEntry* reqA = Add("reqA");
  SkillTreeEntry* reqB = Add("reqB");
  SkillTreeEntry* ice = Add("ice");
  SkillTreeEntry outside;  // a record of the same chain that the tree does not hold by its name
  outside.name = "elsewhere";
  outside.NextLevelSkill = "fire2";

  struct Case {
    const char* what;
    std::function<SkillTreeEntry*()> setUp;  // changes the fixture, gives the button's entry
    bool expected;
  } cases[] = {
      {"an unlearned first level", [&] { return fire; }, true},
      // 1. a learned last level
      {"a learned entry without a next level", [&] { single->learned = 1; return single; }, false},
      {"a learned entry with a next level", [&] { fire->learned = 1; return fire; }, true},
      // 2. the tree's entry must name a next level of the tree up to level 5
      {"an unlearned entry that names no next level", [&] { return single; }, false},
      {"a next level the tree does not hold", [&] { return dangling; }, false},
      {"a next level at level 6", [&] { return top; }, false},
      {"a next level at level 5", [&] { deep6->SkillLevel = 5; return top; }, true},
      {"an entry the tree does not hold by its name", [&] { return &outside; }, false},
      // 3. required skills
      {"every required skill learned", [&] { fire->requiredSkills[0] = reqA; fire->requiredSkills[3] = reqB;
                                             reqA->learned = reqB->learned = 1; return fire; }, true},
      {"one required skill unlearned", [&] { fire->requiredSkills[0] = reqA; fire->requiredSkills[3] = reqB;
                                            reqA->learned = 1; return fire; }, false},
      {"any of them, one learned", [&] { fire->RequireLogic = 2; fire->requiredSkills[1] = reqA;
                                         fire->requiredSkills[2] = reqB; reqB->learned = 1; return fire; }, true},
      {"any of them, none learned", [&] { fire->RequireLogic = 2; fire->requiredSkills[1] = reqA;
                                          fire->requiredSkills[2] = reqB; return fire; }, false},
      {"any of them, none required", [&] { fire->RequireLogic = 2; return fire; }, true},
      // 4. disallowed skills
      {"a learned disallowed skill", [&] { fire->DisallowSkill[2] = "ice"; ice->learned = 1; return fire; }, false},
      {"an unlearned disallowed skill", [&] { fire->DisallowSkill[0] = "ice"; return fire; }, true},
      {"a disallowed name the tree does not hold", [&] { fire->DisallowSkill[1] = "lava"; return fire; }, true},
      // 5. the hero's level and skill points
      {"a level below the required", [&] { fire->RequLevel = 4; return fire; }, false},
      {"exactly the required level", [&] { fire->RequLevel = 3; return fire; }, true},
      {"too few skill points", [&] { fire->AdvanceCost = 3; return fire; }, false},
      {"exactly the skill points", [&] { fire->AdvanceCost = 2; return fire; }, true},
      {"no button entry", [&] { return nullptr; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture afresh: nothing learned or required, level 3, two skill points.
    for (SkillTreeEntry* e : {fire, single, top, dangling, reqA, reqB, ice}) {
      e->learned = 0;
      e->RequireLogic = 1;
      e->RequLevel = 0;
      e->AdvanceCost = 1;
      for (int i = 0; i < SkillTreeEntry::kRequirementCount; ++i) {
        e->requiredSkills[i] = nullptr;
        e->DisallowSkill[i] = "";
      }
    }
    deep6->SkillLevel = 6;
    hero->level = 3;
    hero->skillPoints = 2;
    EXPECT_EQ(CanAdvanceSkill(c.setUp(), hero), c.expected);
  }
  EXPECT_FALSE(CanAdvanceSkill(fire, nullptr));
}

TEST(CanAdvanceSkillOutsideAGame, IsFalse) {
  SkillTreeEntry entry;
  entry.name = "fire1";
  entry.NextLevelSkill = "fire2";
  CreatureObj_KX hero;
  hero.skillPoints = 5;
  EXPECT_FALSE(CanAdvanceSkill(&entry, &hero));
}

}  // namespace
