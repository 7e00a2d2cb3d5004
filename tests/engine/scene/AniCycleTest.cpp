// Animation cycles: built from scenes and files, matched to a model, evaluated with their
// time range, blended (with weights and the root rule) and applied to the model.
#include <gtest/gtest.h>

#include "engine/scene/RVM_AniCycle.h"
#include "engine/scene/RVM_SceneFile.h"
#include "SceneTestSupport.h"

namespace {
// A model scene like BuildSkinnedScene whose Upper bone moves along x from 0 to speed over
// two seconds.
void AnimatedScene(RVM_3dScene& scene, float reach) {
  BuildSkinnedScene(scene);
  RVM_3dObject* upper = scene.GetObjectByName("Upper", 1);
  upper->AddPosKey(PosKey(0, {0, 0, 0}, 0));
  upper->AddPosKey(PosKey(2, {reach, 0, 0}, 0));
  upper->CheckKeyCounts();
}

TEST(AniCycleTest, TimeWrapsIntoTheRange) {
  RVM_3dScene scene;
  AnimatedScene(scene, 2);
  RVM_AniCycle cycle;
  RVM_SceneToAniCycle(scene, cycle, 0.5f, 1.5f);
  ASSERT_EQ(cycle.helperEntryCount, 1);
  EXPECT_FLOAT_EQ(cycle.GetDuration(), 1);
  RVM_3dObject* upper = cycle.FindEntry("Upper");
  ASSERT_NE(upper, nullptr);
  struct Case {
    int loop;
    double time;
    float x;
  } cases[] = {{1, 0.25, 0.75f}, {1, 1.25, 0.75f}, {1, -0.25, 1.25f}, {0, 5, 1.5f}, {0, -5, 0.5f}};
  for (const Case& c : cases) {
    cycle.loop = c.loop;
    cycle.Animate(c.time);
    EXPECT_NEAR(upper->GetCurrentPosition().x, c.x, 1e-5f) << c.loop << " " << c.time;
  }
  // An empty range has only its start.
  cycle.loop = 1;
  cycle.end = cycle.start;
  cycle.Animate(7);
  EXPECT_NEAR(upper->GetCurrentPosition().x, 0.5f, 1e-5f);
}

TEST(AniCycleTest, LoopFromStartOneToThreeAtFive) {
  RVM_AniCycle cycle;
  cycle.AllocEntries(1, 0);
  cycle.helperEntries[0].AddPosKey(PosKey(0, {0, 0, 0}, 0));
  cycle.helperEntries[0].AddPosKey(PosKey(4, {4, 0, 0}, 0));
  cycle.start = 1;
  cycle.end = 3;
  cycle.Animate(5);
  EXPECT_NEAR(cycle.helperEntries[0].GetCurrentPosition().x, 2, 1e-5f);
  cycle.loop = 0;
  cycle.Animate(5);
  EXPECT_NEAR(cycle.helperEntries[0].GetCurrentPosition().x, 3, 1e-5f);
}

TEST(AniCycleTest, MatchingByNameAndHierarchy) {
  RVM_3dScene scene;
  AnimatedScene(scene, 2);
  RVM_AniCycle cycle;
  RVM_SceneToAniCycle(scene, cycle, 0, 2);
  int before = RVM_GetWarningCount();
  RVM_AniCycle::CheckSceneCompatible(scene, cycle, 3);
  ASSERT_EQ(cycle.helperMap.size(), 2u);
  EXPECT_EQ(cycle.helperMap[0].entry, 0);
  // Lower has no keys and is in no entry: it keeps its own pose and is reported.
  EXPECT_EQ(cycle.helperMap[1].entry, -1);
  EXPECT_EQ(cycle.meshMap[0].entry, -1);
  EXPECT_GE(RVM_GetWarningCount(), before + 2);
  EXPECT_EQ(cycle.FindEntry("Nothing"), nullptr);
}

struct TwoCycles {
  RVM_3dScene model, walkScene, attackScene;
  RVM_AniCycle walk, attack, result;
  TwoCycles() {
    BuildSkinnedScene(model);
    AnimatedScene(walkScene, 2);
    AnimatedScene(attackScene, 20);
    RVM_SceneToAniCycle(walkScene, walk, 0, 2);
    RVM_SceneToAniCycle(attackScene, attack, 0, 2);
    walk.loop = attack.loop = 0;
    for (RVM_AniCycle* cycle : {&walk, &attack}) RVM_AniCycle::CheckSceneCompatible(model, *cycle, 0);
    RVM_AniCycle::CopyFrom(walk, result, 0);
  }
};

TEST(AniCycleTest, BlendFactorsAndWeights) {
  TwoCycles c;
  c.walk.Animate(1);    // Upper at x = 1
  c.attack.Animate(1);  // Upper at x = 10
  RVM_3dObject* upper = c.result.FindEntry("Upper");
  struct Case {
    float factor;
    float weight;
    float x;
  } cases[] = {
      {0, -1, 1}, {1, -1, 10}, {0.5f, -1, 5.5f},
      {0.5f, 0.5f, 5.5f},  // a weight of 0.5 gives g = factor
      {0.25f, 1, 5.5f},    // a weight of 1 at factor 0.25 gives g = 0.5
      {2, -1, 10},         // the factor is clamped
  };
  for (const Case& k : cases) {
    float weights[1] = {k.weight};
    RVM_AniCycle::Blend(c.result, c.walk, &c.attack, k.factor, k.weight >= 0 ? weights : nullptr, -1, 0, 1);
    EXPECT_NEAR(upper->GetCurrentPosition().x, k.x, 1e-4f) << k.factor << " " << k.weight;
  }
  c.attack.Animate(1.5);
  RVM_AniCycle::Blend(c.result, c.walk, &c.attack, 1, nullptr, -1, 0, 1);
  EXPECT_DOUBLE_EQ(upper->lastTime, 1.5);
  RVM_AniCycle::Blend(c.result, c.walk, nullptr, 0.7f, nullptr, -1, 0, 1);
  EXPECT_NEAR(upper->GetCurrentPosition().x, 1, 1e-5f);
  EXPECT_DOUBLE_EQ(upper->lastTime, 1);
}

TEST(AniCycleTest, TheRootRuleTakesTheRootsPlaceAway) {
  TwoCycles c;
  c.walk.Animate(1);
  c.attack.Animate(1);
  // Entry 0 is the root: its own position stays, and the root's world position is taken
  // from entries without a parent (here only the root itself has none).
  RVM_AniCycle::Blend(c.result, c.walk, &c.attack, 0, nullptr, 0, 0, 1);
  EXPECT_NEAR(c.result.FindEntry("Upper")->GetCurrentPosition().x, 1, 1e-5f);
}

TEST(AniCycleTest, AppliedPosesDriveTheModelAndItsSkin) {
  TwoCycles c;
  c.walk.Animate(1);
  c.attack.Animate(1);
  RVM_AniCycle::Blend(c.result, c.walk, &c.attack, 0.5f, nullptr, -1, 0, 1);
  c.model.Animate(0, 1, 1);
  RVM_AniCycle::ApplyToScene(c.result, c.model);
  RVM_3dObject* upper = c.model.GetObjectByName("Upper", 1);
  RVM_3dObject* lower = c.model.GetObjectByName("Lower", 1);
  EXPECT_VEC3_NEAR(upper->GetWorldPosition(), 5.5f, 0, 0, 1e-4f);
  // Lower is in no cycle: it keeps its pose and follows its parent.
  EXPECT_VEC3_NEAR(lower->GetWorldPosition(), 5.5f, 0, 5, 1e-4f);
  RVM_Mesh* body = c.model.FindMesh("Body", 0);
  body->LockVertexBuffer(D3DLOCK_READONLY);
  // Vertex 1 hangs on Upper alone.
  EXPECT_VEC3_NEAR(TransformCoord(body->GetSkinMatrix(1), *body->Position(1)), 5.5f, 1, 0, 1e-4f);
  body->UnlockVertexBuffer();
}

TEST(AniCycleTest, MismatchesAreErrors) {
  TwoCycles c;
  RVM_3dScene other;
  BuildSkinnedScene(other);
  other.helpers.Add();
  RVM_AniCycle foreign;
  RVM_SceneToAniCycle(c.walkScene, foreign, 0, 2);
  RVM_AniCycle::CheckSceneCompatible(other, foreign, 0);
  EXPECT_THROW(RVM_AniCycle::Blend(c.result, foreign, nullptr, 0, nullptr, -1, 0, 1), RVM_Error);
  EXPECT_THROW(RVM_AniCycle::Blend(c.result, c.walk, &foreign, 0.5f, nullptr, -1, 0, 1), RVM_Error);
  EXPECT_THROW(c.result << foreign, RVM_Error);
  c.attack.Animate(1);
  c.result << c.attack;
  EXPECT_NEAR(c.result.FindEntry("Upper")->GetCurrentPosition().x, 10, 1e-5f);
}

TEST(AniCycleTest, CopiesScalesAndRotations) {
  TwoCycles c;
  RVM_AniCycle copy;
  RVM_AniCycle::CopyFrom(c.walk, copy, 1);
  EXPECT_EQ(copy.helperMap.size(), c.walk.helperMap.size());
  EXPECT_EQ(copy.FindEntry("Upper")->posKeyCount, 2);
  copy.FindEntry("Upper")->changed = 0;
  copy.Scale(1, 1, 1);
  copy.Rotate({0, 0, 1}, 0);
  EXPECT_EQ(copy.FindEntry("Upper")->changed, 0);
  copy.Scale(2, 2, 2);
  copy.Animate(1);
  EXPECT_NEAR(copy.FindEntry("Upper")->GetCurrentPosition().x, 2, 1e-5f);
}

TEST(AniCycleTest, CyclesLoadFromSceneFiles) {
  RVM_3dScene scene;
  AnimatedScene(scene, 2);
  RTX_SceneInfo info;
  info.frameSpeed = 10;
  info.firstFrame = 0;
  info.lastFrame = 20;
  File file;
  WriteToMemory(file, [&](File& f) { RVM_WriteSceneFile(scene, f, info); });
  RVM_AniCycle cycle;
  RVM_ReadAniCycleFile(cycle, file, 5, 15);
  EXPECT_FLOAT_EQ(cycle.start, 0.5f);
  EXPECT_FLOAT_EQ(cycle.end, 1.5f);
  ASSERT_NE(cycle.FindEntry("Upper"), nullptr);
  EXPECT_EQ(cycle.FindEntry("Upper")->posKeyCount, 2);
  RVM_AniCycle whole;
  file.Seek(0);
  RVM_ReadAniCycleFile(whole, file, -1, -1);
  EXPECT_FLOAT_EQ(whole.end, 2);
}
}  // namespace
