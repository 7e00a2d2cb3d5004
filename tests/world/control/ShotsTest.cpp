// Shots on a headless world over a level written by the level writer: hits with damage, the
// range, the pierce rules, blocked muzzles and fans, area damage, the ground offset over a
// ramp, pushes, the record, and the seeded wobble and deviation against stored values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "TestSupport.h"
#include "WorldTestSupport.h"
#include "core/File.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/data/DamageValues.h"
#include "tools/levelgen/LevelWriter.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/Projectile.h"

namespace {

constexpr float kDeg = 0.017453292f;
// The seeded shot of TheSeededWobbleAndDeviationGiveTheStoredValues as the first run gave it.
constexpr float kStoredBase = 0.0825760663f, kStoredY = 518.023315f;
constexpr float kStoredA0 = 0.0477404594f, kStoredA1 = 0.0681891441f, kStoredA2 = 0.0886380672f,
                kStoredA3 = 0.109086752f;

// An element that counts the hits it receives and keeps the last amount.
template <class Base>
class Counting : public Base {
 public:
  int hits = 0;
  float lastDamage = 0.0f;
  void ReceiveHit(DamageValues* damage, WorldElem*, const Vec2*, const Vec2*, const ActionEntryBase*, int) override {
    ++hits;
    lastDamage = damage ? damage->GetValue() : 0.0f;
  }
};
using Target = Counting<WorldElem>;
using CreatureTarget = Counting<CreatureObj>;

class ShotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    ResetRandom();
    // 32 x 32 tiles of 64 units (2048 x 2048, 4 x 4 grid cells); the ground rises from 0 at
    // x = 1216 to 40 at x = 1280 and stays there.
    std::string text =
        "floorcfg \"q\\floor.cfg\"\nwallcfg \"q\\walls.cfg\"\nsize 32 32\ntile 64 64\ntexture \"grass\"\nfill grass\n";
    for (int y = 0; y <= 32; ++y)
      for (int x = 20; x <= 32; ++x) text += "vertex " + std::to_string(x) + " " + std::to_string(y) + " 40\n";
    WriteWholeFile("q/floor.cfg", "#grass\ndesc=\"grass\"\nfile=\"g.png\"\n");
    WriteWholeFile("q/walls.cfg", "#a\ndesc=\"Wall\"\ntype=\"normal\"\n");
    const std::vector<uint8_t> bytes = levelgen::WriteLevelFile(levelgen::ParseLevelDescription(text));
    WriteWholeFile("shots.vsd", std::string(bytes.begin(), bytes.end()));
    world.levelFileName = "shots.vsd";
    ASSERT_EQ(world.LoadFile(0, 1), 1);
    world.ActivateAllCells();
    world.SetRandomSeed(1234);

    shot.damage.Reset(new DamageValues_Default);
    shot.damage->SetValue(10.0f);
    shot.spdMove = 500.0f;
    shot.size = 4.0f;
    shot.MaxDist = 1000.0f;
    shot.sndCollide = "impact";
  }
  void TearDown() override { g_LogTimeSuffix = true; }

  template <class T = Target>
  T* Add(float x, float y, float size) {
    auto* e = new T();
    e->cfgID = "thing";
    e->size = e->movementSize = size;
    e->x = x;
    e->y = y;
    world.AddObj(e, 0, false);
    return e;
  }
  // The shooter: a plain element facing +x.
  WorldElem* Shooter(float x, float y) {
    auto* s = Add<WorldElem>(x, y, 10.0f);
    s->solid = 0;
    return s;
  }
  std::vector<Projectile*> Projectiles() {
    std::vector<Projectile*> list;
    for (int i = 0; i < world.elements.GetCount(); ++i)
      if (auto* p = dynamic_cast<Projectile*>(world.elements.GetAt(i))) list.push_back(p);
    return list;
  }
  void Advance(float dt) {
    world.ownGameTime += dt;
    world.Update(dt);
  }
  // Frames of dt until no projectile is left (at most limit); the frames run.
  int FlyOut(float dt, int limit = 400) {
    int frames = 0;
    while (!Projectiles().empty() && frames < limit) {
      Advance(dt);
      ++frames;
    }
    return frames;
  }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }

  WorldCtrl world;
  ActionShot shot;
};

TEST_F(ShotsTest, AProjectileHitsTheElementInItsWayDealsDamageAndEnds) {
  WorldElem* s = Shooter(500.0f, 500.0f);
  Target* target = Add(800.0f, 500.0f, 20.0f);
  Target* aside = Add(800.0f, 600.0f, 20.0f);
  world.Shoot(s, nullptr, &shot);
  auto made = Projectiles();
  ASSERT_EQ(made.size(), 1u);
  const Projectile& p = *made[0];
  EXPECT_EQ(p.GetType(), kElemProjectile);
  EXPECT_EQ(p.moveSpeed, 500.0f);
  EXPECT_EQ(p.size, 4.0f);
  EXPECT_EQ(p.shooter.Get(), s);
  EXPECT_EQ(p.creator.Get(), s);
  EXPECT_LT(FlyOut(0.05f), 400);
  EXPECT_EQ(target->hits, 1);
  EXPECT_EQ(target->lastDamage, 10.0f);
  EXPECT_EQ(aside->hits, 0);
  EXPECT_EQ(QueuedSounds(world), std::vector<std::string>{"impact"});
}

TEST_F(ShotsTest, AProjectilePastEveryElementFliesItsRangeAndEndsWithoutDamage) {
  WorldElem* s = Shooter(300.0f, 500.0f);
  Target* aside = Add(800.0f, 600.0f, 20.0f);
  world.Shoot(s, nullptr, &shot);
  ASSERT_EQ(Projectiles().size(), 1u);
  // 1000 units at 25 units a frame: alive after 39 frames, at 975 units from the start.
  for (int i = 0; i < 39; ++i) Advance(0.05f);
  auto left = Projectiles();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NEAR(left[0]->distanceFlown, 975.0f, 1e-2f);
  EXPECT_NEAR(left[0]->GetPos().x, 300.0f + 975.0f, 0.1f);
  Advance(0.05f);
  EXPECT_TRUE(Projectiles().empty());
  EXPECT_EQ(aside->hits, 0);
  EXPECT_TRUE(QueuedSounds(world).empty());
}

TEST_F(ShotsTest, TheLastStepIsCutBackToTheRange) {
  WorldElem* s = Shooter(300.0f, 500.0f);
  shot.MaxDist = 990.0f;
  // A target just beyond the range is never reached.
  Target* beyond = Add(300.0f + 990.0f + 4.0f + 3.0f, 500.0f, 2.0f);
  world.Shoot(s, nullptr, &shot);
  EXPECT_LT(FlyOut(0.05f), 400);
  EXPECT_EQ(beyond->hits, 0);
}

TEST_F(ShotsTest, PierceRules) {
  Projectile p;
  p.shot = &shot;
  p.party = 1;
  p.MyRnd = 0;
  enum Kind { kPlain, kCreature, kItem, kSimulatingItem };
  struct Case {
    const char* what;
    Kind kind;
    uint8_t solid;
    uint8_t receiveDamage;
    int32_t party;
    float pervasive;
    int32_t tag;
    bool pierced;
  } cases[] = {
      {"not solid, takes no damage", kCreature, 0, 0, 2, 0.0f, 0, true},
      {"not solid, friendly", kCreature, 0, 1, 1, 0.0f, 0, true},
      {"not solid, hostile, no chance", kCreature, 0, 1, 2, 0.0f, 0, false},
      {"solid, no chance", kCreature, 1, 1, 2, 0.0f, 0, false},
      {"solid, certain", kCreature, 1, 1, 2, 1.0f, 0x7FFFFFFF, true},
      {"solid, half, low draw", kCreature, 1, 1, 2, 0.5f, 0x20000000, true},
      {"solid, half, high draw", kCreature, 1, 1, 2, 0.5f, 0x60000000, false},
      {"plain element", kPlain, 0, 1, 2, 1.0f, 0, false},
      {"item, not solid", kItem, 0, 1, 2, 1.0f, 0, false},
      {"item simulating a creature, not solid", kSimulatingItem, 0, 1, 2, 0.0f, 0, true},
      {"item simulating a creature, solid", kSimulatingItem, 1, 1, 2, 1.0f, 0x7FFFFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shot.pervasive.value = c.pervasive;
    CreatureObj creature;
    WorldElem plain;
    ItemObj item;
    item.simulateCreature = c.kind == kSimulatingItem ? 1 : 0;
    WorldElem& x = c.kind == kCreature ? static_cast<WorldElem&>(creature)
                                       : (c.kind == kPlain ? plain : static_cast<WorldElem&>(item));
    x.solid = c.solid;
    creature.receiveDamage = c.receiveDamage;
    x.party = c.party;
    x.MyRnd = c.tag;
    EXPECT_EQ(ShotPassesThrough(&p, &x), c.pierced);
    // The draw is fixed for the pair.
    EXPECT_EQ(ShotPassesThrough(&p, &x), c.pierced);
  }
}

TEST_F(ShotsTest, ItemsThatSimulateCreaturesStopOrLetThroughShotsAsCreaturesDo) {
  // Items that no shot may pass (SolidForProjectiles 0 would let a plain item through): one
  // simulating a creature stops the shot, one with a wall box takes no part itself.
  struct Case {
    const char* what;
    uint8_t simulate, solid, wallBox;
    int itemHits, behindHits;
  } cases[] = {
      {"plain item, not solid for shots", 0, 1, 0, 0, 1},
      {"item simulating a creature, solid", 1, 1, 0, 1, 0},
      {"item simulating a creature, not solid: pierced", 1, 0, 0, 1, 1},
      {"item with a wall box", 1, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.DeleteAllObjects();
    WorldElem* s = Shooter(300.0f, 500.0f);
    auto* item = Add<Counting<ItemObj>>(600.0f, 500.0f, 16.0f);
    item->simulateCreature = c.simulate;
    item->solid = c.solid;
    item->solidForProjectiles = 0;
    item->hasWallBox = c.wallBox;
    Target* behind = Add(900.0f, 500.0f, 20.0f);
    world.Shoot(s, nullptr, &shot);
    EXPECT_LT(FlyOut(0.05f), 400);
    EXPECT_EQ(item->hits, c.itemHits);
    EXPECT_EQ(behind->hits, c.behindHits);
  }
}

TEST_F(ShotsTest, APiercedCreatureIsHitOnceAndTheProjectileFliesOn) {
  WorldElem* s = Shooter(300.0f, 500.0f);
  s->party = 1;
  shot.pervasive.value = 1.0f;
  shot.serialNumber = 3;
  auto* creature = Add<CreatureTarget>(600.0f, 500.0f, 16.0f);
  creature->party = 2;
  Target* behind = Add(900.0f, 500.0f, 20.0f);
  world.Shoot(s, nullptr, &shot);
  ASSERT_EQ(Projectiles().size(), 1u);
  EXPECT_EQ(Projectiles()[0]->attackId, 3);  // a plain shooter adds no attack base
  EXPECT_LT(FlyOut(0.05f), 400);
  EXPECT_EQ(creature->hits, 1);
  EXPECT_EQ(creature->lastDamage, 10.0f);
  EXPECT_EQ(creature->lastAttackIds[2], 3);
  EXPECT_EQ(behind->hits, 1);
}

TEST_F(ShotsTest, ACreatureAlreadyHitByTheAttackTakesNoDirectDamage) {
  WorldElem* s = Shooter(300.0f, 500.0f);
  s->party = 1;
  shot.serialNumber = 7;
  auto* creature = Add<CreatureTarget>(600.0f, 500.0f, 16.0f);
  creature->party = 2;
  creature->lastAttackIds[1] = 7;
  world.Shoot(s, nullptr, &shot);
  EXPECT_LT(FlyOut(0.05f), 400);
  EXPECT_EQ(creature->hits, 0);
  // The sound of the stop still plays.
  EXPECT_EQ(QueuedSounds(world), std::vector<std::string>{"impact"});
}

TEST_F(ShotsTest, ABlockedMuzzleHitsItsBlockerAtOnceAndFansLoseTheirBlockedSides) {
  WorldElem* s = Shooter(500.0f, 500.0f);
  shot.StartOffset[0] = 40.0f;
  Target* blocker = Add(530.0f, 500.0f, 8.0f);
  world.Shoot(s, nullptr, &shot);
  auto made = Projectiles();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->blockedAtMuzzle, 1);
  EXPECT_EQ(made[0]->muzzleBlocker.Get(), blocker);
  const Vec2 start = made[0]->GetPos();
  EXPECT_NEAR(start.x, 540.0f, 1e-3f);
  Advance(0.05f);
  EXPECT_TRUE(Projectiles().empty());
  EXPECT_EQ(blocker->hits, 1);

  // A wall across the muzzle: of a fan of three only the centre projectile is made, and it
  // ends at its first update without a target.
  world.DelObj(blocker->objectId, true);
  VSD_WallIntern wall;
  wall.SetSegment({530.0f, 300.0f}, {530.0f, 700.0f});
  wall.solid = 1;
  world.AddWall(&wall);
  shot.numShots = 3;
  shot.Width = 20.0f;
  shot.ScatterAngle = 10.0f * kDeg;
  world.Shoot(s, nullptr, &shot);
  made = Projectiles();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_NEAR(made[0]->GetAngle(), 0.0f, 1e-6f);
  Advance(0.05f);
  EXPECT_TRUE(Projectiles().empty());
}

TEST_F(ShotsTest, AFanTurnsAndShiftsItsProjectiles) {
  WorldElem* s = Shooter(500.0f, 500.0f);
  shot.numShots = 3;
  shot.Width = 20.0f;
  shot.ScatterAngle = 10.0f * kDeg;
  world.Shoot(s, nullptr, &shot);
  auto made = Projectiles();
  ASSERT_EQ(made.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(made[size_t(i)]->GetAngle(), float(i - 1) * 10.0f * kDeg, 1e-5f);
    // Sideways along (d.y, -d.x) = (0, -1) for a shot along +x.
    EXPECT_NEAR(made[size_t(i)]->GetPos().y, 500.0f - float(i - 1) * 10.0f, 1e-3f);
  }
}

TEST_F(ShotsTest, EveryProjectileOwnsTheDamageMadeForItsShooter) {
  // A creature's shot is scaled by the action's damage factor script; another shooter's is
  // not. The record keeps its own value and no two projectiles share their values.
  struct Case {
    const char* what;
    bool creature;
    const char* script;
    float expected;
  } cases[] = {
      {"plain shooter", false, "return 2;", 10.0f},
      {"creature without a factor script", true, "", 10.0f},
      {"creature with a doubling script", true, "return 2;", 20.0f},
  };
  float y = 300.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (Projectile* p : Projectiles()) world.DelObj(p->objectId, false);
    shot.DamFactorScript = c.script;
    shot.numShots = 2;
    shot.Width = 20.0f;
    WorldElem* s = c.creature ? static_cast<WorldElem*>(Add<CreatureObj>(500.0f, y, 10.0f)) : Shooter(500.0f, y);
    s->solid = 0;
    y += 200.0f;
    world.Shoot(s, nullptr, &shot);
    auto made = Projectiles();
    ASSERT_EQ(made.size(), 2u);
    ASSERT_NE(made[0]->damage, nullptr);
    ASSERT_NE(made[1]->damage, nullptr);
    EXPECT_NE(made[0]->damage, made[1]->damage);
    EXPECT_NE(made[0]->damage, shot.damage.Get());
    EXPECT_EQ(made[0]->damage->GetValue(), c.expected);
    EXPECT_EQ(made[1]->damage->GetValue(), c.expected);
    EXPECT_EQ(shot.damage->GetValue(), 10.0f);
  }
}

TEST_F(ShotsTest, AreaDamageReachesTheElementsWithinItsRadius) {
  WorldElem* s = Shooter(300.0f, 500.0f);
  shot.DamDist = 150.0f;
  Target* hit = Add(800.0f, 500.0f, 20.0f);
  Target* near = Add(800.0f, 600.0f, 10.0f);
  Target* far = Add(800.0f, 900.0f, 10.0f);
  world.Shoot(s, nullptr, &shot);
  EXPECT_LT(FlyOut(0.05f), 400);
  EXPECT_EQ(hit->hits, 1);
  EXPECT_EQ(hit->lastDamage, 10.0f);
  EXPECT_EQ(near->hits, 1);
  EXPECT_GT(near->lastDamage, 0.0f);
  EXPECT_LT(near->lastDamage, 10.0f);
  EXPECT_EQ(far->hits, 0);
}

TEST_F(ShotsTest, TheGroundOffsetKeepsTheHeightOverAStepAndDriftsBack) {
  Projectile p;
  p.world = &world;
  p.z = 100.0f;
  p.SetPos(1100.0f, 500.0f);
  p.UpdateGroundOffset(0.1f);
  EXPECT_EQ(p.groundOffset, 0.0f);
  // Onto the raised ground (40 higher): the absolute height stays, then it drifts back at the
  // smoothing factor 3 (30 % a frame of 0.1 s).
  p.InvalidateGround();
  p.SetPos(1400.0f, 500.0f);
  const float expected[] = {-40.0f, -28.0f, -19.6f, -13.72f};
  for (float e : expected) {
    p.UpdateGroundOffset(0.1f);
    EXPECT_NEAR(p.groundOffset, e, 1e-3f);
  }
  EXPECT_NEAR(p.GetGroundZ(), 40.0f, 1e-3f);
  // The offset is held within its bounds: a drop of 500 is at most 1.8 x 100 + 50 above.
  p.lastGroundHeight = 540.0f;
  p.UpdateGroundOffset(0.1f);
  EXPECT_NEAR(p.groundOffset, 230.0f, 1e-3f);
  p.z = -5.0f;
  p.lastGroundHeight = 540.0f;
  p.UpdateGroundOffset(0.1f);
  EXPECT_NEAR(p.groundOffset, 10.0f, 1e-3f);
  p.world = nullptr;
}

TEST_F(ShotsTest, AFlightOverTheRampKeepsItsAbsoluteHeightAtFirst) {
  WorldElem* s = Shooter(1000.0f, 500.0f);
  shot.height = 100.0f;
  shot.MaxDist = 600.0f;
  world.Shoot(s, nullptr, &shot);
  ASSERT_EQ(Projectiles().size(), 1u);
  Projectile* p = Projectiles()[0];
  SmartPtr<WorldElem> held(p);
  float lowest = 1e9f, highest = -1e9f;
  while (held && p->GetPos().x < 1330.0f) {
    Advance(0.02f);
    if (!held) break;
    const float absolute = p->GetZ() + p->GetGroundZ();
    lowest = std::min(lowest, absolute);
    highest = std::max(highest, absolute);
  }
  ASSERT_TRUE(held);
  EXPECT_NEAR(lowest, 100.0f, 1.0f);
  EXPECT_LT(highest, 125.0f);
}

TEST_F(ShotsTest, PushesTurnAndSpeedAShot) {
  Projectile p;
  p.mass = 1.0f;
  p.moveSpeed = 300.0f;
  p.AddPush(0.0f, 300.0f);
  EXPECT_NEAR(p.GetAngle(), 45.0f * kDeg, 1e-5f);
  EXPECT_NEAR(p.moveSpeed, 424.26f, 0.01f);
  EXPECT_NEAR(p.pushMagnitude, 300.0f, 1e-3f);
  // A heavier shot is slowed and turned less by the same push, not sped up by its mass.
  Projectile heavy;
  heavy.mass = 2.0f;
  heavy.moveSpeed = 300.0f;
  heavy.AddPush(0.0f, 0.0f);
  EXPECT_NEAR(heavy.moveSpeed, 300.0f, 1e-3f);
  Projectile still;
  still.mass = 0.0f;
  still.AddPush(0.0f, 300.0f);
  EXPECT_EQ(still.GetAngle(), 0.0f);
  EXPECT_EQ(still.moveSpeed, 300.0f);
}

TEST_F(ShotsTest, ANewProjectileAndItsSpeedRamp) {
  Projectile p;
  EXPECT_EQ(p.GetZ(), 20.0f);
  EXPECT_EQ(p.size, 0.0f);
  EXPECT_EQ(p.effBy, -5);
  EXPECT_FALSE(p.ShouldSave(false, false));
  EXPECT_TRUE(p.ShouldSave(true, false));
  Projectile other;
  EXPECT_FALSE(other.AcceptsContactWith(&p, 1));
  // Towards the target speed by at most 500 - push / (mass dt) per second.
  p.mass = 1.0f;
  p.moveSpeed = 100.0f;
  p.targetSpeed = 300.0f;
  p.Update(0.1f);
  EXPECT_NEAR(p.moveSpeed, 150.0f, 1e-3f);
  EXPECT_NEAR(p.distanceFlown, 10.0f, 1e-3f);
  p.moveSpeed = 290.0f;
  p.Update(0.1f);
  EXPECT_EQ(p.moveSpeed, 300.0f);
}

TEST_F(ShotsTest, TheTrailEmitsEveryTraceWayPerEmit) {
  Projectile p;
  world.AddObj(&p, 0, false);
  shot.TraceEffect = "Sparks";
  shot.TraceWayPerEmit = 100.0f;
  p.shot = &shot;
  p.moveSpeed = 230.0f;
  p.distanceFlown = 480.0f;
  // Warnings count from here, whatever the tests before logged.
  ResetErrorState();
  p.EmitTrace(1.0f, p.x, p.y, p.z);
  // 250 to 480 passes 300 and 400: two emissions, each an unknown effect here.
  const std::string log = Log();
  size_t count = 0;
  for (size_t at = log.find("Effect 'Sparks' not found"); at != std::string::npos;
       at = log.find("Effect 'Sparks' not found", at + 1))
    ++count;
#if BRASK_WORLD_EFFECTS
  EXPECT_EQ(count, 2u) << log;
#endif
  world.RemoveObj(p.objectId, false);
  p.world = nullptr;
}

TEST_F(ShotsTest, RandomizedCountStaysInItsRange) {
  SeedRandom(99);
  int below = 0, above = 0;
  for (int i = 0; i < 2000; ++i) {
    const int k = RandomizedCount(100.0f, 1.0f);
    EXPECT_GE(k, 0);
    EXPECT_LE(k, 400);
    (k <= 100 ? below : above)++;
    EXPECT_EQ(RandomizedCount(0.0f, 5.0f), 0);
  }
  EXPECT_GT(below, 600);
  EXPECT_GT(above, 600);
}

TEST_F(ShotsTest, TheSeededWobbleAndDeviationGiveTheStoredValues) {
  SeedRandom(42);
  WorldElem* s = Shooter(500.0f, 500.0f);
  shot.AngleDeviation = 5.0f * kDeg;
  shot.RandomStartOffsetLocalRadius = 30.0f;
  shot.RandomMove[0] = 10.0f * kDeg;
  shot.RandomMove[1] = 2.0f;
  world.Shoot(s, nullptr, &shot);
  ASSERT_EQ(Projectiles().size(), 1u);
  Projectile* p = Projectiles()[0];
  const float stored[] = {p->flightBaseAngle, p->GetPos().y};
  std::vector<float> angles;
  for (int i = 0; i < 4; ++i) {
    Advance(0.05f);
    angles.push_back(p->GetAngle());
  }
  // Values of the first run with these seeds.
  const float expectedStart[] = {kStoredBase, kStoredY};
  EXPECT_NEAR(stored[0], expectedStart[0], 1e-5f);
  EXPECT_NEAR(stored[1], expectedStart[1], 1e-3f);
  const float expectedAngles[] = {kStoredA0, kStoredA1, kStoredA2, kStoredA3};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(angles[size_t(i)], expectedAngles[i], 1e-5f) << i;
}

TEST_F(ShotsTest, TheRecordNamesItsShotAndRestoresTheFlight) {
  ActionEntry* entry = world.actionEntries.Insert("Bolt");
  entry->name = "Bolt";
  entry->shots.Add(shot);
  entry->shots.Add(shot);
  ActionShot* second = entry->shots.GetSlot(1);
  second->owner = entry;
  second->listIndex = 1;
  auto* p = new Projectile;
  world.AddObj(p, 0, false);
  p->shot = second;
  p->damageFactor = 1.5f;
  p->maxDistance = 700.0f;
  p->distanceFlown = 123.0f;
  p->randomMove[0] = 0.25f;
  p->flightBaseAngle = 0.5f;
  p->attackId = 99;
  auto* back = new Projectile;
  back->cfgID = "thing";
  world.AddObj(back, 0, false);
  // Saves p and loads the record into back; the load's error message, or "".
  auto roundTrip = [&]() -> std::string {
    File file;
    file.CreateInMemory(0);
    file.WriteVersion(kRecordVersion);
    p->Save(file, false);
    file.Seek(0);
    file.ReadVersion();
    String name;
    file.ReadString(name);  // the configuration name comes first
    try {
      back->Load(file, false);
    } catch (const ErrorMsg& e) {
      return e.message;
    }
    return "";
  };
  EXPECT_EQ(roundTrip(), "");
  EXPECT_EQ(back->shot, second);
  EXPECT_EQ(back->damageFactor, 1.5f);
  EXPECT_EQ(back->maxDistance, 700.0f);
  EXPECT_EQ(back->distanceFlown, 123.0f);
  EXPECT_EQ(back->randomMove[0], 0.25f);
  EXPECT_EQ(back->flightBaseAngle, 0.5f);
  EXPECT_EQ(back->attackId, 99);
  // An index beyond the shot list, and an action the table does not hold.
  second->listIndex = 5;
  EXPECT_EQ(roundTrip(), "thing: Tried to load invalid shot: 'Bolt' / 5");
  EXPECT_EQ(back->shot, nullptr);
  second->listIndex = 1;
  entry->name = "Gone";
  EXPECT_EQ(roundTrip(), "Action entry 'Gone' not found");
}

// A shot's own light and the light of its hit go a moment after the shot ends, however it
// ends: a long fight of two shots a second keeps only the lights of the shots of the moment.
TEST_F(ShotsTest, TheLightsOfShotsAndHitsGoWhenTheShotEnds) {
  shot.LghtInt = 3000.0f;
  shot.LghtCol = 0xFFFF8000u;
  shot.HitLghtInt = 4000.0f;
  shot.HitLghtCol = 0xFFFFFF00u;
  shot.HitLghtFadeOut = 0.5f;
  struct Case {
    const char* name;
    float targetX;  // 0: no target
    float maxDist;
  };
  const Case cases[] = {
      {"a hit", 800.0f, 1000.0f},
      {"the range flown out", 0.0f, 300.0f},
      {"the map left", 0.0f, 5000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shot.MaxDist = c.maxDist;
    WorldElem* s = Shooter(500.0f, 500.0f);
    Target* target = c.targetX > 0.0f ? Add(c.targetX, 500.0f, 20.0f) : nullptr;
    world.Shoot(s, nullptr, &shot);
    ASSERT_EQ(world.GetLightCount(), 1);
    EXPECT_LT(FlyOut(0.05f), 400);
    if (target) {
      EXPECT_EQ(target->hits, 1);
    }
    for (int i = 0; i < 40; ++i) Advance(0.05f);
    EXPECT_EQ(world.GetLightCount(), 0);
    EXPECT_EQ(Log().find("Warning"), std::string::npos) << Log();
    world.DelObj(s->objectId, true);
    if (target) world.DelObj(target->objectId, true);
  }

  // Thirty seconds of two shots a second at a target.
  WorldElem* s = Shooter(500.0f, 500.0f);
  Add(800.0f, 500.0f, 20.0f);
  shot.MaxDist = 1000.0f;
  int most = 0;
  for (int frame = 0; frame < 600; ++frame) {
    if (frame % 10 == 0) world.Shoot(s, nullptr, &shot);
    Advance(0.05f);
    most = std::max(most, world.GetLightCount());
  }
  EXPECT_LE(most, 4);
  const std::string log = Log();
  EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
}

}  // namespace
