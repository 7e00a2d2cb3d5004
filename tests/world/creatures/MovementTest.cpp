// The creature's movement: priorities and the action-entry rules of SetMovement, every motion
// code of ExecuteMovement in a small world, the follow stop, the zig-zag and the move cycle
// choice with its debounce.
#include <cmath>
#include <vector>

#include "WorldFixture.h"
#include "game/control/GameCtrl.h"
#include "game/data/ActionEntry.h"
#include "game/data/KI_Strategy.h"
#include "world/creatures/InputCtrl.h"

namespace {

constexpr float kPi = 3.14159265f;
// At the creature's walking speed of 100 units and turning speed of 5 radians a second, one step
// of 0.05 s gives the 5 units and 0.25 radians that the expected values below are built on.
constexpr float kDt = 0.05f;

// Tests here work on two halves of one mechanism: SetMovement decides whether a request is taken
// and stores its code, angle, vector and target in the creature, and ExecuteMovement reads those
// fields to carry out one step. Some tests write the fields directly to reach the second half
// alone. AddAICreature without arguments puts a creature at (1000, 1000) facing +x.
class MovementTest : public AIWorldFixture {
 protected:
  // Calls ExecuteMovement directly with a fixed step instead of updating the world, so a distance
  // is simply steps times speed times kDt: 10 steps of walking make 50 units.
  void Run(CreatureObj* c, int steps) {
    for (int i = 0; i < steps; ++i) c->ExecuteMovement(kDt);
  }
};

TEST_F(MovementTest, ALowerPriorityIsRefusedWhileAForcedMovementHolds) {
  CreatureObj* c = AddAICreature();
  // The fourth argument of SetMovement is the priority. With the limit at 1, priority 0 is refused
  // and an equal priority of 1 is enough to pass.
  c->actionState.forcedMax1 = 1;
  EXPECT_FALSE(c->SetMovement(5, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr, 1200.0f, 1000.0f));
  // A refusal must leave the stored movement untouched, so both the code and the vector are
  // checked, not just the return value.
  EXPECT_EQ(c->actionState.movementCode, 0);
  EXPECT_EQ(c->moveVector[0], 0.0f);
  EXPECT_TRUE(c->SetMovement(5, 0.0f, nullptr, 1, 0.0f, nullptr, nullptr, 1200.0f, 1000.0f));
  EXPECT_EQ(c->actionState.movementCode, 5);
  EXPECT_EQ(c->moveVector[0], 1200.0f);
}

TEST_F(MovementTest, AnActionEntryThatForbidsMovingKeepsOnlyTurnsAndPassingCodes) {
  CreatureObj* c = AddAICreature();
  WorldElem* t = AddElement(1200.0f, 1000.0f);
  ActionEntry entry;
  entry.CanMove = false;
  entry.CanRotate = true;
  c->actionState.actionEntry = &entry;
  // The entry's ban binds only requests below this priority. The calls that follow use priority 0
  // and so fall under it, until one asks with 5.
  c->actionState.forcedMax2 = 5;

  // Code 3 keeps its angle but loses its vector.
  EXPECT_TRUE(c->SetMovement(3, 1.0f, nullptr, 0, 0.0f, nullptr, nullptr, 4.0f, 3.0f));
  EXPECT_EQ(c->moveAngle, 1.0f);
  EXPECT_EQ(c->moveVector[0], 0.0f);
  EXPECT_EQ(c->moveVector[1], 0.0f);
  // Turning 1 radian at 0.25 a step takes 4 steps, so 10 are ample. The position shows that the
  // requested vector (4, 3) really was dropped.
  Run(c, 10);
  EXPECT_NEAR(c->GetAngle(), 1.0f, 1e-3f);
  EXPECT_EQ(c->GetPos().x, 1000.0f);

  // Without turning allowed the angle is the current facing.
  entry.CanRotate = false;
  EXPECT_TRUE(c->SetMovement(3, 2.5f, nullptr, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f));
  // The requested 2.5 is replaced by the facing, which the run above left at about 1.0, so the
  // creature has nothing left to turn.
  EXPECT_NEAR(c->moveAngle, c->GetAngle(), 1e-6f);

  // Following is refused; the passing codes and a higher priority go through.
  EXPECT_FALSE(c->SetMovement(4, 0.0f, t, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f));
  EXPECT_EQ(c->actionState.movementCode, 3);
  for (int code : {6, 7, 8, 17, 18, 19, 20, 24, 25})
    EXPECT_TRUE(c->SetMovement(code, 0.0f, t, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f)) << code;
  // Code 4 was refused above with priority 0; priority 5 equals the limit and lifts it past the
  // entry.
  EXPECT_TRUE(c->SetMovement(4, 0.0f, t, 5, 0.0f, nullptr, nullptr, 0.0f, 0.0f));
  entry.CanMove = true;
  // CanRotate is still false here, so CanMove alone decides whether a targeted step such as 21 is
  // taken at priority 0.
  EXPECT_TRUE(c->SetMovement(21, 0.0f, t, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f));
}

// Clearing shows as actionCode going from 6 to -1. It hangs on a change of code, or on
// restartMovement, and not on each call of SetMovement.
TEST_F(MovementTest, EnteringAMovementClearsTheActionOnlyForTheStandingAndJumpingCodes) {
  CreatureObj* c = AddAICreature();
  struct Case {
    int code;
    bool clearsAction;
  };
  const std::vector<Case> cases = {{0, true},  {1, true},  {2, true},   {3, false},  {4, false}, {5, false},
                                   {9, true},  {12, true}, {13, true},  {16, true},  {17, false}, {18, true},
                                   {20, false}, {24, true}, {25, false}, {-1, false}, {27, false}};
  for (const Case& k : cases) {
    // None of the cases uses 99, so each request counts as a change of movement. Without this
    // reset a case could be taken for a repeat and skip the entering step.
    c->actionState.movementCode = 99;
    c->actionState.actionCode = 6;
    EXPECT_TRUE(c->SetMovement(k.code, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f)) << k.code;
    EXPECT_EQ(c->actionState.movementCode, k.code);
    EXPECT_EQ(c->actionState.actionCode, k.clearsAction ? -1 : 6) << k.code;
  }
  // The same code again only takes the new values, unless a restart is due.
  c->actionState.actionCode = 6;
  const float pair[2] = {0.3f, 80.0f};
  // The loop ended on code 27, so this is a repeat of the same code with new values, and it is
  // accepted.
  EXPECT_TRUE(c->SetMovement(27, 0.5f, nullptr, 0, 2.0f, pair, nullptr, 1.0f, 2.0f));
  c->SetMovement(0, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f);
  // The call before changed from 27 to 0 and thereby cleared the action. It is set again so that
  // the repeated 0 below has something to preserve.
  c->actionState.actionCode = 6;
  c->movementDone = c->movementTargetLost = true;
  EXPECT_TRUE(c->SetMovement(0, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f));
  EXPECT_EQ(c->actionState.actionCode, 6);
  // Even a repeat that leaves the action alone resets both result flags, so a caller can't read
  // the outcome of the previous request as that of the new one.
  EXPECT_FALSE(c->movementDone);
  EXPECT_FALSE(c->movementTargetLost);
  // This flag makes the next request count as newly entered although the code stays 0. It is used
  // up by that request.
  c->restartMovement = true;
  EXPECT_TRUE(c->SetMovement(0, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f));
  EXPECT_EQ(c->actionState.actionCode, -1);
  EXPECT_FALSE(c->restartMovement);
}

// Checks ExecuteMovement by dead reckoning. With +x ahead, left is -y and right is +y. A jump
// forward at 200 units a second covers 200 * 0.05 * 5 = 50 units in 5 steps. For codes 3 and 27
// the vector is the offset of one step, so (3, 0) over 4 steps gives 12 units, while the angle of
// code 27 is added each step: 4 * 0.1 = 0.4.
TEST_F(MovementTest, EveryMotionCodeMovesAndTurnsAsItsTableSays) {
  struct Case {
    const char* what;
    int code;
    float angle;        // moveAngle
    Vec2 vector;        // moveVector
    bool withTarget;    // a target element at targetPos
    Vec2 targetPos;
    int steps;
    Vec2 expectedPos;
    float expectedAngle;
    // Added to the base tolerance of both position and angle. The sideways steps get 1.0 because
    // the direction to the target shifts while the creature moves past it.
    float tolerance;
  };
  const std::vector<Case> cases = {
      {"turn", 3, 1.0f, {0, 0}, false, {}, 20, {1000, 1000}, 1.0f, 0.01f},
      {"turn with a direct vector", 3, 0.0f, {2, 0}, false, {}, 10, {1020, 1000}, 0.0f, 0.01f},
      {"a goal behind only turns", 3, kPi - 0.1f, {2, 0}, false, {}, 1, {1000, 1000}, 0.25f, 0.01f},
      {"walk to a point", 5, 0.0f, {1100, 1000}, false, {}, 10, {1050, 1000}, 0.0f, 0.01f},
      {"walk ends at the point", 5, 0.0f, {1100, 1000}, false, {}, 30, {1100, 1000}, 0.0f, 0.01f},
      {"jump forward", 9, 0.0f, {}, false, {}, 5, {1050, 1000}, 0.0f, 0.01f},
      {"jump back", 10, 0.0f, {}, false, {}, 5, {975, 1000}, 0.0f, 0.01f},
      {"jump left", 11, 0.0f, {}, false, {}, 5, {1000, 985}, 0.0f, 0.01f},
      {"jump right", 12, 0.0f, {}, false, {}, 5, {1000, 1015}, 0.0f, 0.01f},
      {"dodge left", 13, 0.0f, {}, false, {}, 5, {1000, 960}, 0.0f, 0.01f},
      {"dodge right", 14, 0.0f, {}, false, {}, 5, {1000, 1040}, 0.0f, 0.01f},
      {"dodge forward", 15, 0.0f, {}, false, {}, 5, {1040, 1000}, 0.0f, 0.01f},
      {"dodge back", 16, 0.0f, {}, false, {}, 5, {960, 1000}, 0.0f, 0.01f},
      {"hold", 25, 1.0f, {5, 5}, false, {}, 5, {1000, 1000}, 0.0f, 0.0f},
      {"direct move", 27, 0.1f, {3, 0}, false, {}, 4, {1012, 1000}, 0.4f, 0.01f},
      {"follow", 4, 0.0f, {}, true, {1300, 1000}, 10, {1050, 1000}, 0.0f, 0.01f},
      {"face", 20, 0.0f, {}, true, {1000, 1300}, 20, {1000, 1000}, kPi / 2.0f, 0.01f},
      {"step left of the target", 21, 0.0f, {}, true, {1300, 1000}, 4, {1000, 980}, 0.0f, 1.0f},
      {"step right of the target", 22, 0.0f, {}, true, {1300, 1000}, 4, {1000, 1020}, 0.0f, 1.0f},
      {"step behind", 23, 0.0f, {}, true, {1300, 1000}, 4, {980, 1000}, 0.0f, 0.01f},
      {"step in a given direction", 26, kPi / 2.0f, {}, true, {1300, 1000}, 4, {1000, 1020}, 0.0f, 1.0f},
      {"stepping needs the target in front", 21, 0.0f, {}, true, {1000, 1300}, 1, {1000, 1000}, 0.25f, 0.01f},
  };
  // Each case gets a creature of its own, 600 units from the others; positions are given as
  // if it stood at (1000, 1000).
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    SCOPED_TRACE(k.what);
    // Six creatures to a row. Case 7, for instance, stands at (900, 900), which makes its shift
    // (-100, -100).
    const Vec2 base{300.0f + float(i % 6) * 600.0f, 300.0f + float(i / 6) * 600.0f};
    const Vec2 shift = base - Vec2{1000.0f, 1000.0f};
    CreatureObj* c = AddAICreature(base.x, base.y);
    c->spdJump = 200.0f;
    c->spdJumpBack = 100.0f;
    c->spdJumpSide = 60.0f;
    c->spdDodge = 160.0f;
    WorldElem* t = k.withTarget ? AddElement(k.targetPos.x + shift.x, k.targetPos.y + shift.y) : nullptr;
    // The fields are set directly, bypassing SetMovement, so that priorities and action entries
    // have no part in the result.
    c->actionState.movementCode = k.code;
    c->moveAngle = k.angle;
    // Only code 5 reads the vector as a point in the world, which has to move with the creature.
    // For the other codes it is an offset or unused, and shifting it would change the motion.
    const bool point = k.code == 5;
    c->moveVector[0] = k.vector.x + (point ? shift.x : 0.0f);
    c->moveVector[1] = k.vector.y + (point ? shift.y : 0.0f);
    c->moveTarget.Set(t);
    Run(c, k.steps);
    EXPECT_NEAR(c->GetPos().x - shift.x, k.expectedPos.x, 0.01f + k.tolerance);
    EXPECT_NEAR(c->GetPos().y - shift.y, k.expectedPos.y, 0.01f + k.tolerance);
    EXPECT_NEAR(c->GetAngle(), k.expectedAngle, 0.001f + k.tolerance);
  }
}

TEST_F(MovementTest, TargetedCodesWithoutATargetOnlyMarkIt) {
  CreatureObj* c = AddAICreature();
  for (int code : {4, 20, 21, 22, 23, 26}) {
    c->actionState.movementCode = code;
    // Reset for each code, otherwise the mark left by the first one would let the rest pass.
    c->movementTargetLost = false;
    c->ExecuteMovement(kDt);
    EXPECT_TRUE(c->movementTargetLost) << code;
    EXPECT_EQ(c->GetPos().x, 1000.0f);
  }
  // A code without a motion is an error that is both logged and thrown, not treated as standing.
  c->actionState.movementCode = 42;
  EXPECT_ANY_THROW(c->ExecuteMovement(kDt));
  EXPECT_TRUE(LogHas("Unknown creature movement"));
}

TEST_F(MovementTest, PushTurnAndVelocityAreAppliedAtTheEndOfTheStep) {
  CreatureObj* c = AddAICreature();
  // Code 25 holds the creature in place, so what moves and turns it in this step comes from the
  // push and the pending turn alone.
  c->actionState.movementCode = 25;
  c->pushVector[0] = 5.0f;
  c->pendingTurn = 0.2f;
  c->ExecuteMovement(kDt);
  EXPECT_NEAR(c->GetPos().x, 1005.0f, 1e-3f);
  EXPECT_NEAR(c->GetAngle(), 0.2f, 1e-4f);
  EXPECT_EQ(c->pushVector[0], 0.0f);
  EXPECT_EQ(c->pendingTurn, 0.0f);
  // The velocity is measured from the distance actually covered, push included: 5 units / 0.05 s =
  // 100 units a second.
  EXPECT_NEAR(c->moveVelocity[0], 100.0f, 0.05f);
  EXPECT_TRUE(c->movedThisStep);
  // Push and pending turn are used up by one step, so the second finds nothing to apply and the
  // velocity falls back to zero.
  c->ExecuteMovement(kDt);
  EXPECT_FALSE(c->movedThisStep);
  EXPECT_EQ(c->moveVelocity[0], 0.0f);
}

// Start and stop use different distances, which keeps a follower from twitching when its target
// moves slightly. Here it stops within 100 + 1 units and starts again beyond 111.
TEST_F(MovementTest, AStoppedFollowerWaitsUntilTheTargetIsTenUnitsFurther) {
  CreatureObj* c = AddAICreature();
  WorldElem* t = AddElement(1150.0f, 1000.0f);
  c->followDistance = 100.0f;
  ASSERT_TRUE(c->SetMovement(4, 0.0f, t, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f));
  Run(c, 20);
  // It stops once within the follow distance plus the contact margin of 1.
  EXPECT_TRUE(c->followStopped);
  EXPECT_TRUE(c->movementDone);
  const float stoppedAt = c->GetPos().x;
  // From 150 units away at 5 a step, the distance is still 105 after 9 steps and 100 after 10, the
  // first value within 101. The range leaves room for one step either way.
  EXPECT_NEAR(1150.0f - stoppedAt, 101.0f, 5.01f);
  EXPECT_GE(1150.0f - stoppedAt, 96.0f);

  // Five units further: still within the widened distance.
  t->SetPos(t->GetPos().x + 5.0f, 1000.0f);
  // The distance is now about 105: beyond the 101 that stops a walking follower, but inside the
  // 111 that holds a stopped one.
  Run(c, 5);
  EXPECT_EQ(c->GetPos().x, stoppedAt);
  // Twelve more: it walks again.
  t->SetPos(t->GetPos().x + 12.0f, 1000.0f);
  // The target is now about 117 units away, past 111, so a single step is enough to set the
  // follower walking and clear followStopped.
  c->ExecuteMovement(kDt);
  EXPECT_GT(c->GetPos().x, stoppedAt);
  EXPECT_FALSE(c->followStopped);
}

TEST_F(MovementTest, AnApproachDistanceStopsTheFollowerEarlier) {
  CreatureObj* c = AddAICreature();
  WorldElem* t = AddElement(1150.0f, 1000.0f);
  c->approachDistance = 120.0f;
  ASSERT_TRUE(c->SetMovement(4, 0.0f, t, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f));
  // Six steps of 5 units bring the distance from 150 down to 120. The remaining steps would carry
  // the follower closer if the approach distance did not hold it.
  Run(c, 20);
  EXPECT_NEAR(1150.0f - c->GetPos().x, 120.0f, 5.01f);
  EXPECT_GE(1150.0f - c->GetPos().x, 115.0f);
}

TEST_F(MovementTest, AZigZagPathFlattensNearTheGoal) {
  // The second value is the wavelength, and setting it to zero switches the swing off, as the last
  // part shows.
  const float pair[2] = {0.6f, 100.0f};
  // Far from the goal the path swings off the straight line.
  CreatureObj* far = AddAICreature(1000.0f, 1000.0f);
  // MyRnd shifts the phase of the swing. Fixing it makes the result repeatable and puts the
  // creature off the straight line in its very first step.
  far->MyRnd = 1 << 29;  // a quarter phase
  ASSERT_TRUE(far->SetMovement(5, 0.0f, nullptr, 0, 0.0f, pair, nullptr, 1500.0f, 1000.0f));
  far->ExecuteMovement(kDt);
  EXPECT_GT(std::fabs(far->GetPos().y - 1000.0f), 1.0f);
  // Within 50 units plus its radius it walks straight.
  CreatureObj* near = AddAICreature(1000.0f, 1500.0f);
  near->MyRnd = 1 << 29;
  ASSERT_TRUE(near->SetMovement(5, 0.0f, nullptr, 0, 0.0f, pair, nullptr, 1060.0f, 1500.0f));
  for (int i = 0; i < 5; ++i) {
    near->ExecuteMovement(kDt);
    EXPECT_NEAR(near->GetPos().y, 1500.0f, 1e-3f);
  }
  // Five steps of 5 units along x: no distance was lost to swinging sideways.
  EXPECT_NEAR(near->GetPos().x, 1025.0f, 0.01f);
  // Without a wavelength there is no zig-zag at all.
  CreatureObj* straight = AddAICreature(1000.0f, 2000.0f);
  const float flat[2] = {0.6f, 0.0f};
  ASSERT_TRUE(straight->SetMovement(5, 0.0f, nullptr, 0, 0.0f, flat, nullptr, 1500.0f, 2000.0f));
  straight->ExecuteMovement(kDt);
  EXPECT_NEAR(straight->GetPos().y, 2000.0f, 1e-3f);
}

// The debounce keeps an AI creature from flickering between animations. The requests must be equal
// and in succession: a single 131 starts the count over, so even 128, accepted just before, is
// refused again.
TEST_F(MovementTest, AICycleRequestsNeedThreeEqualRequests) {
  CreatureObj* c = AddAICreature();
  EXPECT_FALSE(c->RequestCycle(128));
  EXPECT_FALSE(c->RequestCycle(128));
  EXPECT_TRUE(c->RequestCycle(128));
  EXPECT_TRUE(c->RequestCycle(128));
  EXPECT_FALSE(c->RequestCycle(131));
  EXPECT_FALSE(c->RequestCycle(128));
  // A creature without AI plays at once.
  CreatureObj* hero = AddCreature(500.0f, 500.0f, 0);
  hero->playerCharacter = true;  // a player's creature without input control
  EXPECT_TRUE(hero->RequestCycle(131));
}

TEST_F(MovementTest, TheWalkCycleFollowsTheMotionRelativeToTheFacing) {
  CreatureObj* c = AddAICreature();
  struct Case {
    Vec2 v;
    int movementCode;
    int expected;
  };
  const float d = 0.7071f;
  const std::vector<Case> cases = {
      {{1, 0}, 5, 128},   {{-1, 0}, 5, 131}, {{d, d}, 5, 157},   {{d, -d}, 5, 156}, {{-d, d}, 5, 161},
      {{-d, -d}, 5, 160}, {{0, 1}, 5, 133},  {{0, -1}, 5, 132},  {{1, 0}, 21, 132}, {{1, 0}, 22, 133},
      {{1, 0}, 23, 131},
  };
  for (const Case& k : cases) {
    c->actionState.movementCode = k.movementCode;
    // Presetting the last vector to the same value keeps the averaging from changing the
    // direction, so each case tests only the choice of cycle.
    c->smoothedMove[0] = k.v.x;
    c->smoothedMove[1] = k.v.y;
    // For codes 21, 22 and 23 the movement code overrides the vector: the same forward (1, 0)
    // gives the left, right and backward cycles 132, 133 and 131.
    c->SetAniCycleFromMoveVect(1.0f, k.v.x, k.v.y);
    EXPECT_EQ(c->cycleRequest, k.expected) << k.v.x << "," << k.v.y << " code " << k.movementCode;
  }
  // The new vector is averaged with the last one: forward after backward reads as sideways.
  c->actionState.movementCode = 5;
  c->smoothedMove[0] = 0.2f;
  c->smoothedMove[1] = 1.0f;
  // The average of (0.2, 1) and (1, 0) is (0.6, 0.5), about 40 degrees to the right, hence the
  // diagonal 157. The new vector alone would have given 128.
  c->SetAniCycleFromMoveVect(1.0f, 1.0f, 0.0f);
  EXPECT_EQ(c->cycleRequest, 157);
  // The raw new vector is kept for the next call, not the average, so an old direction influences
  // one choice only.
  EXPECT_EQ(c->smoothedMove[0], 1.0f);
  EXPECT_EQ(c->smoothedMove[1], 0.0f);
  const int before = c->cycleRequest;
  // A zero vector has no direction to choose by, so the call logs it and leaves the last request
  // standing.
  c->SetAniCycleFromMoveVect(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(c->cycleRequest, before);
  EXPECT_TRUE(LogHas("SetAniCycleFromMoveVect( (0,0) )"));
}

TEST_F(MovementTest, TurningInPlaceRequestsTheTurnCyclesAndStandingCountsStillTime) {
  CreatureObj* c = AddAICreature();
  // With no motion the sign of the angle change picks the cycle: positive requests 165, negative
  // 134. Turning also keeps stillTime at zero.
  c->ChooseMoveCycle(0.1f, kDt, 0.0f, 0.0f);
  EXPECT_EQ(c->cycleRequest, 165);
  c->ChooseMoveCycle(-0.1f, kDt, 0.0f, 0.0f);
  EXPECT_EQ(c->cycleRequest, 134);
  EXPECT_EQ(c->stillTime, 0.0f);
  // A fast motion selects the walk cycle.
  c->smoothedMove[0] = 1.0f;
  c->ChooseMoveCycle(0.0f, kDt, 5.0f, 0.0f);
  EXPECT_EQ(c->cycleRequest, 128);
  // Too little motion counts as standing.
  c->ChooseMoveCycle(0.0f, kDt, 0.05f, 0.0f);
  c->ChooseMoveCycle(0.0f, kDt, 0.0f, 0.0f);
  // Both calls count as still: 0.05 units in 0.05 s is only 1 unit a second, against 100 for the
  // walk above.
  EXPECT_NEAR(c->stillTime, 2.0f * kDt, 1e-6f);
  // The angle change is taken the short way round.
  c->ChooseMoveCycle(2.0f * kPi - 0.1f, kDt, 0.0f, 0.0f);
  // A change of 2 pi - 0.1 is really -0.1, so it must request the same cycle as the small negative
  // turn, and it ends the still time.
  EXPECT_EQ(c->cycleRequest, 134);
  EXPECT_EQ(c->stillTime, 0.0f);
}

TEST_F(MovementTest, AWalkTurnsInPlaceFirstWhenTheGoalLiesFarOffItsFacing) {
  // One frame of WalkTowards for a creature at (1000, 1000) facing +x: 5 units a frame, a
  // quarter radian of turn a frame. A goal more than 100 degrees off the facing, or nearer
  // than the turn-in-place distance, is only turned to, unless attack-and-move or the
  // strategy lets the creature move against it.
  KI_Strategy* opposing = world.strategyEntries.Insert("Opposing");
  opposing->name = "Opposing";
  opposing->MoveIfOpposingTarget = true;
  const float a120 = 120.0f * kPi / 180.0f;
  // 120 degrees off the facing at a distance of 100, about (950, 1086.6). That lies past the 100
  // degree limit, while the cases at 90 degrees stay below it.
  const Vec2 behind{1000.0f + 100.0f * std::cos(a120), 1000.0f + 100.0f * std::sin(a120)};
  struct Case {
    const char* what;
    Vec2 goal;
    int attackAndMove;
    bool moveIfOpposing;
    // With -1 distance plays no part. The goal at 90 degrees is 100 units away, so 150 makes the
    // creature turn only and 50 lets it walk.
    float turnInPlace;
    float advanced;  // distance walked
    float angle;     // facing afterwards
  } cases[] = {
      {"ahead", {1100.0f, 1000.0f}, 0, false, -1.0f, 5.0f, 0.0f},
      {"90 degrees off: walks and turns", {1000.0f, 1100.0f}, 0, false, -1.0f, 5.0f, 0.25f},
      {"120 degrees off: turns in place", behind, 0, false, -1.0f, 0.0f, 0.25f},
      {"120 degrees off with attack-and-move", behind, 1, false, -1.0f, 5.0f, 0.25f},
      {"120 degrees off, strategy moves against its target", behind, 0, true, -1.0f, 5.0f, 0.25f},
      {"nearer than the turn-in-place distance", {1000.0f, 1100.0f}, 0, false, 150.0f, 0.0f, 0.25f},
      {"farther than the turn-in-place distance", {1000.0f, 1100.0f}, 0, false, 50.0f, 5.0f, 0.25f},
  };
  float x = 300.0f;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Vec2 shift{x - 1000.0f, 0.0f};
    x += 400.0f;
    CreatureObj* c = AddAICreature(1000.0f + shift.x, 1000.0f);
    c->attackAndMove = k.attackAndMove;
    c->SetTurnInPlaceDistance(k.turnInPlace);
    if (k.moveIfOpposing) c->SetStrategy(opposing);
    const Vec2 start = c->GetPos();
    const Vec2 goal = k.goal + shift;
    // The result is 1 in the turning cases too, so it does not tell whether the creature advanced.
    // The position has to be compared.
    EXPECT_EQ(world.WalkTowards(c, kDt, true, nullptr, nullptr, nullptr, goal.x, goal.y), 1);
    EXPECT_NEAR(Length(c->GetPos() - start), k.advanced, 1e-3f);
    if (k.advanced > 0.0f) {
      // Straight towards the goal.
      const Vec2 d = c->GetPos() - start, g = goal - start;
      // The cross product is zero when step and goal lie on one line. The step thus follows the
      // goal and not the facing, which has only turned 0.25 radians by then.
      EXPECT_NEAR(d.x * g.y - d.y * g.x, 0.0f, 1e-2f);
    }
    EXPECT_NEAR(c->GetAngle(), k.angle, 1e-4f);
  }
}

// A network game's controller that counts the movement reports.
class NetCtrl : public GameCtrl {
 public:
  int reports = 0;
  int lastCode = -99;
  bool IsMultiplayer() override { return true; }
  void OnCreatureSetMovement(CreatureObj*, int movement, float, float, float, WorldElem*, int) override {
    ++reports;
    lastCode = movement;
  }
};

TEST_F(MovementTest, ANetworkGameReportsChangedMovementsOfItsOwnCreatures) {
  NetCtrl net;
  world.gameCtrl = &net;
  CreatureObj* c = AddAICreature();
  ASSERT_TRUE(c->SetMovement(5, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr, 1200.0f, 1000.0f));
  EXPECT_EQ(net.reports, 1);
  EXPECT_EQ(net.lastCode, 5);
  // Accepted again, but code and point are the same, so nothing is sent. Below, a new x of 1300
  // with the same code is enough for a report.
  ASSERT_TRUE(c->SetMovement(5, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr, 1200.0f, 1000.0f));
  EXPECT_EQ(net.reports, 1);
  ASSERT_TRUE(c->SetMovement(5, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr, 1300.0f, 1000.0f));
  EXPECT_EQ(net.reports, 2);
  // A refused movement is not reported.
  ActionEntry rooted;
  // The entry is left at its defaults, which already forbid following at a priority below
  // forcedMax2.
  c->actionState.actionEntry = &rooted;
  c->actionState.forcedMax2 = 5;
  EXPECT_FALSE(c->SetMovement(4, 0.0f, c, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f));
  EXPECT_EQ(net.reports, 2);
  c->actionState.actionEntry = nullptr;
  // A creature nobody controls here is not reported.
  CreatureObj* other = AddCreature(500.0f, 500.0f, 2);
  other->SetMovement(5, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr, 600.0f, 500.0f);
  EXPECT_EQ(net.reports, 2);
  // The controller is a local of this test while the world belongs to the fixture, so the pointer
  // is taken back before the controller goes out of scope.
  world.gameCtrl = nullptr;
}

}  // namespace
