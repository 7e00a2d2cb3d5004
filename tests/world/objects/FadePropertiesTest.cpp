// Fade channels: a cycle of the set plays, cross-fades into another and hands out the root
// motion it carries, footsteps are reported once, and the phase of locomotion rows carries
// across a player's change.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TestSupport.h"
#include "core/Log.h"
#include "core/Error.h"
#include "engine/scene/RVM_3dScene.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "world/objects/AC_FadeProperties.h"

namespace {

// A looping cycle of one second (frames 0 to 10 at 10 per second) whose root helper
// "BaseDummy" walks along x from 0 to `reach`, matched to the model scene.
std::shared_ptr<RVM_AniCycle> WalkCycle(RVM_3dScene& scene, float reach) {
  auto cycle = std::make_shared<RVM_AniCycle>();
  cycle->AllocEntries(1, 0);
  RVM_3dObject& root = cycle->helperEntries[0];
  root.SetObjectName("BaseDummy");
  root.AddPosKey(PosKey(0, {0, 0, 0}));
  root.AddPosKey(PosKey(10, {reach, 0, 0}));
  root.CheckKeyCounts();
  cycle->start = 0;
  cycle->end = 10;
  cycle->speed = 10;
  cycle->loop = 1;
  RVM_AniCycle::CheckSceneCompatible(scene, *cycle, 0);
  return cycle;
}

class FadePropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    RVM_3dObject* root = scene.helpers.GetSlot(scene.helpers.Add());
    root->SetObjectName("BaseDummy");
    set = std::make_unique<AniCycleSet>();
    // Walk (128): 100 units per loop, carried by the loop wrap; run (148): 300 units.
    for (const auto& [row, reach] : {std::pair{128, 100.0f}, std::pair{148, 300.0f}}) {
      set->cycles[row].keys = WalkCycle(scene, reach);
      set->cycles[row].fileName = "walk.x";
      set->rootObject[row] = 0;
      set->movement[row] = 1;
      set->rotation[row] = -1;
      set->rootOffset[row][0] = reach;
      set->intTime[row] = 0.2f;
    }
    channel.SetCycleSet(set.get());
  }

  float RootX() { return channel.GetCurrentPose().helperEntries[0].GetCurrentPosition().x; }

  RVM_3dScene scene;
  std::unique_ptr<AniCycleSet> set;
  AC_FadeProperties channel;
};

TEST_F(FadePropertiesTest, ACyclePlaysAndMovesByItsRootMotion) {
  ASSERT_EQ(channel.SetSpeedAndLength(128, 1.0f, false, 0.0f, false, false), 128);
  EXPECT_FLOAT_EQ(channel.GetFadeRemaining(), 1.0f);
  float walked = 0.0f;
  for (int i = 0; i < 20; ++i) {
    channel.Update(0.1f, true);
    walked += channel.GetRootDelta().x;
  }
  // Two loops of 100 units, the wraps included.
  EXPECT_NEAR(walked, 200.0f, 0.05f);
  EXPECT_NEAR(channel.GetWeight(), 1.0f, 1e-5f);
  EXPECT_FALSE(channel.IsFinished());  // a looping cycle never finishes
  // The same row again without force changes nothing.
  channel.SetTime(0.3f);
  channel.SetCycle(channel.GetRow(128), 128, false, true);
  EXPECT_FLOAT_EQ(channel.GetTime(), 0.3f);
}

TEST_F(FadePropertiesTest, AChangeBlendsFromTheShownPoseIntoTheNewCycle) {
  channel.SetSpeedAndLength(128, 1.0f, false, 0.0f, false, false);
  for (int i = 0; i < 5; ++i) channel.Update(0.1f, true);
  EXPECT_NEAR(RootX(), 50.0f, 1e-3f);
  // Run restarts at 0 (not a player's channel): the pose starts at the walk's 50 and ends at
  // the run's own after the fade of 0.2 s.
  channel.SetSpeedAndLength(148, 1.0f, false, 0.0f, false, false);
  EXPECT_FLOAT_EQ(channel.GetTime(), 0.0f);
  channel.Update(0.1f, true);
  // Half the fade: fade remaining 0.5, the captured pose weighs 0.3.
  const float c = AC_FadeProperties::FadeCurve(0.5f);
  EXPECT_NEAR(c, 0.3f, 1e-6f);
  EXPECT_NEAR(RootX(), 30.0f * (1 - c) + 50.0f * c, 0.05f);
  channel.Update(0.1f, true);
  EXPECT_NEAR(RootX(), 60.0f, 0.05f);  // the run alone
  EXPECT_NEAR(channel.GetWeight(), 1.0f, 1e-5f);

  // Stopping fades the weight out.
  channel.SetSpeedAndLength(-1, 1.0f, false, 0.0f, false, false);
  EXPECT_EQ(channel.GetCurrentRow(), -1);
  channel.Update(0.25f, true);
  EXPECT_NEAR(channel.GetWeight(), 0.0f, 1e-6f);
  EXPECT_EQ(channel.GetRootDelta().x, 0.0f);
  EXPECT_EQ(channel.GetDamageFactor(0.5f), 1.0f);

  // Rows beyond the set's 451 (a corrupt record, a packet) stop the channel.
  for (int row : {451, 5000, -3, -2}) {
    channel.SetSpeedAndLength(128, 1.0f, true, 0.0f, false, false);
    EXPECT_EQ(channel.SetSpeedAndLength(row, 1.0f, false, 0.0f, false, false), -1) << row;
    EXPECT_EQ(channel.GetNextCycle(), nullptr) << row;
  }
}

TEST_F(FadePropertiesTest, APlayersLocomotionKeepsItsPhaseOtherChangesRestart) {
  struct Case {
    bool keepPhase;
    int to;
    float time;
  } cases[] = {{true, 148, 0.4f}, {false, 148, 0.0f}};
  for (const Case& c : cases) {
    AC_FadeProperties ch;
    ch.SetCycleSet(set.get());
    ch.SetSpeedAndLength(128, 1.0f, false, 0.0f, false, c.keepPhase);
    for (int i = 0; i < 4; ++i) ch.Update(0.1f, true);
    ch.SetSpeedAndLength(c.to, 1.0f, false, 0.0f, false, c.keepPhase);
    EXPECT_NEAR(ch.GetTime(), c.time, 1e-5f) << c.keepPhase;
  }
  EXPECT_TRUE(AC_FadeProperties::IsPhaseSyncRow(139));
  EXPECT_FALSE(AC_FadeProperties::IsPhaseSyncRow(134));
}

TEST_F(FadePropertiesTest, FootstepsAreReportedOnceAndBackwards) {
  set->footSteps[128].Add(0.45f);
  set->footSteps[148].Add(0.0f);
  channel.SetSpeedAndLength(128, 1.0f, false, 0.0f, false, false);
  int steps = 0;
  for (int i = 0; i < 10; ++i) {
    channel.Update(0.1f, true);
    if (channel.TakeFootstep()) ++steps;
    EXPECT_FALSE(channel.TakeFootstep());
  }
  EXPECT_EQ(steps, 1);
  // Backwards, a footstep at fraction 0 is met when the time passes 0 from above.
  AC_FadeProperties back;
  back.SetCycleSet(set.get());
  back.SetSpeedAndLength(148, 1.0f, false, 0.0f, false, false);
  back.SetTime(0.35f);
  back.SetReverse(true);
  steps = 0;
  for (int i = 0; i < 4; ++i) {
    back.Update(0.1f, true);
    if (back.TakeFootstep()) ++steps;
  }
  EXPECT_EQ(steps, 1);
}

TEST_F(FadePropertiesTest, CyclesWithoutKeysAreRefusedAndMissingCyclesWarn) {
  AniCycle empty;
  EXPECT_FALSE(empty.Prepare());  // no file: never loaded
  EXPECT_THROW(channel.SetCycle(&empty, 5, false, true), ErrorMsg);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Invalid anicycle in SetCycle()"), std::string::npos);
  channel.SetCycle(&empty, 5, false, true, true);  // a network node goes on with it
  channel.SetSpeedAndLength(-1, 1.0f, false, 0.0f, false, false);
  channel.SetSpeed(2.0f);
  channel.SetLength(2.0f);
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_NE(log.find("pNextCycle=NULL in SetSpeed"), std::string::npos);
  EXPECT_NE(log.find("pNextCycle=NULL in SetLength"), std::string::npos);
  // A fade time of 0 ends the fade at once.
  set->intTime[128] = 0.0f;
  channel.SetSpeedAndLength(128, 1.0f, false, 0.0f, false, false);
  channel.Update(0.01f, true);
  EXPECT_EQ(channel.GetFadeRemaining(), 0.0f);
  EXPECT_NEAR(channel.GetWeight(), 1.0f, 1e-6f);
}

}  // namespace

// Without the pose (the dedicated server, which draws nothing) a channel plays exactly as with
// it: the same time, weight, root motion and footsteps; only the blended pose stays behind.
TEST(FadePropertiesPoseTest, WithoutThePoseTheChannelPlaysAlikeAndLeavesThePoseAlone) {
  RVM_3dScene scene;
  scene.helpers.GetSlot(scene.helpers.Add())->SetObjectName("BaseDummy");
  auto owned = std::make_unique<AniCycleSet>();
  AniCycleSet& set = *owned;
  set.cycles[128].keys = WalkCycle(scene, 100.0f);
  set.cycles[128].fileName = "walk.x";
  set.rootObject[128] = 0;
  set.movement[128] = 1;
  set.rotation[128] = -1;
  set.rootOffset[128][0] = 100.0f;
  set.intTime[128] = 0.2f;
  set.footSteps[128].Add(0.45f);
  AC_FadeProperties posed, bare;
  for (AC_FadeProperties* c : {&posed, &bare}) {
    c->SetCycleSet(&set);
    ASSERT_EQ(c->SetSpeedAndLength(128, 1.0f, false, 0.0f, false, false), 128);
  }
  const float startX = bare.GetCurrentPose().HasEntries()
                           ? bare.GetCurrentPose().helperEntries[0].GetCurrentPosition().x
                           : 0.0f;
  int posedSteps = 0, bareSteps = 0;
  for (int i = 0; i < 15; ++i) {
    posed.Update(0.1f, true);
    bare.Update(0.1f, true, false);
    posedSteps += posed.TakeFootstep();
    bareSteps += bare.TakeFootstep();
    EXPECT_EQ(bare.GetTime(), posed.GetTime());
    EXPECT_EQ(bare.GetWeight(), posed.GetWeight());
    EXPECT_EQ(bare.GetRootDelta().x, posed.GetRootDelta().x);
    EXPECT_EQ(bare.GetRootAngle(), posed.GetRootAngle());
  }
  EXPECT_EQ(posedSteps, 2);
  EXPECT_EQ(bareSteps, 2);
  EXPECT_NEAR(posed.GetCurrentPose().helperEntries[0].GetCurrentPosition().x, 50.0f, 1e-3f);
  if (bare.GetCurrentPose().HasEntries()) {
    EXPECT_EQ(bare.GetCurrentPose().helperEntries[0].GetCurrentPosition().x, startX);
  }
}
