// Effect spawning: the client build warns about unknown definitions and spawns nothing; the
// server build's calls are silent no-ops. Neither touches the world's elements.
#include "WorldFixture.h"
#include "core/Error.h"

namespace {

class EffectsTest : public WorldFixture {};

TEST_F(EffectsTest, UnknownDefinitionsSpawnNothing) {
  AddElement(100.0f, 100.0f);
  world.spawnedEffectCount = 3;
  world.spawnDepth = 2;
  const int32_t warnings = GetWarningCount();
  EXPECT_FALSE(world.SpawnEffect("no_such_effect", 100.0f, 100.0f, 0.0f, 0.0f, nullptr, 0.0, false));
  EXPECT_FALSE(world.SpawnEffectAndCollect("no_such_effect", 1.0f, 2.0f, 3.0f, 0.5f, nullptr, 1.0f, true));
  EXPECT_FALSE(world.SpawnEffect(nullptr, 0.0f, 0.0f, 0.0f, 0.0f, nullptr, 0.0, false));
  EXPECT_EQ(world.elements.GetCount(), 1);
  // A failed spawn leaves the collected effects of the last one in place.
  EXPECT_EQ(world.spawnedEffectCount, 3);
  EXPECT_EQ(world.spawnDepth, 2);
#if BRASK_WORLD_EFFECTS
  EXPECT_EQ(GetWarningCount() - warnings, 3);
  EXPECT_TRUE(LogHas("Effect 'no_such_effect' not found"));
#else
  EXPECT_EQ(GetWarningCount(), warnings);
  EXPECT_FALSE(LogHas("not found"));
#endif
}

#if BRASK_WORLD_EFFECTS
// An emitter whose particle element lives until it is deleted and emits the one-object
// definition "puff" eight times a second of its age.
class EmissionTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    puff = world.effectSystem.AddEffect("puff");
    puff->m_Particles.GetSlot(puff->m_Particles.Add())->Life = 0.0;
    VisualEffect* emitter = world.effectSystem.AddEffect("emitter");
    source = emitter->m_Particles.GetSlot(emitter->m_Particles.Add());
    source->Life = 0.0;
    source->emittedEffect = puff;
    source->EmitEffectPerTime = 8.0f;
  }
  // The effects the emitter has made so far (all but itself).
  int Puffs() const { return world.GetEffectCount() - 1; }
  VisualEffect* puff = nullptr;
  VisualEffectElement* source = nullptr;
};

TEST_F(EmissionTest, AnEmitterSpawnsItsChildEffectAtItsRate) {
  ASSERT_TRUE(world.SpawnEffect("emitter", 700.0f, 100.0f, 0.0f, 0.0f, nullptr, 0.0, true));
  ASSERT_EQ(world.GetEffectCount(), 1);
  // A quarter second at eight a second: two emissions, then two in each further quarter.
  const int expected[] = {2, 4, 6};
  for (int n : expected) {
    Advance(0.25f);
    EXPECT_EQ(Puffs(), n);
  }
  // The emissions stand where the emitter is.
  for (int i = 0; i < world.effectObjects.GetCount(); ++i) {
    const EffectObj* e = world.effectObjects.GetAt(i);
    EXPECT_FLOAT_EQ(e->GetPos().x, 700.0f);
    EXPECT_FLOAT_EQ(e->GetPos().y, 100.0f);
  }
  // A step shorter than the interval emits once the interval is full.
  Advance(0.0625f);
  EXPECT_EQ(Puffs(), 6);
  Advance(0.0625f);
  EXPECT_EQ(Puffs(), 7);
}

TEST_F(EmissionTest, TheSpawnBufferLimitsTheEmissionsOfAFrame) {
  world.SetEffectSpawnCapacity(3);
  ASSERT_TRUE(world.SpawnEffect("emitter", 700.0f, 100.0f, 0.0f, 0.0f, nullptr, 0.0, true));
  ASSERT_TRUE(world.SpawnEffect("emitter", 700.0f, 300.0f, 0.0f, 0.0f, nullptr, 0.0, true));
  Advance(0.25f);
  EXPECT_EQ(world.GetEffectCount() - 2, 3);  // four emissions asked for, three carried out
  world.SetEffectSpawnCapacity(0);
  Advance(0.25f);
  EXPECT_EQ(world.GetEffectCount() - 2, 3);
  EXPECT_EQ(world.effectSpawnCapacity, 0);
}

TEST_F(EmissionTest, EmittersOutsideTheInnerCellsOrAboveTheDetailLevelEmitNothing) {
  struct Case {
    float x, y;
    int detail;
    int puffs;
  } cases[] = {
      {700.0f, 100.0f, 0, 2},     // cell (1, 0), well inside
      {1636.0f, 600.0f, 0, 0},    // cell (3, 1): updated, but in the rim where nothing emits
      {700.0f, 100.0f, 101, 0},   // needs more detail than the effect system's 100
      {700.0f, 100.0f, 100, 2},
  };
  for (const Case& c : cases) {
    while (world.effectObjects.GetCount() > 0) world.DelEffect(world.effectObjects.GetIdAt(0));
    source->DetailLevel = c.detail;
    ASSERT_TRUE(world.SpawnEffect("emitter", c.x, c.y, 0.0f, 0.0f, nullptr, 0.0, true));
    Advance(0.25f);
    EXPECT_EQ(Puffs(), c.puffs) << c.x << " " << c.detail;
  }
}

TEST_F(EmissionTest, RandomCountsTakeTheFractionByChance) {
  source->EmitEffectRand = 1;
  source->EmitEffectPerTime = 10.0f;  // r x s = 2.5 in a quarter second
  ASSERT_TRUE(world.SpawnEffect("emitter", 700.0f, 100.0f, 0.0f, 0.0f, nullptr, 0.0, true));
  int twos = 0, threes = 0;
  for (int frame = 0; frame < 40; ++frame) {
    const int before = Puffs();
    Advance(0.25f);
    const int made = Puffs() - before;
    EXPECT_TRUE(made == 2 || made == 3) << made;
    twos += made == 2;
    threes += made == 3;
  }
  EXPECT_GT(twos, 5);
  EXPECT_GT(threes, 5);
}

TEST_F(EmissionTest, TrailElementsSpawnNoChildEffect) {
  source->traceColumn = 1;
  source->emittedEffect = nullptr;
  source->EmitEffect = "trace:sword.png";
  ASSERT_TRUE(world.SpawnEffect("emitter", 700.0f, 100.0f, 0.0f, 0.0f, nullptr, 0.0, true));
  Advance(0.25f);
  EXPECT_EQ(Puffs(), 0);
}
TEST_F(EmissionTest, TrailElementsHandTheirPointsToTheTrailOfTheObject) {
  source->traceColumn = 1;
  source->emittedEffect = nullptr;
  source->EmitEffect = "trace:sword.png";
  source->TraceEffectId = 2;
  world.spawnCounter = 5;
  // Even below one emission of the rate in its age, a trail element emits one point at spawn.
  ASSERT_TRUE(world.SpawnEffectAndCollect("emitter", 700.0f, 100.0f, 0.0f, 0.0f, nullptr, 0.0f, true));
  ASSERT_EQ(world.spawnedEffectCount, 1);
  EffectObj& object = *world.GetEffect(world.spawnedEffects[0]);
  // The trail id: (spawn counter + instance) x 3 + TraceEffectId.
  EXPECT_EQ(object.m_TraceBlock, 5 * 3 + 2);
  const TraceEffectSet& traces = world.effectSystem.GetTraces();
  const TraceEffectData* trail = traces.GetBlockOfId(17);
  ASSERT_NE(trail, nullptr);
  ASSERT_EQ(trail->GetPointCount(), 1);
  // The element's first trail column.
  EXPECT_EQ(trail->GetPoint(0)->columnSet[0], 1);
  EXPECT_EQ(trail->GetPoint(0)->positions[0].x, 700.0f);
  Advance(0.25f);
  EXPECT_EQ(traces.GetBlockOfId(17)->GetPointCount(), 3);
}

TEST_F(EmissionTest, InstancesTakeCountIndicesSharedRandomValuesAndSkipWhatIsOverAlready) {
  source->emittedEffect = nullptr;
  source->Count = 3;
  VisualEffect* emitter = world.effectSystem.FindEffect("emitter");
  emitter->m_ShareRandomValues = 0x5;  // values 0 and 2 shared
  ASSERT_TRUE(world.SpawnEffectAndCollect("emitter", 700.0f, 100.0f, 0.0f, 0.0f, nullptr, 0.0f, true));
  ASSERT_EQ(world.spawnedEffectCount, 3);
  const EffectObj& a = *world.GetEffect(world.spawnedEffects[0]);
  const EffectObj& b = *world.GetEffect(world.spawnedEffects[1]);
  const EffectObj& c = *world.GetEffect(world.spawnedEffects[2]);
  EXPECT_EQ(a.m_CountIndex, 0.0f);
  EXPECT_EQ(b.m_CountIndex, 0.5f);
  EXPECT_EQ(c.m_CountIndex, 1.0f);
  EXPECT_EQ(a.m_Random[0], c.m_Random[0]);
  EXPECT_EQ(a.m_Random[2], c.m_Random[2]);
  EXPECT_NE(a.m_Random[1], c.m_Random[1]);
  // A spawn 2 s late of instances that live 1 s (the last one 1.5 s later) makes none.
  source->Life = 1.0;
  source->BirthCountOff = 1.5f;
  const int before = world.GetEffectCount();
  world.SpawnObject(emitter, 700.0f, 100.0f, 0.0f, 0.0f, nullptr, 0.0f, 2.0, true);
  EXPECT_EQ(world.GetEffectCount() - before, 1);  // only the last one, born at 1.5 s
}

TEST_F(EmissionTest, ADefinitionSpawnCollectsItsObjectsInsideARunningSpawn) {
  source->emittedEffect = nullptr;
  source->Count = 2;
  VisualEffect* emitter = world.effectSystem.FindEffect("emitter");
  EXPECT_FALSE(world.SpawnEffectDefinition(nullptr, 0.0f, 0.0f, 0.0f, 0.0f, nullptr, 0.0f, true));
  // As from inside another spawn (or after one an error cut off): the objects are collected
  // all the same, and the running spawn's depth is kept.
  world.spawnDepth = 1;
  world.spawnedEffectCount = 5;
  ASSERT_TRUE(world.SpawnEffectDefinition(emitter, 700.0f, 100.0f, 0.0f, 0.0f, nullptr, 0.0f, true));
  EXPECT_EQ(world.spawnDepth, 1);
  ASSERT_EQ(world.spawnedEffectCount, 2);
  EXPECT_EQ(world.GetEffect(world.spawnedEffects[1])->m_CountIndex, 1.0f);
}

TEST_F(EmissionTest, AnEffectThatEmitsItselfEndsItsPreRoll) {
  source->emittedEffect = world.effectSystem.FindEffect("emitter");
  source->EmitEffectPerTime = 100.0f;
  source->EmitEffectRand = 0;
  world.SpawnObject(source->emittedEffect, 700.0f, 100.0f, 0.0f, 0.0f, nullptr, 0.0f, 0.05, true);
  // Each emission spawns the effect again a little younger; the spawn depth bounds the chain.
  EXPECT_LT(world.GetEffectCount(), 200);
  EXPECT_EQ(world.spawnDepth, 0);
}

TEST_F(EmissionTest, TheObjectsPositionFollowsItsMotionsOverTime) {
  VisualEffectMotion& up = *source->motions[VisualEffectElement::kPosition].GetSlot(
      source->motions[VisualEffectElement::kPosition].Add());
  up.type = VisualEffectMotion::kLinear;
  up.ConcatType = VisualEffectMotion::kAdd;
  up.scale = {10.0f, 0.0f, 20.0f};
  up.TimeScale = {0.0f, 1.0f, 0.0f};
  source->emittedEffect = nullptr;
  ASSERT_TRUE(world.SpawnEffectAndCollect("emitter", 700.0f, 100.0f, 0.0f, 1.5707963f, nullptr, 0.0f, true));
  EffectObj& object = *world.GetEffect(world.spawnedEffects[0]);
  Advance(0.5f);
  // Turned a quarter: x of the motion goes to y.
  EXPECT_NEAR(object.m_WorldPos.x, 700.0f, 1e-3f);
  EXPECT_NEAR(object.m_WorldPos.y, 105.0f, 1e-3f);
  EXPECT_NEAR(object.m_WorldPos.z - object.m_Origin.z, 10.0f, 1e-3f);
  const Vec3 before = object.GetPositionAt(-0.25);
  EXPECT_NEAR(before.y, 102.5f, 1e-3f);
}
#endif


}  // namespace
