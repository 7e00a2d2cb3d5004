// The creature's AI state on a small world: strategies and their id tags, forced strategies
// and actions, the AI action queue, the AI targets, the geometric helpers, the movement search
// among walls and the seeded reassessment timing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestSupport.h"
#include "WorldFixture.h"
#include "core/Error.h"
#include "world/creatures/CreatureObj.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Fixture for the tests below. WorldFixture supplies the world and its Add helpers. This class
// adds ways to fill the strategy table, to fill a creature's action queue and to time
// reassessments.
class AIStateTest : public WorldFixture {
 protected:
  // The name serves both as the table key and as the entry's own name field. The default
  // recalcTime of 1.5 equals the value ResetStrategyState restores, so a test that looks for that
  // reset has to pass another value.
  KI_Strategy* AddStrategy(const char* name, float recalcTime = 1.5f, int reassessPrior = 0) {
    KI_Strategy* s = world.strategyEntries.Insert(name);
    s->name = name;
    s->recalcTime = recalcTime;
    s->ReassessPrior = reassessPrior;
    return s;
  }
  // Adds a record to the queue and returns the queue's own slot rather than the local record, so
  // callers can go on changing the queued action through the reference. An id of -1 means the
  // action carries no strategy id tag.
  static KI_ActionData& Push(CreatureObj& c, int code = 16, int myId2 = -1) {
    KI_ActionData record;
    record.code = code;
    record.entry.MyID2 = myId2;
    return *c.aiActions.GetSlot(c.aiActions.Add(record));
  }
  // Steps the creature's reassessment timing from a fresh timer until it triggers; the time
  // of the trigger, or -1 when none came within the limit.
  static float FirstReassessment(CreatureObj& c, float dt, float limit) {
    // Flag and timer restart on each call, so repeated calls measure separate intervals.
    c.reassessNow = 0;
    c.reassessTimer = 0.0f;
    // t is the time after the step, so a trigger on the first step returns dt, not 0. When nothing
    // triggers, the -1 returned fails every lower bound the timing test checks.
    for (float t = dt; t <= limit; t += dt) {
      c.UpdateForcedStrategies(dt);
      if (c.reassessNow) return t;
    }
    return -1.0f;
  }
};

// --- strategy ----------------------------------------------------------------------------------

TEST_F(AIStateTest, SetStrategyByNameTakesTheStrategyAndRemembersItOnRequest) {
  KI_Strategy* guard = AddStrategy("Guard", 2.5f);
  CreatureObj* c = AddCreature(100, 100, 1);
  // A value other than 0, so the zero below shows that taking a strategy restarts the timer.
  c->reassessTimer = 3.0f;
  // The look-up ignores case. The creature's strategyName comes from the entry ("Guard"), not from
  // the argument.
  c->SetStrategyByName("guard", false);
  EXPECT_EQ(c->currentStrategy, guard);
  EXPECT_STREQ(c->strategyName.CStr(), "Guard");
  EXPECT_EQ(c->recalcTime, 2.5f);
  EXPECT_EQ(c->reassessTimer, 0.0f);
  EXPECT_TRUE(c->strategy.IsEmpty());
  // With the flag set, the name is remembered as the caller wrote it, in capitals, not as the
  // entry spells it.
  c->SetStrategyByName("GUARD", true);
  EXPECT_STREQ(c->strategy.CStr(), "GUARD");

  EXPECT_TRUE(Contains(ErrorOf([&] { c->SetStrategyByName("Nope", false); }), "Strategy entry 'Nope' not found"));
  // A null name is looked up as an empty one and gives the ordinary error.
  EXPECT_TRUE(Contains(ErrorOf([&] { c->SetStrategyByName(nullptr, false); }), "Strategy entry '' not found"));
  EXPECT_EQ(c->currentStrategy, guard);  // a failed look-up changes nothing
}

TEST_F(AIStateTest, StrategyIdsKeepThePreviousValue) {
  CreatureObj* c = AddCreature(0, 0, 1);
  c->SetStrategyID(5);
  // Setting the same id again must not shift it into previousStrategyId, which would then be 5
  // instead of 0.
  c->SetStrategyID(5);
  EXPECT_EQ(c->strategyId, 5);
  EXPECT_EQ(c->previousStrategyId, 0);
  c->SetStrategyID(7);
  EXPECT_EQ(c->previousStrategyId, 5);

  // From the newest action's "MyID2", only when it is 0 or more.
  Push(*c, 16, -1);
  c->SetStrategyIdFromAction();
  EXPECT_EQ(c->strategyId, 7);
  Push(*c, 16, 3);
  c->SetStrategyIdFromAction();
  EXPECT_EQ(c->strategyId, 3);
}

TEST_F(AIStateTest, StrategyIdSwitchesAtTheActionsFreePoint) {
  CreatureObj* c = AddCreature(0, 0, 1);
  ActionEntry* swing = world.actionEntries.Insert("Swing");
  swing->name = "Swing";
  // FreePoint is a fraction of the duration: 0.5 x 2 s puts the switch at 1 s.
  swing->duration = 2.0f;
  swing->FreePoint = 0.5f;
  Push(*c, 15, 9).name = "swing";
  // The running action is matched to the queued record, whose name "swing" differs from the
  // entry's only in case. The record supplies the id 9 to switch to.
  c->actionState.actionEntry = swing;
  c->actionState.actionTime = 0.5f;

  c->actionState.actionCode = 0;  // no attack action running
  // 0.5 + 0.6 = 1.1 s is already past the free point, so only the action code of 0 holds the
  // switch back.
  c->UpdateStrategyIdAtActionPoint(0.6f);
  EXPECT_EQ(c->strategyId, 0);
  c->actionState.actionCode = 6;
  c->UpdateStrategyIdAtActionPoint(0.4f);  // 0.9 s of the 1 s free point
  EXPECT_EQ(c->strategyId, 0);
  c->UpdateStrategyIdAtActionPoint(0.5f);
  EXPECT_EQ(c->strategyId, 9);

  // A free point at the action's end switches 0.01 s early.
  swing->FreePoint = 1.0f;
  // Clears the 9 set above, which would otherwise hide a switch that never happened.
  c->SetStrategyID(0);
  // The action ends at 2 s, so the early switch lies at 1.99 s: 1.985 falls just short of it and
  // 1.995 just past it. The step of 0 leaves actionTime alone to decide.
  c->actionState.actionTime = 1.985f;
  c->UpdateStrategyIdAtActionPoint(0.0f);
  EXPECT_EQ(c->strategyId, 0);
  c->actionState.actionTime = 1.995f;
  c->UpdateStrategyIdAtActionPoint(0.0f);
  EXPECT_EQ(c->strategyId, 9);
}

TEST_F(AIStateTest, ReassessmentRequestsRespectTheStrategysPriority) {
  CreatureObj* c = AddCreature(0, 0, 1);
  c->SetStrategy(AddStrategy("Stubborn", 1.5f, 5));
  // Flag and timer are set after SetStrategy, so whatever it leaves in them cannot affect the
  // checks.
  c->reassessNow = 0;
  c->reassessTimer = 1.0f;
  // 3 is below the strategy's priority 5, so the request changes neither flag nor timer. An equal
  // priority, as in the next request, is enough.
  c->RequestReassessment(3);
  EXPECT_EQ(c->reassessNow, 0);
  EXPECT_EQ(c->reassessTimer, 1.0f);
  c->RequestReassessment(5);
  EXPECT_EQ(c->reassessNow, 1);
  EXPECT_EQ(c->reassessTimer, 0.0f);
}

TEST_F(AIStateTest, AnAttackCountsOnlyWhenTheOnAttackedBlockIsUsed) {
  CreatureObj* c = AddCreature(0, 0, 1);
  WorldElem* attacker = AddElement(50, 0);
  KI_Strategy* s = AddStrategy("S");
  c->SetStrategy(s);
  c->reassessNow = 0;
  s->blocks[kEventOnAttacked].decision = 2;  // not a reason to use the block
  c->TriggerOnAttacked(attacker);
  EXPECT_EQ(c->pendingEvent.attacked, 0);
  EXPECT_EQ(c->reassessNow, 0);
  // A switch value under kEventDefault makes the block count as used, though its decision is still
  // 2. The same call then records the attacker and asks for a reassessment.
  s->blocks[kEventOnAttacked].switchValues[kEventDefault] = 1.0f;
  c->TriggerOnAttacked(attacker);
  EXPECT_EQ(c->pendingEvent.attacked, 1);
  EXPECT_EQ(c->pendingEvent.attacker.Get(), attacker);
  EXPECT_EQ(c->reassessNow, 1);
}

TEST_F(AIStateTest, ForcedStrategiesAndResets) {
  CreatureObj* c = AddCreature(0, 0, 1);
  // Holds of zero or negative length are dropped at once. A priority of -1 stands for no hold at
  // all.
  c->AddForcedStrategy(4, 0.0f);
  c->AddForcedStrategy(4, -1.0f);
  EXPECT_EQ(c->forcedStrategies.GetCount(), 0);
  EXPECT_EQ(c->forcedStrategyPriority, -1);
  c->AddForcedStrategy(4, 2.0f);
  c->AddForcedStrategy(7, 1.0f);
  c->AddForcedStrategy(2, 3.0f);
  // The priority is the highest among the holds, not that of the last one added.
  EXPECT_EQ(c->forcedStrategyPriority, 7);

  // The hold of priority 7 runs out first: the id tag comes from the action, a reassessment
  // is due, and the priority falls to the next hold.
  Push(*c, 16, 12);
  c->reassessNow = 0;
  // The step uses up the 1 s hold of priority 7 exactly, and a hold that reaches zero is removed.
  // Priority 4 keeps 1 s and priority 2 keeps 2 s.
  c->UpdateForcedStrategies(1.0f);
  EXPECT_EQ(c->forcedStrategies.GetCount(), 2);
  EXPECT_EQ(c->forcedStrategyPriority, 4);
  EXPECT_EQ(c->strategyId, 12);
  EXPECT_EQ(c->reassessNow, 1);

  c->aiCyclePos = 3;
  // Differs from the default of 1.5, so the check below can tell a kept value from a reset one.
  c->recalcTime = 4.0f;
  c->reassessTimer = 2.0f;
  c->ResetAIDecisions();
  EXPECT_EQ(c->forcedStrategyPriority, -1);
  EXPECT_EQ(c->reassessTimer, 0.0f);
  EXPECT_EQ(c->forcedStrategies.GetCount(), 0);
  EXPECT_EQ(c->aiActions.GetCount(), 0);
  EXPECT_EQ(c->aiCyclePos, 3);  // the partial reset keeps these
  EXPECT_EQ(c->recalcTime, 4.0f);

  // The strategy brings a recalcTime of 3, so the 1.5 checked below can only come from the reset.
  c->SetStrategy(AddStrategy("S", 3.0f));
  c->AddForcedStrategy(1, 5.0f);
  c->ResetStrategyState();
  EXPECT_EQ(c->recalcTime, 1.5f);
  EXPECT_EQ(c->currentStrategy, nullptr);
  EXPECT_EQ(c->aiCyclePos, 0);
  EXPECT_EQ(c->forcedStrategies.GetCount(), 0);
  EXPECT_STREQ(c->strategyName.CStr(), "S");  // the name stays
}

// --- forced actions ----------------------------------------------------------------------------

TEST_F(AIStateTest, ForcedActionsAndTheirMaxima) {
  CreatureObj* c = AddCreature(0, 0, 1);
  // A forced action without duration is not added, as with forced strategies.
  c->AddForcedAction(9, 3, 0.0f);
  EXPECT_EQ(c->actionState.forcedActions.GetCount(), 0);
  // The flags choose which maxima a code counts to: code 10 with flags 3 raises both, while 11
  // with flags 0 raises neither. Code 6 comes after 11, so a removal that stopped at the first
  // larger code would miss it.
  const struct {
    int code, flags;
  } added[] = {{0, 3}, {3, 1}, {5, 2}, {8, 2}, {9, 1}, {10, 3}, {11, 0}, {6, 1}};
  for (const auto& a : added) c->AddForcedAction(a.code, a.flags, 1.0f);
  EXPECT_EQ(c->actionState.forcedMax1, 10);
  EXPECT_EQ(c->actionState.forcedMax2, 10);

  // The limit is inclusive: 0, 3 and 5 go, while 8, 9, 10, 11 and 6 stay.
  c->RemoveForcedActions(5);
  ASSERT_EQ(c->actionState.forcedActions.GetCount(), 5);
  for (int i = 0; i < c->actionState.forcedActions.GetCount(); ++i)
    EXPECT_GT(c->actionState.forcedActions.GetAt(i)->code, 5);
  c->RemoveForcedActions(10);
  ASSERT_EQ(c->actionState.forcedActions.GetCount(), 1);  // code 11 counts to neither maximum
  // Both maxima are worked out again after a removal, and 0 means that no remaining action counts.
  EXPECT_EQ(c->actionState.forcedMax1, 0);
  EXPECT_EQ(c->actionState.forcedMax2, 0);
}

// --- the AI action queue -----------------------------------------------------------------------

TEST_F(AIStateTest, TheNewestRecordIsTheCurrentAction) {
  CreatureObj* c = AddCreature(0, 0, 1);
  WorldElem* target = AddElement(10, 10);
  KI_ActionData out;
  // Every field is filled beforehand, so the checks show which ones an empty queue clears and that
  // the name is left alone.
  out.code = 7;
  out.word1 = out.word2 = 3;
  out.targetAngle = 2.0f;
  out.target.Set(target);
  out.name = "kept";
  c->GetCurrentAIAction(out);  // empty queue: the kind, words, timer and target are cleared
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.word1, 0);
  EXPECT_EQ(out.word2, 0);
  EXPECT_EQ(out.targetAngle, 0.0f);
  EXPECT_EQ(out.target.Get(), nullptr);
  EXPECT_STREQ(out.name.CStr(), "kept");
  EXPECT_FALSE(c->CountDownCurrentAction(1.0f));
  EXPECT_FALSE(c->IsCurrentActionWithoutLimit());
  EXPECT_EQ(c->GetCurrentActionEntry(), nullptr);
  c->SetCurrentActionTargetPosition(1, 2);  // nothing to set

  // An older record that the calls below must pass over in favour of the newest.
  Push(*c, 3);
  KI_ActionData& newest = Push(*c, 16);
  newest.name = "Bite";
  newest.target.Set(target);
  newest.countdown = 0.5f;
  c->GetCurrentAIAction(out);
  EXPECT_EQ(out.code, 16);
  EXPECT_STREQ(out.name.CStr(), "Bite");
  EXPECT_EQ(out.target.Get(), target);
  EXPECT_TRUE(CreatureObj::ActionsEqual(out, newest));

  // 0.5 - 0.25 leaves 0.25, so the action is not yet due; the second call reaches 0, which already
  // counts as run out. Quarters are exact in binary, so no rounding blurs the limit.
  EXPECT_FALSE(c->CountDownCurrentAction(0.25f));
  EXPECT_TRUE(c->CountDownCurrentAction(0.25f));
  // Writes into the queued record itself, which is why the result is read through newest and not
  // through the copy in out.
  c->SetCurrentActionTargetPosition(30, 40);
  EXPECT_EQ(newest.position[0], 30.0f);
  EXPECT_EQ(newest.position[1], 40.0f);
  EXPECT_TRUE(c->IsCurrentActionWithoutLimit());

  EXPECT_EQ(c->GetCurrentActionEntry(), nullptr);  // no such entry in the table
  ActionEntry* bite = world.actionEntries.Insert("Bite");
  // The entry is looked up by the record's name on each call, so the earlier miss does not stick.
  EXPECT_EQ(c->GetCurrentActionEntry(), bite);
}

TEST_F(AIStateTest, ActionsEqualComparesTheFieldsAScriptMayChange) {
  WorldElem* target = AddElement(10, 10);
  KI_ActionData base;
  base.code = 16;
  base.name = "Bite";
  base.target.Set(target);
  base.finishScript = "done()";
  using Change = void (*)(KI_ActionData&);
  // Each function changes a single field of a copy of base. The cases that set findBetterWay and
  // finishAction to false make a difference only because a fresh record has both true.
  const Change changes[] = {
      [](KI_ActionData& a) { a.code = 2; },
      [](KI_ActionData& a) { a.word1 = 1; },
      [](KI_ActionData& a) { a.target.Set(nullptr); },
      [](KI_ActionData& a) { a.targetAngle = 1.0f; },
      [](KI_ActionData& a) { a.spareInt = 1; },
      [](KI_ActionData& a) { a.aimOffset = 0.1f; },
      [](KI_ActionData& a) { a.findBetterWay = false; },
      [](KI_ActionData& a) { a.finishAction = false; },
      [](KI_ActionData& a) { a.position[1] = 5.0f; },
      [](KI_ActionData& a) { a.spare[0] = 5.0f; },
      [](KI_ActionData& a) { a.name = "Claw"; },
      [](KI_ActionData& a) { a.finishScript = "other()"; },
      [](KI_ActionData& a) { a.targetPosOffset[0] = 1.0f; },
      [](KI_ActionData& a) { a.positionGiven = true; },
  };
  for (size_t i = 0; i < sizeof changes / sizeof changes[0]; ++i) {
    // A fresh copy for each round keeps the changes apart, so a failure points to the one field
    // that is not compared.
    KI_ActionData changed = base;
    EXPECT_TRUE(CreatureObj::ActionsEqual(base, changed));
    changes[i](changed);
    EXPECT_FALSE(CreatureObj::ActionsEqual(base, changed)) << "change " << i;
  }
  // Fields that do not tell a script's change.
  KI_ActionData same = base;
  // All three are changed together, so equality shows that none of them is compared.
  same.queueValue = 3.0f;
  same.angle = 1.0f;
  same.countdown = 2.0f;
  EXPECT_TRUE(CreatureObj::ActionsEqual(base, same));
}

// --- targets -----------------------------------------------------------------------------------

TEST_F(AIStateTest, TargetsById) {
  CreatureObj* c = AddCreature(0, 0, 1);
  WorldElem* enemy = AddElement(10, 0);
  WorldElem* maker = AddElement(20, 0);
  WorldElem* last = AddElement(30, 0);
  c->SetLastEnemy(enemy);
  c->SetCreator(maker);
  // Ids 101 to 116 stand for targets[0] to targets[15], so the last slot answers to 116.
  c->targets[15].Set(last);
  EXPECT_EQ(c->GetTargetByID(1), enemy);
  // A valid id with nothing set gives null, whereas an id outside the known ranges raises an
  // error.
  EXPECT_EQ(c->GetTargetByID(2), nullptr);
  EXPECT_EQ(c->GetTargetByID(3), maker);
  EXPECT_EQ(c->GetTargetByID(4), nullptr);  // "Friends" is no single element
  EXPECT_EQ(c->GetTargetByID(5), nullptr);  // no main character without a game
  EXPECT_EQ(c->GetTargetByID(101), nullptr);
  EXPECT_EQ(c->GetTargetByID(116), last);
  // 0, 6, 100 and 117 lie directly beside the valid ranges 1 to 5 and 101 to 116.
  for (int id : {0, -1, 6, 100, 117})
    EXPECT_TRUE(Contains(ErrorOf([&] { c->GetTargetByID(id); }), "internal error: Invalid TargetID")) << id;
}

TEST_F(AIStateTest, NamedTargetsResolveOnce) {
  CreatureObj* c = AddCreature(0, 0, 1);
  WorldElem* post = AddElement(200, 0);
  post->worldID = "GuardPost";
  c->targets[1].Set(post);
  // Each name fills the target slot of the same index, and the worldID is matched without regard
  // to case.
  c->targetNames[0] = "guardpost";
  c->targetNames[1] = "Nowhere";
  WorldElem::ResolveTargets(c);
  EXPECT_EQ(c->targets[0].Get(), post);
  EXPECT_EQ(c->targets[1].Get(), nullptr);  // the old target is released
  EXPECT_TRUE(c->targetNames[0].IsEmpty());
  EXPECT_TRUE(c->targetNames[1].IsEmpty());
  const std::string log = Log();
  const size_t first = log.find("Could not find position element 'Nowhere'");
  // Must stop the test here: with npos, the first + 1 used below would wrap to 0 and search the
  // whole log.
  ASSERT_NE(first, std::string::npos) << log;

  c->targets[1].Set(post);
  WorldElem::ResolveTargets(c);  // the names were cleared: nothing happens
  EXPECT_EQ(c->targets[1].Get(), post);
  // Starting past the first message finds only a second one, which would mean the name had been
  // looked up again.
  EXPECT_EQ(Log().find("Could not find position element", first + 1), std::string::npos);
}

// --- geometry ----------------------------------------------------------------------------------

TEST_F(AIStateTest, TargetUsabilityAndPoints) {
  CreatureObj* enemy = AddCreature(100, 0, 2);
  enemy->SetAngle(1.5707964f);
  KI_ActionData a;
  Vec2 p;
  // With neither a target nor a given position there is nothing to act on, and no point either.
  EXPECT_FALSE(CreatureObj::HasUsableTarget(a));
  EXPECT_FALSE(CreatureObj::GetActionTargetPoint(a, p));
  a.target.Set(enemy);
  EXPECT_TRUE(CreatureObj::HasUsableTarget(a));
  enemy->dead = 1;
  EXPECT_FALSE(CreatureObj::HasUsableTarget(a));
  a.entry.AllowDeadTarget = true;
  EXPECT_TRUE(CreatureObj::HasUsableTarget(a));

  // The point is available for a dead target too.
  ASSERT_TRUE(CreatureObj::GetActionTargetPoint(a, p));
  EXPECT_FLOAT_EQ(p.x, 100.0f);
  // The offset (10, 0) turned by 90 degrees becomes (0, 10), which gives the point (100, 10).
  a.targetPosOffset[0] = 10.0f;  // turned by the target's quarter turn
  ASSERT_TRUE(CreatureObj::GetActionTargetPoint(a, p));
  EXPECT_NEAR(p.x, 100.0f, 1e-3f);
  EXPECT_NEAR(p.y, 10.0f, 1e-3f);
  a.positionGiven = true;  // a position takes the offset unturned
  a.position[0] = 5.0f;
  a.position[1] = 6.0f;
  // The target is removed to show that a given position is enough by itself. The point is (5 + 10,
  // 6).
  a.target.Set(nullptr);
  EXPECT_TRUE(CreatureObj::HasUsableTarget(a));
  ASSERT_TRUE(CreatureObj::GetActionTargetPoint(a, p));
  EXPECT_FLOAT_EQ(p.x, 15.0f);
  EXPECT_FLOAT_EQ(p.y, 6.0f);
}

TEST_F(AIStateTest, DistancesAimPointAndMoveNeed) {
  CreatureObj* c = AddCreature(0, 0, 1, 16.0f);
  c->movementSize = 10.0f;
  c->targetPivot = Vec2{20.0f, 0.0f};
  CreatureObj* other = AddCreature(100, 0, 2, 16.0f);
  other->movementSize = 8.0f;
  // The creature's own movementSize is taken off: 50 - 10. At 5 units the result would be -5 and
  // is held at 0.
  EXPECT_FLOAT_EQ(c->DistanceToPointXY(50, 0), 40.0f);
  EXPECT_FLOAT_EQ(c->DistanceToPointXY(5, 0), 0.0f);
  // Leaves 56. The 20 is the x of this creature's targetPivot and the 8 is the other's
  // movementSize; this creature's own movementSize of 10 does not enter here.
  EXPECT_FLOAT_EQ(c->DistanceBetween(other), 100.0f - 20.0f - 16.0f - 8.0f);
  // 30 - 44 would be negative, so overlapping creatures have a distance of 0.
  other->SetPos(30, 0);
  EXPECT_FLOAT_EQ(c->DistanceBetween(other), 0.0f);

  Vec2 aim;
  EXPECT_FALSE(c->GetActionTargetAimPoint(aim));
  // The half turn reverses both the pivot (0, 5) and the aim offset (4, 0), so the aim point is
  // (30 - 4, -5).
  other->SetAngle(3.14159265f);
  other->targetPivot = Vec2{0.0f, 5.0f};
  c->actionState.target.Set(other);
  c->actionState.aimOffset[0] = 4.0f;
  ASSERT_TRUE(c->GetActionTargetAimPoint(aim));
  EXPECT_NEAR(aim.x, 30.0f - 4.0f, 1e-3f);
  EXPECT_NEAR(aim.y, -5.0f, 1e-3f);

  c->moveSpeed = 200.0f;  // reach min(200, 50) x 0.025 = 1.25
  c->spdRot = 4.0f;       // 0.1 radians
  c->moveDestination[0] = 1.0f;
  // 3.1 and -3.1 differ by 6.2 as plain numbers, but only by 2 pi - 6.2 = 0.083 across the wrap.
  // That is within the 0.1 turn, and a move of 1 is within the 1.25 reach, so nothing is needed.
  c->SetAngle(3.1f);
  c->facing = -3.1f;  // 0.083 the short way round
  EXPECT_FALSE(c->NeedsMoveOrTurn());
  c->moveDestination[0] = 1.3f;
  EXPECT_TRUE(c->NeedsMoveOrTurn());
  // Back at the creature's own position, so only the turn can decide: 3.1 - 2.9 = 0.2 exceeds 0.1.
  c->moveDestination[0] = 0.0f;
  c->facing = 2.9f;
  EXPECT_TRUE(c->NeedsMoveOrTurn());
}

TEST_F(AIStateTest, SightIsCachedForHalfASecondOrA100UnitMove) {
  CreatureObj* c = AddCreature(100, 100, 1);
  CreatureObj* watcher = AddCreature(300, 100, 2);
  // The first call makes the real test and fills the cache the later calls rely on.
  EXPECT_TRUE(c->CanSeeTargetCached(watcher));
  const int wall = AddWall({200, 0}, {200, 300});  // the sight is blocked, but the answer is cached
  Advance(0.2f);
  EXPECT_TRUE(c->CanSeeTargetCached(watcher));
  watcher->SetPos(300, 150);  // 50 units: still cached
  EXPECT_TRUE(c->CanSeeTargetCached(watcher));
  // The line to the new position crosses x = 200 at y = 175.5, within the wall, so the fresh test
  // finds it blocked.
  watcher->SetPos(300, 251);  // 101 units since the previous call: tested at once
  EXPECT_FALSE(c->CanSeeTargetCached(watcher));

  // A blocked answer is cached in the same way: it outlives the wall until the half second has
  // passed.
  world.DelWall(wall);
  Advance(0.3f);
  EXPECT_FALSE(c->CanSeeTargetCached(watcher));  // 0.3 s since the test
  Advance(0.3f);
  EXPECT_TRUE(c->CanSeeTargetCached(watcher));  // 0.6 s: tested again
}

TEST_F(AIStateTest, RandomForceTimeStaysInItsRangeAndFollowsTheSeed) {
  CreatureObj* c = AddCreature(0, 0, 1);
  KI_StratEntry e;
  e.maxForceTime = 10.0f;
  // Without a random part the force time is exactly the maximum.
  EXPECT_EQ(c->RandomForceTime(e), 10.0f);
  e.maxForceTimeRand = 2.0f;
  world.SetRandomSeed(1234);
  // Both start outside the possible range, on the far side, so the first draw replaces them.
  float low = 99.0f, high = 0.0f;
  float first[5];
  for (int i = 0; i < 200; ++i) {
    const float t = c->RandomForceTime(e);
    if (i < 5) first[i] = t;
    low = std::min(low, t);
    high = std::max(high, t);
  }
  EXPECT_GE(low, 8.0f);
  EXPECT_LT(high, 12.0f);
  // The range is 10 - 2 to 10 + 2. Over 200 draws the values must also come within 0.5 of both
  // ends, which a spread that is too narrow would fail.
  EXPECT_LT(low, 8.5f);
  EXPECT_GT(high, 11.5f);
  // Restarting the seed must replay the draws, here the first five.
  world.SetRandomSeed(1234);
  for (float t : first) EXPECT_EQ(c->RandomForceTime(e), t);
}

// --- the movement search among walls ------------------------------------------------------------

TEST_F(AIStateTest, FreeMovePointOnAFreePath) {
  CreatureObj* c = AddCreature(100, 100, 1);
  c->movementSize = 10.0f;
  Vec2 v = c->FindFreeMovePoint(0.0f, 3.14159265f, 100, 100, 100, 0);
  // The free path of 100 is shortened by a margin of 11, which is the movementSize of 10 plus 1.
  EXPECT_FLOAT_EQ(v.x, 89.0f);
  EXPECT_FLOAT_EQ(v.y, 0.0f);
  // A way of 8 is less than the margin of 11, so the result is no movement rather than a step
  // backwards.
  v = c->FindFreeMovePoint(0.0f, 3.14159265f, 100, 100, 0, -8);  // shorter than the margin
  EXPECT_FLOAT_EQ(v.x, 0.0f);
  EXPECT_FLOAT_EQ(v.y, 0.0f);
  EXPECT_TRUE(c->CanMoveTo(300, 100));
}

TEST_F(AIStateTest, FreeMovePointAmongWalls) {
  CreatureObj* c = AddCreature(100, 100, 1);
  c->movementSize = 10.0f;
  // A wall across the way, 50 units ahead: every probe within the narrow spread stops there,
  // and the longest hit is kept, shortened by the margin.
  AddWall({150, 0}, {150, 400});
  EXPECT_FALSE(c->CanMoveTo(300, 100));
  Vec2 v = c->FindFreeMovePoint(0.0f, 0.2f, 100, 100, 100, 0);
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  EXPECT_GT(v.x, 0.0f);
  // A probe turned by the full 0.2 radians meets the wall after 50 / cos(0.2) = 51.02 units, so
  // about 40 remain. The straight probe is the shortest and leaves 39, the lower bound checked
  // next.
  EXPECT_NEAR(length, 50.0f / std::cos(0.2f) - 11.0f, 1.0f);
  EXPECT_GE(length, 50.0f - 11.0f - 0.01f);

  // A corridor open to the side: a retry turned far enough finds the free path and keeps its
  // direction, shortened along the given direction.
  AddWall({100, 130}, {160, 130});  // below the creature, leaving the way up free
  world.SetRandomSeed(7);
  bool freed = false;
  // The retries turn at random, so one search may fail to get free. Up to 20 are allowed, and the
  // fixed seed makes their outcome repeatable.
  for (int i = 0; i < 20 && !freed; ++i) {
    v = c->FindFreeMovePoint(0.0f, 3.14159265f, 100, 100, 100, 0);
    freed = v.x < 0.0f || v.y < -45.0f;  // a probe that turned away from the walls
  }
  EXPECT_TRUE(freed);

  // The same seed gives the same search.
  world.SetRandomSeed(99);
  const Vec2 a = c->FindFreeMovePoint(0.5f, 3.14159265f, 100, 100, 100, 0);
  // The seed has to be set again before the second search, since the first one has used up draws.
  // With equal draws the results match exactly, without a tolerance.
  world.SetRandomSeed(99);
  const Vec2 b = c->FindFreeMovePoint(0.5f, 3.14159265f, 100, 100, 100, 0);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
}

// --- the reassessment timing -------------------------------------------------------------------

TEST_F(AIStateTest, ReassessmentTimingFollowsVisibilityAndEnemy) {
  world.viewRadius = 400.0f;
  CreatureObj* seen = AddCreature(100, 100, 1);
  seen->visibleState = 1;
  CreatureObj* unseen = AddCreature(200, 100, 1);
  CreatureObj* hunting = AddCreature(300, 100, 1);
  // Never marked visible, yet having an enemy is enough for the same short timing as a visible
  // creature.
  hunting->SetLastEnemy(seen);
  CreatureObj* far = AddCreature(2000, 2000, 1);
  far->visibleState = 1;  // marked visible, but more than 500 beyond the view radius

  // The intervals contain a random part, so several runs are held to bounds rather than to exact
  // times.
  for (int run = 0; run < 5; ++run) {
    const float tSeen = FirstReassessment(*seen, 0.05f, 60.0f);
    const float tUnseen = FirstReassessment(*unseen, 0.05f, 120.0f);
    const float tHunting = FirstReassessment(*hunting, 0.05f, 60.0f);
    const float tFar = FirstReassessment(*far, 0.05f, 120.0f);
    EXPECT_GT(tSeen, 1.5f);
    EXPECT_LT(tSeen, 30.0f);
    EXPECT_GT(tHunting, 1.5f);
    EXPECT_LT(tHunting, 30.0f);
    EXPECT_GT(tUnseen, 10.0f);
    EXPECT_GT(tFar, 10.0f);
  }
  // The reassessment timer counts in the time without forced action.
  seen->timeWithoutForcedAction = 0.0f;
  seen->UpdateForcedStrategies(0.5f);
  EXPECT_FLOAT_EQ(seen->timeWithoutForcedAction, 0.5f);
  // A forced maximum other than 0 stands for a running forced action: the next step must leave the
  // counter at 0.5.
  seen->actionState.forcedMax1 = 1;
  seen->UpdateForcedStrategies(0.5f);
  EXPECT_FLOAT_EQ(seen->timeWithoutForcedAction, 0.5f);
}

TEST_F(AIStateTest, ReassessmentTimingIsSeeded) {
  CreatureObj* c = AddCreature(100, 100, 1);
  c->visibleState = 1;
  world.viewRadius = 400.0f;
  float times[2][4];
  for (auto& run : times) {
    // Seeded once per run, not per interval, so the comparison covers a sequence of four
    // successive draws. FirstReassessment clears the timer and flag, so nothing of them carries
    // over from the first run.
    world.SetRandomSeed(4321);
    for (float& t : run) t = FirstReassessment(*c, 0.1f, 60.0f);
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(times[0][i], times[1][i]);
}

}  // namespace
