// Weapon trails: how points enter the trail blocks, their fades over time, the ageing and
// ending of blocks, and the vertex budget of a long trail.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestSupport.h"
#include "core/Log.h"
#include "engine/effects/TraceEffectSet.h"

namespace {

const TraceEffectParams kDefaults;

TEST(TraceEffectSetTest, IdsOutsideTheSetWarnAndAddNothing) {
  ResetLog();
  TraceEffectSet set(16);
  const Vec3 p{1, 2, 3};
  for (int id : {-1, 16, 2047}) set.AddTracePoint("t", id, 0, p, 1, 1, &kDefaults);
  EXPECT_EQ(set.GetBlockCount(), 0);
  for (int id : {0, 15}) set.AddTracePoint("t", id, 0, p, 1, 1, &kDefaults);
  EXPECT_EQ(set.GetBlockCount(), 2);
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_NE(log.find("Too many Trace Effect blocks: -1"), std::string::npos) << log;
  EXPECT_NE(log.find("Too many Trace Effect blocks: 16"), std::string::npos) << log;
  EXPECT_NE(log.find("Too many Trace Effect blocks: 2047"), std::string::npos) << log;
  // AddTracePointEx checks its ids the same way.
  set.AddTracePointEx("t", 16, 0, p, Vec3{1, 0, 0}, 0.5f, 1, 1, &kDefaults);
  EXPECT_EQ(set.GetBlockCount(), 2);
}

TEST(TraceEffectSetTest, ColumnsWriteIntoThePointsInStep) {
  TraceEffectSet set(4);
  set.AddTracePoint("t", 1, 0, Vec3{0, 0, 0}, 1, 1, &kDefaults);
  set.AddTracePoint("t", 1, 1, Vec3{0, 1, 0}, 1, 1, &kDefaults);
  set.AddTracePoint("t", 1, 0, Vec3{5, 0, 0}, 1, 1, &kDefaults);
  const TraceEffectData* b = set.GetBlockOfId(1);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->GetPointCount(), 2);
  EXPECT_EQ(b->GetPoint(0)->columns, 2);
  EXPECT_EQ(b->GetPoint(0)->positions[1], (Vec3{0, 1, 0}));
  EXPECT_EQ(b->GetPoint(1)->columns, 1);
  EXPECT_EQ(b->GetNextPoint(0), 2);
  EXPECT_EQ(b->GetNextPoint(1), 1);
  EXPECT_EQ(b->traceId, 1);
}

TEST(TraceEffectSetTest, ANewPointSpansAtLeastThePreviousPointsLifePlusTheGrace) {
  struct Case {
    float previousRemaining;
    float span;
  };
  for (const Case& c : {Case{0.95f, 1.15f}, Case{0.5f, 1.0f}, Case{1.3f, 1.5f}}) {
    TraceEffectSet set(1);
    set.AddTracePoint("t", 0, 0, Vec3{0, 0, 0}, 1, c.previousRemaining, &kDefaults);
    set.AddTracePoint("t", 0, 0, Vec3{1, 0, 0}, 1, 1, &kDefaults);
    EXPECT_NEAR(set.GetBlockOfId(0)->GetPoint(1)->span, c.span, 1e-5f) << c.previousRemaining;
  }
}

TEST(TraceEffectSetTest, AddTracePointExPutsTheEdgesAcrossTheDirectionOfTravel) {
  TraceEffectSet set(2);
  // First pair: across D = (1, 0, 0), no movement known yet.
  set.AddTracePointEx("t", 0, 0, Vec3{0, 0, 0}, Vec3{1, 0, 0}, 0.5f, 1, 1, &kDefaults);
  const TraceEffectData* b = set.GetBlockOfId(0);
  ASSERT_EQ(b->GetPointCount(), 1);
  EXPECT_EQ(b->GetPoint(0)->positions[0], (Vec3{0, 0.5f, 0}));
  EXPECT_EQ(b->GetPoint(0)->positions[1], (Vec3{0, -0.5f, 0}));
  // A centre less than 0.1 from the last pair's middle adds nothing.
  set.AddTracePointEx("t", 0, 0, Vec3{0.05f, 0.05f, 0}, Vec3{0, 0, 1}, 0.5f, 1, 1, &kDefaults);
  EXPECT_EQ(b->GetPointCount(), 1);
  // Moving along x with D up: the edges lie across the motion and keep their sides.
  set.AddTracePointEx("t", 0, 0, Vec3{2, 0, 0}, Vec3{0, 0, 1}, 0.5f, 1, 1, &kDefaults);
  ASSERT_EQ(b->GetPointCount(), 2);
  EXPECT_NEAR(b->GetPoint(1)->positions[0].y, 0.5f, 1e-5f);
  EXPECT_NEAR(b->GetPoint(1)->positions[1].y, -0.5f, 1e-5f);
  EXPECT_NEAR(b->GetPoint(1)->positions[0].x, 2.0f, 1e-5f);
  // Columns 2 and 3 of the same trail: column 2 has no point yet, so both take the centre.
  set.AddTracePointEx("t", 0, 2, Vec3{3, 0, 0}, Vec3{0, 0, 1}, 0.5f, 1, 1, &kDefaults);
  EXPECT_EQ(b->GetPoint(0)->positions[2], (Vec3{3, 0, 0}));
  EXPECT_EQ(b->GetPoint(0)->positions[3], (Vec3{3, 0, 0}));
  EXPECT_EQ(b->GetPoint(0)->columns, 4);
}

TEST(TraceEffectSetTest, PointAndBlockFadesOverTime) {
  TraceEffectParams params;
  TraceEffectData block;
  TraceEffectLineData point;
  point.span = 1.0f;
  struct PointCase {
    float remaining, fadeOut, alpha;
  };
  for (const PointCase& c : {PointCase{0.5f, 1.0f, 0.5f}, PointCase{0.5f, 0.25f, 1.0f}, PointCase{1.0f, 1.0f, 1.0f},
                             PointCase{0.1f, 0.5f, 0.2f}, PointCase{-0.1f, 1.0f, 0.0f}, PointCase{0.0f, 0.0f, 1.0f}}) {
    block.params.fadeOut = c.fadeOut;
    point.remaining = c.remaining;
    EXPECT_NEAR(block.GetPointAlpha(point), c.alpha, 1e-5f) << c.remaining << " " << c.fadeOut;
  }
  // Total life 2 with a fade-out of 0.5: full up to 1.5, then linear down to 0 at 2.
  block.params = params;
  block.params.totalLife = 2.0f;
  block.params.totalFadeOut = 0.5f;
  struct AgeCase {
    float age, alpha;
  };
  for (const AgeCase& c : {AgeCase{0.0f, 1.0f}, AgeCase{1.5f, 1.0f}, AgeCase{1.75f, 0.5f}, AgeCase{2.0f, 0.0f},
                           AgeCase{2.1f, 0.0f}}) {
    block.age = c.age;
    EXPECT_NEAR(block.GetBlockAlpha(), c.alpha, 1e-5f) << c.age;
  }
  // A fade-in delayed by 0.5 over 1 second.
  block.params = params;
  block.params.totalFadeIn[0] = 0.5f;
  block.params.totalFadeIn[1] = 1.0f;
  for (const AgeCase& c : {AgeCase{0.25f, 0.0f}, AgeCase{0.5f, 0.0f}, AgeCase{1.0f, 0.5f}, AgeCase{1.5f, 1.0f},
                           AgeCase{3.0f, 1.0f}}) {
    block.age = c.age;
    EXPECT_NEAR(block.GetBlockAlpha(), c.alpha, 1e-5f) << c.age;
  }
}

TEST(TraceEffectSetTest, PointsAgeToTheGraceAndTheBlockEndsAfterItsNewestPoint) {
  TraceEffectSet set(1);
  for (int i = 0; i < 3; ++i) set.AddTracePoint("t", 0, 0, Vec3{float(i), 0, 0}, 1, 0.25f * float(i + 1), &kDefaults);
  const TraceEffectData* b = set.GetBlockOfId(0);
  // Remaining 0.25, 0.5, 0.75; after each step of 0.25 s: the remaining lives and first live.
  struct Step {
    float r0, r1, r2;
    int firstLive;
  };
  const Step steps[] = {{0.0f, 0.25f, 0.5f, 0}, {-0.2f, 0.0f, 0.25f, 0}, {-0.2f, -0.2f, 0.0f, 1}};
  for (const Step& s : steps) {
    set.Update(0.25f);
    ASSERT_EQ(set.GetBlockCount(), 1);
    EXPECT_NEAR(b->GetPoint(0)->remaining, s.r0, 1e-6f);
    EXPECT_NEAR(b->GetPoint(1)->remaining, s.r1, 1e-6f);
    EXPECT_NEAR(b->GetPoint(2)->remaining, s.r2, 1e-6f);
    EXPECT_EQ(b->firstLive, s.firstLive);
  }
  // The newest point reaches the grace: the block is finished and the id unmapped.
  set.Update(0.25f);
  EXPECT_EQ(set.GetBlockCount(), 0);
  EXPECT_EQ(set.GetBlockOfId(0), nullptr);
}

TEST(TraceEffectSetTest, ABlockWithATotalLifeEndsOnceItsAgeExceedsIt) {
  TraceEffectParams params;
  params.totalLife = 2.0f;
  TraceEffectSet set(1);
  set.AddTracePoint("t", 0, 0, Vec3{0, 0, 0}, 100, 100, &params);
  for (int i = 0; i < 4; ++i) set.Update(0.5f);
  EXPECT_EQ(set.GetBlockCount(), 1);  // age 2 exactly
  set.Update(0.01f);
  EXPECT_EQ(set.GetBlockCount(), 0);
}

TEST(TraceEffectSetTest, EndAllStartsNewBlocksWhileTheOldOnesFadeOut) {
  TraceEffectSet set(16);
  set.AddTracePoint("t", 3, 0, Vec3{0, 0, 0}, 0.1f, 0.0f, &kDefaults);
  set.EndAll();
  EXPECT_EQ(set.GetBlockCount(), 1);
  set.AddTracePoint("t", 3, 0, Vec3{1, 0, 0}, 10, 10, &kDefaults);
  EXPECT_EQ(set.GetBlockCount(), 2);
  const TraceEffectData* second = set.GetBlockOfId(3);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetPointCount(), 1);
  // The first block finishes; the id goes on feeding the second block, which stays whole.
  set.Update(0.25f);
  EXPECT_EQ(set.GetBlockCount(), 1);
  EXPECT_EQ(set.GetBlockOfId(3), second);
  set.AddTracePoint("t", 3, 0, Vec3{2, 0, 0}, 10, 10, &kDefaults);
  EXPECT_EQ(set.GetBlockCount(), 1);
  EXPECT_EQ(second->GetPointCount(), 2);
  // The second block ends in its turn and unmaps the id.
  set.EndAll();
  set.AddTracePoint("t", 3, 0, Vec3{3, 0, 0}, 10, 10, &kDefaults);
  EXPECT_EQ(set.GetBlockCount(), 2);
  set.Clear();
  EXPECT_EQ(set.GetBlockCount(), 0);
  EXPECT_EQ(set.GetBlockOfId(3), nullptr);
}

TEST(TraceEffectSetTest, SettingsAreCopiedWhenTheBlockIsCreated) {
  TraceEffectParams params;
  params.blendMode = 5;
  params.stretch = 1;
  TraceEffectSet set(1);
  set.AddTracePoint("t", 0, 0, Vec3{0, 0, 0}, 1, 1, &params);
  params.blendMode = 7;
  set.AddTracePoint("t", 0, 0, Vec3{1, 0, 0}, 1, 1, &params);
  EXPECT_EQ(set.GetBlockOfId(0)->params.blendMode, 5);
  EXPECT_EQ(set.GetBlockOfId(0)->params.stretch, 1);
  // Without a device the texture stays none.
  EXPECT_EQ(set.GetBlockOfId(0)->texture, nullptr);
}

}  // namespace

namespace {

TEST(TraceEffectSetTest, ATrailFedForLongDropsItsDeadPointsButKeepsItsIndices) {
  TraceEffectSet set(1);
  TraceEffectParams params;
  // A blade swept for a minute at 60 frames a second, each point living 0.1 s.
  for (int frame = 0; frame < 3600; ++frame) {
    const float x = float(frame);
    set.AddTracePoint("", 0, 0, Vec3{x, 0, 0}, 0.1f, 0.1f, &params);
    set.AddTracePoint("", 0, 1, Vec3{x, 1, 0}, 0.1f, 0.1f, &params);
    set.Update(1.0f / 60.0f);
  }
  const TraceEffectData* b = set.GetBlockOfId(0);
  ASSERT_NE(b, nullptr);
  EXPECT_LE(b->GetPointCount(), TraceEffectSet::kDeadPointLimit + 20);
  // The points kept are the newest, and their index since the trail began is unchanged.
  const int newest = b->GetPointCount() - 1;
  EXPECT_EQ(b->GetPointBase() + newest, 3599);
  EXPECT_EQ(b->GetPoint(newest)->positions[0].x, 3599.0f);
  EXPECT_EQ(b->GetNextPoint(0), newest + 1);
  EXPECT_EQ(b->GetNextPoint(1), newest + 1);
}

}  // namespace
