// The script functions that steer a creature's AI, called by scripts on a small world: the
// strategy id, a new decision, AI events, the current AI action's values, targets, enemy,
// forced actions and mob variables; what other elements give, and the refused calls.
#include <gtest/gtest.h>

#include "ScriptFamilyTest.h"
#include "game/data/KI_Strategy.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"
#include "world/objects/ItemObj.h"

namespace {

// Runs AI script calls on a small prepared world and then reads the fields they should have
// changed, since the calls in the tables return void. SetUp gives orc a strategy, a queued action
// and a mob; idle gets none of these and serves for the empty case, and chest is the element that
// is no creature. Within a test the calls build on one another, so moving one can change what a
// later check finds. Names such as $orc are turned into ids before a call runs.
class ScriptFunctionsAITest : public ScriptFamilyTest {
 protected:
  void SetUp() override {
    ScriptFamilyTest::SetUp();
    hero = Add("hero", new CreatureObj(), 100.0f, 100.0f);
    orc = Add("orc", new CreatureObj(), 200.0f, 100.0f);
    idle = Add("idle", new CreatureObj(), 300.0f, 100.0f);
    chest = Add("chest", new ItemObj(), 300.0f, 300.0f);
    chest->SetName(wString("Chest"));
    // orc starts with one action already queued, so the setters can be seen to change its values
    // without replacing its code 4 or its target.
    KI_ActionData walk;
    walk.code = 4;
    walk.target = hero;
    orc->aiActions.Add(walk);
    // Two different ids, so that a repeated 5 can be told from a real change: the repeat must
    // leave 2 in place, while a new id moves the 5 there.
    orc->strategyId = 5;
    orc->previousStrategyId = 2;
    KI_Strategy* strategy = world->strategyEntries.Insert("Orcs");
    strategy->name = "Orcs";
    orc->currentStrategy = strategy;
    ai = new InputCtrl(3);
    ctrl->AddInputCtrl(ai, 3);
    mob = ai->FindOrCreateMob("Orcs", hero);
    mob->AddCreature(orc);
    // A mob is not placed through Add, which records the ids of elements, so its index is entered
    // by hand to make $mob usable in the scripts.
    ids["mob"] = mob->index;
  }
  // The record is dereferenced unchecked, so the creature must have a current action. SetUp queues
  // none for idle; it gets one from SetAIStartEndAction.
  const KI_StratEntry& Current(CreatureObj* c) { return c->GetCurrentAIActionRecord()->entry; }
  CreatureObj *hero = nullptr, *orc = nullptr, *idle = nullptr;
  ItemObj* chest = nullptr;
  InputCtrl* ai = nullptr;
  MobData* mob = nullptr;
};

TEST_F(ScriptFunctionsAITest, StrategyIdsDecisionsAndEvents) {
  ExpectResults({
      {"SetStrategyID($orc, 5)", "void"},  // the same id keeps the one before
      {"SetStrategyID($chest, 9)", "void"},
      {"ReAssessAI($chest)", "void", "Object 'Chest' is no creature"},
      {"SetAIEvent($chest, 2)", "void", "Can not SetAIEvent of none creature"},
      {"SetStrategyID($orc)", "void", "Invalid arguments in function SetStrategyID"},
      {"ReAssessAI($orc, 1)", "void", "Invalid arguments in function ReAssessAI"},
  });
  EXPECT_EQ(orc->previousStrategyId, 2);
  Run(Ids("SetStrategyID($orc, 7);"));
  EXPECT_EQ(orc->strategyId, 7);
  EXPECT_EQ(orc->previousStrategyId, 5);

  orc->reassessNow = 0;
  orc->reassessTimer = 3.0f;
  Run(Ids("ReAssessAI($orc);"));
  EXPECT_EQ(orc->reassessNow, 1);
  EXPECT_EQ(orc->reassessTimer, 0.0f);

  // Event 2 without a value hits with 1.0; 3 is a hard hit; 1 names the attacker; 5 is none.
  Run(Ids("SetAIEvent($orc, 2);"));
  EXPECT_EQ(orc->pendingEvent.hit, 1);
  EXPECT_EQ(orc->pendingEvent.hitValue, 1.0f);
  EXPECT_EQ(orc->pendingEvent.hardHit, 0);
  Run(Ids("SetAIEvent($orc, 3, 2.5);"));
  EXPECT_EQ(orc->pendingEvent.hardHit, 1);
  EXPECT_EQ(orc->pendingEvent.hitValue, 2.5f);
  Run(Ids("SetAIEvent($orc, 1, $hero);"));
  EXPECT_EQ(orc->pendingEvent.attacked, 1);
  EXPECT_EQ(orc->pendingEvent.attacker.Get(), hero);
  // hit and attacked were set by the events above and would spoil the sum; clearing first lets it
  // show that event 5 sets none of the three flags.
  orc->pendingEvent.Clear();
  Run(Ids("SetAIEvent($orc, 5, 1);"));
  EXPECT_EQ(orc->pendingEvent.hit + orc->pendingEvent.attacked + orc->pendingEvent.lostTarget, 0);
  Run(Ids("SetAIEvent($orc, 4);"));
  EXPECT_EQ(orc->pendingEvent.lostTarget, 1);
}

TEST_F(ScriptFunctionsAITest, CurrentActionValues) {
  ExpectResults({
      {"SetAIZigZag($orc, 90.0, 3.0)", "void"},
      {"SetAIMaxApproach($orc, 12.5)", "void"},
      {"SetAIStartEndAction($idle, 1.0, 9.0)", "void"},
      {"SetAIMaxApproach($chest, 1.0)", "void"},
      {"SetAIMaxApproach(1.0, 1.0)", "void", "Invalid arguments in function SetAIMaxApproach"},
      {"SetAIZigZag($orc, 1.0)", "void", "Invalid arguments in function SetAIZigZag"},
      {"SetActionProperties($chest, 1.0, 2.0, 3.0)", "void", "None creature in function SetActionProperties"},
  });
  // The current action keeps its code and target; the angle is turned into radians.
  ASSERT_EQ(orc->aiActions.GetCount(), 1);
  EXPECT_EQ(orc->GetCurrentAIActionRecord()->code, 4);
  // 90 degrees become about 1.5708 radians, while the second value, 3.0, is stored unchanged.
  EXPECT_NEAR(Current(orc).GoZigZag[0], 1.570797f, 1e-6f);
  EXPECT_EQ(Current(orc).GoZigZag[1], 3.0f);
  EXPECT_EQ(Current(orc).MaxApproach, 12.5f);
  // An empty queue gets an empty action (code 0) carrying the new window.
  ASSERT_NE(idle->GetCurrentAIActionRecord(), nullptr);
  EXPECT_EQ(idle->GetCurrentAIActionRecord()->code, 0);
  EXPECT_EQ(Current(idle).StartEndAction[0], 1.0f);
  EXPECT_EQ(Current(idle).StartEndAction[1], 9.0f);
  Run(Ids("SetActionProperties($orc, 2.0, 4.0, 6.0);"));
  EXPECT_EQ(Current(orc).StartEndAction[0], 2.0f);
  EXPECT_EQ(Current(orc).StartEndAction[1], 4.0f);
  EXPECT_EQ(Current(orc).MaxApproach, 6.0f);
}

TEST_F(ScriptFunctionsAITest, TargetsEnemyForcedActionsAndMobs) {
  ExpectResults({
      {"SetAITarget($orc, $hero)", "void"},
      {"SetAITarget($orc, $chest, 16)", "void"},
      {"SetAITarget($orc, $chest, 17)", "void"},  // no slot 17: nothing written
      {"SetAITarget($orc, $chest, 0)", "void"},
      {"SetAITarget($orc, 1.0)", "void", "Invalid arguments in function SetAITarget"},
      {"SetLastEnemy($orc, $hero)", "void"},
      {"SetLastTargetPos($orc, 5.5, 6.5)", "void"},
      {"SetMobFloatVariable($mob, 20, 4.5)", "void"},
      {"SetMobFloatVariable($mob, 0, 1.5)", "void"},
      {"SetMobFloatVariable($mob, 2, 2.5)", "void"},
      {"SetMobFloatVariable(99, 2, 7.5)", "void"},
      {"SetMobFloatVariable($mob, 2)", "void", "Invalid arguments in function SetMobFloatVariable"},
      {"RemoveForcedActions($chest, 5)", "void", "Can not RemoveForcedActions of none creature"},
  });
  // Slots count from 1: a call without a slot writes entry 0, and slot 16 writes entry 15. Entry 0
  // still holding hero shows that slot 0 did not overwrite it with chest.
  EXPECT_EQ(orc->targets[0].Get(), hero);
  EXPECT_EQ(orc->targets[15].Get(), chest);
  for (int i = 1; i < 15; ++i) EXPECT_EQ(orc->targets[i].Get(), nullptr) << i;
  EXPECT_EQ(orc->lastEnemy.Get(), hero);
  EXPECT_EQ(orc->lastTargetPosition[0], 5.5f);
  EXPECT_EQ(orc->lastTargetPosition[1], 6.5f);
  // Variable numbers count from 1 and are clamped: 20 ends in entry 15, 0 in entry 0, and 2 in
  // entry 1. The 7.5 sent to mob 99 must not show up in this mob.
  EXPECT_EQ(mob->variables[15], 4.5f);
  EXPECT_EQ(mob->variables[0], 1.5f);
  EXPECT_EQ(mob->variables[1], 2.5f);
  Run(Ids("SetLastEnemy($orc, -1);"));
  EXPECT_EQ(orc->lastEnemy.Get(), nullptr);

  // Forced actions up to the priority go; a priority below all of them removes none.
  orc->AddForcedAction(3, 1, 10.0f);
  // The first argument is the priority, here 3 and 8: a limit of 1 removes neither, 5 removes the
  // 3, and 1000000 takes the 8 as well.
  orc->AddForcedAction(8, 2, 10.0f);
  Run(Ids("RemoveForcedActions($orc, 1);"));
  EXPECT_EQ(orc->actionState.forcedActions.GetCount(), 2);
  Run(Ids("RemoveForcedActions($orc, 5);"));
  EXPECT_EQ(orc->actionState.forcedActions.GetCount(), 1);
  Run(Ids("RemoveForcedActions($orc, 1000000);"));
  EXPECT_EQ(orc->actionState.forcedActions.GetCount(), 0);
}

}  // namespace
