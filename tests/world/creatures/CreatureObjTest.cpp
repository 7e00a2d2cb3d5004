// The creature's own state: vitals and refills, experience and levels, speeds, parties and
// hostility, the nearest enemy, the kill's bookkeeping, summoned creatures, the attack memory,
// pushes, movement codes and the draw tint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WorldFixture.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/control/Localisation.h"
#include "game/data/ActionAttack.h"
#include "game/data/DamageValues.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"

namespace {

// A creature that records the game's hooks it reaches.
class TestCreature : public CreatureObj {
 public:
  std::vector<int> gained;  // the OnLevelGain calls
  int damageCalls = 0;
  void OnLevelGain(int levels) override { gained.push_back(levels); }
  // Counts the hit and drops it: the base class is not called, so health stays as the test set it.
  // A test sees only whether DamageDirect let the blow through.
  void ReceiveDamage(float, WorldElem*, bool, bool, bool, int) override { ++damageCalls; }
};

// A controller with the default experience table (0, 100, 300, 600 ... 43500) that records
// the creature notifications.
class TestCtrl : public GameCtrl {
 public:
  using GameCtrl::experienceTable;
  using GameCtrl::world;
  // Creatures read their levels from this table, so it is filled before a test adds one. The small
  // grid is made and then all its cells are switched on, ready for the elements the tests place
  // around (100, 100).
  TestCtrl() {
    experienceTable.SetDefaultLevels();
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
  }
  // Switches a test flips in mid-run. The overrides below answer them at each call, so a change
  // counts from the next call on.
  bool dedicated = false, multiplayer = false;
  int healthNotes = 0, manaNotes = 0, killNotes = 0;
  std::vector<int> heroLevels;
  std::vector<float> forwardedExperience;
  bool IsDedicatedServer() override { return dedicated; }
  bool IsMultiplayer() override { return multiplayer; }
  void OnCreatureHealthChanged(CreatureObj*, float) override { ++healthNotes; }
  void OnCreatureValueChanged(CreatureObj*, float) override { ++manaNotes; }
  // Counts object events of every kind, since both numbers are ignored. The tests use it as the
  // kill notice, the one event they cause.
  void OnObjectEvent(CreatureObj*, int, int) override { ++killNotes; }
  void OnHeroLevelUp(int newLevel) override { heroLevels.push_back(newLevel); }
  void OnExperienceGained(CreatureObj*, float amount) override { forwardedExperience.push_back(amount); }
};

// gtest builds a new fixture for each test, so controller, world, table and counters start fresh
// and a flag set in one test can't leak into the next. Only the log file and g_LogTimeSuffix are
// shared, which is why SetUp and TearDown handle them.
class CreatureObjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
  }
  void TearDown() override { g_LogTimeSuffix = true; }

  // Puts the creature into the controller's world and answers a plain pointer, which the tests
  // don't delete. The creature lives on after the test body ends, so it must not keep pointers to
  // the body's local objects.
  TestCreature* Add(float x, float y, int party, float size = 16.0f) {
    auto* c = NewCreature<TestCreature>(x, y, party, size);
    ctrl.world.AddObj(c, 0, false);
    return c;
  }
  // Answers a copy of the newest message, or an empty string when nothing was logged, so a missing
  // line shows up as a failed comparison and not as an access to entry -1.
  std::u16string LastLogLine() {
    DynaMem<LogMessageData, 8, 1>& log = ctrl.world.logMessages;
    if (log.GetCount() == 0) return u"";
    return std::u16string(log.GetAt(log.GetCount() - 1)->text.CStr());
  }

  TestCtrl ctrl;
};

TEST(CreatureParties, CombatTeamsHostileFollowsThePartyRule) {
  struct Case {
    int a, b;
    bool hostile;
  };
  // The rows pin the special parties. -1 is hostile even to its own kind and to -2; -2 is at peace
  // with 5 and 0; -3 is at peace with 4 in either order but not with 0. Among the ordinary
  // parties, equal numbers are friends and different ones enemies.
  const Case cases[] = {{-1, -1, true}, {-2, -1, true}, {-2, 5, false}, {-3, 4, false}, {4, -3, false},
                        {-3, 0, true},  {0, 0, false},  {2, 3, true},   {0, -2, false}, {7, 7, false}};
  for (const Case& c : cases) EXPECT_EQ(CreatureObj::CombatTeamsHostile(c.a, c.b), c.hostile) << c.a << "," << c.b;
}

TEST_F(CreatureObjTest, StrategyEnemyPartiesReplaceThePartyRule) {
  KI_Strategy strategy;
  *strategy.EnemyParties.GetSlot(strategy.EnemyParties.Add()) = 7;
  TestCreature* c = Add(100, 100, 1);
  TestCreature* listed = Add(200, 100, 7);
  TestCreature* other = Add(300, 100, 3);  // hostile by the party rule, not in the list
  TestCreature* wild = Add(400, 100, -1);  // hostile to everyone
  c->currentStrategy = &strategy;
  EXPECT_TRUE(c->IsHostileTo(listed, false));
  EXPECT_FALSE(c->IsHostileTo(other, false));
  EXPECT_FALSE(c->IsHostileTo(wild, false));
  // With the second argument true, the other side's view counts too. The searcher's list holds
  // only 7, but the wild creature has no strategy, so the party rule applies to it and -1 is
  // hostile to party 1.
  EXPECT_TRUE(c->IsHostileTo(wild, true));  // the other considers it hostile
  // Without a strategy the party rule is back, and 1 against 3 is hostile again. Clearing the
  // pointer also matters for lifetime: the strategy is a local of this test, while the creature
  // lives on in the fixture.
  c->currentStrategy = nullptr;
  EXPECT_TRUE(c->IsHostileTo(other, false));
}

TEST_F(CreatureObjTest, ExperienceAcrossTwoLevelsRaisesThemOnceEach) {
  TestCreature* hero = Add(100, 100, 1);
  hero->playerCharacter = true;
  // 350 passes the thresholds 100 and 300 but not 600, hence level 3. The two hooks report
  // differently: OnLevelGain comes once with the sum, 2, while OnHeroLevelUp comes once for each
  // level reached, 2 and then 3.
  hero->AddExperience(350.0f, 0);  // level 1 -> 3
  EXPECT_EQ(hero->level, 3);
  EXPECT_EQ(hero->levelReached, 3);
  EXPECT_EQ(hero->gained, std::vector<int>({2}));
  EXPECT_EQ(ctrl.heroLevels, std::vector<int>({2, 3}));

  // A creature with an experience receiver hands all of it on.
  TestCreature* minion = Add(200, 100, 1);
  minion->SetXPReceiver(hero);
  // The hero's 350 and the 300 handed on make 650, past the threshold of 600, so the hero rises to
  // level 4 while the minion keeps nothing.
  minion->AddExperience(300.0f, 0);
  EXPECT_FLOAT_EQ(minion->experience, 0.0f);
  EXPECT_FLOAT_EQ(hero->experience, 650.0f);
  EXPECT_EQ(hero->level, 4);
  minion->SetXPReceiver(minion);  // itself: cleared
  EXPECT_EQ(minion->experienceReceiver.Get(), nullptr);
}

TEST_F(CreatureObjTest, LevelsFromTheTableAndNeverLoweredByExperience) {
  TestCreature* c = Add(100, 100, 2);
  // Setting a level also sets the experience to that level's threshold. The fifth entry of 0, 100,
  // 300, 600, 1000 is 1000.
  c->SetCharacterLevel(5);
  EXPECT_FLOAT_EQ(c->experience, 1000.0f);
  EXPECT_EQ(c->level, 5);
  // 1000 - 900 leaves 100, which is only enough for level 2, yet the level stays at 5. The empty
  // list afterwards shows that neither the set level nor the loss reached OnLevelGain.
  c->AddExperience(-900.0f, 0);
  EXPECT_EQ(c->level, 5);
  EXPECT_TRUE(c->gained.empty());

  struct Case {
    int level;
    float experience;
    int result;
  };
  // Levels below 1 become 1 and levels above 30 become 30. Level 29 gets its threshold, 50 x 29 x
  // 28 = 40600, but the last level gets 1e22 and not the table's 43500, so the experience of a
  // creature set to level 30 says nothing about what it earned.
  const Case cases[] = {{0, 0.0f, 1}, {-3, 0.0f, 1}, {1, 0.0f, 1}, {29, 40600.0f, 29}, {30, 1e22f, 30}, {99, 1e22f, 30}};
  for (const Case& k : cases) {
    c->SetCharacterLevel(k.level);
    EXPECT_FLOAT_EQ(c->experience, k.experience) << k.level;
    EXPECT_EQ(c->level, k.result) << k.level;
    EXPECT_EQ(c->levelReached, k.result) << k.level;
  }
  // Unlike AddExperience, SetExperience does lower the level: from 30 down to 3, because 350 lies
  // between 300 and 600. It doesn't report a level gain either.
  c->SetExperience(350.0f);
  EXPECT_EQ(c->level, 3);
  EXPECT_TRUE(c->gained.empty());
}

TEST_F(CreatureObjTest, WithoutAnExperienceTableTheLevelIsTakenAsGiven) {
  ctrl.experienceTable.Clear();
  TestCreature* c = Add(100, 100, 2);
  // With no table there is no upper bound to clamp to and no threshold to look up, so 7 is kept
  // and the experience is 0. The lower bound of 1 still holds, as -2 shows.
  c->SetCharacterLevel(7);
  EXPECT_EQ(c->level, 7);
  EXPECT_FLOAT_EQ(c->experience, 0.0f);
  c->SetCharacterLevel(-2);
  EXPECT_EQ(c->level, 1);
  // With the default table 500 would mean level 3; without one, experience has no effect on the
  // level.
  c->SetExperience(500.0f);
  EXPECT_EQ(c->level, 1);
}

TEST_F(CreatureObjTest, ExperienceForLevelAndRaiseToNextLevel) {
  // Called without a creature. Level 0 lies below the table and answers 0, the same as level 1, so
  // a caller can't tell the two apart by the result.
  EXPECT_FLOAT_EQ(CreatureObj::GetExperienceForLevel(0), 0.0f);
  EXPECT_FLOAT_EQ(CreatureObj::GetExperienceForLevel(1), 0.0f);  // the table's first threshold
  EXPECT_FLOAT_EQ(CreatureObj::GetExperienceForLevel(2), 100.0f);
  EXPECT_FLOAT_EQ(CreatureObj::GetExperienceForLevel(30), 1e22f);

  TestCreature* c = Add(100, 100, 2);
  c->SetExperience(150.0f);
  // Adds just what is missing to the next threshold: from 150, which is level 2, another 150 to
  // reach 300 and level 3.
  c->RaiseToNextLevel();
  EXPECT_FLOAT_EQ(c->experience, 300.0f);
  EXPECT_EQ(c->level, 3);
  c->SetCharacterLevel(30);
  c->SetExperience(43600.0f);
  c->RaiseToNextLevel();  // the last level: 1e22 minus the experience
  EXPECT_FLOAT_EQ(c->experience, 1e22f);
}

TEST_F(CreatureObjTest, HealthNotifiesChangesAboveHalfAPoint) {
  struct Case {
    float from, to;
    int notes;
  };
  // The change must be greater than half a point, in either direction. 10 and 10.5 are exact as
  // floats, so the last row tests the border itself without rounding: a change of exactly 0.5
  // gives no notice. The new health is stored in every row, with or without one.
  const Case cases[] = {{10.0f, 10.4f, 0}, {10.0f, 10.6f, 1}, {10.0f, 9.4f, 1}, {10.0f, 10.5f, 0}};
  TestCreature* c = Add(100, 100, 2);
  for (const Case& k : cases) {
    // Written straight into the field, since SetHealth could itself send a notice and spoil the
    // count.
    c->health = k.from;
    ctrl.healthNotes = 0;
    c->SetHealth(k.to);
    EXPECT_FLOAT_EQ(c->health, k.to);
    EXPECT_EQ(ctrl.healthNotes, k.notes) << k.from << " -> " << k.to;
  }
  // Health at 0 kills: the kill notice and the kill event.
  c->health = 5.0f;
  const int events = ctrl.world.worldEvents.GetCount();
  // 5 - 5 is exactly 0, and that alone kills: the test never calls Kill, so the notice and the
  // world event both come out of AddHealth.
  c->AddHealth(-5.0f);
  EXPECT_EQ(ctrl.killNotes, 1);
  EXPECT_EQ(ctrl.world.worldEvents.GetCount(), events + 1);
  const WorldEvent* kill = ctrl.world.worldEvents.GetAt(ctrl.world.worldEvents.GetCount() - 1);
  ASSERT_EQ(kill->type, WorldEvent::kKill);
  ASSERT_EQ(kill->dataSize, 16);
  int32_t payload[4];
  // The event carries raw bytes, 16 of them for four 32-bit integers. They are copied out and not
  // read through a cast pointer, which would depend on the buffer's alignment. Changing the order
  // or size of the values breaks whoever reads the event.
  std::memcpy(payload, kill->data, sizeof payload);
  EXPECT_EQ(payload[0], c->objectId);
  EXPECT_EQ(payload[1], c->MyRnd);
  EXPECT_EQ(payload[2], -1);
  EXPECT_EQ(payload[3], -1);
}

TEST_F(CreatureObjTest, TimedRefillsStackOrStretch) {
  TestCreature* c = Add(100, 100, 2);
  c->RefillHealth(100.0f, 10.0f, false);
  EXPECT_FLOAT_EQ(c->healthRefillRate, 10.0f);
  c->RefillHealth(100.0f, 10.0f, false);  // 100 pending at 10/s: over 20 s
  EXPECT_FLOAT_EQ(c->healthRefillRate, 5.0f);
  EXPECT_FLOAT_EQ(c->healthRefillLeft, 200.0f);
  // With the last argument true the new refill runs on top of the old one: its own rate of 100 /
  // 10 = 10 is added to the current 5, and its 100 points to the 200 still due.
  c->RefillHealth(100.0f, 10.0f, true);
  EXPECT_FLOAT_EQ(c->healthRefillRate, 15.0f);
  EXPECT_FLOAT_EQ(c->healthRefillLeft, 300.0f);
  c->RefillMana(50.0f, 5.0f);
  c->RefillMana(50.0f, 5.0f);
  EXPECT_FLOAT_EQ(c->manaRefillRate, 5.0f);
  EXPECT_FLOAT_EQ(c->manaRefillLeft, 100.0f);

  // A full refill stops at whole points: a maximum of 80.7 gives 80, so health may stay a fraction
  // below the maximum.
  c->maxHealth = 80.7f;
  c->health = 10.0f;
  c->RefillHealthFull();
  EXPECT_FLOAT_EQ(c->health, 80.0f);
  c->mana = 120.0f;
  c->RefillManaToLevel();  // above the maximum already
  EXPECT_FLOAT_EQ(c->mana, 120.0f);
  // 120 - 500 would be negative; mana stops at 0.
  c->AddMana(-500.0f);
  EXPECT_FLOAT_EQ(c->mana, 0.0f);
}

TEST_F(CreatureObjTest, DedicatedServerLeavesPlayersToTheirClients) {
  // On a dedicated server a player's vitals are not the server's to decide. Mana checks pass for
  // any amount, subtracting sends the notice but leaves the value at 3, experience is passed to
  // OnExperienceGained without raising the level, and Kill gives no notice. Code that runs on the
  // server must not take the mana of a player as the real one.
  ctrl.dedicated = true;
  TestCreature* hero = Add(100, 100, 1);
  hero->playerCharacter = true;
  hero->mana = 3.0f;
  EXPECT_TRUE(hero->HasMana(1e9f));
  EXPECT_FLOAT_EQ(hero->GetEffectiveMana(), 9e9f);
  hero->SubtractMana(2.0f);
  EXPECT_FLOAT_EQ(hero->mana, 3.0f);
  EXPECT_EQ(ctrl.manaNotes, 1);
  hero->AddExperience(350.0f, 0);
  EXPECT_EQ(ctrl.forwardedExperience, std::vector<float>({350.0f}));
  EXPECT_EQ(hero->level, 1);
  EXPECT_TRUE(ctrl.heroLevels.empty());
  hero->Kill(nullptr, -2);
  EXPECT_EQ(ctrl.killNotes, 0);

  // The same calls on a creature that isn't a player take the normal path: 3 is not enough for 4,
  // and 3 - 2 leaves 1.
  TestCreature* monster = Add(200, 100, 2);  // not a player: the server's own
  monster->mana = 3.0f;
  EXPECT_FALSE(monster->HasMana(4.0f));
  monster->SubtractMana(2.0f);
  EXPECT_FLOAT_EQ(monster->mana, 1.0f);
}

TEST_F(CreatureObjTest, SpeedsByCombatMode) {
  TestCreature* c = Add(100, 100, 1);
  // All seven speeds differ, so a getter that picks the wrong field can't pass by chance.
  c->moveSpeed = 10.0f;
  c->spdMoveBack = 11.0f;
  c->spdMoveSide = 12.0f;
  c->spdMoveSlowWalk = 5.0f;
  c->spdMoveCombat = 20.0f;
  c->spdMoveBackCombat = 21.0f;
  c->spdMoveSideCombat = 22.0f;
  struct Case {
    int mode;
    float forward, back, side;
  };
  // Mode -1 uses the plain speeds, -2 the slow walk in every direction, and 0 and 1 both use the
  // combat speeds.
  const Case cases[] = {{-1, 10, 11, 12}, {-2, 5, 5, 5}, {0, 20, 21, 22}, {1, 20, 21, 22}};
  for (const Case& k : cases) {
    c->combatMode = k.mode;
    EXPECT_FLOAT_EQ(c->GetMoveSpd(), k.forward) << k.mode;
    EXPECT_FLOAT_EQ(c->GetMoveSpdBack(), k.back) << k.mode;
    EXPECT_FLOAT_EQ(c->GetMoveSpdSide(), k.side) << k.mode;
  }
  // The factor is the part taken away, not the part left: 10 x (1 - 0.25) = 7.5, and actions slow
  // down by the same 0.75.
  c->slowFactor = 0.25f;
  c->combatMode = -1;
  EXPECT_FLOAT_EQ(c->GetMoveSpd(), 7.5f);
  EXPECT_FLOAT_EQ(c->GetActionSpeedFactor(), 0.75f);
  ctrl.gameMode = 1;  // view mode 1: no slowing, and a player walks at combat speed
  EXPECT_FLOAT_EQ(c->GetSpeedFactor(), 1.0f);
  EXPECT_FLOAT_EQ(c->GetActionSpeedFactor(), 1.0f);
  c->playerCharacter = true;
  EXPECT_FLOAT_EQ(c->GetMoveSpd(), 20.0f);
  ctrl.gameMode = 0;
}

TEST_F(CreatureObjTest, MoveSpeedInDirectionOnTheSpeedEllipse) {
  TestCreature* c = Add(100, 100, 1);
  c->combatMode = -1;
  struct Case {
    float forward, back, side;
    Vec2 direction;
    float expected;
  };
  // Forward and side speed are the half axes of an ellipse, and the direction's angle picks the
  // point on it. For {1, 1} half of the squared direction is sideways: 6400 x 10000 / (-3600 x 0.5
  // + 10000) is about 7805, whose root is about 88.3. Backwards, the back speed takes the place of
  // the forward one. The rows with zero speeds or no direction must give 0, as the formula alone
  // would divide 0 by 0.
  const Case cases[] = {
      {100, 50, 80, {1, 0}, 100.0f},  // straight ahead
      {100, 50, 80, {-1, 0}, 50.0f},  // straight back
      {100, 50, 80, {0, 3}, 80.0f},   // sideways (any length)
      {100, 50, 80, {1, 1}, std::sqrt(80.0f * 80 * 100 * 100 / ((80.0f * 80 - 100 * 100) * 0.5f + 100 * 100))},
      {100, 50, 80, {0, 0}, 0.0f},  // no direction
      {0, 0, 0, {1, 0}, 0.0f},      // no speed at all: 0, not 0/0
      {0, 0, 80, {0, 1}, 0.0f},     // no forward speed, straight sideways
      {0, 0, 80, {1, 0}, 0.0f},
  };
  for (const Case& k : cases) {
    c->moveSpeed = k.forward;
    c->spdMoveBack = k.back;
    c->spdMoveSide = k.side;
    const float v = c->GetMoveSpeedInDirection(k.direction, 0.1f);
    EXPECT_FALSE(std::isnan(v));
    EXPECT_NEAR(v, k.expected, 1e-3f) << k.direction.x << "," << k.direction.y;
  }
  // The acceleration limit from the current speed along the direction; no time: the current.
  c->moveSpeed = 100.0f;
  c->maxAccel = 50.0f;
  c->velocity = {20.0f, 5.0f};
  // Only the part of the velocity along the direction counts, so the 5 sideways is ignored: 20 +
  // 50 x 0.1 = 25. Given 10 seconds, the sum of 520 is cut to the top speed of 100.
  EXPECT_FLOAT_EQ(c->GetMoveSpeedInDirection({1, 0}, 0.1f), 25.0f);
  EXPECT_FLOAT_EQ(c->GetMoveSpeedInDirection({1, 0}, 0.0f), 20.0f);
  EXPECT_FLOAT_EQ(c->GetMoveSpeedInDirection({-1, 0}, 0.0f), 0.0f);  // moving away: at least 0
  EXPECT_FLOAT_EQ(c->GetMoveSpeedInDirection({1, 0}, 10.0f), 100.0f);
}

TEST_F(CreatureObjTest, KillByAPlayerLogsTheKillAndGivesExperience) {
  TestCreature* hero = Add(100, 100, 1);
  hero->playerCharacter = true;
  TestCreature* orc = Add(150, 100, 2);
  orc->name = wString(u"Orc");
  orc->expKill.value = 5.0f;
  orc->expDamage.value = 0.1f;  // per point of maximum health (100)
  // Health is set to 0 by hand because the kill's experience depends on what is left. The hero
  // gains 0 x 0.1 + 5 = 5, while the log line names the creature's whole worth, 100 x 0.1 + 5 =
  // 15. The two numbers are meant to differ here.
  orc->health = 0.0f;
  orc->Kill(hero, -2);
  EXPECT_FLOAT_EQ(hero->experience, 5.0f);  // health 0 x 0.1 + 5
  // The words are looked up by the same keys as the game's, so the expected line doesn't depend on
  // the wording of the texts.
  const std::u16string killed(GetGuiText("logmsg", "killed").CStr()), exp(GetGuiText("logmsg", "exp").CStr());
  EXPECT_EQ(LastLogLine(), u"|Cada68d" + killed + u" |C8cd995Orc |Cd6d585(15 " + exp + u")");
  EXPECT_EQ(ctrl.killNotes, 1);

  // Nothing to gain: the short line.
  TestCreature* rat = Add(160, 100, 2);
  rat->name = wString(u"Rat");
  // The award has to be cleared explicitly: a creature left at its defaults is worth something, as
  // the goblin further down shows by giving 5.
  rat->expKill.value = 0.0f;
  rat->Kill(hero, -2);
  EXPECT_EQ(LastLogLine(), u"|Cada68d" + killed + u" |C8cd995Rat");
  EXPECT_FLOAT_EQ(hero->experience, 5.0f);

  // A kill among friends: no line, no experience.
  TestCreature* friendOfHero = Add(170, 100, 1);
  friendOfHero->name = wString(u"Friend");
  const int lines = ctrl.world.logMessages.GetCount();
  friendOfHero->Kill(hero, -2);
  EXPECT_EQ(ctrl.world.logMessages.GetCount(), lines);
  EXPECT_FLOAT_EQ(hero->experience, 5.0f);

  // A monster's kill gives it experience but writes no line.
  TestCreature* ogre = Add(180, 100, 3);
  TestCreature* goblin = Add(190, 100, 2);
  goblin->health = 0.0f;
  // Parties 3 and 2 are hostile, so the experience is given, but no player is involved and the
  // number of log lines stays the same.
  goblin->Kill(ogre, -2);
  EXPECT_FLOAT_EQ(ogre->experience, 5.0f);
  EXPECT_EQ(ctrl.world.logMessages.GetCount(), lines);
}

TEST_F(CreatureObjTest, KillExperienceReceivers) {
  TestCreature* hero = Add(100, 100, 1);
  TestCreature* orc = Add(150, 100, 2);
  orc->health = 0.0f;
  // The first argument chooses who gets the experience: an object id means that object, -2 the
  // creature passed last, and -1 nobody. With an id the last argument may be null.
  orc->GiveKillExperience(hero->objectId, 7.0f, nullptr);
  EXPECT_FLOAT_EQ(hero->experience, 7.0f);
  orc->GiveKillExperience(999, 7.0f, nullptr);  // an unknown receiver: a warning, nothing given
  EXPECT_NE(ReadWholeFile("logfile.txt").find("GetObjSafe: invalid object: 999"), std::string::npos);
  orc->GiveKillExperience(-1, 7.0f, hero);  // nobody
  orc->GiveKillExperience(-2, 0.0f, hero);  // nothing to give
  EXPECT_FLOAT_EQ(hero->experience, 7.0f);
  // An immortal victim and a multiplayer game each block the award. Each is switched off again
  // before the next check, and the final call with the same arguments succeeds, 7 + 7 = 14, which
  // proves that the blocks were the cause.
  orc->immortal = 1;
  orc->GiveKillExperience(-2, 7.0f, hero);
  EXPECT_FLOAT_EQ(hero->experience, 7.0f);
  orc->immortal = 0;
  ctrl.multiplayer = true;
  orc->GiveKillExperience(-2, 7.0f, hero);
  EXPECT_FLOAT_EQ(hero->experience, 7.0f);
  ctrl.multiplayer = false;
  orc->GiveKillExperience(-2, 7.0f, hero);
  EXPECT_FLOAT_EQ(hero->experience, 14.0f);
}

TEST_F(CreatureObjTest, DifficultyDamageScaleByParty) {
  // The first value multiplies and the second is added afterwards: 10 x 2 + 3 = 23.
  ctrl.world.monsterDamage[0] = 2.0f;
  ctrl.world.monsterDamage[1] = 3.0f;
  struct Case {
    int party;
    float expected;
  };
  // Parties 1, 5 and -3 keep their damage unscaled; 0, -1, 100 and 250 get the difficulty's scale.
  const Case cases[] = {{5, 10.0f}, {-3, 10.0f}, {1, 10.0f}, {0, 23.0f}, {-1, 23.0f}, {100, 23.0f}, {250, 23.0f}};
  TestCreature* c = Add(100, 100, 0);
  for (const Case& k : cases) {
    c->party = k.party;
    EXPECT_FLOAT_EQ(c->ApplyDifficultyDamageScale(10.0f), k.expected) << k.party;
  }
}

TEST_F(CreatureObjTest, DirectDamageSkipsTheDead) {
  TestCreature* c = Add(100, 100, 2);
  TestCreature* attacker = Add(150, 100, 1);
  c->commRadius = 300.0f;
  // Only health is set to 0, the dead flag is left alone: having no health is enough for the blow
  // to be skipped before ReceiveDamage.
  c->health = 0.0f;
  c->DamageDirect(attacker, 10.0f, false, false, false, -2);
  EXPECT_EQ(c->damageCalls, 0);
  c->health = 10.0f;
  c->DamageDirect(attacker, 10.0f, false, false, false, -2);
  EXPECT_EQ(c->damageCalls, 1);
}

TEST_F(CreatureObjTest, SummonedCreaturesAreCountedWhileTheyExist) {
  TestCreature* mage = Add(100, 100, 1);
  mage->playerCharacter = true;
  ctrl.gameConstants.maxSummonedMonsters = 2;
  TestCreature* first = Add(120, 100, 1);
  TestCreature* second = Add(140, 100, 1);
  // Answers how many creatures the summoner now has, this one included, which the test compares
  // with the limit of 2.
  EXPECT_EQ(first->SetSummonedBy(mage), 1);
  EXPECT_TRUE(mage->CanSummonMore());
  EXPECT_EQ(second->SetSummonedBy(mage), 2);
  EXPECT_FALSE(mage->CanSummonMore());
  // Deleting the creature from the world is enough to free its place. The mage isn't told by the
  // test, yet its list shrinks from 2 to 1.
  ctrl.world.DelObj(first->objectId, false);
  EXPECT_TRUE(mage->CanSummonMore());
  EXPECT_EQ(mage->summoned.GetCount(), 1);
}

TEST_F(CreatureObjTest, AttackMemoryKeepsTheLastThree) {
  TestCreature* c = Add(100, 100, 2);
  // Four ids go into three places: the oldest, 11, drops out and the others move down, so index 0
  // holds the oldest and index 2 the newest.
  for (int id : {11, 12, 13, 14}) c->RememberAttackId(id);
  EXPECT_EQ(c->lastAttackIds[0], 12);
  EXPECT_EQ(c->lastAttackIds[1], 13);
  EXPECT_EQ(c->lastAttackIds[2], 14);
  EXPECT_FALSE(c->HasAttackId(11));
  EXPECT_TRUE(c->HasAttackId(12));
}

TEST_F(CreatureObjTest, ElementOperations) {
  TestCreature* c = Add(100, 100, 2, 20.0f);
  EXPECT_FLOAT_EQ(c->GetRadiusForHits(), 20.0f);
  EXPECT_FALSE(c->IsLootable());
  c->dead = 1;
  // A dead creature's radius for hits is twice its size, 2 x 20 = 40.
  EXPECT_FLOAT_EQ(c->GetRadiusForHits(), 40.0f);
  c->CreateInventory(4);
  EXPECT_FALSE(c->IsLootable());  // nothing in it
  auto* sword = new ItemBase();
  sword->itemId = "Sword";
  c->GetInventory()->AddItem(sword);
  EXPECT_TRUE(c->IsLootable());
  Inventory* where = nullptr;
  EXPECT_EQ(c->FindInventoryItem("sWORD", &where), sword);
  EXPECT_EQ(where, c->GetInventory());
  // The search ignores case, but on a miss it also overwrites the output pointer with null, so a
  // caller never sees the inventory of an earlier hit.
  EXPECT_EQ(c->FindInventoryItem("Shield", &where), nullptr);
  EXPECT_EQ(where, nullptr);
  c->playerCharacter = true;
  EXPECT_FALSE(c->IsLootable());  // players are never looted
  c->playerCharacter = false;

  // Facing: wrapped into [-pi, pi); the visible front lies AngleFront ahead of the grid angle.
  c->SetFacing(4.0f);
  // 4 lies beyond pi, so one full turn is taken off, giving about -2.28. The turn and base angles
  // are set to the same value with it.
  EXPECT_NEAR(c->facing, 4.0f - 6.28318f, 1e-5f);
  EXPECT_FLOAT_EQ(c->turnAngle, c->facing);
  EXPECT_FLOAT_EQ(c->baseAngle, c->facing);
  c->angleFront = 0.5f;
  // SetAngle takes the visible direction and stores it less the front offset, 1.0 - 0.5 = 0.5;
  // GetAngle adds the offset back.
  c->SetAngle(1.0f);
  EXPECT_FLOAT_EQ(c->GetLocalAngle(), 0.5f);
  EXPECT_FLOAT_EQ(c->GetAngle(), 1.0f);

  // Pushes: none while frozen; the knock-back keeps its part along a direction only.
  c->mass = 2.0f;
  c->frozen = 1;
  c->AddPush(4.0f, 2.0f);
  EXPECT_FLOAT_EQ(c->push.x, 0.0f);
  c->frozen = 0;
  // A push is divided by the mass: (4, 2) / 2 = (2, 1).
  c->AddPush(4.0f, 2.0f);
  EXPECT_FLOAT_EQ(c->push.x, 2.0f);
  EXPECT_FLOAT_EQ(c->push.y, 1.0f);
  struct Knock {
    Vec2 push, direction, expected;
  };
  // What remains is the push projected onto the direction, whose length and sign don't matter. For
  // (3, 4) along (0, -2) the product is -8, divided by the squared length 4 gives -2, and times
  // the direction gives (0, 4). A zero direction leaves nothing instead of dividing by zero, and
  // so does a null one.
  const Knock knocks[] = {{{3, 4}, {1, 0}, {3, 0}}, {{3, 4}, {0, 0}, {0, 0}}, {{3, 4}, {0, -2}, {0, 4}}};
  for (const Knock& k : knocks) {
    c->push = k.push;
    c->RemoveKnockBack(&k.direction);
    EXPECT_FLOAT_EQ(c->push.x, k.expected.x);
    EXPECT_FLOAT_EQ(c->push.y, k.expected.y);
  }
  c->push = {3, 4};
  c->RemoveKnockBack(nullptr);
  EXPECT_FLOAT_EQ(Length(c->push), 0.0f);
}

TEST_F(CreatureObjTest, AIControlledByPlayerAndControl) {
  TestCreature* c = Add(100, 100, 1);
  EXPECT_TRUE(c->IsAIControlled());  // a non-player, with or without control
  EXPECT_EQ(c->GetAIControlOverride(), 1);
  c->SetAIControlOverride(0);
  EXPECT_EQ(c->GetAIControlOverride(), 0);
  c->playerCharacter = true;
  EXPECT_FALSE(c->IsAIControlled());  // no control
  InputCtrl player(1);
  player.AddElement(c);
  EXPECT_FALSE(c->IsAIControlled());
  // Disabling the player's controller hands even a player character to the AI, until Enable gives
  // it back.
  player.Disable(1);
  EXPECT_TRUE(c->IsAIControlled());
  player.Enable();
  InputCtrl ai(3);
  ai.AddElement(c);
  EXPECT_FALSE(c->IsAIControlled());  // no dialogue open in the engine's controller
  c->ReleaseFromController();  // before the controllers on the stack go
}

TEST_F(CreatureObjTest, DamageFromTheAttackScalesTheCreaturesValues) {
  TestCreature* c = Add(100, 100, 1);
  ASSERT_NE(c->damageValues, nullptr);
  c->damageValues->knockback = 2.0f;
  c->damageValues->stun = 1.0f;
  c->damageValues->slow = 0.5f;
  ActionAttack attack;
  // Index 0 is a factor and index 1 is added after it: knock-back 2 x 3 + 1 = 7, stun 1 x 1 + 4 =
  // 5, slowness 0.5 x 2 + 0 = 1.
  attack.knockback[0] = 3.0f, attack.knockback[1] = 1.0f;
  attack.stun[0] = 1.0f, attack.stun[1] = 4.0f;
  attack.slow[0] = 2.0f, attack.slow[1] = 0.0f;
  // The result is a new object that the caller owns. The scaling happens on it, so one attack
  // can't change the values the next one starts from.
  std::unique_ptr<DamageValues> damage(c->CreateDamage(&attack));
  ASSERT_NE(damage, nullptr);
  EXPECT_FLOAT_EQ(damage->knockback, 7.0f);
  EXPECT_FLOAT_EQ(damage->stun, 5.0f);
  EXPECT_FLOAT_EQ(damage->slow, 1.0f);
  EXPECT_FLOAT_EQ(c->damageValues->knockback, 2.0f);  // the creature's own stay
}

TEST_F(CreatureObjTest, CopyIntoMakesTheTemplatesCreature) {
  TestCreature* tmpl = Add(100, 100, 1);
  tmpl->maxHealth = 250.0f;
  tmpl->health = 240.0f;
  tmpl->level = 7;
  tmpl->spdMoveCombat = 33.0f;
  tmpl->onAction = "Act()";
  tmpl->targetNames[3] = "door";
  tmpl->damageValues->stun = 4.0f;
  CreatureObj copy;
  // The target starts out dead and nearly without health, so the checks prove that CopyInto
  // overwrites old state and doesn't just fill in gaps.
  copy.health = 1.0f;
  copy.dead = 1;
  tmpl->CopyInto(&copy);
  EXPECT_FLOAT_EQ(copy.maxHealth, 250.0f);
  EXPECT_FLOAT_EQ(copy.health, 240.0f);
  EXPECT_EQ(copy.level, 7);
  EXPECT_EQ(copy.dead, 0);
  EXPECT_FLOAT_EQ(copy.spdMoveCombat, 33.0f);
  EXPECT_STREQ(copy.onAction.CStr(), "Act()");
  EXPECT_STREQ(copy.targetNames[3].CStr(), "door");
  ASSERT_NE(copy.damageValues, nullptr);
  EXPECT_FLOAT_EQ(copy.damageValues->stun, 4.0f);
  EXPECT_EQ(copy.elementType, kElemCreature);
}

TEST(CreatureDefaults, ResetGivesTheCreatureDefaults) {
  CreatureObj c;
  EXPECT_FLOAT_EQ(c.health, 50.0f);
  EXPECT_FLOAT_EQ(c.GetMaxHealth(1), 100.0f);
  EXPECT_FLOAT_EQ(c.GetMaxMana(1), 100.0f);
  EXPECT_EQ(c.level, 1);
  EXPECT_EQ(c.levelReached, 1);
  EXPECT_EQ(c.soundGroup, 1);
  EXPECT_EQ(c.aiControlOverride, 255);
  EXPECT_EQ(c.combatMode, 1);
  EXPECT_EQ(c.elementType, kElemCreature);
  EXPECT_EQ(c.castShadow, 1);
  EXPECT_FLOAT_EQ(c.timeSinceAttack, 9999.0f);
  // Fields are spoiled first so that the reset has something to undo. The element type has to
  // survive it, or the reused object would no longer count as a creature.
  c.health = 3.0f;
  c.levelGains = 2;
  c.ResetForReuse();
  EXPECT_FLOAT_EQ(c.health, 50.0f);
  EXPECT_EQ(c.levelGains, 0);
  EXPECT_EQ(c.elementType, kElemCreature);
}

TEST(CreatureCodes, MovementCodesMapped) {
  struct Case {
    int code, flag, expected;
  };
  // The mapping follows no formula, 24 gives 7 and 25 gives 4. A flag other than 0 adds exactly
  // one, whatever its value: 30 with flag 5 gives 20. The neighbours 22 and 31 come back
  // unchanged.
  const Case cases[] = {{23, 0, 9},  {24, 0, 7},  {25, 0, 4},  {26, 0, 11}, {27, 0, 13}, {28, 0, 15},
                        {29, 0, 17}, {30, 0, 19}, {23, 1, 10}, {30, 5, 20}, {22, 1, 22}, {31, 0, 31}};
  for (const Case& k : cases) EXPECT_EQ(CreatureObj::MapMovementCode(k.code, k.flag), k.expected) << k.code;
}

TEST_F(CreatureObjTest, ActionManaNeedsTheEntry) {
  TestCreature* c = Add(100, 100, 1);
  // An unknown action throws instead of answering false, so callers need a name that exists.
  EXPECT_ANY_THROW(c->HasManaForAction("NoSuchAction"));
}

TEST_F(CreatureObjTest, DrawTintForSlowedAndFrozenCreatures) {
  TestCreature* c = Add(100, 100, 1);
  c->SetDrawMaterial(4, 1.0f);  // no scene: nothing
  EXPECT_EQ(c->drawTint, 0u);
  c->model = std::make_shared<ObjectModel>();
  c->model->scene = std::make_unique<RVM_3dScene>();
  c->diffuseColor = {0.2f, 0.3f, 0.1f};
  c->ambientColor = {0.5f, 0.5f, 0.2f};
  struct Case {
    bool dead, slowed, frozen;
    float blueFactor;
    uint32_t tint;
  };
  // Slowness and frost each add one to the blue factor, 3 with both, but the tint isn't mixed:
  // frost's colour wins over that of slowness. Death switches off both. Red stays as it was in all
  // rows.
  const Case cases[] = {{false, true, true, 3.0f, 0x4646C8u},  {false, true, false, 2.0f, 0x323264u},
                        {false, false, true, 2.0f, 0x4646C8u}, {false, false, false, 1.0f, 0u},
                        {true, true, true, 1.0f, 0u}};
  for (const Case& k : cases) {
    c->dead = k.dead ? 1 : 0;
    c->slowFactor = k.slowed ? 0.5f : 0.0f;
    c->frozen = k.frozen ? 1 : 0;
    c->SetDrawMaterial(4, 1.0f);
    EXPECT_EQ(c->drawTint, k.tint) << k.dead << k.slowed << k.frozen;
    EXPECT_FLOAT_EQ(c->drawMaterial.diffuse.b, 0.1f * k.blueFactor);
    EXPECT_FLOAT_EQ(c->drawMaterial.ambient.b, 0.2f * k.blueFactor);
    EXPECT_FLOAT_EQ(c->drawMaterial.diffuse.r, 0.2f);
    // Undoes the draw states set by SetDrawMaterial before the next row sets its own.
    c->RestoreDrawStates();
  }
  // Drawn on its own: a grey of its opacity.
  c->fadeValue = 0.5f;
  // Frozen on purpose: with bit 1 set the frost must leave no trace, neither in the blue nor in
  // the tint.
  c->frozen = 1;
  c->dead = 0;
  c->SetDrawMaterial(1 | 4, 1.0f);
  EXPECT_FLOAT_EQ(c->drawMaterial.diffuse.r, 0.5f);
  EXPECT_FLOAT_EQ(c->drawMaterial.ambient.b, 0.5f);
  EXPECT_EQ(c->drawTint, 0u);
}

}  // namespace

class CreatureNearestEnemyTest : public WorldFixture {};

TEST_F(CreatureNearestEnemyTest, NearestVisibleHostileWithinTheRadii) {
  CreatureObj* c = AddCreature(1000, 1000, 1);  // facing +x
  CreatureObj* behind = AddCreature(850, 1000, 2);  // 150 - 16 = 134 behind
  // A smaller radius behind: not found; -1 uses the front radius all around.
  EXPECT_EQ(c->GetNearestEnemy(200.0f, 100.0f, true), -1);
  EXPECT_EQ(c->GetNearestEnemy(200.0f, -1.0f, true), behind->objectId);
  EXPECT_EQ(c->GetNearestEnemy(100.0f, 200.0f, true), behind->objectId);

  CreatureObj* ahead = AddCreature(1120, 1000, 3);  // 120 - 16 = 104 ahead
  AddCreature(1050, 1000, 1);                        // a friend, nearer
  EXPECT_EQ(c->GetNearestEnemy(200.0f, -1.0f, true), ahead->objectId);
  ahead->dead = 1;
  EXPECT_EQ(c->GetNearestEnemy(200.0f, -1.0f, true), behind->objectId);
  behind->inactive = 1;
  EXPECT_EQ(c->GetNearestEnemy(200.0f, -1.0f, true), -1);
  behind->inactive = 0;
  // A wall between them hides the enemy.
  AddWall({900.0f, 900.0f}, {900.0f, 1100.0f});
  EXPECT_EQ(c->GetNearestEnemy(200.0f, -1.0f, true), -1);
  EXPECT_EQ(c->GetNearestEnemy(200.0f, -1.0f, false), -1);
}

// The search knows the creatures by side; a side changed, a creature made or one removed
// between two searches of one game step counts at once.
TEST_F(CreatureNearestEnemyTest, ChangesOfSideBetweenTwoSearchesOfOneStepCount) {
  CreatureObj* c = AddCreature(1000, 1000, 1);
  // Twenty friends nearer than the enemy: the search has to pass over them by side and not stop at
  // the nearest creature.
  for (int i = 0; i < 20; ++i) AddCreature(1030.0f + float(i), 1040.0f, 1);  // a crowd of friends
  CreatureObj* mate = AddCreature(1060, 1000, 1);
  CreatureObj* enemy = AddCreature(1150, 1000, 2);
  EXPECT_EQ(c->GetNearestEnemy(300.0f, -1.0f, true), enemy->objectId);

  // No game step runs between the searches, so a list of sides kept from the last one would be out
  // of date. The mate at 60 must replace the enemy at 150 at once, and give way again when it
  // changes back.
  mate->SetParty(2);
  EXPECT_EQ(c->GetNearestEnemy(300.0f, -1.0f, true), mate->objectId);
  mate->SetParty(1);
  EXPECT_EQ(c->GetNearestEnemy(300.0f, -1.0f, true), enemy->objectId);

  // Converted by an influence, and back when it ends.
  CreatureInfluenceRequest convert;
  convert.kind = kInfluencePartyConvert;
  convert.data = CreatureInfluenceData(1.0f, 10.0f, nullptr, 2);
  ASSERT_NE(mate->AddInfluence(convert), nullptr);
  EXPECT_EQ(c->GetNearestEnemy(300.0f, -1.0f, true), mate->objectId);
  mate->RemoveInfluence(kInfluencePartyConvert);
  EXPECT_EQ(c->GetNearestEnemy(300.0f, -1.0f, true), enemy->objectId);

  // A strategy whose enemies are party 1: the searcher's own crowd becomes hostile.
  KI_Strategy turncoat;
  turncoat.EnemyParties.Add(1);
  c->SetStrategy(&turncoat);
  const int nearest = c->GetNearestEnemy(300.0f, -1.0f, true);
  EXPECT_NE(nearest, enemy->objectId);
  EXPECT_NE(nearest, -1);
  // Drops the strategy, so the party rule counts again before the local strategy object goes out
  // of scope.
  c->ResetStrategyState();
  EXPECT_EQ(c->GetNearestEnemy(300.0f, -1.0f, true), enemy->objectId);

  // Made and removed within the step.
  CreatureObj* newcomer = AddCreature(1100, 1000, 3);
  EXPECT_EQ(c->GetNearestEnemy(300.0f, -1.0f, true), newcomer->objectId);
  // A removed creature must not be found again by its old entry: the search falls back to the
  // enemy at 150, and once that is gone too it answers -1.
  world.RemoveObj(newcomer->objectId, false);
  EXPECT_EQ(c->GetNearestEnemy(300.0f, -1.0f, true), enemy->objectId);
  world.RemoveObj(enemy->objectId, false);
  EXPECT_EQ(c->GetNearestEnemy(300.0f, -1.0f, true), -1);
}
