// Hits, damage and death of the game's creature: the armour curve, the mana and energy
// shields, a block, poison blending and ticking, leech, the lethal hit of a player during a
// scene, the kill that two simultaneous hits report once and the death that happens once.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../WorldFixture.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/data/ActionAttack.h"
#include "game/data/BalanceConstants.h"
#include "game/data/DifficultySettings.h"
#include "game/data/Item.h"
#include "world/control/WorldCtrl.h"
#include "world/control/WorldEvent.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

// Drives single hits, ticks and refills through creatures in an 8 by 8 world and reads the results
// from their public fields, without running a game loop. The controller replaces the object event
// handler and the dialogue query and counts sounds, so a test can tell how often something was
// reported as well as what state it left. The fixture's Add places a creature with known health
// and mass, Blow and PoisonBlow build the damage, and the tests pass it to ComputeDamage,
// ApplyDamage, DamageDirect or ReceiveHit. Scene mode, friendly fire and the clock are set on the
// controller before the call.
class TestCtrl : public GameCtrl {
 public:
  using GameCtrl::gameClock;
  using GameCtrl::world;
  TestCtrl() {
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
  }
  int kills = 0, sounds = 0;
  bool dialogue = false;
  // Counts each object event whatever its arguments and does not call the base, so a reported kill
  // starts no death here; a test that needs the death calls Die itself.
  void OnObjectEvent(CreatureObj*, int, int) override { ++kills; }
  // Only sounds are counted, but each event still goes on to the base class, so its normal
  // handling is kept.
  void AddNetEvent(const WorldEvent& event) override {
    if (event.type == WorldEvent::kSound) ++sounds;
    GameCtrl::AddNetEvent(event);
  }
  bool IsDialogueOpen(CreatureObj*) override { return dialogue; }
};

class DamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    // The combat log tests compare the end of a line with the damage number, so the time suffix
    // must be off while they run; TearDown switches it on again.
    g_LogTimeSuffix = false;
    // The balance constants are global, and the expected formulas hold for their defaults. A test
    // may change one, as the shield factor test does, because they are reset on both sides of it.
    g_BalanceConstants = BalanceConstants();
    g_DifficultySettings.monsterDamage = g_DifficultySettings.monsterHealth = 1.0f;
  }
  void TearDown() override {
    g_LogTimeSuffix = true;
    g_BalanceConstants = BalanceConstants();
  }

  // The maximum is written to maxHealth and to both attribute sets, so the creature has one
  // consistent maximum whichever of them a calculation reads.
  CreatureObj_KX* Add(float x, float y, int party, float health = 100.0f) {
    auto* c = NewCreature<CreatureObj_KX>(x, y, party);
    c->maxHealth = health;
    c->baseAttributes.hitpointsMax = c->effectiveAttributes.hitpointsMax = health;
    c->health = health;
    c->mass = 1.0f;
    delete c->damageValues;
    // Later tests static_cast this pointer to DamageValues_KX, so the object has to be of that
    // type. The previous one is deleted first because the creature holds it through a raw pointer.
    c->damageValues = new DamageValues_KX;
    ctrl.world.AddObj(c, 0, false);
    return c;
  }
  // A blow of poison alone: its strength and how long it lasts.
  static DamageValues_KX PoisonBlow(float strength, float seconds) {
    DamageValues_KX d = Blow(0.0f);
    d.damPoison = strength;
    d.damPoisonTime = seconds;
    return d;
  }
  // Sets the two physical entries and leaves the other fields at their defaults, so a test adds
  // just the effect it is about.
  static DamageValues_KX Blow(float phys1, float phys2 = 0.0f) {
    DamageValues_KX d;
    d.damPhys[0].value = phys1;
    d.damPhys[1].value = phys2;
    return d;
  }

  TestCtrl ctrl;
};

// The curve is d exp(-(d r k + 1) r / d). For d = 10, r = 5, k = 0.1 the bracket is 6 and the
// exponent -6 * 5 / 10 = -3. The formula divides by d, so damage of zero or less has to give 0
// before the curve is evaluated.
TEST(ArmourCurve, FollowsTheCurveAndIsZeroWithoutDamage) {
  struct Case {
    float d, r, k, expected;
  };
  const Case cases[] = {
      {10.0f, 0.0f, 0.0f, 10.0f},                       // no armour: the raw damage
      {10.0f, 5.0f, 0.0f, 10.0f * std::exp(-0.5f)},     // d exp(-r / d)
      {10.0f, 5.0f, 0.1f, 10.0f * std::exp(-3.0f)},     // d exp(-(d r k + 1) r / d)
      {20.0f, 10.0f, 0.0f, 20.0f * std::exp(-0.5f)},
      {1.0f, 100.0f, 0.0f, std::exp(-100.0f)},
      {0.0f, 5.0f, 0.1f, 0.0f},
      {-3.0f, 1.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(CreatureObj_KX::ArmourCurve(c.d, c.r, c.k), c.expected) << c.d << " " << c.r << " " << c.k;
}

// A running refill of 4 at 2 per second has 2 seconds left. Adding 8 gives 12 remaining and a rate
// of 8 / (2 + 2) = 2. A remaining amount with rate 0 has no time left to compute, so it takes the
// new-refill rate, 6 / 2 = 3, while the amounts still add up to 10.
TEST(LeechRefill, StretchesARunningRefillAndHalvesANewOne) {
  struct Case {
    float remaining, rate, x, remainingAfter, rateAfter;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 10.0f, 10.0f, 5.0f},    // a new refill: x / 2 per second
      {4.0f, 2.0f, 8.0f, 12.0f, 2.0f},     // 8 / (4 / 2 + 2)
      {4.0f, 0.0f, 6.0f, 10.0f, 3.0f},     // no rate: as new
  };
  for (const Case& c : cases) {
    float remaining = c.remaining, rate = c.rate;
    CreatureObj_KX::AddLeechRefill(remaining, rate, c.x);
    EXPECT_FLOAT_EQ(remaining, c.remainingAfter);
    EXPECT_FLOAT_EQ(rate, c.rateAfter);
  }
}

// The general armour is added to each entry's own defence, giving 10 and 15 here. Each entry then
// goes through the curve and its own relative factor, and the results are summed: about 6.07 +
// 18.20 = 24.26.
TEST_F(DamageTest, WithoutCurveFactorsTheFinalDamageIsRelTimesTheArmourCurve) {
  CreatureObj_KX* c = Add(100, 100, 2);
  c->effectiveAttributes.armour = 10.0f;
  c->effectiveAttributes.defPhys[0] = 0.0f;
  c->effectiveAttributes.defPhys[1] = 5.0f;
  c->effectiveAttributes.protection.defPhysRel[0] = 0.5f;
  c->effectiveAttributes.protection.defPhysRel[1] = 1.0f;
  DamageValues_KX blow = Blow(20.0f, 30.0f);
  const float expected = 0.5f * 20.0f * std::exp(-10.0f / 20.0f) + 1.0f * 30.0f * std::exp(-15.0f / 30.0f);
  EXPECT_FLOAT_EQ(c->ComputeDamage(&blow, 1.0f, 0.0f, nullptr), expected);
  EXPECT_FLOAT_EQ(c->shieldRechargeTimer, 0.0f);  // any damage restarts the shield's recharge
}

// With the factor at 0.5 the armour of 10 counts as 5 in front of the shield, which therefore pays
// 20 exp(-0.25), about 15.58. The shield covers all of it, so the returned damage is 0.
TEST_F(DamageTest, ArmourShieldFactorScalesTheArmourTheShieldsSee) {
  g_BalanceConstants.armourShieldFactor = 0.5f;
  CreatureObj_KX* c = Add(100, 100, 2);
  c->effectiveAttributes.armour = 10.0f;
  c->shieldEnergy = 100.0f;
  DamageValues_KX blow = Blow(20.0f);
  EXPECT_FLOAT_EQ(c->ComputeDamage(&blow, 1.0f, 0.0f, nullptr), 0.0f);
  EXPECT_FLOAT_EQ(c->shieldEnergy, 100.0f - 20.0f * std::exp(-5.0f / 20.0f));
}

TEST_F(DamageTest, TheManaShieldPaysWhatManaCoversAndTheRestGoesOn) {
  CreatureObj_KX* c = Add(100, 100, 2);
  c->mana = 10.0f;
  // Each point of mana pays for two points of damage, so 10 mana covers 20.
  c->manaShield = 2.0f;
  c->shieldEnergy = 4.0f;
  DamageValues_KX blow = Blow(30.0f);
  // 20 of 30 taken by 10 mana; 4 of the remaining 10 by the energy shield; no armour.
  EXPECT_FLOAT_EQ(c->ComputeDamage(&blow, 1.0f, 0.0f, nullptr), 6.0f);
  EXPECT_FLOAT_EQ(c->mana, 0.0f);
  EXPECT_FLOAT_EQ(c->shieldEnergy, 0.0f);
  // Enough mana takes all of it.
  c->mana = 50.0f;
  EXPECT_FLOAT_EQ(c->ComputeDamage(&blow, 1.0f, 0.0f, nullptr), 0.0f);
  // The same blow of 30 costs 15 mana at two points each, leaving 35. The number also depends on
  // the first call having left the blow's values unchanged.
  EXPECT_FLOAT_EQ(c->mana, 35.0f);
}

// A blow with a physical part brings no poison when the shield absorbs that part: 50 - 30 leaves
// 20 and the poison time stays 0. Without a physical part the poison lands although the shield
// still holds 20.
TEST_F(DamageTest, AHitTheEnergyShieldTakesDoesNothingAndPoisonsOnlyWithoutPhysicalDamage) {
  CreatureObj_KX* c = Add(100, 100, 2);
  CreatureObj_KX* attacker = Add(150, 100, 1);
  c->shieldEnergy = 50.0f;
  DamageValues_KX blow = Blow(30.0f);
  blow.damPoison = 3.0f;
  blow.damPoisonTime = 4.0f;
  const Vec2 from = attacker->GetPos();
  c->ApplyDamage(&blow, attacker, &from, -2);
  EXPECT_FLOAT_EQ(c->shieldEnergy, 20.0f);
  EXPECT_FLOAT_EQ(c->health, 100.0f);
  EXPECT_FLOAT_EQ(c->poisonTime, 0.0f);
  // A pure poison blow poisons through the shield.
  DamageValues_KX poison = PoisonBlow(3.0f, 4.0f);
  c->ApplyDamage(&poison, attacker, &from, -2);
  EXPECT_FLOAT_EQ(c->poisonStrength, 3.0f);
  EXPECT_FLOAT_EQ(c->poisonTime, 4.0f);
  EXPECT_EQ(c->poisoner.Get(), attacker);
}

// The block first subtracts its absolute reduction and then applies the relative one. A blow of 5
// is below 8 and deals nothing; a blow of 20 leaves 12, of which half, 6, gets through.
TEST_F(DamageTest, AFrontalBlockBelowTheAbsoluteReductionDealsNothingAndSounds) {
  CreatureObj_KX* c = Add(100, 100, 2);
  c->actionState.actionCode = 8;  // blocking
  c->blockAngle = 1.0f;
  c->blockReduceAbs = 8.0f;
  c->blockReduceRel = 0.5f;
  c->creatureSounds[CreatureValues::kSndBlock] = "shieldclang";
  c->SetFacing(0.0f);
  // The direction is built from the angle read back after SetFacing. A vector equal to the facing
  // counts as a hit from the front, and its negative as one from behind.
  const float facing = c->GetAngle();
  const float dx = std::cos(facing), dy = std::sin(facing);
  DamageValues_KX small = Blow(5.0f);
  const int before = ctrl.sounds;
  EXPECT_FLOAT_EQ(c->ComputeDamage(&small, dx, dy, nullptr), 0.0f);
  EXPECT_EQ(ctrl.sounds, before + 1);
  // Above the absolute reduction the rest is cut by the relative one.
  DamageValues_KX big = Blow(20.0f);
  EXPECT_FLOAT_EQ(c->ComputeDamage(&big, dx, dy, nullptr), 0.5f * 12.0f);
  // From behind the block does not help.
  EXPECT_FLOAT_EQ(c->ComputeDamage(&big, -dx, -dy, nullptr), 20.0f);
}

// A hit of 12 on 12 health would end at 0. In game mode 1, or with a dialogue open, the player is
// held at 1 and no kill is reported. The protection covers only hits taken in that state: once
// both are off, the next 5 points kill.
TEST_F(DamageTest, APlayerTakingItsLastHealthDuringASceneKeepsOne) {
  CreatureObj_KX* hero = Add(100, 100, 1, 40.0f);
  hero->playerCharacter = true;
  hero->health = 12.0f;
  ctrl.gameMode = 1;
  hero->DamageDirect(nullptr, 12.0f, false, true, false, -2);
  EXPECT_FLOAT_EQ(hero->health, 1.0f);
  EXPECT_EQ(ctrl.kills, 0);
  // The same with the dialogue window open.
  ctrl.gameMode = 0;
  ctrl.dialogue = true;
  hero->DamageDirect(nullptr, 5.0f, false, true, false, -2);
  // Health was already at 1, so the guard also holds for a repeated lethal hit.
  EXPECT_FLOAT_EQ(hero->health, 1.0f);
  ctrl.dialogue = false;
  hero->DamageDirect(nullptr, 5.0f, false, true, false, -2);
  EXPECT_LE(hero->health, 0.0f);
  EXPECT_EQ(ctrl.kills, 1);
}

// The first blow takes the orc from 30 to -10 and reports the kill. The second finds it already
// ended, so it neither lowers health to -50 nor reports again.
TEST_F(DamageTest, TwoSimultaneousLethalHitsKillOnceAndTheDeathHappensOnce) {
  CreatureObj_KX* orc = Add(100, 100, 2, 30.0f);
  CreatureObj_KX* hero = Add(150, 100, 1);
  hero->playerCharacter = true;
  const Vec2 from = hero->GetPos();
  DamageValues_KX blow = Blow(40.0f);
  orc->ApplyDamage(&blow, hero, &from, -2);
  orc->ApplyDamage(&blow, hero, &from, -2);
  EXPECT_EQ(ctrl.kills, 1);
  EXPECT_FLOAT_EQ(orc->health, -10.0f);
  // Damage to the ended creature is ignored; the kill event's death ends it once.
  orc->DamageDirect(hero, 5.0f, false, true, false, -2);
  EXPECT_FLOAT_EQ(orc->health, -10.0f);
  // The controller only counted the kill event, so the orc is ended but not yet dead until this
  // call. The second Die below must not raise another event.
  orc->Die();
  EXPECT_TRUE(orc->IsDead());
  EXPECT_TRUE(orc->IsInactive());
  orc->Die();
  EXPECT_EQ(ctrl.kills, 1);
  // A dead creature ignores further hits altogether.
  orc->health = 10.0f;
  orc->ReceiveHit(&blow, hero, &from, nullptr, nullptr, -2);
  EXPECT_FLOAT_EQ(orc->health, 10.0f);
}

// The poisons are weighted by their totals, strength times time. The old one has 50 of 250, so the
// strength is 0.2 * 10 + 0.8 * 2 = 3.6. The second attacker becomes the poisoner for its larger
// total, 200 against 50, although its strength is the lower one.
TEST_F(DamageTest, TwoPoisonsBlendAndTheStrongerTotalNamesThePoisoner) {
  CreatureObj_KX* c = Add(100, 100, 2);
  CreatureObj_KX* first = Add(150, 100, 1);
  CreatureObj_KX* second = Add(50, 100, 1);
  DamageValues_KX a = PoisonBlow(10.0f, 5.0f);
  const Vec2 p1 = first->GetPos(), p2 = second->GetPos();
  c->ApplyDamage(&a, first, &p1, -2);
  EXPECT_FLOAT_EQ(c->poisonStrength, 10.0f);
  EXPECT_FLOAT_EQ(c->poisonTime, 5.0f);
  DamageValues_KX b = PoisonBlow(2.0f, 100.0f);
  c->ApplyDamage(&b, second, &p2, -2);
  // Old total 50, new 200: b = 0.2, strength 3.6, time = fourth root (200^4 + 50^4) / 3.6.
  EXPECT_FLOAT_EQ(c->poisonStrength, 3.6f);
  EXPECT_NEAR(c->poisonTime, std::pow(std::pow(200.0, 4) + std::pow(50.0, 4), 0.25) / 3.6, 1e-3);
  EXPECT_NEAR(c->poisonTime, 55.6, 0.05);
  EXPECT_EQ(c->poisoner.Get(), second);
}

// A monster collects its poison in pendingPoison and loses health in larger steps; a player loses
// its share on each tick.
TEST_F(DamageTest, MonstersTakePoisonInPortionsAndPlayersEveryFrame) {
  CreatureObj_KX* orc = Add(100, 100, 2);
  orc->poisonStrength = 4.0f;
  orc->poisonTime = 10.0f;
  std::vector<float> portions;
  float last = orc->health;
  for (int frame = 0; frame < 40; ++frame) {
    orc->TickPoisonAndBurn(0.1f);
    // A frame brings 0.4, so a health change in a frame marks a paid portion, and none may be
    // smaller than 4 apart from rounding.
    if (orc->health != last) portions.push_back(last - orc->health);
    last = orc->health;
  }
  ASSERT_FALSE(portions.empty());
  for (const float p : portions) EXPECT_GE(p, 4.0f - 1e-4f);
  // Forty frames of 0.1 s at 4 per second make 16. What has not been paid yet must still be
  // pending, so the two amounts are checked together.
  EXPECT_NEAR(100.0f - orc->health + orc->pendingPoison, 16.0f, 0.01f);

  CreatureObj_KX* hero = Add(200, 100, 1);
  hero->playerCharacter = true;
  hero->poisonStrength = 4.0f;
  hero->poisonTime = 10.0f;
  hero->TickPoisonAndBurn(0.1f);
  EXPECT_NEAR(hero->health, 100.0f - 0.4f, 1e-4f);
  // The poison protection scales it.
  hero->effectiveAttributes.protection.defPoisonRel = 0.5f;
  hero->TickPoisonAndBurn(0.1f);
  // The halved poison adds 0.2 to the 0.4 already lost.
  EXPECT_NEAR(hero->health, 100.0f - 0.6f, 1e-4f);
}

TEST_F(DamageTest, AVanishedPoisonerIsReleasedAndThePoisonGoesOn) {
  CreatureObj_KX* orc = Add(100, 100, 2);
  CreatureObj_KX* hero = Add(200, 100, 1);
  orc->poisonStrength = 2.0f;
  orc->poisonTime = 5.0f;
  orc->poisoner = hero;
  // The poisoner itself still exists; it is the id beyond the list that makes the tick drop the
  // reference. The poison keeps its strength without it: 2 per second for 1 s leaves 98.
  orc->poisonerId = 100000;  // outside the element list
  orc->TickPoisonAndBurn(1.0f);
  EXPECT_EQ(orc->poisoner.Get(), nullptr);
  EXPECT_NEAR(orc->health, 98.0f, 1e-4f);
}

// Reflection costs the attacker health at once, 0.25 * 20 = 5. Leech does not heal at once but
// starts refills: 0.5 * 20 = 10 health at 10 / 2 = 5 per second, and 0.1 * 20 = 2 mana. That is
// why the hero stands at 95 and not above.
TEST_F(DamageTest, ReflectionAndLeechGoBackToTheAttacker) {
  CreatureObj_KX* orc = Add(100, 100, 2);
  CreatureObj_KX* hero = Add(150, 100, 1);
  orc->damReflect[0] = 0.25f;
  DamageValues_KX blow = Blow(20.0f);
  blow.healthLeech = 0.5f;
  blow.manaLeech = 0.1f;
  const Vec2 from = hero->GetPos();
  orc->ApplyDamage(&blow, hero, &from, -2);
  EXPECT_FLOAT_EQ(orc->health, 80.0f);
  EXPECT_FLOAT_EQ(hero->health, 95.0f);  // a quarter of 20 reflected
  EXPECT_FLOAT_EQ(hero->healthRefillLeft, 10.0f);
  EXPECT_FLOAT_EQ(hero->healthRefillRate, 5.0f);
  EXPECT_FLOAT_EQ(hero->manaRefillLeft, 2.0f);
}

// The knock-down lasts as long as the slide, less 0.1 s. With both friction values at zero nothing
// would end the slide, so its length needs an upper bound.
TEST_F(DamageTest, ABlastKnockDownWithoutFrictionLastsAFiniteTime) {
  CreatureObj_KX* orc = Add(100, 100, 2);
  orc->friction[0] = 0.0f;
  orc->friction[1] = 0.0f;
  DamageValues_KX blow = Blow(0.0f);
  blow.knockback = 50.0f;
  blow.blastKnockDown = 3.0f;
  // Neither an attacker nor a position is given, so the blow has to work without a source.
  orc->ApplyDamage(&blow, nullptr, nullptr, -2);
  orc->friction[0] = 100.0f;
  orc->friction[1] = 0.0f;
  orc->ApplyDamage(&blow, nullptr, nullptr, -2);
  std::vector<float> durations;
  // Both blows leave an influence of their own, so the list is filtered by kind and the durations
  // are compared in the order they were added.
  for (int i = 0; i < orc->influences.GetCount(); ++i) {
    const CreatureInfluence& influence = *orc->influences.GetAt(i);
    if (influence.kind == kInfluenceBlastKnockDown) durations.push_back(influence.data.duration);
  }
  // No friction: the slide is capped at 10 s; friction 100 without damping: 50 / 100 s.
  ASSERT_EQ(durations.size(), 2u);
  EXPECT_FLOAT_EQ(durations[0], 10.0f - 0.1f);
  EXPECT_FLOAT_EQ(durations[1], 0.5f - 0.1f);
}

// Level 4 means full health only, so 99 of 100 is already 3. The next borders lie between 66 and
// 65 and between 33 and 32. Any health above zero is at least 1, which keeps level 0 for the ended
// creature.
TEST_F(DamageTest, HealthLevelsByFraction) {
  CreatureObj_KX* c = Add(100, 100, 2);
  struct Case {
    float health;
    int level;
  };
  const Case cases[] = {{100.0f, 4}, {99.0f, 3}, {66.0f, 3}, {65.0f, 2}, {33.0f, 2}, {32.0f, 1}, {0.5f, 1},
                        {0.0f, 0},   {-5.0f, 0}};
  for (const Case& k : cases) {
    c->health = k.health;
    EXPECT_EQ(c->GetHealthLevel(), k.level) << k.health;
  }
}

TEST_F(DamageTest, ThePlayersCombatLogRoundsFromFiveAndShowsOneDecimalBelow) {
  CreatureObj_KX* hero = Add(100, 100, 1);
  hero->playerCharacter = true;
  // An empty log gives an empty string, because the index of the last entry would be -1.
  auto lastLine = [&] {
    DynaMem<LogMessageData, 8, 1>& log = ctrl.world.logMessages;
    return log.GetCount() ? std::u16string(log.GetAt(log.GetCount() - 1)->text.CStr()) : std::u16string();
  };
  struct Case {
    float amount;
    const char16_t* number;
  };
  // From 5 upwards the amount is rounded to a whole number, 7.5 to 8 and 12.4 to 12, and 5.0
  // itself loses its decimal. 4.25 lies exactly between two tenths and is expected as 4.2.
  const Case cases[] = {{7.5f, u"8"}, {12.4f, u"12"}, {4.25f, u"4.2"}, {1.0f, u"1.0"}, {5.0f, u"5"}};
  for (const Case& k : cases) {
    hero->health = 100.0f;
    hero->DamageDirect(nullptr, k.amount, false, false, false, -2);
    const std::u16string line = lastLine();
    const std::u16string tail = std::u16string(u"|Cdc8765") + k.number;
    // substr throws when its start lies beyond the string, so a line that is too short must stop
    // the test before the subtraction.
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << k.amount;
  }
  // Below one point nothing is logged.
  const int count = ctrl.world.logMessages.GetCount();
  hero->DamageDirect(nullptr, 0.5f, false, false, false, -2);
  EXPECT_EQ(ctrl.world.logMessages.GetCount(), count);
}

// friendlyFire is a factor on hits within one party: 0 blocks them, 0.5 lets 5 of 10 through. The
// scaling works on a copy, so a caller may use the same blow again.
TEST_F(DamageTest, FriendlyHitsNeedFriendlyFire) {
  CreatureObj_KX* ally = Add(100, 100, 1);
  CreatureObj_KX* hero = Add(150, 100, 1);
  DamageValues_KX blow = Blow(10.0f);
  const Vec2 from = hero->GetPos();
  ctrl.friendlyFire = 0.0f;
  ally->ReceiveHit(&blow, hero, &from, nullptr, nullptr, -2);
  EXPECT_FLOAT_EQ(ally->health, 100.0f);
  ctrl.friendlyFire = 0.5f;
  ally->ReceiveHit(&blow, hero, &from, nullptr, nullptr, -2);
  EXPECT_FLOAT_EQ(ally->health, 95.0f);
  // The caller's values stay as they were.
  EXPECT_FLOAT_EQ(blow.damPhys[0].value, 10.0f);
}

}  // namespace

namespace {

// The pairs act as factor and addend. The knockback is 5 * 2 + 3 = 13. The physical damage is 10 *
// 1.5 = 15, and for a monster 15 * 2 + 1 = 31. The multiplier is set for the first entry only, so
// the second stays 4.
TEST_F(DamageTest, AnAttacksValuesTakeTheBonusThePairsAndTheMonsterScale) {
  CreatureObj_KX* hero = Add(100, 100, 1);
  hero->effectiveAttributes.damPhys[0] = 10.0f;
  hero->effectiveAttributes.damPhys[1] = 4.0f;
  static_cast<DamageValues_KX*>(hero->damageValues)->damPhys[0].value = 10.0f;
  static_cast<DamageValues_KX*>(hero->damageValues)->damPhys[1].value = 4.0f;
  hero->damageBonusMultiplier[0] = 1.5f;
  ActionAttack attack;
  attack.knockback[0] = 2.0f;
  attack.knockback[1] = 3.0f;
  hero->effectiveAttributes.knockbackBonus = 5.0f;  // the own values take it from the attributes
  // The returned values are a new object that belongs to the caller, hence the unique_ptr.
  std::unique_ptr<DamageValues> blow(hero->GetAttackDamage(&attack, false));
  auto* values = dynamic_cast<DamageValues_KX*>(blow.get());
  ASSERT_NE(values, nullptr);
  EXPECT_FLOAT_EQ(values->damPhys[0].value, 15.0f);
  EXPECT_FLOAT_EQ(values->damPhys[1].value, 4.0f);
  EXPECT_FLOAT_EQ(values->knockback, 13.0f);
  // A monster's blow takes the level's monster damage pair; the player's side does not.
  ctrl.world.monsterDamage[0] = 2.0f;
  ctrl.world.monsterDamage[1] = 1.0f;
  std::unique_ptr<DamageValues> again(hero->GetAttackDamage(&attack, false));
  EXPECT_FLOAT_EQ(dynamic_cast<DamageValues_KX*>(again.get())->damPhys[0].value, 15.0f);
  // Party 0 makes the same creature a monster, so the difference from the previous result comes
  // from the level's pair alone.
  hero->party = 0;
  std::unique_ptr<DamageValues> monster(hero->GetAttackDamage(&attack, false));
  EXPECT_FLOAT_EQ(dynamic_cast<DamageValues_KX*>(monster.get())->damPhys[0].value, 31.0f);
  // The creature's own values are left as they were.
  EXPECT_FLOAT_EQ(static_cast<DamageValues_KX*>(hero->damageValues)->damPhys[0].value, 10.0f);
}

// The ability's second argument selects the physical entry. The bonus multiplies the weapon's
// share and not the damage already there: 1 + 3 * 2 = 7, not (1 + 3) * 2. With the last argument
// false the bonus is left out and the plain 3 is added.
TEST_F(DamageTest, TheWeaponsPhysicalDamageIsAddedWithItsBonus) {
  CreatureObj_KX* hero = Add(100, 100, 1);
  hero->weaponBonusMultiplier[1] = 2.0f;
  ItemBase sword;
  ItemAbility cut, crush, other;
  cut.Set(1, 0, 7.0f);
  crush.Set(1, 1, 3.0f);
  other.Set(16, 0, 50.0f);  // hit points: no damage
  sword.AddAbility(cut, 0, false);
  sword.AddAbility(crush, 0, false);
  sword.AddAbility(other, 0, false);
  DamageValues_KX values = Blow(1.0f, 1.0f);
  hero->AddWeaponDamage(nullptr, &values, &sword, true);
  EXPECT_FLOAT_EQ(values.damPhys[0].value, 8.0f);
  EXPECT_FLOAT_EQ(values.damPhys[1].value, 7.0f);
  DamageValues_KX plain = Blow(0.0f);
  hero->AddWeaponDamage(nullptr, &plain, &sword, false);
  EXPECT_FLOAT_EQ(plain.damPhys[1].value, 3.0f);
  // Without a weapon nothing is added.
  DamageValues_KX bare = Blow(2.0f);
  hero->AddWeaponDamage(nullptr, &bare, nullptr, true);
  EXPECT_FLOAT_EQ(bare.damPhys[0].value, 2.0f);
}

// The shot adds the weapon's 8 times its item factor to its own damage: 1 + 8 * 0.5 = 5. A factor
// of 0 adds nothing, and an action that is not a shot keeps its 1.
TEST_F(DamageTest, AShotTakesTheWeaponsDamageScaledByItsItemFactor) {
  CreatureObj_KX* hero = Add(100, 100, 1);
  ItemBase bow;
  ItemAbility pierce;
  pierce.Set(1, 0, 8.0f);
  bow.AddAbility(pierce, 0, false);
  struct Case {
    const char* what;
    float itemFactor;
    bool isShot;
    float expected;
  } cases[] = {
      {"half the weapon", 0.5f, true, 5.0f},
      {"no item factor", 0.0f, true, 1.0f},
      {"not a shot", 0.5f, false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActionShot shot;
    shot.ItemDamFactor.value = c.itemFactor;
    ActionEffect effect;
    DamageValues_KX values = Blow(1.0f);
    // The two actions have different types, so one side is cast to the shared base to give the
    // conditional expression a common pointer type.
    hero->ModifyActionDamage(c.isShot ? static_cast<const ActionEntryBase*>(&shot) : &effect, &values, &bow, false);
    EXPECT_FLOAT_EQ(values.damPhys[0].value, c.expected);
  }
}

// The flag travels with the values, not with the creature, and a set flag makes a further call
// leave the damage alone.
TEST_F(DamageTest, TheDealFactorIsAppliedOnce) {
  CreatureObj_KX* hero = Add(100, 100, 1);
  DamageValues_KX values = Blow(10.0f);
  hero->ApplyDealFactor(nullptr, &values);
  EXPECT_EQ(values.dealFactorApplied, 1);
  hero->ApplyDealFactor(nullptr, &values);
  EXPECT_FLOAT_EQ(values.damPhys[0].value, 10.0f);
}

}  // namespace

namespace {

// The engine's plain creature works with a single damage value and no shields or armour here: 20 -
// 25 = -5. The second hit must neither subtract again nor report another kill.
TEST_F(DamageTest, TheEngineCreatureTakesTheValueAndIsKilledOnce) {
  auto* c = new CreatureObj();
  c->cfgID = "rat";
  c->size = c->movementSize = 8.0f;
  c->party = 2;
  c->x = c->y = 100.0f;
  c->health = 20.0f;
  ctrl.world.AddObj(c, 0, false);
  DamageValues_Default blow;
  blow.value = 25.0f;
  c->ReceiveHit(&blow, nullptr, nullptr, nullptr, nullptr, -1);
  c->ReceiveHit(&blow, nullptr, nullptr, nullptr, nullptr, -1);
  EXPECT_FLOAT_EQ(c->health, -5.0f);
  EXPECT_EQ(ctrl.kills, 1);
}

// The sounds go by gameClock: the hit at 10.1 falls inside the interval of a fifth of a second and
// is silent, the one at 10.5 is past it. Both sounds are held back together, so the count moves in
// steps of two. The high health keeps a death out of the count.
TEST_F(DamageTest, AMonsterPlaysTheAttacksHitSoundAndItsHurtSoundAtMostEveryFifthSecond) {
  CreatureObj_KX* orc = Add(100, 100, 2, 1000.0f);
  orc->creatureSounds[CreatureValues::kSndHit] = "ouch";
  ActionAttack attack;
  attack.sndHit = "clang";
  DamageValues_KX blow = Blow(1.0f);
  ctrl.gameClock = 10.0;
  const int before = ctrl.sounds;
  orc->ReceiveHit(&blow, nullptr, nullptr, nullptr, &attack, -2);
  EXPECT_EQ(ctrl.sounds, before + 2);
  ctrl.gameClock = 10.1;
  orc->ReceiveHit(&blow, nullptr, nullptr, nullptr, &attack, -2);
  EXPECT_EQ(ctrl.sounds, before + 2);
  ctrl.gameClock = 10.5;
  orc->ReceiveHit(&blow, nullptr, nullptr, nullptr, &attack, -2);
  EXPECT_EQ(ctrl.sounds, before + 4);
  // A player hears only its hurt sound, from the damage itself.
  CreatureObj_KX* hero = Add(300, 100, 1, 1000.0f);
  hero->playerCharacter = true;
  hero->creatureSounds[CreatureValues::kSndHit] = "ugh";
  const int heroBefore = ctrl.sounds;
  hero->ReceiveHit(&blow, nullptr, nullptr, nullptr, &attack, -2);
  EXPECT_EQ(ctrl.sounds, heroBefore + 1);
}

// The arm has no creature health of its own; the blow goes through its parent pointer and takes
// the golem from 100 to 90.
TEST_F(DamageTest, AnElementThatForwardsHitsPassesThemToItsParent) {
  CreatureObj_KX* golem = Add(100, 100, 2);
  auto* arm = new WorldElem();
  arm->cfgID = "arm";
  arm->x = arm->y = 100.0f;
  arm->redirectDamageToParent = 1;
  ctrl.world.AddObj(arm, 0, false);
  arm->parent = golem;
  DamageValues_KX blow = Blow(10.0f);
  arm->ReceiveHit(&blow, nullptr, nullptr, nullptr, nullptr, -2);
  EXPECT_FLOAT_EQ(golem->health, 90.0f);
}

}  // namespace

namespace {

// The hero's line follows the rounding of its own combat log, 12.6 to 13. The orc's 87.4 of 100 is
// level 3, which the hero remembers for its last target. Against an immortal target the line is
// still written, with 0.0, and health stays at 87.4.
TEST_F(DamageTest, TheHeroLogsTheDamageItDealsAndNothingAgainstTheImmortal) {
  CreatureObj_KX* orc = Add(100, 100, 2);
  orc->party = 0;  // a monster
  CreatureObj_KX* hero = Add(150, 100, 1);
  hero->playerCharacter = true;
  auto lastLine = [&] {
    DynaMem<LogMessageData, 8, 1>& log = ctrl.world.logMessages;
    return log.GetCount() ? std::u16string(log.GetAt(log.GetCount() - 1)->text.CStr()) : std::u16string();
  };
  auto endsWith = [](const std::u16string& line, const std::u16string& tail) {
    // The length is compared first because the subtraction is unsigned and would wrap around for a
    // line shorter than the tail.
    return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
  };
  orc->DamageDirect(hero, 12.6f, false, true, false, -2);
  EXPECT_TRUE(endsWith(lastLine(), u"|C8cd99513"));
  EXPECT_FLOAT_EQ(hero->lastTargetTime, float(ctrl.world.GetGameTime()));
  EXPECT_EQ(hero->lastTargetHealthLevel, 3);
  orc->immortal = 1;
  orc->DamageDirect(hero, 12.6f, false, true, false, -2);
  EXPECT_TRUE(endsWith(lastLine(), u"|C8cd9950.0"));
  EXPECT_FLOAT_EQ(orc->health, 100.0f - 12.6f);
}

// The direction is normalised before use: (3, 4) has length 5, so a knockback of 10 at mass 1
// moves the crate by (6, 8). The push needs neither physical damage nor a creature as target, and
// the position changes within the call.
TEST_F(DamageTest, AHitPushesAnElementAlongItsDirection) {
  auto* crate = new WorldElem();
  crate->cfgID = "crate";
  crate->size = crate->movementSize = 8.0f;
  crate->x = crate->y = 200.0f;
  crate->mass = 1.0f;
  ctrl.world.AddObj(crate, 0, false);
  DamageValues_KX blow = Blow(0.0f);
  blow.knockback = 10.0f;
  const Vec2 direction{3.0f, 4.0f};
  crate->ReceiveHit(&blow, nullptr, nullptr, &direction, nullptr, -2);
  EXPECT_NEAR(crate->GetPos().x, 206.0f, 1e-3f);
  EXPECT_NEAR(crate->GetPos().y, 208.0f, 1e-3f);
}

}  // namespace
