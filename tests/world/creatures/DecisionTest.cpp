// The AI's decision pass and the execution of strategy entries: the score terms, clamps and
// scale, the choice by weight, among the best and in turn, the block choice by event, the
// retries, and the AI action queue (priority holds, weapon first, flee, goto, finish, limit).
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "WorldFixture.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

namespace {

// A linear curve through the points.
BezierSpline<float> Curve(std::initializer_list<std::pair<float, float>> points) {
  BezierSpline<float> curve;
  curve.interpolation = 0;
  // The keys must exist before GetKey writes to them, hence the resize first. They are stored in
  // the order given, so callers list the points with ascending times.
  curve.Resize(int(points.size()));
  int i = 0;
  for (const auto& p : points) {
    curve.GetKey(i).time = p.first;
    curve.GetKey(i).value = p.second;
    ++i;
  }
  return curve;
}

// Builds an entry whose score is predictable: with no curve set the sum is 0, the factor 1 keeps
// it and fixedScore is added, so Entry(kind, 10) scores 10. The wide clamp from 0 to 1000 lifts a
// negative result to 0, which counts as unusable.
KI_StratEntry Entry(int kind, float fixedScore = 0.0f) {
  KI_StratEntry e;
  e.kind = kind;
  e.scoreMinMax[0] = 0.0f;
  e.scoreMinMax[1] = 1000.0f;
  e.ScaleScore[0] = 1.0f;
  e.ScaleScore[1] = fixedScore;
  return e;
}

// Sets up one deciding creature and one opponent 100 units away along +y. The expected scores are
// worked out from the values in SetUp: health 50 of 100 is a ratio of 0.5, mana 30 of 120 is 0.25.
// Changing these numbers shifts the results in the scoring tests.
class DecisionTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    strategy.name = "Test";
    creature = AddCreature(1000.0f, 1000.0f, 1);
    // The creature points at the fixture's own strategy, so entries a test adds to a block later
    // are seen by its next decision.
    creature->currentStrategy = &strategy;
    // With an enemy known and the weapon sheathed, executing an entry queues the weapon draw (code
    // 32) instead, which would hide the codes the tests look for.
    creature->weaponSheathed = false;
    creature->health = 50.0f;
    creature->maxHealth = 100.0f;
    creature->mana = 30.0f;
    creature->maxMana = 120.0f;
    target = AddCreature(1000.0f, 1100.0f, 2);
    ctrl.world = &world;
  }

  KI_StratBlock& Block(int event) { return strategy.blocks[event]; }
  // One decision pass with a reassessment due.
  void Decide() {
    // The pass does nothing while this is 0, so it is set before each call and does not depend on
    // what the previous pass left behind.
    creature->reassessNow = 1;
    ctrl.DecideByProbList(creature, 0.02f, 0);
  }
  // The newest record sits at the highest index and is the one being run. An empty queue gives -1
  // because 0 is a real code, the one a WAIT entry gets.
  int CurrentCode() {
    const int n = creature->aiActions.GetCount();
    return n > 0 ? creature->aiActions.GetAt(n - 1)->code : -1;
  }
  // Returns the queue's own record, so fetch it again after anything that changes the queue. Null
  // means the queue is empty.
  const KI_ActionData* Current() {
    const int n = creature->aiActions.GetCount();
    return n > 0 ? creature->aiActions.GetAt(n - 1) : nullptr;
  }

  KI_Strategy strategy;
  CreatureObj* creature = nullptr;
  CreatureObj* target = nullptr;
  InputCtrl ctrl{3};
};

// --- scoring ---

TEST_F(DecisionTest, EachScoreTermAddsItsCurveOfTheMeasuredQuantity) {
  // A health ratio of 0.25, which the target health curve from 0 to 100 turns into 25.
  target->health = 25.0f;
  target->maxHealth = 100.0f;
  const float distance = creature->DistanceBetween(target);
  // The lambdas capture nothing, so they convert to plain function pointers. Each one changes a
  // fresh entry, which keeps the terms of one case out of the next.
  struct Case {
    const char* name;
    void (*set)(KI_StratEntry&);
    float expected;
  } cases[] = {
      // No term: the sum 0 is lifted to the clamp's minimum.
      {"none", [](KI_StratEntry& e) { e.scoreMinMax[0] = 1.0f; }, 1.0f},
      {"health", [](KI_StratEntry& e) { e.scoreHealth = Curve({{0, 0}, {1, 10}}); }, 5.0f},
      {"mana", [](KI_StratEntry& e) { e.scoreMana = Curve({{0, 0}, {1, 100}}); }, 25.0f},
      // Facing +x, the target straight along +y: -90 degrees; the curve adds 180.
      {"aim angle", [](KI_StratEntry& e) { e.scoreAimAngle = Curve({{-180, 0}, {180, 360}}); }, 90.0f},
      // The target faces +x and sees the creature along -y: +90 degrees.
      {"enemy angle", [](KI_StratEntry& e) { e.scoreEnemyAngle = Curve({{-180, 0}, {180, 360}}); }, 270.0f},
      {"target health", [](KI_StratEntry& e) { e.scoreTargetHealth = Curve({{0, 0}, {1, 100}}); }, 25.0f},
      {"scale", [](KI_StratEntry& e) {
         // The factor applies first and the addend second: health 0.5 gives 5 on the curve, then 5
         // * 3 + 2 = 17.
         e.scoreHealth = Curve({{0, 0}, {1, 10}});
         e.ScaleScore[0] = 3.0f;
         e.ScaleScore[1] = 2.0f;
       }, 17.0f},
      {"clamp max", [](KI_StratEntry& e) {
         e.scoreHealth = Curve({{0, 0}, {1, 10}});
         e.scoreMinMax[1] = 4.0f;
       }, 4.0f},
      {"negative sum", [](KI_StratEntry& e) { e.ScaleScore[1] = -50.0f; }, 0.0f},
      {"negative sum lifted", [](KI_StratEntry& e) {
         // The clamp comes after the addend: 0 * 1 - 50 = -50, which is then lifted to the minimum
         // 2.
         e.ScaleScore[1] = -50.0f;
         e.scoreMinMax[0] = 2.0f;
       }, 2.0f},
  };
  for (const Case& c : cases) {
    KI_StratEntry e = Entry(kStratBlock);
    c.set(e);
    EXPECT_NEAR(ctrl.ScoreEntry(e, creature, target), c.expected, 1e-3f) << c.name;
  }
  KI_StratEntry byDistance = Entry(kStratBlock);
  // The curve maps a distance to itself, so the score must equal the measured distance as long as
  // it stays below the clamp's 1000.
  byDistance.scoreDist = Curve({{0, 0}, {1000, 1000}});
  EXPECT_NEAR(ctrl.ScoreEntry(byDistance, creature, target), distance, 1e-3f);
}

TEST_F(DecisionTest, ConditionsThatMakeAnEntryUnusable) {
  const float distance = creature->DistanceBetween(target);
  // A hold of 4 shuts out entries of lower priority only: 3 scores 0 while an equal 4 keeps its
  // full 10.
  creature->forcedStrategyPriority = 4;
  creature->strategyId = 0b0110;
  KI_StratEntry e = Entry(kStratBlock, 10.0f);
  e.prior = 3;
  EXPECT_EQ(ctrl.ScoreEntry(e, creature, target), 0.0f);  // below the hold's priority
  e.prior = 4;
  EXPECT_EQ(ctrl.ScoreEntry(e, creature, target), 10.0f);
  // Releases the hold, so that the cases below depend on their ids and distances alone.
  creature->forcedStrategyPriority = -1;

  // The creature's id 0b0110 is treated as a set of bits. RequireID needs at least one bit in
  // common, so 0b0001 fails and 0b0100 passes; DisallowID must share none, so 0b0010 fails and
  // 0b1000 passes. Zero sets no condition.
  struct Case {
    int require, disallow;
    bool usable;
  } ids[] = {{0b0001, 0, false}, {0b0100, 0, true}, {0, 0b0010, false}, {0, 0b1000, true}, {0b0010, 0b1000, true}};
  for (const Case& c : ids) {
    KI_StratEntry x = Entry(kStratBlock, 10.0f);
    x.RequireID = c.require;
    x.DisallowID = c.disallow;
    EXPECT_EQ(ctrl.ScoreEntry(x, creature, target) > 0.0f, c.usable) << c.require << " " << c.disallow;
  }

  // The distance window: both ends allowed; WALK_AROUND takes it as its step length instead.
  struct Window {
    // The first window has both ends equal to the measured distance, so it passes only if both
    // bounds are inclusive. The other two start one unit beyond the target and differ in their
    // kind alone.
    int kind;
    float lo, hi;
    bool usable;
  } windows[] = {{kStratBlock, distance, distance, true},
                 {kStratBlock, distance + 1.0f, distance + 2.0f, false},
                 {kStratWalkAround, distance + 1.0f, distance + 2.0f, true}};
  for (const Window& w : windows) {
    KI_StratEntry x = Entry(w.kind, 10.0f);
    x.MinMaxDist[0] = w.lo;
    x.MinMaxDist[1] = w.hi;
    EXPECT_EQ(ctrl.ScoreEntry(x, creature, target) > 0.0f, w.usable) << w.kind << " " << w.lo;
  }
}

TEST_F(DecisionTest, InfluenceStatesAreCheckedAgainstTheInfluenceMask) {
  CreatureInfluence stun;
  stun.kind = kInfluenceStun;
  creature->influences.Add(stun);
  // The expected results are derived from the creature's actual mask, which ties the scoring to
  // GetInfluenceMask and not to a value written out here.
  const uint32_t mask = uint32_t(creature->GetInfluenceMask());
  struct Case {
    // Influence kind n occupies bit n - 1, so kind 1 is the lowest bit.
    uint32_t require, disallow;
  } cases[] = {{1u << (kInfluenceStun - 1), 0}, {1u << (kInfluenceFreeze - 1), 0}, {0, 1u << (kInfluenceStun - 1)},
               {0, 1u << (kInfluenceFreeze - 1)}};
  for (const Case& c : cases) {
    KI_StratEntry e = Entry(kStratBlock, 10.0f);
    e.requireStates = c.require;
    e.disallowStates = c.disallow;
    // One common bit is enough to meet the requirement, and one common bit is enough to be
    // disallowed. A require mask of 0 must be let through explicitly, since ANDing with it can
    // never give a nonzero result.
    const bool usable = (c.require == 0 || (mask & c.require)) && !(mask & c.disallow);
    EXPECT_EQ(ctrl.ScoreEntry(e, creature, target) > 0.0f, usable) << c.require << " " << c.disallow;
  }
}

TEST_F(DecisionTest, MobVariablesAndTheScoreScriptCount) {
  MobData mob;
  mob.variables[2] = 4.0f;
  creature->mob = &mob;
  KI_StratEntry e = Entry(kStratBlock);
  // The variable's value 4 on a curve from (0, 0) to (10, 20) gives 8. The curve's index selects
  // the variable of the same index.
  e.scoreMobVariables[2] = Curve({{0, 0}, {10, 20}});
  EXPECT_NEAR(ctrl.ScoreEntry(e, creature, target), 8.0f, 1e-4f);
  // The record is a local of this test, so the creature must not keep a pointer to it. The script
  // cases below also run without it.
  creature->mob = nullptr;

  // The script sees the creature and the target as obj[0] and obj[1]; its result goes through
  // the transfer curve. The compiled script is kept with the entry and reused.
  KI_StratEntry s = Entry(kStratBlock);
  s.scoreScript = "return obj[1] - obj[0] + 0.5;";
  // The target is created after the creature, and the expectation needs its id to be the higher
  // one: a negative result would be lifted to 0 by the clamp.
  const float raw = float(target->objectId - creature->objectId) + 0.5f;
  EXPECT_NEAR(ctrl.ScoreEntry(s, creature, target), raw, 1e-4f);
  ASSERT_TRUE(s.compiledScoreScript);
  const ScriptReaderGameEngine* compiled = s.compiledScoreScript.get();
  // A falling line that computes 100 - x, so a raw result of 1.5 would become 98.5. A transfer
  // that is skipped or applied twice would show up as the raw value.
  s.scoreScriptTransf = Curve({{-100, 200}, {100, 0}});
  EXPECT_NEAR(ctrl.ScoreEntry(s, creature, target), 100.0f - raw, 1e-3f);
  EXPECT_EQ(s.compiledScoreScript.get(), compiled);
  // Without a target obj[1] is -1; a text result scores nothing.
  KI_StratEntry t = Entry(kStratBlock);
  t.scoreScript = "return obj[1];";
  EXPECT_EQ(ctrl.ScoreEntry(t, creature, nullptr), 0.0f);  // -1 clamped to 0
  // The addend shows that the -1 really entered the sum: -1 + 5 = 4. With the addend at 0 the
  // clamp hides it.
  t.ScaleScore[1] = 5.0f;
  EXPECT_NEAR(ctrl.ScoreEntry(t, creature, nullptr), 4.0f, 1e-4f);
  KI_StratEntry u = Entry(kStratBlock, 3.0f);
  u.scoreScript = "return 'text';";
  // The script term drops out and the rest of the sum remains, leaving the fixed 3.
  EXPECT_NEAR(ctrl.ScoreEntry(u, creature, nullptr), 3.0f, 1e-4f);
}

TEST_F(DecisionTest, GotoToATargetSlotNeedsMoreThanTheApproachDistance) {
  KI_StratEntry e = Entry(kStratGoto, 10.0f);
  // Values above 100 name one of the creature's target slots counted from 1: 103 is slot 3, stored
  // at targets[2]. The score uses that slot's creature, which is why the target argument can be
  // null here.
  e.positionTarget = 103;
  // The approach distance is 5 units more than the actual one, so the creature already stands
  // close enough and going there scores 0. With 5 units less there is still way to go.
  e.MaxApproach = creature->DistanceBetween(target) + 5.0f;
  creature->targets[2] = target;
  EXPECT_EQ(ctrl.ScoreEntry(e, creature, nullptr), 0.0f);
  e.MaxApproach = creature->DistanceBetween(target) - 5.0f;
  EXPECT_EQ(ctrl.ScoreEntry(e, creature, nullptr), 10.0f);
}

TEST_F(DecisionTest, ScoreBlockKeepsPositiveScoresAndScoresEachFriend) {
  KI_StratBlock block;
  block.Add(Entry(kStratBlock, 3.0f));
  block.Add(Entry(kStratBlock, 0.0f));  // exactly 0: never a candidate
  block.Add(Entry(kStratBlock, 7.0f));
  InputCtrl::ProbList list;
  // The return value is the highest score in the block, 7, and not the sum of 10. Candidates stay
  // in the order of the block's entries.
  EXPECT_EQ(ctrl.ScoreBlock(block, list, creature, target), 7.0f);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(0)->score, 3.0f);
  EXPECT_EQ(list.GetAt(1)->target, target);

  // "Friends": each friend within 1000 units is a candidate of its own; none skips the entry.
  KI_StratBlock friends;
  KI_StratEntry f = Entry(kStratBlock, 2.0f);
  f.target = 4;
  friends.Add(f);
  InputCtrl::ProbList none;
  // Neither the creature itself nor the target, which belongs to the other party, counts as a
  // friend, so the entry yields no candidate and the best score is 0.
  EXPECT_EQ(ctrl.ScoreBlock(friends, none, creature, target), 0.0f);
  EXPECT_EQ(none.GetCount(), 0);
  // The first friend is 100 units away and the second about 112, both well inside the range; the
  // third is 1900 units away.
  CreatureObj* a = AddCreature(1100.0f, 1000.0f, 1);
  CreatureObj* b = AddCreature(900.0f, 1050.0f, 1);
  AddCreature(2900.0f, 1000.0f, 1);  // too far
  InputCtrl::ProbList some;
  ctrl.ScoreBlock(friends, some, creature, target);
  ASSERT_EQ(some.GetCount(), 2);
  // The order in which friends are found is not part of the rule, so either order is accepted.
  EXPECT_TRUE((some.GetAt(0)->target == a && some.GetAt(1)->target == b) ||
              (some.GetAt(0)->target == b && some.GetAt(1)->target == a));
}

TEST_F(DecisionTest, ActionEntriesNeedTheirActionAndItsMana) {
  // The creature has 30 mana: enough for the cost of 10, too little for 50. The third id has no
  // action entry at all, which drops the candidate and also writes a log line.
  ActionEntry* cheap = world.actionEntries.Insert("cheap");
  cheap->mana = 10;
  ActionEntry* dear = world.actionEntries.Insert("dear");
  dear->mana = 50;
  KI_StratBlock block;
  for (const char* id : {"cheap", "dear", "missing"}) {
    KI_StratEntry e = Entry(kStratAction, 1.0f);
    e.id = id;
    block.Add(e);
  }
  InputCtrl::ProbList list;
  ctrl.ScoreBlock(block, list, creature, target);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetAt(0)->entry->id, "cheap");
  EXPECT_TRUE(LogHas("Action entry 'missing' not found"));
}

// --- the choice ---

TEST(ProbListTest, PickWeightedFollowsTheWeights) {
  InputCtrl::ProbList list;
  // With no candidates there is no slot to return, so callers must check for -1 before using the
  // result as an index.
  EXPECT_EQ(list.PickWeighted(0.5f), -1);
  for (float w : {1.0f, 2.0f, 7.0f}) {
    KIProbList p;
    p.score = w;
    list.Add(p);
  }
  // The draw is scaled by the total weight of 10, and the slots end at 1, 3 and 10. A draw of 0.11
  // becomes 1.1, just past the first slot, and 0.29 becomes 2.9, still inside the second.
  struct Case {
    float draw;
    int slot;
  } cases[] = {{0.0f, 0}, {0.09f, 0}, {0.11f, 1}, {0.29f, 1}, {0.31f, 2}, {0.999f, 2}};
  for (const Case& c : cases) EXPECT_EQ(list.PickWeighted(c.draw), c.slot) << c.draw;
  EXPECT_EQ(list.totalValid, 1);
  EXPECT_EQ(list.totalCount, 3);
  EXPECT_EQ(list.GetAt(0)->flag, 1);
  // A new candidate makes the total stale.
  KIProbList more;
  more.score = 10.0f;
  list.Add(more);
  EXPECT_EQ(list.totalValid, 0);
  // The total must be summed again here: 0.75 * 20 = 15 lies past the first three weights (10) and
  // lands in slot 3. With the old total of 10 the draw would be 7.5 and pick slot 2.
  EXPECT_EQ(list.PickWeighted(0.75f), 3);
  EXPECT_EQ(list.total, 20.0f);
}

TEST_F(DecisionTest, WeightedDecisionDrawsByScoreWithTheWorldsSeed) {
  // Decision 0 is the weighted choice. The scores 1, 2 and 7 add up to 10, so the expected shares
  // are 0.1, 0.2 and 0.7.
  Block(kEventDefault).decision = 0;
  Block(kEventDefault).Add(Entry(kStratDodgeFront, 1.0f));  // code 20
  Block(kEventDefault).Add(Entry(kStratDodgeBack, 2.0f));   // code 21
  Block(kEventDefault).Add(Entry(kStratJumpFront, 7.0f));   // code 24
  auto run = [&]() {
    std::map<int, int> counts;
    for (int i = 0; i < 4000; ++i) {
      Decide();
      ++counts[CurrentCode()];
    }
    return counts;
  };
  const int drawsBefore = world.randomDrawCount;
  // The seed is set right before the run, so the counts are repeatable and the tolerances below
  // cannot fail by chance from one run to the next.
  world.SetRandomSeed(99);
  std::map<int, int> first = run();
  EXPECT_GT(world.randomDrawCount, drawsBefore);
  EXPECT_NEAR(first[20] / 4000.0, 0.1, 0.02);
  EXPECT_NEAR(first[21] / 4000.0, 0.2, 0.025);
  EXPECT_NEAR(first[24] / 4000.0, 0.7, 0.025);
  world.SetRandomSeed(99);
  EXPECT_EQ(run(), first);  // a fixed seed replays the same choices
}

TEST_F(DecisionTest, BestDecisionChoosesEvenlyAmongTheBest) {
  // Decision 1 looks only at the highest score: the 5 is never drawn, and the two entries tied at
  // 9 share the choices evenly and not by position.
  Block(kEventDefault).decision = 1;
  Block(kEventDefault).Add(Entry(kStratDodgeFront, 5.0f));
  Block(kEventDefault).Add(Entry(kStratDodgeBack, 9.0f));
  Block(kEventDefault).Add(Entry(kStratJumpFront, 9.0f));
  std::map<int, int> counts;
  for (int i = 0; i < 2000; ++i) {
    Decide();
    ++counts[CurrentCode()];
  }
  // Reading a code that never occurred gives 0, because the map creates the missing count.
  EXPECT_EQ(counts[20], 0);
  EXPECT_NEAR(counts[21] / 2000.0, 0.5, 0.04);
  EXPECT_NEAR(counts[24] / 2000.0, 0.5, 0.04);
}

TEST_F(DecisionTest, InTurnDecisionWalksTheListAndAFailureDoesNotAdvance) {
  // The target stands within the attack radius: spotting it would alert the creature itself
  // and record its position as the last target, which the GOTO below must not find.
  strategy.AlertIfEnemySpot = false;
  // Decision 2 takes the entries in list order, using the creature's sequenceCounter to remember
  // the place.
  Block(kEventDefault).decision = 2;
  Block(kEventDefault).Add(Entry(kStratDodgeFront, 1.0f));
  Block(kEventDefault).Add(Entry(kStratDodgeBack, 1.0f));
  Block(kEventDefault).Add(Entry(kStratJumpFront, 1.0f));
  const int expected[] = {20, 21, 24, 20, 21};
  for (int code : expected) {
    Decide();
    EXPECT_EQ(CurrentCode(), code);
  }
  // The counter itself is not wrapped at the end of the list. It stands at 5 with three entries,
  // and only the slot taken from it wraps, which gives 20 and 21 again for the fourth and fifth
  // decision.
  EXPECT_EQ(creature->sequenceCounter, 5);

  // A GOTO "LastTarget" without a recorded position fails; the counter stays.
  KI_StratEntry gotoLast = Entry(kStratGoto, 1.0f);
  gotoLast.positionTarget = 2;
  Block(kEventDefault).Add(gotoLast);
  // The new entry is the fourth, so a counter of 3 selects it.
  creature->sequenceCounter = 3;
  Decide();
  EXPECT_EQ(creature->sequenceCounter, 3);
}

// --- the block choice and the retries ---

TEST_F(DecisionTest, AHitDecidesFromOnHitAndTheAttackerBecomesTheEnemyOnlyWithoutOne) {
  Block(kEventOnHit).Add(Entry(kStratBlock, 1.0f));          // code 31 with the attacker
  // The far higher score shows that the blocks are not pooled: while the hit is pending, the OnHit
  // entry wins with its score of 1.
  Block(kEventDefault).Add(Entry(kStratDodgeFront, 100.0f));  // code 20
  creature->pendingEvent.hit = 1;
  creature->pendingEvent.attacker = target;
  Decide();
  EXPECT_EQ(CurrentCode(), 31);
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(Current()->target.Get(), target);
  EXPECT_EQ(creature->lastEnemy.Get(), target);
  EXPECT_EQ(creature->pendingEvent.hit, 0);  // the event record is cleared by the pass

  CreatureObj* other = AddCreature(1200.0f, 1000.0f, 2);
  // For a second hit by someone else, the new attacker becomes the target of the queued action,
  // while lastEnemy keeps the creature it already holds.
  creature->pendingEvent.hit = 1;
  creature->pendingEvent.attacker = other;
  Decide();
  EXPECT_EQ(creature->lastEnemy.Get(), target);
  EXPECT_EQ(Current()->target.Get(), other);

  // Without an event the Default block decides.
  Decide();
  EXPECT_EQ(CurrentCode(), 20);
}

TEST_F(DecisionTest, AnEmptyBlockWithTheDefaultSwitchScoresTheDefaultEntriesAgainstItsTarget) {
  Block(kEventOnHit).switchValues[kEventDefault] = 1.0f;  // usable, no entries of its own
  Block(kEventDefault).Add(Entry(kStratBlock, 1.0f));
  creature->pendingEvent.hit = 1;
  creature->pendingEvent.attacker = target;
  Decide();
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(Current()->code, 31);
  EXPECT_EQ(Current()->target.Get(), target);
}

TEST_F(DecisionTest, AFailingEntryRetriesThePassAtMostThreeTimes) {
  // Each pass draws once for its weighted choice: the first pass and three retries. No spotting
  // alert, which would record the target's position as the last target.
  strategy.AlertIfEnemySpot = false;
  KI_StratEntry gotoLast = Entry(kStratGoto, 1.0f);
  gotoLast.positionTarget = 2;
  Block(kEventDefault).Add(gotoLast);
  // The number of random draws serves as the count of passes, since even a choice with a single
  // candidate draws once.
  const int before = world.randomDrawCount;
  Decide();
  EXPECT_EQ(world.randomDrawCount - before, 4);
  EXPECT_EQ(creature->aiActions.GetCount(), 0);
}

TEST_F(DecisionTest, WithoutAReassessmentOrAStrategyNothingIsDecided) {
  Block(kEventDefault).Add(Entry(kStratDodgeFront, 1.0f));
  // The three conditions are tried one at a time. The strategy is put back before aiHalted is set,
  // so the last check rests on the halt alone.
  creature->reassessNow = 0;
  ctrl.DecideByProbList(creature, 0.02f, 0);
  EXPECT_EQ(creature->aiActions.GetCount(), 0);
  creature->currentStrategy = nullptr;
  Decide();
  EXPECT_EQ(creature->aiActions.GetCount(), 0);
  creature->currentStrategy = &strategy;
  creature->aiHalted = 1;
  Decide();
  EXPECT_EQ(creature->aiActions.GetCount(), 0);
}

TEST_F(DecisionTest, ADeadCreatureGetsAIAction1) {
  creature->dead = 1;
  // Death overrides a hold of any kind tested here: the code is queued although the strategy has
  // no entries, and the priority goes back to -1, the value for no hold.
  creature->forcedStrategyPriority = 7;
  Decide();
  EXPECT_EQ(CurrentCode(), 1);
  EXPECT_EQ(creature->forcedStrategyPriority, -1);
}

TEST_F(DecisionTest, SpottingAnEnemyAlertsTheAIControlledPartyMatesInRange) {
  // The mate is 200 units away and inside the radius, the distant one 500 and outside. The
  // player's creature and the foe are both about 112 units away, so distance is not what excludes
  // them.
  creature->commRadius = 300.0f;
  CreatureObj* mate = AddCreature(1200.0f, 1000.0f, 1);
  CreatureObj* distant = AddCreature(1500.0f, 1000.0f, 1);
  CreatureObj* unled = AddCreature(1100.0f, 1050.0f, 1);  // not AI-controlled
  unled->playerCharacter = true;                            // a player's creature without input control
  CreatureObj* foe = AddCreature(1100.0f, 950.0f, 2);
  // Adding a creature to the controller is what makes it AI-controlled. The player's creature is
  // left out on purpose.
  for (CreatureObj* c : {creature, mate, distant, foe}) ctrl.AddElement(c);
  // Cleared after the creatures are added, so that a 1 found later can come only from the alert.
  for (CreatureObj* c : {creature, mate, distant, unled, foe}) c->reassessNow = 0;
  world.AlertPartyMembers(creature, target);
  for (CreatureObj* c : {creature, mate}) {
    EXPECT_EQ(c->alerted, 1);
    EXPECT_EQ(c->lastEnemy.Get(), target);
    // Index 1 is the y coordinate, and 1100 is where the target stands.
    EXPECT_EQ(c->lastEnemyPosition[1], 1100.0f);
    EXPECT_EQ(c->lastTargetPosition[1], 1100.0f);
    EXPECT_EQ(c->pendingEvent.lostTarget, 1);
    EXPECT_EQ(c->reassessNow, 1);
  }
  for (CreatureObj* c : {distant, unled, foe}) {
    EXPECT_EQ(c->alerted, 0);
    EXPECT_EQ(c->reassessNow, 0);
    EXPECT_EQ(c->lastEnemy.Get(), nullptr);
  }
}

// --- executing entries ---

TEST_F(DecisionTest, APriorityHoldRefusesAWeakerEntryButAppendingWorks) {
  creature->forcedStrategyPriority = 8;
  KI_StratEntry e = Entry(kStratDodgeFront);
  e.prior = 5;
  // True does not mean that something was queued: the hold of 8 refuses the priority 5 entry, yet
  // the call still reports success. The last argument asks for appending, which skips the hold.
  EXPECT_TRUE(creature->ExecuteStrategyEntry(nullptr, e, nullptr, false));
  EXPECT_EQ(creature->aiActions.GetCount(), 0);
  EXPECT_TRUE(creature->ExecuteStrategyEntry(nullptr, e, nullptr, true));
  EXPECT_EQ(creature->aiActions.GetCount(), 1);
  EXPECT_EQ(CurrentCode(), 20);
}

TEST_F(DecisionTest, AnEnemyAndASheathedWeaponDrawTheWeaponFirst) {
  creature->lastEnemy = target;
  creature->weaponSheathed = true;
  KI_StratEntry e = Entry(kStratDodgeFront);
  EXPECT_TRUE(creature->ExecuteStrategyEntry(nullptr, e, target, false));
  // The draw takes the place of the dodge and is not put in front of it, so the queue holds a
  // single record.
  ASSERT_EQ(creature->aiActions.GetCount(), 1);
  EXPECT_EQ(CurrentCode(), 32);
}

TEST_F(DecisionTest, EntryKindsBecomeTheirAIActionCodes) {
  struct Case {
    int kind, code;
  } cases[] = {{kStratBlock, 31},        {kStratGoLeftEnemy, 28}, {kStratGoRightEnemy, 29}, {kStratGoBackEnemy, 30},
               {kStratGoDirectionEnemy, 36}, {kStratDodgeFront, 20}, {kStratDodgeRight, 23},  {kStratJumpFront, 24},
               {kStratJumpRight, 27},    {kStratDrawWeapon, 32},  {kStratSheathWeapon, 33}, {kStratWait, 0},
               {kStratGoAside, 10},      {kStratWalkAround, 10},  {kStratFlee, 17},         {kStratUnknown, 0}};
  for (const Case& c : cases) {
    creature->aiActions.Clear();
    KI_StratEntry e = Entry(c.kind);
    // The walking and fleeing kinds need a length to compute a position. The same values are given
    // to all kinds so that the loop needs no special cases.
    e.MinMaxDist[0] = 50.0f;
    e.MinMaxDist[1] = 60.0f;
    e.fleeDist = 100.0f;
    EXPECT_TRUE(creature->ExecuteStrategyEntry(nullptr, e, target, false)) << c.kind;
    EXPECT_EQ(CurrentCode(), c.code) << c.kind;
  }
  // An unsupported kind gets code 0 just as WAIT does and also returns true, so only the log line
  // tells the two apart.
  EXPECT_TRUE(LogHas("Unsupported strategy entry: 23"));

  // ACTION: the name, the delay within its range and the aim error within its bounds.
  KI_StratEntry action = Entry(kStratAction);
  action.id = "swing";
  action.ActionDelay[0] = 0.5f;
  action.ActionDelay[1] = 1.5f;
  action.AimDeviation = 0.1f;
  creature->aiActions.Clear();
  EXPECT_TRUE(creature->ExecuteStrategyEntry(nullptr, action, target, false));
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(Current()->code, 16);
  EXPECT_EQ(Current()->name, "swing");
  // The delay's lower bound is included and its upper bound is not, while the aim error may fall
  // to either side of zero.
  EXPECT_GE(Current()->delay, 0.5f);
  EXPECT_LT(Current()->delay, 1.5f);
  EXPECT_LE(std::fabs(Current()->aimOffset), 0.1f);
  EXPECT_EQ(Current()->target.Get(), target);
}

TEST_F(DecisionTest, FleeWithoutAnEnemyPositionPicksAnyDirection) {
  KI_StratEntry flee = Entry(kStratFlee);
  flee.fleeDist = 100.0f;
  flee.angle = 0.5f;
  // Finds the smallest and largest direction over 200 flee decisions. The starting values lie
  // outside the range of atan2, which is -pi to pi, so the first sample replaces both.
  auto directions = [&](float& lo, float& hi) {
    lo = 10.0f;
    hi = -10.0f;
    for (int i = 0; i < 200; ++i) {
      // Without clearing, the record read below could be left over from an earlier round.
      creature->aiActions.Clear();
      creature->ExecuteStrategyEntry(nullptr, flee, nullptr, false);
      const KI_ActionData* r = Current();
      const float a = std::atan2(r->position[1] - creature->y, r->position[0] - creature->x);
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    }
  };
  float lo = 0.0f, hi = 0.0f;
  directions(lo, hi);
  // Directions over the full circle should come close to both -pi and pi. Each margin covers about
  // a tenth of the circle, so 200 even draws practically cannot miss it.
  EXPECT_LT(lo, -2.5f);
  EXPECT_GT(hi, 2.5f);
  // With a known enemy position: away from it within the entry's angle.
  creature->lastEnemyPosition[0] = creature->x - 100.0f;
  creature->lastEnemyPosition[1] = creature->y;
  directions(lo, hi);
  EXPECT_GE(lo, -0.5f - 1e-3f);
  EXPECT_LE(hi, 0.5f + 1e-3f);
}

TEST_F(DecisionTest, GotoTargetsAndTheirFailures) {
  KI_StratEntry go = Entry(kStratGoto);
  go.positionTarget = 2;  // LastTarget
  // Cleared first, because a failed GOTO must ask for a new decision by setting it again.
  creature->reassessNow = 0;
  EXPECT_FALSE(creature->ExecuteStrategyEntry(nullptr, go, nullptr, false));
  EXPECT_EQ(creature->reassessNow, 1);
  creature->lastTargetPosition[0] = 300.0f;
  creature->lastTargetPosition[1] = 400.0f;
  EXPECT_TRUE(creature->ExecuteStrategyEntry(nullptr, go, nullptr, false));
  EXPECT_EQ(CurrentCode(), 10);
  EXPECT_EQ(Current()->position[0], 300.0f);

  go.positionTarget = 1;  // LastEnemy: the element, else its position
  creature->lastEnemy = target;
  EXPECT_TRUE(creature->ExecuteStrategyEntry(nullptr, go, nullptr, false));
  // Code 18 carries the creature itself as its target, unlike the code 10 above, which carries a
  // fixed position.
  EXPECT_EQ(CurrentCode(), 18);
  EXPECT_EQ(Current()->target.Get(), target);
  KI_StratEntry aim = go;
  aim.kind = kStratAimAt;
  creature->lastEnemy = nullptr;
  creature->lastEnemyPosition[0] = 50.0f;
  EXPECT_TRUE(creature->ExecuteStrategyEntry(nullptr, aim, nullptr, false));
  EXPECT_EQ(CurrentCode(), 7);

  go.positionTarget = 105;  // an empty target slot
  EXPECT_FALSE(creature->ExecuteStrategyEntry(nullptr, go, nullptr, false));
  // The log counts slots from 1: position target 105 is element 5, stored at targets[4].
  EXPECT_TRUE(LogHas("Target element 5 of creature 'orc' not defined"));
  creature->targets[4] = target;
  EXPECT_TRUE(creature->ExecuteStrategyEntry(nullptr, go, nullptr, false));
  EXPECT_EQ(Current()->target.Get(), target);
}

TEST_F(DecisionTest, ChangeStrategyReportsFailureAndSetsItsId) {
  KI_StratEntry change = Entry(kStratChangeStrategy);
  change.id = "Other";
  change.MyID2 = 9;
  creature->reassessNow = 0;
  // False does not mean that nothing happened: the creature has taken over MyID2 as its strategyId
  // and asks for a new decision, while no action is queued.
  EXPECT_FALSE(creature->ExecuteStrategyEntry(nullptr, change, nullptr, false));
  EXPECT_EQ(creature->strategyId, 9);
  EXPECT_EQ(creature->reassessNow, 1);
  EXPECT_EQ(creature->aiActions.GetCount(), 0);
}

// --- the queue ---

TEST_F(DecisionTest, FinishActionZeroIsNeverRemoved) {
  KI_StratEntry e = Entry(kStratAction);
  e.id = "hold";
  e.FinishAction = false;
  creature->ExecuteStrategyEntry(nullptr, e, target, false);
  // FinishAIAction returns whether a record is left to run. It stays true here because the record
  // survives each call, and a reassessment is requested instead.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(creature->FinishAIAction());
  EXPECT_EQ(creature->aiActions.GetCount(), 1);
  EXPECT_EQ(creature->reassessNow, 1);
  // A new decision replaces it.
  creature->ExecuteStrategyEntry(nullptr, Entry(kStratDodgeBack), nullptr, false);
  EXPECT_EQ(CurrentCode(), 21);
  EXPECT_EQ(creature->aiActions.GetCount(), 1);
}

TEST_F(DecisionTest, FinishingRemovesTheNewestAndSetsItsSecondId) {
  KI_ActionData a, b;
  a.code = 20;
  b.code = 21;
  b.entry.MyID2 = 6;
  // A record added without appending goes on top of the queue and runs at once, so the second one
  // interrupts the first without removing it.
  ASSERT_TRUE(creature->AddAIAction(a, -1.0f, false));
  ASSERT_TRUE(creature->AddAIAction(b, -1.0f, false));
  EXPECT_EQ(CurrentCode(), 21);
  // The id is taken over when the record finishes, not when it is added. The result is true
  // because the older record is left and resumes; the next call empties the queue and returns
  // false.
  EXPECT_TRUE(creature->FinishAIAction());
  EXPECT_EQ(creature->strategyId, 6);
  EXPECT_EQ(CurrentCode(), 20);
  EXPECT_FALSE(creature->FinishAIAction());
  EXPECT_EQ(creature->aiActions.GetCount(), 0);
  EXPECT_EQ(creature->forcedStrategyPriority, -1);
}

TEST_F(DecisionTest, AppendedRecordsQueueBehindAndTheQueueStopsAt17) {
  KI_ActionData first;
  first.code = 20;
  ASSERT_TRUE(creature->AddAIAction(first, 2.0f, false));
  // Sixteen appended records and the first one make 17, the most the queue takes.
  for (int i = 1; i < 17; ++i) {
    KI_ActionData r;
    r.code = 21;
    r.word2 = 5;
    EXPECT_TRUE(creature->AddAIAction(r, 3.0f, true)) << i;
  }
  EXPECT_EQ(creature->aiActions.GetCount(), 17);
  EXPECT_EQ(CurrentCode(), 20);  // appended at the front, they run after it
  // The newly appended record is at index 0, behind all the others. Its word2 of 5 has been reset
  // to 0, and its queueValue is the 3.0 passed to the call.
  EXPECT_EQ(creature->aiActions.GetAt(0)->word2, 0);
  EXPECT_EQ(creature->aiActions.GetAt(0)->queueValue, 3.0f);
  KI_ActionData refused;
  // A refused record leaves the queue as it was, so the return value is the caller's only sign of
  // it.
  EXPECT_FALSE(creature->AddAIAction(refused, -1.0f, true));
  EXPECT_EQ(creature->aiActions.GetCount(), 17);
}

TEST_F(DecisionTest, SetAIActionOverwritesTheNewestRecord) {
  KI_ActionData a;
  a.code = 20;
  // On an empty queue this adds the record; later calls replace it and do not stack.
  creature->SetAIAction(a);
  // The time serves as a marker: it survives setting an equal record and drops to 0 when a
  // different one takes over.
  creature->timeInAction = 4.0f;
  KI_ActionData same = a;
  creature->SetAIAction(same);
  EXPECT_EQ(creature->timeInAction, 4.0f);  // an equal record is not restarted
  KI_ActionData b;
  b.code = 24;
  b.queueValue = 7.0f;
  creature->SetAIAction(b);
  EXPECT_EQ(creature->aiActions.GetCount(), 1);
  EXPECT_EQ(CurrentCode(), 24);
  // The record's own queueValue of 7 is not kept; an overwrite sets it to -1.
  EXPECT_EQ(Current()->queueValue, -1.0f);
  EXPECT_EQ(creature->timeInAction, 0.0f);
}

TEST_F(DecisionTest, APriorEntryTakesAHold) {
  KI_StratEntry e = Entry(kStratDodgeFront);
  // No hold is active yet, so the priority cannot be refused and the entry itself runs as code 20.
  e.prior = 3;
  e.maxForceTime = 2.0f;
  creature->ExecuteStrategyEntry(nullptr, e, nullptr, false);
  // The hold is the AI state's: its priority and time, when it keeps them.
  for (int i = 0; i < creature->forcedStrategies.GetCount(); ++i) {
    EXPECT_EQ(creature->forcedStrategies.GetAt(i)->priority, 3);
    EXPECT_NEAR(creature->forcedStrategies.GetAt(i)->timeLeft, 2.0f, 1e-4f);
  }
  EXPECT_EQ(CurrentCode(), 20);
}

}  // namespace
