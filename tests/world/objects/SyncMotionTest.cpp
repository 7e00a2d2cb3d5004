// The smoothing of an element towards the placement received over the network: jumps for far
// or overdue placements, a straight line for other elements, a cubic path for players that
// arrives exactly when the time runs out.

#include <gtest/gtest.h>

#include <cmath>

#include "WorldFixture.h"

namespace {

class PlayerElem : public WorldElem {
 public:
  bool IsPlayer() const override { return true; }
};

class SyncMotionTest : public WorldFixture {
 protected:
  template <class E>
  E* Add(float x, float y) {
    auto* e = new E();
    e->x = x;
    e->y = y;
    world.AddObj(e, 0, false);
    return e;
  }
  static void Send(WorldElem* e, float tx, float ty, float angle, float time) {
    e->syncPlacement.target = {tx, ty};
    e->syncPlacement.targetAngle = angle;
    e->syncPlacement.remaining = time;
  }
};

TEST_F(SyncMotionTest, FarOrOverduePlacementsAreTakenAtOnce) {
  struct Case {
    float dx, remaining;
  };
  for (const Case& c : {Case{600, 1.0f}, Case{50, 0.05f}}) {
    WorldElem* e = Add<PlayerElem>(1000, 1000);
    e->syncPlacement.velocity = {5, 5};
    Send(e, 1000 + c.dx, 1000, 1.0f, c.remaining);
    e->UpdateSyncMotion(0.1f);
    EXPECT_FLOAT_EQ(e->GetPos().x, 1000 + c.dx);
    EXPECT_FLOAT_EQ(e->GetAngle(), 1.0f);
    EXPECT_FLOAT_EQ(e->syncPlacement.velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(e->syncPlacement.remaining, 0.0f);
  }
  // Nothing without time left.
  WorldElem* still = Add<WorldElem>(500, 500);
  Send(still, 600, 500, 0.0f, 0.0f);
  still->UpdateSyncMotion(0.1f);
  EXPECT_FLOAT_EQ(still->GetPos().x, 500.0f);
}

TEST_F(SyncMotionTest, OtherElementsMoveStraightAndTurnTheShortWay) {
  WorldElem* e = Add<WorldElem>(1000, 1000);
  e->SetAngle(3.0f);
  Send(e, 1100, 1050, -3.0f, 1.0f);
  e->UpdateSyncMotion(0.25f);
  EXPECT_NEAR(e->GetPos().x, 1025.0f, 1e-3f);
  EXPECT_NEAR(e->GetPos().y, 1012.5f, 1e-3f);
  // From 3 to -3 the short way is +0.283 through pi.
  EXPECT_NEAR(WrapAngle(e->GetAngle() - (3.0f + 0.25f * (2 * 3.14159265f - 6.0f))), 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(e->syncPlacement.remaining, 0.75f);
}

TEST_F(SyncMotionTest, APlayerArrivesWhenTheTimeRunsOut) {
  WorldElem* e = Add<PlayerElem>(1000, 1000);
  Send(e, 1200, 1000, 0.0f, 1.0f);
  float previous = 1000;
  bool accelerating = true;
  float lastStep = 0;
  for (int i = 0; i < 9; ++i) {
    e->UpdateSyncMotion(0.1f);
    const float step = e->GetPos().x - previous;
    if (i > 0 && i < 5) accelerating = accelerating && step > lastStep;  // from rest it speeds up
    lastStep = step;
    previous = e->GetPos().x;
  }
  EXPECT_TRUE(accelerating);
  EXPECT_LT(e->GetPos().x, 1200.0f);
  EXPECT_GT(e->syncPlacement.velocity.x, 0.0f);
  // The last step takes exactly the time left and ends on the received point with the
  // average velocity of that rest of the way.
  const float rest = e->syncPlacement.remaining;
  const float average = (1200.0f - e->GetPos().x) / rest;
  e->UpdateSyncMotion(rest);
  EXPECT_NEAR(e->GetPos().x, 1200.0f, 1e-2f);
  EXPECT_NEAR(e->GetPos().y, 1000.0f, 1e-4f);
  EXPECT_NEAR(e->syncPlacement.velocity.x, average, 0.05f * average);
  EXPECT_FLOAT_EQ(e->syncPlacement.remaining, 0.0f);
}

}  // namespace
