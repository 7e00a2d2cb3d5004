// The AI action codes: what starting a record does to the creature's movement and action, and
// what the supervision of each code decides, with the stuck test and the attack cycle of
// approach, tease and attack.
#include <cmath>
#include <vector>

#include "WorldFixture.h"
#include "game/data/ActionEntry.h"
#include "world/creatures/InputCtrl.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDt = 0.05f;

class AIActionsTest : public AIWorldFixture {
 protected:
  // Makes the record the creature's current AI action.
  static KI_ActionData& Push(CreatureObj* c, const KI_ActionData& record) {
    c->aiActions.Add(record);
    return *c->aiActions.GetAt(c->aiActions.GetCount() - 1);
  }
  static KI_ActionData Record(int code, WorldElem* target = nullptr) {
    KI_ActionData r;
    r.code = code;
    r.target.Set(target);
    return r;
  }
  static KI_ActionData PointRecord(int code, float x, float y) {
    KI_ActionData r;
    r.code = code;
    r.position[0] = x;
    r.position[1] = y;
    r.positionGiven = true;
    return r;
  }
};

TEST_F(AIActionsTest, StartingEachCodeSetsItsMovement) {
  struct Case {
    int code;
    bool withTarget;
    bool positionGiven;
    int expectedMovement;
    bool expectTarget;     // the movement's target is the record's
    bool expectPoint;      // the movement's vector is the record's position
    bool expectApproach;   // approachDistance = "MaxApproach"
  };
  const std::vector<Case> cases = {
      {0, false, false, 0, false, false, false},  {1, false, false, 0, false, false, false},
      {2, false, false, 0, false, false, false},  {3, false, true, 5, false, true, false},
      {6, false, true, 5, false, true, false},    {7, false, true, 3, false, false, false},
      {8, true, false, 4, true, false, true},     {9, false, true, 5, false, true, false},
      {10, false, true, 5, false, true, false},   {11, false, true, 5, false, true, false},
      {12, false, false, 0, false, false, false}, {13, true, false, 4, true, false, true},
      {14, false, true, 5, false, true, false},   {16, true, false, 4, true, false, true},
      {16, false, true, 5, false, true, true},    {17, false, true, 5, false, true, false},
      {18, true, false, 4, true, false, true},    {19, true, false, 20, true, false, false},
      {28, true, false, 21, true, false, false},  {29, true, false, 22, true, false, false},
      {30, true, false, 23, true, false, false},  {34, true, false, 20, true, false, false},
      {35, false, false, 3, false, false, false}, {36, true, false, 26, true, false, false},
      {99, false, false, 0, false, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    CreatureObj* c = AddAICreature();
    WorldElem* t = AddElement(1300.0f, 1000.0f);
    c->actionState.movementCode = 25;
    c->restartAction = 1;
    KI_ActionData r = k.positionGiven ? PointRecord(k.code, 1200.0f, 900.0f) : Record(k.code, k.withTarget ? t : nullptr);
    r.entry.MaxApproach = 7.0f;
    r.zigZagAngle = 0.4f;
    r.zigZagValue = 90.0f;
    r.targetAngle = 1.25f;
    r.angle = 0.5f;
    Push(c, r);
    c->StartAIAction();
    EXPECT_EQ(c->restartAction, 0);
    EXPECT_EQ(c->actionState.movementCode, k.expectedMovement);
    EXPECT_EQ(c->moveTarget.Get(), k.expectTarget ? t : nullptr);
    if (k.expectPoint) {
      EXPECT_EQ(c->moveVector[0], 1200.0f);
      EXPECT_EQ(c->moveVector[1], 900.0f);
      // Only code 6 walks without the record's zig-zag.
      EXPECT_EQ(c->extraPair1[0], k.code == 6 ? 0.0f : 0.4f);
    }
    EXPECT_EQ(c->approachDistance, k.expectApproach ? 7.0f : -1.0f);
    if (k.code == 7) {
      EXPECT_NEAR(c->moveAngle, std::atan2(-100.0f, 200.0f), 1e-5f);
    } else if (k.code == 35) {
      EXPECT_EQ(c->moveAngle, 1.25f);
    } else if (k.code == 36) {
      EXPECT_EQ(c->moveAngle, 0.5f);
    }
    c->aiActions.Clear();
  }
  // An empty queue acts as code 0.
  CreatureObj* c = AddAICreature(2000.0f, 2000.0f);
  c->actionState.movementCode = 5;
  c->StartAIAction();
  EXPECT_EQ(c->actionState.movementCode, 0);
}

TEST_F(AIActionsTest, HeldCreaturesKeepTheirMovementAndAction) {
  CreatureObj* c = AddAICreature();
  WorldElem* t = AddElement(1300.0f, 1000.0f);
  // A forced movement keeps code 0 from stopping the creature; an action priority keeps the action.
  c->actionState.movementCode = 5;
  c->actionState.actionCode = 6;
  c->actionState.forcedMax1 = 1;
  c->actionState.forcedMax2 = 1;
  Push(c, Record(0));
  c->StartAIAction();
  EXPECT_EQ(c->actionState.movementCode, 5);
  EXPECT_EQ(c->actionState.actionCode, 6);
  // Going behind the enemy waits for the forced movement, and for an action entry that holds
  // the creature in place.
  c->aiActions.Clear();
  Push(c, Record(30, t));
  c->StartAIAction();
  EXPECT_EQ(c->actionState.movementCode, 5);
  ActionEntry rooted;
  rooted.CanMove = false;
  c->actionState.forcedMax1 = 0;
  c->actionState.actionEntry = &rooted;
  c->StartAIAction();
  EXPECT_EQ(c->actionState.movementCode, 5);
  rooted.CanMove = true;
  c->StartAIAction();
  EXPECT_EQ(c->actionState.movementCode, 23);
}

TEST_F(AIActionsTest, TheAttackStartsItsActionEntryAndFollowsFacesOrStands) {
  ActionEntry* swing = world.actionEntries.Insert("Swing");
  swing->CanRotate = true;
  swing->FreePoint = 0.0f;  // no lock after the start, so every restart below may move
  CreatureObj* c = AddAICreature();
  WorldElem* t = AddElement(1300.0f, 1000.0f);
  KI_ActionData r = Record(15, t);
  r.name = "Swing";
  Push(c, r);
  c->actionState.movementCode = 5;
  c->StartAIAction();
  EXPECT_EQ(c->actionState.actionCode, 6);
  EXPECT_EQ(c->actionState.movementCode, 20);
  c->actionState.followWhileAttacking = true;
  c->StartAIAction();
  EXPECT_EQ(c->actionState.movementCode, 4);
  EXPECT_EQ(c->actionState.actionCode, 6);
  // An entry that neither follows nor turns stops the creature; the attack still starts.
  c->actionState.followWhileAttacking = false;
  swing->CanRotate = false;
  c->StartAIAction();
  EXPECT_EQ(c->actionState.movementCode, 0);
  EXPECT_EQ(c->actionState.actionCode, 6);
  // An unknown entry is reported; the movement goes on without an action.
  c->aiActions.GetAt(0)->name = "Nothing";
  c->actionState.actionCode = -1;
  c->actionState.followWhileAttacking = true;
  c->StartAIAction();
  EXPECT_TRUE(LogHas("Action entry 'Nothing' not found"));
  EXPECT_EQ(c->actionState.actionCode, -1);
  EXPECT_EQ(c->actionState.movementCode, 4);
}

TEST_F(AIActionsTest, ApproachWithoutGoDoActionOnlyFaces) {
  CreatureObj* c = AddAICreature();
  WorldElem* t = AddElement(1300.0f, 1000.0f);
  KI_ActionData r = Record(16, t);
  r.entry.GoDoAction = false;
  Push(c, r);
  c->StartAIAction();
  EXPECT_EQ(c->actionState.movementCode, 20);
  EXPECT_EQ(c->moveTarget.Get(), t);
  c->aiActions.Clear();
  KI_ActionData p = PointRecord(16, 1000.0f, 1300.0f);
  p.entry.GoDoAction = false;
  Push(c, p);
  c->StartAIAction();
  EXPECT_EQ(c->actionState.movementCode, 3);
  EXPECT_NEAR(c->moveAngle, kPi / 2.0f, 1e-5f);
}

TEST_F(AIActionsTest, TheSupervisionOfEachCode) {
  enum Aim { kNone, kTarget, kPoint };
  using Setup = void (*)(CreatureObj* c, CreatureObj* t, InputCtrl& ctrl);
  struct Case {
    const char* what;
    int code;
    Aim aim;
    Vec2 point;
    Setup setup;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"wait", 0, kNone, {}, nullptr, true},
      {"aim at a point not faced", 7, kPoint, {1000, 1300}, nullptr, true},
      {"aim at a point faced", 7, kPoint, {1300, 1000}, nullptr, false},
      {"walk not there", 10, kPoint, {1300, 1000}, nullptr, true},
      {"walk within MaxApproach + 1.5", 10, kPoint, {1006, 1000}, nullptr, false},
      {"walk done", 10, kPoint, {1300, 1000}, [](CreatureObj* c, CreatureObj*, InputCtrl&) { c->movementDone = true; },
       false},
      {"back-off not there", 14, kPoint, {1300, 1000}, nullptr, true},
      {"back-off within the step radius", 14, kPoint, {1003, 1000},
       [](CreatureObj* c, CreatureObj*, InputCtrl&) { c->stepRadius = 4.0f; }, false},
      {"flee not there", 17, kPoint, {1300, 1000}, nullptr, true},
      {"flee there", 17, kPoint, {1000.5f, 1000}, nullptr, false},
      {"goto without a target", 18, kNone, {}, nullptr, false},
      {"goto far", 18, kTarget, {}, nullptr, true},
      {"goto touching the target", 18, kTarget, {},
       [](CreatureObj*, CreatureObj* t, InputCtrl&) { t->SetPos(1020.0f, 1000.0f); }, false},
      {"goto touching while walking at it", 18, kTarget, {},
       [](CreatureObj* c, CreatureObj* t, InputCtrl&) {
         t->SetPos(1020.0f, 1000.0f);
         c->moveVelocity[0] = 50.0f;
       },
       true},
      {"goto within MaxApproach of the rims", 18, kTarget, {},
       [](CreatureObj* c, CreatureObj* t, InputCtrl&) {
         t->SetPos(1036.0f, 1000.0f);
         c->radiusFlag = t->radiusFlag = 1;
       },
       false},
      {"go in a direction far", 36, kTarget, {}, nullptr, true},
      {"go in a direction without a target", 36, kNone, {}, nullptr, false},
      {"dodge", 20, kNone, {}, nullptr, false},
      {"dodge right", 23, kNone, {}, nullptr, false},
      {"jump", 24, kNone, {}, nullptr, false},
      {"jump right", 27, kNone, {}, nullptr, false},
      {"go left of a living target", 28, kTarget, {}, nullptr, true},
      {"go right of a dead target", 29, kTarget, {}, [](CreatureObj*, CreatureObj* t, InputCtrl&) { t->dead = 1; },
       false},
      {"go behind a living target", 30, kTarget, {}, nullptr, true},
      {"go behind, stuck at a half-second tick", 30, kTarget, {},
       [](CreatureObj* c, CreatureObj*, InputCtrl& ctrl) {
         ctrl.halfSecondTick = 1;
         c->lastPosition[0] = 1000.0f;
         c->lastPosition[1] = 1000.0f;
       },
       false},
      {"block", 31, kNone, {}, nullptr, true},
      {"draw while sheathed", 32, kNone, {}, nullptr, true},
      {"draw once drawn", 32, kNone, {}, [](CreatureObj* c, CreatureObj*, InputCtrl&) { c->weaponSheathed = false; },
       false},
      {"sheathe while drawn", 33, kNone, {},
       [](CreatureObj* c, CreatureObj*, InputCtrl&) { c->weaponSheathed = false; }, true},
      {"sheathe once sheathed", 33, kNone, {}, nullptr, false},
      {"face a target turned away", 34, kTarget, {}, [](CreatureObj* c, CreatureObj*, InputCtrl&) { c->SetAngle(1.0f); },
       true},
      {"face a target faced", 34, kTarget, {}, nullptr, false},
      {"face nothing", 34, kNone, {}, nullptr, false},
      {"turn back not there", 35, kNone, {}, [](CreatureObj* c, CreatureObj*, InputCtrl&) { c->SetAngle(1.0f); }, true},
      {"turn back there", 35, kNone, {}, nullptr, false},
      {"a code no entry produces", 12, kNone, {}, nullptr, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    SCOPED_TRACE(k.what);
    ai.halfSecondTick = 0;
    CreatureObj* c = AddAICreature();
    CreatureObj* t = AddCreature(1300.0f, 1000.0f, 2);
    KI_ActionData r = k.aim == kPoint ? PointRecord(k.code, k.point.x, k.point.y)
                                      : Record(k.code, k.aim == kTarget ? t : nullptr);
    Push(c, r);
    if (k.setup) k.setup(c, t, ai);
    c->timeInAction = 3.0f;
    EXPECT_EQ(ai.UpdateAIAction(c, kDt, 0), k.expected);
    if (k.code == 0 || (k.code >= 20 && k.code <= 27) || k.code >= 31) {
      EXPECT_EQ(c->timeInAction, k.code >= 34 ? 3.0f : 0.0f);
    }
    if ((k.code == 32 || k.code == 33) && k.expected) {
      EXPECT_EQ(c->restartAction, 1);
    }
    world.DelObj(c->objectId, true);
    world.DelObj(t->objectId, true);
  }
}

TEST_F(AIActionsTest, ADeadCreatureTurnsToTheDeathCodeAndAnEmptyQueueWaits) {
  CreatureObj* c = AddAICreature();
  c->timeInAction = 2.0f;
  EXPECT_TRUE(ai.UpdateAIAction(c, kDt, 0));
  EXPECT_EQ(c->timeInAction, 0.0f);
  Push(c, Record(20));
  c->dead = 1;
  EXPECT_TRUE(ai.UpdateAIAction(c, kDt, 0));
  EXPECT_TRUE(ai.UpdateAIAction(nullptr, kDt, 0));
}

TEST_F(AIActionsTest, AStuckWalkBacksOffOrAsksForAReassessment) {
  CreatureObj* c = AddAICreature();
  Push(c, PointRecord(10, 1300.0f, 1000.0f));
  c->lastPosition[0] = 999.0f;  // moved less than min(speed, 50) x 0.5 x 0.05 = 1.25
  c->lastPosition[1] = 1000.0f;
  c->lastAngle = 0.0f;
  // Only the half-second ticks of the first supervision of a step test.
  EXPECT_TRUE(ai.UpdateAIAction(c, kDt, 0));
  ai.halfSecondTick = 1;
  EXPECT_TRUE(ai.UpdateAIAction(c, kDt, 1));
  // With "FindBetterWay" the back-off is queued and a new decision is asked for at once.
  EXPECT_FALSE(ai.UpdateAIAction(c, kDt, 0));
  // Without it the creature reassesses and keeps walking.
  c->aiActions.Clear();
  KI_ActionData& again = Push(c, PointRecord(10, 1300.0f, 1000.0f));
  again.findBetterWay = false;
  c->reassessNow = 0;
  c->reassessTimer = 4.0f;
  EXPECT_TRUE(ai.UpdateAIAction(c, kDt, 0));
  EXPECT_EQ(c->reassessNow, 1);
  EXPECT_EQ(c->reassessTimer, 0.0f);
  // Moving or turning enough is not stuck.
  again.findBetterWay = true;
  c->lastPosition[0] = 998.0f;
  EXPECT_TRUE(ai.UpdateAIAction(c, kDt, 0));
  c->lastPosition[0] = 1000.0f;
  c->lastAngle = 0.2f;  // more than 5 x 0.5 x 0.05 = 0.125
  EXPECT_TRUE(ai.UpdateAIAction(c, kDt, 0));
}

TEST_F(AIActionsTest, ApproachingFollowsTheAimPointAndCountsTheDelayDown) {
  CreatureObj* c = AddAICreature();
  CreatureObj* t = AddCreature(1300.0f, 1000.0f, 2);
  t->SetAngle(kPi / 2.0f);
  KI_ActionData base = Record(16, t);
  base.targetPosOffset[0] = 10.0f;  // turned by the target's facing: +y
  base.entry.MaxAimAngle = 0.2f;
  base.delay = 0.08f;
  KI_ActionData& r = Push(c, base);
  // The distance to a target is the aim distance of the creatures' rims; this one is in reach
  // and faced, so the delay runs and then the attack starts.
  c->timeInAction = 1.0f;
  const bool first = ai.UpdateAIAction(c, kDt, 0);
  EXPECT_NEAR(r.position[0], 1300.0f, 1e-3f);
  EXPECT_NEAR(r.position[1], 1010.0f, 1e-3f);
  EXPECT_NEAR(c->lastTargetPosition[1], 1010.0f, 1e-3f);
  if (c->DistanceBetween(t) <= r.entry.StartEndAction[0]) {
    EXPECT_TRUE(first);
    EXPECT_EQ(c->timeInAction, 0.0f);
    EXPECT_NEAR(r.delay, 0.03f, 1e-6f);
    EXPECT_FALSE(ai.UpdateAIAction(c, kDt, 0));  // the code becomes 15
  }
  // A dead target makes the approach ask for a new decision without ending the record.
  c->aiActions.Clear();
  KI_ActionData& again = Push(c, base);
  again.delay = 10.0f;
  t->dead = 1;
  EXPECT_FALSE(ai.UpdateAIAction(c, kDt, 0));
  EXPECT_EQ(c->aiActions.GetCount(), 1);
  again.entry.AllowDeadTarget = true;
  EXPECT_TRUE(ai.UpdateAIAction(c, kDt, 0));
}

TEST_F(AIActionsTest, ApproachingAPointKeepsGoingUntilInReachAndAimed) {
  CreatureObj* c = AddAICreature();
  KI_ActionData& r = Push(c, PointRecord(16, 1030.0f, 1000.0f));
  r.delay = 0.08f;
  r.entry.MaxAimAngle = 0.2f;
  // 30 units away with the attack starting at 5: keep approaching, the delay waits.
  EXPECT_TRUE(ai.UpdateAIAction(c, kDt, 0));
  EXPECT_EQ(r.delay, 0.08f);
  // In reach but facing away: the aim test fails, keep approaching.
  r.position[0] = 1004.0f;
  c->SetAngle(kPi);
  EXPECT_TRUE(ai.UpdateAIAction(c, kDt, 0));
  EXPECT_EQ(r.delay, 0.08f);
  // Faced: the delay counts down and the attack starts.
  c->SetAngle(0.0f);
  EXPECT_TRUE(ai.UpdateAIAction(c, kDt, 0));
  EXPECT_NEAR(r.delay, 0.03f, 1e-6f);
  EXPECT_FALSE(ai.UpdateAIAction(c, kDt, 0));
  // "MaxAimAngle" 0 with an entry that needs aim approaches for ever.
  r.code = 16;
  r.delay = 0.0f;
  r.entry.MaxAimAngle = 0.0f;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(ai.UpdateAIAction(c, kDt, 0));
  EXPECT_EQ(r.delay, 0.0f);
  // An entry with the aim flag needs no aim.
  world.actionEntries.Insert("Zap")->AnyDirection = 1;
  r.code = 16;
  r.name = "Zap";
  c->SetAngle(kPi);
  EXPECT_FALSE(ai.UpdateAIAction(c, kDt, 0));
}

TEST_F(AIActionsTest, TeasingStartsAndEndsByChance) {
  CreatureObj* c = AddAICreature();
  // Inside "TeaseDist" with "TeaseProb" 2 the approach teases unless u <= dt / 2.
  int teased = 0;
  for (int i = 0; i < 1000; ++i) {
    c->aiActions.Clear();
    KI_ActionData& r = Push(c, PointRecord(16, 1030.0f, 1000.0f));
    r.entry.TeaseProb = 2.0f;
    r.entry.TeaseDist = 100.0f;
    r.delay = 10.0f;
    if (!ai.UpdateAIAction(c, kDt, 0)) ++teased;
  }
  EXPECT_GT(teased, 950);
  EXPECT_LT(teased, 1000);
  // Teasing ends with probability dt / 2 per step, and the record never teases again.
  int steps = 0, runs = 0;
  for (; runs < 200; ++runs) {
    c->aiActions.Clear();
    KI_ActionData& r = Push(c, PointRecord(19, 1030.0f, 1000.0f));
    r.entry.TeaseProb = 2.0f;
    r.entry.TeaseDist = 100.0f;
    r.delay = 10.0f;
    int n = 1;
    while (ai.UpdateAIAction(c, kDt, 0)) ++n;
    steps += n;
    EXPECT_EQ(r.entry.TeaseProb, 0.0f);
    r.code = 16;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(ai.UpdateAIAction(c, kDt, 0));
  }
  const float mean = float(steps) / float(runs);
  EXPECT_GT(mean, 30.0f);  // expected 1 / 0.025 = 40
  EXPECT_LT(mean, 52.0f);
  // Within reach of the attack teasing stops at once.
  c->aiActions.Clear();
  KI_ActionData& r = Push(c, PointRecord(19, 1003.0f, 1000.0f));
  r.entry.TeaseProb = 2.0f;
  EXPECT_FALSE(ai.UpdateAIAction(c, kDt, 0));
  EXPECT_EQ(r.entry.TeaseProb, 0.0f);
  // A dead target ends it.
  CreatureObj* t = AddCreature(1300.0f, 1000.0f, 2);
  t->dead = 1;
  c->aiActions.Clear();
  Push(c, Record(19, t)).entry.TeaseProb = 2.0f;
  EXPECT_FALSE(ai.UpdateAIAction(c, kDt, 0));
}

TEST_F(AIActionsTest, TheAttackGoesOnWhileAimedAndFallsBackToApproaching) {
  CreatureObj* c = AddAICreature();
  CreatureObj* t = AddCreature(1040.0f, 1000.0f, 2);
  KI_ActionData& r = Push(c, Record(15, t));
  r.entry.MaxAimAngle = 0.2f;
  r.entry.StartEndAction[1] = 1000.0f;
  c->timeInAction = 1.0f;
  EXPECT_TRUE(ai.UpdateAIAction(c, kDt, 0));
  EXPECT_EQ(c->timeInAction, 0.0f);
  EXPECT_EQ(r.position[0], 1040.0f);
  EXPECT_EQ(c->lastTargetPosition[0], 1040.0f);
  // Facing away fails the aim test: back to approaching with a reassessment.
  c->SetAngle(kPi);
  c->reassessNow = 0;
  EXPECT_FALSE(ai.UpdateAIAction(c, kDt, 0));
  EXPECT_EQ(c->reassessNow, 1);
  // An attack on a point goes on; one on a dead target ends.
  c->aiActions.Clear();
  Push(c, PointRecord(15, 2000.0f, 2000.0f));
  EXPECT_TRUE(ai.UpdateAIAction(c, kDt, 0));
  c->aiActions.Clear();
  Push(c, Record(15, t));
  t->dead = 1;
  EXPECT_FALSE(ai.UpdateAIAction(c, kDt, 0));
}

TEST_F(AIActionsTest, TurningToASpeaker) {
  CreatureObj* c = AddAICreature();
  CreatureObj* hero = AddCreature(1100.0f, 1000.0f, 0);
  c->SetAngle(0.75f);
  EXPECT_TRUE(c->TurnToSpeaker(true, hero, true, false));
  EXPECT_EQ(c->speakerSavedAngle, 0.75f);
  ASSERT_EQ(c->aiActions.GetCount(), 1);
  EXPECT_EQ(c->aiActions.GetAt(0)->code, 34);
  // The turn ends once the creature faces its partner; then it turns back.
  c->aiActions.Clear();
  EXPECT_TRUE(c->TurnToSpeaker(false, nullptr, false, true));
  ASSERT_EQ(c->aiActions.GetCount(), 1);
  EXPECT_EQ(c->aiActions.GetAt(0)->code, 35);
  EXPECT_EQ(c->aiActions.GetAt(0)->targetAngle, 0.75f);
  c->aiActions.Clear();
  EXPECT_FALSE(c->TurnToSpeaker(false, nullptr, false, false));
  // Busy creatures and creatures held by a movement priority of 100 do not turn.
  c->actionState.forcedMax1 = 100;
  EXPECT_FALSE(c->TurnToSpeaker(true, hero, false, false));
  EXPECT_FALSE(c->TurnToSpeaker(false, nullptr, false, true));
  c->actionState.forcedMax1 = 0;
  Push(c, Record(16, hero));
  EXPECT_FALSE(c->TurnToSpeaker(true, hero, false, false));
  // A player's creature is not AI-driven; its controller is stopped and started again.
  InputCtrl player(1);
  hero->playerCharacter = true;
  player.AddElement(hero);
  EXPECT_FALSE(hero->TurnToSpeaker(true, c, true, false));
  EXPECT_EQ(player.disableCount, 0);
  EXPECT_FALSE(LogHas("without prior Disable"));
}

}  // namespace
