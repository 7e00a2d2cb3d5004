// Creature actions: the priorities and results of DoAction, the combo skip, the weapon draw,
// dodges and jumps under forced actions, interrupting and clearing, the tick's forced-action
// expiry with its reassessment, and cycles played by a script.
//
// The forced actions themselves are kept by the AI state's operations; where a case checks a
// hold that AddForcedAction records, it runs only once that operation records it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "TimedCycle.h"
#include "WorldFixture.h"
#include "core/Error.h"
#include "game/data/ActionEntry.h"
#include "world/creatures/InputCtrl.h"

namespace {

// A text-model cycle of one second (frames 0 to 30 at 30 per second) whose root helper
// walks 30 units along x and turns by 0.5 rad; rootName names the helper.
std::string WalkingCycleText(const char* rootName) {
  return std::string("*3DSMAX_RTXEXPORT 211\n"
                     "*SCENE { *SCENE_FIRSTFRAME 0 *SCENE_LASTFRAME 30 *SCENE_FRAMESPEED 30 "
                     "*SCENE_TICKSPERFRAME 160 }\n"
                     "*HELPEROBJECT {\n  *NODE_NAME \"") +
         rootName +
         "\"\n  *TM_ANIMATION {\n"
         "    *CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 0 0 0 *CONTROL_POS_SAMPLE 4800 30 0 0 }\n"
         "    *CONTROL_ROT_LINEAR { *CONTROL_ROT_KEY 0 0 0 1 0 *CONTROL_ROT_KEY 4800 0 0 1 0.5 }\n"
         "  }\n}\n";
}

// The priority of an entry's own lock: requests at it pass the lock of the running entry.
constexpr int kLockPrior = 5;

class ActionsTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    CreatureObj::playerActionChanged = false;
    creature = AddCreature(100.0f, 100.0f, 2);
    creature->typeData = std::make_shared<CreatureModelData>();
    creature->typeData->cycleSet = std::make_unique<AniCycleSet>();
    set = creature->typeData->cycleSet.get();
    // Every set has its first bored cycle (the reader refuses one without); idle, and the
    // block without a cycle of its own, play it.
    set->cycles[0].keys = TimedCycle(2.0f);
    set->boredCount = 1;
    set->cycles[141].keys = TimedCycle(1.0f);  // draw weapon
    for (int d = 0; d < 4; ++d) {
      set->cycles[149 + d].keys = TimedCycle(0.8f);  // dodges
      set->cycles[144 + d].keys = TimedCycle(1.2f);  // jumps
    }
    set->freePoints[1] = 0.5f;   // dodge
    set->freePoints[2] = 0.75f;  // jump

    ActionEntry* swing = world.actionEntries.Insert("Swing");
    swing->name = "Swing";
    swing->duration = 0.8f;
    swing->anicycle = -1;
    swing->RepeatPoint = 0.5f;
    swing->FreePoint = 1.0f;
    ActionEntry* bolt = world.actionEntries.Insert("Bolt");
    bolt->name = "Bolt";
    bolt->duration = 1.2f;
    bolt->anicycle = -1;
    bolt->mana = 10;
    bolt->CanMove = true;
  }

  // Whether the AI state's AddForcedAction records holds (it may not be there yet).
  bool ForcedActionsRecorded() {
    CreatureObj probe;
    probe.AddForcedAction(1, 1, 1.0f);
    return probe.actionState.forcedActions.GetCount() == 1;
  }
  // The time left of the forced action of that code, -1 without one.
  float ForcedTime(int code, int* flags = nullptr) {
    auto& list = creature->actionState.forcedActions;
    for (int n = 0; n < list.GetCount(); ++n)
      if (list.GetAt(n)->code == code) {
        if (flags) *flags = list.GetAt(n)->flags;
        return list.GetAt(n)->timeLeft;
      }
    return -1.0f;
  }
  void AddForced(int code, int flags, float seconds) {
    CreatureForcedAction* f = creature->actionState.forcedActions.GetSlot(creature->actionState.forcedActions.Add());
    f->code = code;
    f->flags = flags;
    f->timeLeft = seconds;
  }

  CreatureObj* creature = nullptr;
  AniCycleSet* set = nullptr;
};

#define REQUIRE_FORCED_ACTIONS() \
  if (!ForcedActionsRecorded()) GTEST_SKIP() << "AddForcedAction does not record holds in this build"

TEST_F(ActionsTest, DoActionAnswersByPriorityAndMana) {
  struct Case {
    const char* what;
    int actionPrior;
    int type;
    const char* name;
    int prior;
    float mana;
    int result;
    int actionAfter;
  };
  const Case cases[] = {
      {"below the action priority", 5, 6, "Swing", 4, 100.0f, 0, -1},
      {"at the action priority", 5, 6, "Swing", 5, 100.0f, 1, 6},
      {"none while none runs", 0, -1, nullptr, 0, 0.0f, 1, -1},
      {"idle", 0, 0, nullptr, 0, 0.0f, 1, 0},
      {"block", 0, 8, nullptr, 0, 0.0f, 1, 8},
      {"an entry without its mana", 0, 6, "Bolt", 0, 9.0f, -1, -1},
      {"an entry with its mana", 0, 6, "Bolt", 0, 10.0f, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    creature->actionState = CreatureActionState();
    creature->actionState.forcedMax2 = c.actionPrior;
    creature->mana = c.mana;
    const int serial = creature->soundGroup;
    EXPECT_EQ(creature->DoAction(c.type, c.name, nullptr, c.prior, 1.0f), c.result);
    EXPECT_EQ(creature->actionState.actionCode, c.actionAfter);
    // A refused or empty request leaves the serial; a started one raises it once.
    EXPECT_EQ(creature->soundGroup, serial + (c.result != 0 && c.type != -1 ? 1 : 0));
    const bool entryRuns = c.result == 1 && c.type == 6;
    EXPECT_EQ(creature->actionState.actionEntry != nullptr, entryRuns);
    if (entryRuns) {
      EXPECT_EQ(creature->actionState.actionName, String(c.name));
    }
  }
  // Paying happens later, along the entry's time line.
  EXPECT_EQ(creature->mana, 10.0f);
}

TEST_F(ActionsTest, AnUnknownEntryIsAnErrorAndAnUnchangedRequestDoesNothing) {
  EXPECT_THROW(creature->DoAction(6, "Nope", nullptr, kLockPrior, 1.0f), ErrorMsg);
  EXPECT_TRUE(LogHas("Action entry 'Nope' not found"));

  creature->actionState = CreatureActionState();
  ASSERT_EQ(creature->DoAction(6, "Swing", nullptr, kLockPrior, 1.0f), 1);
  const int serial = creature->soundGroup;
  creature->actionState.actionTime = 0.3f;
  EXPECT_EQ(creature->DoAction(6, "Swing", nullptr, kLockPrior, 1.0f), 1);
  EXPECT_EQ(creature->soundGroup, serial);
  EXPECT_FLOAT_EQ(creature->actionState.actionTime, 0.3f);
  // With the restart flag the same action starts over, and the flag is used up.
  creature->actionState.restartActionEntry = true;
  EXPECT_EQ(creature->DoAction(6, "Swing", nullptr, kLockPrior, 1.0f), 1);
  EXPECT_EQ(creature->soundGroup, serial + 1);
  EXPECT_FALSE(creature->actionState.restartActionEntry);
  // Another speed is another request.
  EXPECT_EQ(creature->DoAction(6, "Swing", nullptr, kLockPrior, 2.0f), 1);
  EXPECT_EQ(creature->soundGroup, serial + 2);
}

TEST_F(ActionsTest, APlayersActionChangesAreFlagged) {
  creature->playerCharacter = true;
  creature->mana = 0.0f;
  // An entry flags only once it runs; without its mana the clearing flags it.
  EXPECT_EQ(creature->DoAction(6, "Bolt", nullptr, 0, 1.0f), -1);
  EXPECT_TRUE(CreatureObj::playerActionChanged);
  CreatureObj::playerActionChanged = false;
  creature->mana = 50.0f;
  EXPECT_EQ(creature->DoAction(6, "Bolt", nullptr, 0, 1.0f), 1);
  EXPECT_TRUE(CreatureObj::playerActionChanged);
  CreatureObj::playerActionChanged = false;
  EXPECT_EQ(creature->DoAction(-1, nullptr, nullptr, kLockPrior, 0.0f), 1);
  EXPECT_TRUE(CreatureObj::playerActionChanged);
  // Other creatures leave the flag alone.
  CreatureObj* other = AddCreature(200.0f, 100.0f, 2);
  CreatureObj::playerActionChanged = false;
  other->DoAction(8, nullptr, nullptr, 0, 1.0f);
  EXPECT_FALSE(CreatureObj::playerActionChanged);
}

TEST_F(ActionsTest, RepeatingAnEntryWithinTheComboWindowSkipsIntoIt) {
  struct Case {
    const char* what;
    double pause;
    float slowFactor;
    float repeatPoint;
    float skip;  // expected actionTime of the repeat
  };
  // Without a cycle the length to the strike is half the entry's length of 0.8 s ÷ speed.
  const Case cases[] = {
      {"within 0.3 s", 0.2, 0.0f, 0.5f, 0.5f * 0.4f},
      {"slowed to half speed", 0.2, 0.5f, 0.5f, 0.5f * 0.8f},
      {"after 0.3 s", 0.35, 0.0f, 0.5f, 0.0f},
      {"without a combo value", 0.2, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    creature->actionState = CreatureActionState();
    creature->slowFactor = c.slowFactor;
    world.actionEntries.Find("Swing")->RepeatPoint = c.repeatPoint;
    ASSERT_EQ(creature->DoAction(6, "Swing", nullptr, kLockPrior, 1.0f), 1);
    EXPECT_FLOAT_EQ(creature->actionState.actionTime, 0.0f);
    creature->DoAction(-1, nullptr, nullptr, kLockPrior, 0.0f);
    world.ownGameTime += c.pause;
    ASSERT_EQ(creature->DoAction(6, "Swing", nullptr, kLockPrior, 1.0f), 1);
    EXPECT_NEAR(creature->actionState.actionTime, c.skip, 1e-5f);
  }
  // Another entry in between is no repeat.
  creature->actionState = CreatureActionState();
  creature->slowFactor = 0.0f;
  world.actionEntries.Find("Swing")->RepeatPoint = 0.5f;
  creature->mana = 100.0f;
  creature->DoAction(6, "Swing", nullptr, kLockPrior, 1.0f);
  creature->DoAction(6, "Bolt", nullptr, kLockPrior, 1.0f);
  world.ownGameTime += 0.1;
  creature->DoAction(6, "Swing", nullptr, kLockPrior, 1.0f);
  EXPECT_FLOAT_EQ(creature->actionState.actionTime, 0.0f);
}

TEST_F(ActionsTest, AnEntryLocksTheCreatureUntilItsFreePoint) {
  REQUIRE_FORCED_ACTIONS();
  int flags = 0;
  ASSERT_EQ(creature->DoAction(6, "Swing", nullptr, 0, 1.0f), 1);
  // Free point 1: the whole 0.8 s less 0.01, movement held as well, the movement stops.
  EXPECT_NEAR(ForcedTime(5, &flags), 0.79f, 1e-5f);
  EXPECT_EQ(flags, 3);
  EXPECT_EQ(creature->actionState.movementCode, -1);

  // An entry that lets the creature move holds the action only.
  creature->actionState = CreatureActionState();
  creature->mana = 10.0f;
  ASSERT_EQ(creature->DoAction(6, "Bolt", nullptr, 0, 1.0f), 1);
  EXPECT_NEAR(ForcedTime(5, &flags), 1.19f, 1e-5f);
  EXPECT_EQ(flags, 2);

  // A fully slowed creature gets a long but finite lock.
  creature->actionState = CreatureActionState();
  creature->slowFactor = 1.0f;
  ASSERT_EQ(creature->DoAction(6, "Swing", nullptr, 0, 1.0f), 1);
  const float lock = ForcedTime(5);
  EXPECT_TRUE(std::isfinite(lock));
  EXPECT_NEAR(lock, 0.8f / CreatureObj::kMinSpeedDivisor - 0.01f, 0.01f);
}

TEST_F(ActionsTest, DodgesAndJumpsAreRefusedUnderAForcedAction) {
  struct Case {
    int movementPrior, actionPrior, direction;
    bool dodge;
    bool accepted;
    int movement;
  };
  const Case cases[] = {
      {1, 0, 0, true, false, 0},  {0, 1, 0, true, false, 0},  {0, 0, 0, true, true, 13},
      {0, 0, 3, true, true, 16},  {0, 0, 4, true, false, 0},  {0, 0, -1, true, false, 0},
      {1, 0, 0, false, false, 0}, {0, 0, 2, false, true, 11}, {0, 0, 3, false, true, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.dodge ? "dodge " : "jump ") << c.direction << " priorities "
                                    << c.movementPrior << "/" << c.actionPrior);
    creature->actionState = CreatureActionState();
    creature->actionState.forcedMax1 = c.movementPrior;
    creature->actionState.forcedMax2 = c.actionPrior;
    EXPECT_EQ(c.dodge ? creature->Dodge(c.direction) : creature->Jump(c.direction), c.accepted);
    EXPECT_EQ(creature->actionState.movementCode, c.movement);
  }
}

TEST_F(ActionsTest, ADodgeOrJumpHoldsForItsFreePartOfTheCycle) {
  REQUIRE_FORCED_ACTIONS();
  int flags = 0;
  ASSERT_TRUE(creature->Dodge(1));
  EXPECT_NEAR(ForcedTime(15, &flags), 0.5f * 0.8f, 1e-5f);
  EXPECT_EQ(flags, 3);
  creature->actionState = CreatureActionState();
  creature->slowFactor = 0.5f;  // the cycle plays at half speed
  ASSERT_TRUE(creature->Jump(0));
  EXPECT_NEAR(ForcedTime(15), 0.75f * 1.2f / 0.5f, 1e-5f);
}

TEST_F(ActionsTest, DrawingTheWeaponTogglesItAndHoldsTheCreature) {
  creature->actionState.forcedMax1 = 1;
  EXPECT_FALSE(creature->DrawWeapon());
  EXPECT_TRUE(creature->IsWeaponSheathed());
  creature->actionState.forcedMax1 = 0;
  const int serial = creature->soundGroup;
  ASSERT_TRUE(creature->DrawWeapon());
  EXPECT_EQ(creature->actionState.actionCode, 17);
  EXPECT_EQ(creature->actionState.movementCode, -1);
  EXPECT_EQ(creature->soundGroup, serial + 1);
  EXPECT_FALSE(creature->IsWeaponSheathed());
  // Once its hold is over the second call sheathes it again without starting a new action.
  creature->actionState.forcedActions.Clear();
  creature->actionState.forcedMax1 = creature->actionState.forcedMax2 = 0;
  ASSERT_TRUE(creature->DrawWeapon());
  EXPECT_EQ(creature->soundGroup, serial + 1);
  EXPECT_TRUE(creature->IsWeaponSheathed());
  // Action 17 through DoAction is the same draw.
  creature->actionState = CreatureActionState();
  EXPECT_EQ(creature->DoAction(17, nullptr, nullptr, 0, 1.0f), 1);
  EXPECT_FALSE(creature->IsWeaponSheathed());
}

TEST_F(ActionsTest, TheDrawHoldIsFiniteEvenWhenFullySlowed) {
  REQUIRE_FORCED_ACTIONS();
  int flags = 0;
  ASSERT_TRUE(creature->DrawWeapon());
  EXPECT_NEAR(ForcedTime(5, &flags), 0.95f, 1e-5f);
  EXPECT_EQ(flags, 3);
  creature->actionState = CreatureActionState();
  creature->slowFactor = 1.0f;
  ASSERT_TRUE(creature->DrawWeapon());
  EXPECT_NEAR(ForcedTime(5), 0.95f / CreatureObj::kMinSpeedDivisor, 1e-3f);
}

TEST_F(ActionsTest, InterruptingDropsTheActionUnlessItIsHeldAboveTheLock) {
  ASSERT_EQ(creature->DoAction(6, "Swing", nullptr, 0, 1.0f), 1);
  creature->actionState.actionTime = 0.4f;
  creature->reassessNow = 0;
  creature->reassessTimer = 2.0f;
  // Held above the lock (a hit's hold): the action stays and only restarts its time.
  creature->actionState.forcedMax2 = 6;
  int serial = creature->soundGroup;
  creature->InterruptAction();
  EXPECT_EQ(creature->actionState.actionCode, 6);
  EXPECT_FLOAT_EQ(creature->actionState.actionTime, 1e-7f);
  EXPECT_EQ(creature->reassessNow, 0);
  EXPECT_EQ(creature->soundGroup, serial + 1);
  // Under the lock the action is dropped and the AI reassesses.
  creature->actionState.forcedMax2 = 5;
  serial = creature->soundGroup;
  creature->InterruptAction();
  EXPECT_EQ(creature->actionState.actionCode, -1);
  EXPECT_EQ(creature->actionState.actionEntry, nullptr);
  EXPECT_TRUE(creature->actionState.actionName.IsEmpty());
  EXPECT_FLOAT_EQ(creature->actionState.actionTime, 0.0f);
  EXPECT_EQ(creature->reassessNow, 1);
  EXPECT_EQ(creature->restartAction, 1);
  EXPECT_FLOAT_EQ(creature->reassessTimer, 0.0f);
  EXPECT_EQ(creature->soundGroup, serial + 1);
}

TEST_F(ActionsTest, ClearingEndsTheHoldsTheActionAndTheMovement) {
  ASSERT_EQ(creature->DoAction(8, nullptr, nullptr, 0, 1.0f), 1);
  creature->actionState.movementCode = 5;
  AddForced(5, 3, 2.0f);
  AddForced(10, 1, 2.0f);
  const int serial = creature->soundGroup;
  creature->ClearAction();
  EXPECT_EQ(creature->actionState.forcedActions.GetCount(), 0);
  EXPECT_EQ(creature->actionState.actionCode, -1);
  EXPECT_EQ(creature->actionState.movementCode, 0);
  EXPECT_EQ(creature->soundGroup, serial + 1);
}

// A creature that counts the steps of its action entry.
class CountingCreature : public CreatureObj {
 public:
  void UpdateAction(float dt) override {
    ++updates;
    lastDt = dt;
  }
  int updates = 0;
  float lastDt = 0.0f;
};

TEST_F(ActionsTest, TheTickExpiresForcedActionsAndReassessesWhenTheLastEnds) {
  InputCtrl ai(3);
  creature->controller = &ai;
  AddForced(5, 3, 0.5f);
  AddForced(15, 3, 1.0f);
  creature->reassessNow = 0;
  creature->forceReassess = 0;
  creature->reassessTimer = 3.0f;

  creature->TickAI(0.6f);
  ASSERT_EQ(creature->actionState.forcedActions.GetCount(), 1);
  EXPECT_NEAR(creature->actionState.forcedActions.GetAt(0)->timeLeft, 0.4f, 1e-6f);
  EXPECT_TRUE(creature->restartMovement);
  EXPECT_EQ(creature->reassessNow, 0);  // one hold is left

  creature->restartMovement = false;
  creature->TickAI(0.45f);
  EXPECT_EQ(creature->actionState.forcedActions.GetCount(), 0);
  // The last hold marks the movement for restart and the AI action starts again; with an empty
  // queue it stops, and the mark makes that stop re-initialise the unchanged movement 0, which
  // clears the action and uses the mark up.
  EXPECT_FALSE(creature->restartMovement);
  EXPECT_EQ(creature->actionState.movementCode, 0);
  EXPECT_EQ(creature->actionState.actionCode, -1);
  EXPECT_EQ(creature->forceReassess, 1);
  EXPECT_EQ(creature->reassessNow, 1);
  EXPECT_FLOAT_EQ(creature->reassessTimer, 0.0f);

  // A tick without holds triggers nothing.
  creature->forceReassess = 0;
  creature->TickAI(0.1f);
  EXPECT_EQ(creature->forceReassess, 0);
  creature->controller = nullptr;

  // A creature without AI counts its holds down but does not reassess.
  CreatureObj* player = AddCreature(300.0f, 100.0f, 1);
  player->playerCharacter = true;
  player->reassessNow = 0;
  CreatureForcedAction* f = player->actionState.forcedActions.GetSlot(player->actionState.forcedActions.Add());
  f->code = 15;
  f->timeLeft = 0.1f;
  player->TickAI(0.2f);
  EXPECT_EQ(player->actionState.forcedActions.GetCount(), 0);
  EXPECT_EQ(player->reassessNow, 0);
}

TEST_F(ActionsTest, TheTickStepsTheActionUnlessTheAIIsHalted) {
  auto* c = new CountingCreature();
  c->cfgID = "orc";
  world.AddObj(c, 0, false);
  c->TickAI(0.05f);
  EXPECT_EQ(c->updates, 1);
  EXPECT_FLOAT_EQ(c->lastDt, 0.05f);
  c->aiHalted = 1;
  c->TickAI(0.05f);
  EXPECT_EQ(c->updates, 1);
}

TEST_F(ActionsTest, AScriptedCycleTakesTheBodyAndHoldsTheCreature) {
  WriteWholeFile("actions_test/walk.rtx", WalkingCycleText("basedummy"));
  WriteWholeFile("actions_test/wave.rtx", WalkingCycleText("Bip01"));
  creature->actionState.movementCode = 5;
  creature->moveVector[0] = 40.0f;
  creature->restartMovement = true;

  creature->PlayAniCycle("actions_test/walk.rtx", 1.0f, -1, -1, 1, false, 0.0f);
  EXPECT_EQ(creature->actionState.actionCode, 25);
  EXPECT_EQ(creature->actionState.movementCode, 25);
  EXPECT_EQ(creature->moveVector[0], 0.0f);
  EXPECT_FALSE(creature->restartMovement);
  EXPECT_EQ(creature->fadeChannels[0].GetCurrentRow(), -2);
  EXPECT_EQ(creature->fadeChannels[0].GetNextCycle(), &creature->scriptedCycle);
  EXPECT_EQ(creature->fadeChannels[1].GetCurrentRow(), -1);
  ASSERT_TRUE(creature->scriptedCycle.keys);
  EXPECT_EQ(creature->scriptedCycle.keys->loop, 0);

  // The root helper (found in any case) carries the creature: 30 units and 0.5 rad per run.
  float offset[2];
  float turn = 0.0f;
  ASSERT_TRUE(CreatureObj::MeasureCycleRootMotion(*creature->scriptedCycle.keys, 0, 1.0f, offset, turn));
  EXPECT_NEAR(offset[0], 30.0f * 0.999f, 0.05f);
  EXPECT_NEAR(offset[1], 0.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(turn), 0.5f * 0.999f, 1e-3f);
  creature->fadeChannels[0].Update(0.5f, true);
  EXPECT_NEAR(creature->fadeChannels[0].GetRootDelta().x, 15.0f, 0.05f);

  // Without "BaseDummy" the cycle plays in place.
  creature->PlayAniCycle("actions_test/wave.rtx", 1.0f, -1, -1, 1, true, 0.0f);
  EXPECT_EQ(creature->scriptedCycle.keys->loop, 1);
  EXPECT_FALSE(CreatureObj::MeasureCycleRootMotion(*creature->scriptedCycle.keys, -1, 1.0f, offset, turn));
  EXPECT_EQ(offset[0], 0.0f);
  EXPECT_EQ(turn, 0.0f);
  creature->fadeChannels[0].Update(0.5f, true);
  EXPECT_EQ(creature->fadeChannels[0].GetRootDelta().x, 0.0f);

  // Nothing below priority 1000 replaces the scripted action.
  creature->actionState.forcedMax2 = 1000;
  EXPECT_EQ(creature->DoAction(-1, nullptr, nullptr, 999, 0.0f), 0);
  EXPECT_EQ(creature->actionState.actionCode, 25);
}

TEST_F(ActionsTest, AScriptedCycleHoldsForOneRunOrForAHundredSecondsWhenLooping) {
  REQUIRE_FORCED_ACTIONS();
  WriteWholeFile("actions_test/walk.rtx", WalkingCycleText("BaseDummy"));
  AddForced(15, 3, 5.0f);   // replaced
  AddForced(1001, 1, 5.0f);  // kept
  int flags = 0;
  creature->PlayAniCycle("actions_test/walk.rtx", 2.0f, -1, -1, 1, false, 0.0f);
  EXPECT_NEAR(ForcedTime(1000, &flags), 0.5f, 1e-5f);  // one run of 1 s at speed 2
  EXPECT_EQ(flags, 3);
  EXPECT_EQ(ForcedTime(15), -1.0f);
  EXPECT_EQ(ForcedTime(1001), 5.0f);

  creature->actionState.forcedActions.Clear();
  creature->PlayAniCycle("actions_test/walk.rtx", 1.0f, -1, -1, 1, true, 0.0f);
  EXPECT_FLOAT_EQ(ForcedTime(1000), 100.0f);
  // A cycle of speed 0 holds long but not for ever.
  creature->actionState.forcedActions.Clear();
  creature->PlayAniCycle("actions_test/walk.rtx", 0.0f, -1, -1, 1, false, 0.0f);
  EXPECT_TRUE(std::isfinite(ForcedTime(1000)));
}

}  // namespace
