// The elements' own motion each frame: along their path (the goto stop from either direction
// and across the wrap of a looping path, local coordinates, facing along the path, a blocked
// step that holds the path time) and with a velocity that friction brings to rest.
#include <gtest/gtest.h>

#include <cmath>

#include "WorldFixture.h"

namespace {

class MotionTest : public WorldFixture {
 protected:
  // An element on a linear path through the given (time, x, y) keys, in world coordinates.
  WorldElem* OnPath(std::initializer_list<Vec3> keys, bool loop, float loopEnd) {
    WorldElem* e = AddElement(1000.0f, 1000.0f, 4.0f, "cart");
    e->movePath.Resize(int(keys.size()));
    int i = 0;
    for (const Vec3& k : keys) {
      e->movePath.GetKey(i).time = k.x;
      e->movePath.GetKey(i).value = {k.y, k.z};
      ++i;
    }
    e->movePath.interpolation = 0;
    e->movePath.loop = loop;
    e->movePath.loopEnd = loopEnd;
    e->localPathCoords = 0;
    e->rotateWithPath = 0;
    const Vec2 start = e->GetPathPoint(0.0f, nullptr);
    e->SetPos(start.x, start.y);
    return e;
  }
  int Step(WorldElem* e, float dt) {
    Vec2 out;
    return world.UpdateMovement(e, out, dt, 0);
  }
};

TEST_F(MotionTest, APathStopsExactlyAtItsGotoTimeFromEitherDirection) {
  struct Case {
    const char* what;
    bool loop;
    float start, speed, goTo;
    int stopFrame;  // the frame (from 1) whose step reaches the goto time
  } cases[] = {
      {"forwards", false, 2.0f, 1.0f, 5.0f, 6},
      {"backwards", false, 8.0f, -1.0f, 5.0f, 7},
      {"forwards, goto between two steps", false, 2.0f, 1.0f, 4.2f, 5},
      {"looping, forwards across the wrap", true, 9.0f, 1.0f, 1.0f, 4},
      {"looping, backwards across the wrap", true, 1.0f, -1.0f, 9.0f, 5},
      {"looping, backwards into the end just past the wrap", true, 0.2f, -1.0f, 9.8f, 1},
      {"looping, backwards onto the end before the wrap", true, 0.2f, -1.0f, 0.1f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.DeleteAllObjects();
    WorldElem* e = OnPath({{0, 100, 100}, {10, 1100, 100}}, c.loop, 10.0f);
    e->pathStartTime = c.start;
    e->pathMoveSpd = c.speed;
    e->pathGoto = 1;
    e->pathGotoTime = c.goTo;
    int stoppedAt = 0;
    for (int frame = 1; frame <= 40 && stoppedAt == 0; ++frame) {
      EXPECT_EQ(Step(e, 0.5f), 1);
      if (e->pathMoveSpd == 0.0f) stoppedAt = frame;
    }
    EXPECT_EQ(stoppedAt, c.stopFrame);
    EXPECT_EQ(e->pathStartTime, c.goTo);
    // Without speed the element no longer follows the path and stays where it is.
    const Vec2 held = e->GetPos();
    Step(e, 0.5f);
    EXPECT_EQ(e->GetPos().x, held.x);
  }
}

TEST_F(MotionTest, APathWithoutGotoRunsOnAndALoopWrapsItsTime) {
  WorldElem* e = OnPath({{0, 100, 100}, {5, 600, 100}, {10, 600, 600}}, true, 12.0f);
  e->pathStartTime = 11.0f;
  e->pathMoveSpd = 2.0f;
  // The step goes to the point of the wrapped time, then the time moves on past the end.
  Step(e, 0.5f);
  EXPECT_FLOAT_EQ(e->pathStartTime, 12.0f);
  Step(e, 0.5f);
  EXPECT_FLOAT_EQ(e->pathStartTime, 1.0f);
  EXPECT_NEAR(e->GetPos().x, 100.0f, 1e-3f);
  Step(e, 0.5f);
  EXPECT_NEAR(e->GetPos().x, 200.0f, 1e-3f);
  EXPECT_NEAR(e->GetPos().y, 100.0f, 1e-3f);
}

TEST_F(MotionTest, LocalPathsRunAboutTheirOriginAndRotateWithThePath) {
  WorldElem* e = OnPath({{0, 0, 0}, {4, 0, 100}}, false, 0.0f);
  e->localPathCoords = 1;
  e->pathOrigin = {300.0f, 300.0f};
  e->rotateWithPath = 1;
  e->spdRot = 100.0f;
  e->SetPos(300.0f, 300.0f);
  e->pathStartTime = 1.0f;
  Step(e, 0.1f);
  EXPECT_NEAR(e->GetPos().x, 300.0f, 1e-3f);
  EXPECT_NEAR(e->GetPos().y, 325.0f, 1e-3f);
  EXPECT_NEAR(e->GetAngle(), 1.5707963f, 1e-4f);
}

TEST_F(MotionTest, ABlockedPathStepHoldsThePathTimeUnlessTheElementHasNoCollisions) {
  for (const uint8_t noCollisions : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(noCollisions ? "no collisions" : "collides");
    world.DeleteAllObjects();
    WorldElem* e = OnPath({{0, 100, 100}, {10, 1100, 100}}, false, 0.0f);
    e->noCollisions = noCollisions;
    WorldElem* block = AddElement(250.0f, 100.0f, 40.0f, "rock");
    block->solid = 1;
    e->pathStartTime = 2.0f;  // the point 300, 100 lies behind the rock
    const int r = Step(e, 0.5f);
    if (noCollisions) {
      EXPECT_FLOAT_EQ(e->pathStartTime, 2.5f);
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_FLOAT_EQ(e->pathStartTime, 2.0f);
      EXPECT_LT(e->GetPos().x, 250.0f - 40.0f);
    }
  }
}

TEST_F(MotionTest, FrictionBringsAVelocityToRestOverItsStoppingDistance) {
  struct Case {
    const char* what;
    float deceleration, drag;
    double distance;  // travelled in 10 s
  } cases[] = {
      // s^2 / (2a) = 100 units
      {"constant deceleration", 50.0f, 0.0f, 100.0},
      // stops after T = ln(1 + k s / a) / k and travels (1 - e^(-kT))(ks + a) / k^2 - T a / k
      {"deceleration and drag", 10.0f, 1.0f, (1.0 - std::exp(-std::log(11.0))) * 110.0 - std::log(11.0) * 10.0},
      // s per second for ever
      {"no friction", 0.0f, 0.0f, 1000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.DeleteAllObjects();
    WorldElem* e = AddElement(100.0f, 2000.0f, 4.0f, "ball");
    e->velocity = {100.0f, 0.0f};
    e->friction[0] = c.deceleration;
    e->friction[1] = c.drag;
    for (int frame = 0; frame < 100; ++frame) EXPECT_EQ(Step(e, 0.1f), 1);
    EXPECT_NEAR(e->GetPos().x - 100.0f, c.distance, 0.05);
  }
}

}  // namespace
