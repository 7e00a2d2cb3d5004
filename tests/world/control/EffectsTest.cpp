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

}  // namespace
