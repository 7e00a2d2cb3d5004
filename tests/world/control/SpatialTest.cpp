// Spatial queries, line tests, movement with collision, the per-frame update and damage, in
// a small hand-made world.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "WorldFixture.h"
#include "game/data/DamageValues.h"

namespace {

class SpatialTest : public WorldFixture {};

// The stored end point of the motion test (seed 99).
constexpr float kStoredY = 1966.88f;

// An element that records the hits it receives.
class Target : public WorldElem {
 public:
  float received = 0.0f;
  int hits = 0;
  WorldElem* lastAttacker = nullptr;
  void ReceiveHit(DamageValues* damage, WorldElem* attacker, const Vec2*, const Vec2*, const ActionEntryBase*,
                  int) override {
    received += damage ? damage->GetValue() : 0.0f;
    ++hits;
    lastAttacker = attacker;
  }
};

Target* AddTarget(WorldCtrl& world, float x, float y, int party, float size = 10.0f) {
  auto* t = new Target();
  t->x = x;
  t->y = y;
  t->party = party;
  t->size = t->movementSize = size;
  world.AddObj(t, 0, false);
  return t;
}

TEST_F(SpatialTest, RadiusLineAndNearestQueries) {
  WorldElem* a = AddElement(1000.0f, 1000.0f, 10.0f, "crate");
  WorldElem* b = AddElement(1080.0f, 1000.0f, 30.0f, "crateBig");  // centre outside 60, circle inside
  WorldElem* c = AddElement(1030.0f, 1000.0f, 5.0f, "barrel");
  AddElement(1500.0f, 1500.0f, 5.0f, "far");
  const int n = world.GetAllObjectsWithinRadius({1000.0f, 1000.0f}, 60.0f, nullptr, false);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(world.GetIdScratch()[0], a->objectId);
  EXPECT_EQ(world.GetIdScratch()[1], c->objectId);
  EXPECT_EQ(world.GetIdScratch()[2], b->objectId);
  EXPECT_EQ(world.GetAllObjectsWithinRadius({1000.0f, 1000.0f}, 60.0f, "crate", false), 2);
  EXPECT_EQ(world.GetAllObjectsWithinRadius({1000.0f, 1000.0f}, 60.0f, "crate", true), 1);
  EXPECT_EQ(world.GetAllObjectsWithCfgID("", false), 4);  // prefix "": every named element
  EXPECT_EQ(world.GetAllObjectsWithCfgID(nullptr, false), 0);
  EXPECT_EQ(world.GetAllObjectsInLine(1000.0f, 1025.0f, 1100.0f, 1025.0f), 1);
  EXPECT_EQ(world.GetIdScratch()[0], b->objectId);
  EXPECT_EQ(world.FindNthObjectWithCfgID("crate", 0), a->objectId);

  a->mass = 1.0f;
  b->mass = 1.0f;
  EXPECT_EQ(world.GetNearestObjectWithMass(0.0f, 1090.0f, 1000.0f), b->objectId);
  EXPECT_EQ(world.GetNearestObjectWithMass(10.0f, 1090.0f, 1000.0f), -1);  // at exactly 10: not nearer

  CreatureObj* orc = AddCreature(1200.0f, 1000.0f, 3);
  AddCreature(1150.0f, 1000.0f, 3)->dead = 1;
  EXPECT_EQ(world.GetNearestCreature(0.0f, 1100.0f, 1000.0f, 1), orc->objectId);
  EXPECT_EQ(world.GetNearestCreature(100.0f, 1100.0f, 1000.0f, 1), -1);  // exactly at the radius
  EXPECT_EQ(world.GetNearestCreature(0.0f, 1100.0f, 1000.0f, 3), -1);   // friends
}

// The creatures attacking the hero: living, active, hostile ones nearer than 1500 units whose
// enemy it is; the fight-music flag keeps those that cause fight music, first-only stops at one.
TEST_F(SpatialTest, CellsNearTheViewLieWithinTheActiveRadiusOnBothAxes) {
  world.ResetElementGrid(16, 16);
  world.viewCentre = {3000.0f, 1100.0f};  // cell (5, 2); radius 4, or 5 when wide
  ASSERT_EQ(world.GetActiveRadius2(), 4);
  struct Case {
    int column, row;
    bool near, wide;
  } cases[] = {{5, 2, true, true},    {1, 0, true, true},   {9, 6, true, true},   {10, 2, false, true},
               {0, 7, false, true},   {11, 2, false, false}, {5, 8, false, false}, {-1, 2, false, false},
               {5, -1, false, false}, {16, 2, false, false}, {9, 0, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(world.IsCellNearView(c.column, c.row), c.near) << c.column << "," << c.row;
    EXPECT_EQ(world.IsCellNearView(c.column, c.row, true), c.wide) << c.column << "," << c.row;
  }
}

TEST_F(SpatialTest, CreaturesAttackingAnElement) {
  CreatureObj* hero = AddCreature(1000.0f, 1000.0f, 1);
  CreatureObj* near = AddCreature(1100.0f, 1000.0f, 2);
  CreatureObj* quiet = AddCreature(1000.0f, 1200.0f, 2);
  CreatureObj* far = AddCreature(2600.0f, 1000.0f, 2);    // 1600 units away
  CreatureObj* dead = AddCreature(900.0f, 1000.0f, 2);
  CreatureObj* friendly = AddCreature(1000.0f, 900.0f, 1);
  CreatureObj* idle = AddCreature(1050.0f, 1050.0f, 2);   // has no enemy
  for (CreatureObj* c : {near, quiet, far, dead, friendly}) c->SetLastEnemy(hero);
  quiet->causeFightMusic = 0;
  dead->dead = 1;
  (void)idle;

  const int count = world.GetAllCreaturesAttacking(hero, false, false);
  ASSERT_EQ(count, 2);
  std::set<int> ids(world.GetIdScratch(), world.GetIdScratch() + count);
  EXPECT_EQ(ids, (std::set<int>{near->objectId, quiet->objectId}));
  ASSERT_EQ(world.GetAllCreaturesAttacking(hero, false, true), 1);
  EXPECT_EQ(world.GetIdScratch()[0], near->objectId);
  EXPECT_EQ(world.GetAllCreaturesAttacking(hero, true, false), 1);
  EXPECT_EQ(world.GetAllCreaturesAttacking(nullptr, false, false), 0);
}

TEST_F(SpatialTest, TheHitListKeepsTheSmallerValueAndSorts) {
  WorldElem* e[20];
  for (int i = 0; i < 20; ++i) e[i] = AddElement(float(10 * i), 10.0f);
  world.collectedCount = 0;
  for (int i = 0; i < 20; ++i) world.AddToHitList({e[i], float((i * 7) % 20), 0.0f});
  world.AddToHitList({e[3], -1.0f, 0.0f});
  EXPECT_EQ(world.GetCollectedCount(), 20);
  world.SortHitList(0, world.GetCollectedCount() - 1);
  EXPECT_EQ(world.GetCollected(0).element, e[3]);
  for (int i = 1; i < 20; ++i) EXPECT_LE(world.GetCollected(i - 1).value, world.GetCollected(i).value);
}

TEST_F(SpatialTest, TraceLineAgainstWallsAndElements) {
  AddWall({500.0f, 0.0f}, {500.0f, 1000.0f});
  float hit[2];
  EXPECT_EQ(world.TraceLine(nullptr, hit, 27, 0, nullptr, 0, -9e9f, 400.0f, 300.0f, 600.0f, 300.0f), 0);
  EXPECT_NEAR(hit[0], 500.0f, 1e-3f);
  ASSERT_NE(world.GetTraceHit(), nullptr);
  EXPECT_EQ(world.GetTraceHit()->elementType, kElemWall);
  EXPECT_EQ(world.TraceLine(nullptr, hit, 27, 0, nullptr, 0, -9e9f, 450.0f, 300.0f, 450.0f, 300.0f), 1);
  EXPECT_EQ(hit[0], 450.0f);
  // A wall lower than the minimum height does not block a high trace.
  EXPECT_EQ(world.TraceLine(nullptr, nullptr, 1, 0, nullptr, 0, 500.0f, 400.0f, 300.0f, 600.0f, 300.0f), 1);
  // Elements: a trace starting inside an element's circle ignores it.
  WorldElem* pillar = AddElement(300.0f, 600.0f, 20.0f);
  EXPECT_EQ(world.TraceLine(nullptr, hit, 27, 0, nullptr, 0, -9e9f, 100.0f, 600.0f, 400.0f, 600.0f), 0);
  EXPECT_NEAR(hit[0], 280.0f, 1e-2f);
  EXPECT_EQ(world.TraceLine(nullptr, nullptr, 27, 0, nullptr, 0, -9e9f, 300.0f, 600.0f, 400.0f, 600.0f), 1);
  EXPECT_EQ(world.TraceLine(pillar, nullptr, 27, 0, nullptr, 0, -9e9f, 100.0f, 600.0f, 400.0f, 600.0f), 1);
  // Creatures only with flag 8.
  world.DelObj(pillar->objectId, false);
  AddCreature(300.0f, 600.0f, 3, 20.0f);
  EXPECT_EQ(world.TraceLine(nullptr, nullptr, 19, 0, nullptr, 0, -9e9f, 100.0f, 600.0f, 400.0f, 600.0f), 1);
  EXPECT_EQ(world.TraceLine(nullptr, nullptr, 27, 0, nullptr, 0, -9e9f, 100.0f, 600.0f, 400.0f, 600.0f), 0);
  // Coordinates far outside the grid or no numbers end at once.
  const float huge = 3e38f;
  EXPECT_EQ(world.TraceLine(nullptr, nullptr, 27, 0, nullptr, 0, -9e9f, -huge, 3000.0f, huge, 3000.0f), 1);
  EXPECT_EQ(world.TraceLine(nullptr, nullptr, 27, 0, nullptr, 0, -9e9f, std::nanf(""), 0.0f, 1.0f, 1.0f), 0);
  // One-sided walls block from one side only.
  AddWall({0.0f, 1500.0f}, {1000.0f, 1500.0f}, 1);
  const int down = world.TraceLine(nullptr, nullptr, 1, 0, nullptr, 0, -9e9f, 300.0f, 1400.0f, 300.0f, 1600.0f);
  const int up = world.TraceLine(nullptr, nullptr, 1, 0, nullptr, 0, -9e9f, 300.0f, 1600.0f, 300.0f, 1400.0f);
  EXPECT_NE(down, up);
}

TEST_F(SpatialTest, MovesSlideAlongWallsAndStopAtElements) {
  AddWall({0.0f, 1000.0f}, {2000.0f, 1000.0f});
  WorldElem* mover = AddElement(500.0f, 980.0f, 10.0f);
  // Straight into the wall at 45 degrees: slide mode 1 keeps the component along the wall.
  EXPECT_EQ(world.MoveBy(mover, 0.1f, 1, nullptr, nullptr, false, 40.0f, 40.0f), 0);
  Vec2 p = mover->GetPos();
  EXPECT_GT(p.x, 530.0f);
  EXPECT_LT(p.y, 1000.0f - 10.0f + 0.01f);
  EXPECT_EQ(world.GetMoveCollider()->elementType, kElemWall);
  // Slide mode 0 slides the full move length along the wall.
  mover->SetPos(500.0f, 980.0f);
  world.MoveBy(mover, 0.1f, 0, nullptr, nullptr, false, 0.0f, 40.0f);
  p = mover->GetPos();
  EXPECT_LT(p.y, 1000.0f - 10.0f + 0.01f);
  // A probing move that is blocked leaves the element where it was.
  mover->SetPos(500.0f, 980.0f);
  EXPECT_EQ(world.MoveBy(mover, 0.1f, 1, nullptr, nullptr, true, 0.0f, 40.0f), 0);
  EXPECT_EQ(mover->GetPos().y, 980.0f);
  // Zero moves are free and change nothing.
  EXPECT_EQ(world.MoveBy(mover, 0.1f, 1, nullptr, nullptr, false, 0.0f, 0.0f), 1);
  // Elements that may pass walls go through.
  mover->canMoveThroughFlags = 1;
  EXPECT_EQ(world.MoveBy(mover, 0.1f, 1, nullptr, nullptr, false, 0.0f, 60.0f), 1);
  EXPECT_FLOAT_EQ(mover->GetPos().y, 1040.0f);
  mover->canMoveThroughFlags = 0;

  // A solid element stops a mover; a free move reaches its end.
  WorldElem* rock = AddElement(1500.0f, 500.0f, 20.0f);
  WorldElem* walker = AddElement(1400.0f, 500.0f, 10.0f);
  EXPECT_EQ(world.MoveBy(walker, 0.1f, 1, nullptr, nullptr, false, 100.0f, 0.0f), 0);
  EXPECT_EQ(world.GetMoveCollider(), rock);
  EXPECT_LT(walker->GetPos().x, 1500.0f - 30.0f + 0.01f);
  EXPECT_EQ(world.MoveBy(walker, 0.1f, 1, nullptr, nullptr, false, -100.0f, 0.0f), 1);
}

// An element that records its collisions (null for the floor).
class Bumper : public WorldElem {
 public:
  int floorHits = 0, lastValue = 0;
  void OnCollision(WorldElemBase* other, int value) override {
    if (!other) ++floorHits;
    lastValue = value;
  }
};

TEST_F(SpatialTest, MovesStopAtSlopesTooSteepToWalk) {
  // A 16 x 16 tile floor of 64 units; beyond x = 512 it rises 3 units per unit (71 degrees).
  world.W = world.H = 16;
  world.SetTileSize(64, 64);
  world.vertexHeights.assign(17 * 17, 0.0f);
  for (int j = 0; j <= 16; ++j)
    for (int i = 0; i <= 16; ++i) world.vertexHeights[size_t(i + j * 17)] = i * 64 > 512 ? float(i * 64 - 512) * 3.0f : 0.0f;
  world.tileCenterHeights.assign(17 * 17, 0.0f);
  world.vertexFrames.assign(17 * 17, VSD_Frame());
  world.tileFrames.assign(17 * 17, VSD_Frame());
  world.floorVertices.assign(17 * 17, VSD_FloorVertex());
  world.parcels.assign(16 * 16, VSD_Parcel());
  for (VSD_Parcel& parcel : world.parcels) parcel.texture = 0;
  world.CalcTileCenterHeights();
  world.CalcFloorNormals();
  auto* b = new Bumper();
  b->size = b->movementSize = 8.0f;
  b->x = 560.0f;
  b->y = 300.0f;
  world.AddObj(b, 0, false);
  // Uphill onto the steep part: refused, reported as a floor collision going up.
  EXPECT_EQ(world.MoveBy(b, 0.1f, 1, nullptr, nullptr, false, 40.0f, 0.0f), 0);
  EXPECT_EQ(b->floorHits, 1);
  EXPECT_EQ(b->lastValue, 1);
  EXPECT_LT(b->GetPos().x, 600.0f);
  // On the flat part the move is free.
  b->SetPos(200.0f, 300.0f);
  EXPECT_EQ(world.MoveBy(b, 0.1f, 1, nullptr, nullptr, false, 40.0f, 0.0f), 1);
  EXPECT_FLOAT_EQ(b->GetPos().x, 240.0f);
}

TEST_F(SpatialTest, LeavingAWallAreaRunsItsLeaveScript) {
  VSD_WallIntern area;
  area.SetSegment({0.0f, 600.0f}, {2000.0f, 600.0f});
  area.solid = 0;
  area.onLeave = "obj[20] = obj[1]; obj[21] = obj[2];";
  world.AddWall(&area);
  WorldElem* mover = AddElement(500.0f, 560.0f, 10.0f);
  world.MoveBy(mover, 0.1f, 1, nullptr, nullptr, false, 0.0f, 45.0f);  // touches, ends in the band
  EXPECT_EQ(world.GetScriptObject(20), -1);
  world.MoveBy(mover, 0.1f, 1, nullptr, nullptr, false, 0.0f, 60.0f);  // leaves the band
  EXPECT_EQ(world.GetScriptObject(20), mover->objectId);
  EXPECT_NE(world.GetScriptObject(21), -1);
}

TEST_F(SpatialTest, DeterministicMotionWithAFixedSeed) {
  // Velocity with friction, pushes and a constant rotation over 20 frames; the end state of
  // seed 99 is compared with the stored one.
  world.SetRandomSeed(99);
  AddWall({0.0f, 2000.0f}, {4000.0f, 2000.0f});
  WorldElem* puck = AddElement(1000.0f, 1900.0f, 10.0f);
  puck->mass = 2.0f;
  puck->friction[0] = 50.0f;
  puck->friction[1] = 0.5f;
  puck->AddPush(300.0f, 200.0f);
  puck->constantRotation = 1.0f;
  for (int i = 0; i < 20; ++i) Advance(0.05f);
  const Vec2 p = puck->GetPos();
  // The puck crosses into a cell walked later in the frame and is still updated once.
  EXPECT_NEAR(p.x, 1100.31f, 0.01f);
  EXPECT_NEAR(p.y, kStoredY, 0.01f) << p.y;
  EXPECT_LT(p.y, 1990.01f);
  EXPECT_NEAR(puck->angle, 1.0f, 1e-3f);
  EXPECT_EQ(puck->MyRnd, 1642184443);
  EXPECT_EQ(world.randomDrawCount, 1);
}

TEST_F(SpatialTest, TheUpdateEndsElementsAndRunsTheLevelScript) {
  WorldElem* shortLived = AddElement(100.0f, 100.0f);
  world.ownGameTime = 10.0;
  shortLived->timeOfDeath = 10.5;
  const int id = shortLived->objectId;
  Advance(0.1f);  // within its last second: it starts fading out over the rest
  ASSERT_TRUE(world.IsObj(id));
  EXPECT_LT(shortLived->fadeSpeed, 0.0f);
  const float speed = shortLived->fadeSpeed;
  Advance(0.1f);
  EXPECT_EQ(shortLived->fadeSpeed, speed);  // no second fade
  for (int i = 0; i < 4; ++i) Advance(0.1f);
  EXPECT_FALSE(world.IsObj(id));

  world.levelScriptInterval = 2.0f;
  world.levelScriptFile = "obj[30] = obj[30] + 1;";
  world.ownGameTime = 0.0;
  world.SetScriptObject(30, 0);
  for (int i = 0; i < 20; ++i) Advance(0.3f);  // 6 s: crosses 2, 4 and 6
  EXPECT_EQ(world.GetScriptObject(30), 3);

  world.SetCaption("Chapter", 3.0f);
  for (int i = 0; i < 39; ++i) Advance(0.1f);
  EXPECT_TRUE(world.captionText == "Chapter");
  Advance(0.2f);
  EXPECT_TRUE(world.captionText.IsEmpty());
}

TEST_F(SpatialTest, DamageReachesOneOrAllWithFriendlyFireAndWalls) {
  DamageValues_Default damage;
  damage.SetValue(10.0f);
  Target* ally = AddTarget(world, 100.0f, 100.0f, 3);
  Target* enemy = AddTarget(world, 200.0f, 100.0f, 2);
  // A party causer of the same party: friendly fire only with the factor (none here).
  world.DamageObj(ally->objectId, &damage, 1000003, nullptr, nullptr, 0, 0);
  EXPECT_EQ(ally->hits, 0);
  world.DamageObj(enemy->objectId, &damage, 1000003, nullptr, nullptr, 0, 0);
  EXPECT_FLOAT_EQ(enemy->received, 10.0f);
  EXPECT_EQ(enemy->lastAttacker, nullptr);
  world.DamageObj(enemy->objectId, &damage, ally->objectId, nullptr, nullptr, 0, 0);
  EXPECT_EQ(enemy->lastAttacker, ally);
  world.DamageObj(77, &damage, -1, nullptr, nullptr, 0, 0);
  EXPECT_TRUE(LogHas("Invalid target id in DamageObj: 77"));
  world.DamageObj(enemy->objectId, &damage, 500, nullptr, nullptr, 0, 0);
  EXPECT_TRUE(LogHas("Invalid causer id in DamageObj: 500"));

  // Area damage: full at the centre, less further out, nothing behind a wall or beyond reach.
  Target* centre = AddTarget(world, 1000.0f, 1000.0f, 2, 0.0f);
  Target* near = AddTarget(world, 1040.0f, 1000.0f, 2, 0.0f);
  Target* behind = AddTarget(world, 1000.0f, 1060.0f, 2, 0.0f);
  Target* outside = AddTarget(world, 1300.0f, 1000.0f, 2, 0.0f);
  AddWall({900.0f, 1030.0f}, {1100.0f, 1030.0f});
  const int count = world.DamageAll(&damage, 100.0f, -1, 0.0f, 0, false, 0, 0, 1000.0f, 1000.0f);
  EXPECT_EQ(count, 2);
  EXPECT_FLOAT_EQ(centre->received, 10.0f);
  const float g = 40.0f - 1.5f - 25.0f;
  EXPECT_NEAR(near->received, 10.0f * (1.0f - g * g / (75.0f * 75.0f)), 1e-3f);
  EXPECT_EQ(behind->hits, 0);
  EXPECT_EQ(outside->hits, 0);
  // A creature already hit by the same attack is not hit again.
  CreatureObj* orc = AddCreature(1000.0f, 1000.0f, 2, 0.0f);
  EXPECT_EQ(world.DamageAll(&damage, 100.0f, -1, 0.0f, 0, false, 17, 0, 1000.0f, 1000.0f), 3);
  EXPECT_EQ(orc->lastAttackIds[2], 17);
  EXPECT_EQ(world.DamageAll(&damage, 100.0f, -1, 0.0f, 0, false, 17, 0, 1000.0f, 1000.0f), 2);
  // Radius below 1 counts as 1.
  EXPECT_EQ(world.DamageAll(&damage, 0.5f, -1, 0.0f, 0, false, 0, 0, 1000.0f, 1000.0f), 2);
}

}  // namespace

namespace {

// Shots along +x from (100, y): a wall at x = 300 covers y 50 .. 150 only.
struct ReachCase {
  const char* what;
  float shooterY, px, py, radius, tolerance;
  int expected;
};

class ReachTest : public WorldFixture, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(ReachTest, ShotCorridorAndTrace) {
  const ReachCase& c = GetParam();
  AddWall({300.0f, 50.0f}, {300.0f, 150.0f});
  WorldElem* shooter = AddElement(100.0f, c.shooterY, 8.0f);
  WorldElem* target = AddElement(c.px, c.py, 8.0f);
  EXPECT_EQ(world.IsReachableAlong(shooter, c.radius, {1.0f, 0.0f}, c.tolerance, target, c.px, c.py), c.expected)
      << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReachTest,
    ::testing::Values(ReachCase{"behind the shooter", 1000.0f, 50.0f, 1000.0f, 10.0f, 1.0f, 0},
                      ReachCase{"alongside the shooter", 1000.0f, 100.0f, 1100.0f, 10.0f, 1.0f, 0},
                      ReachCase{"on the axis, free", 1000.0f, 600.0f, 1000.0f, 10.0f, 0.0f, 1},
                      ReachCase{"on the axis, behind the wall", 100.0f, 600.0f, 100.0f, 10.0f, 0.0f, 0},
                      ReachCase{"inside the radius, wall not traced", 100.0f, 105.0f, 100.0f, 10.0f, 0.0f, 1},
                      ReachCase{"off the corridor beyond the tolerance", 1000.0f, 600.0f, 1100.0f, 10.0f, 0.1f, 0},
                      ReachCase{"off the corridor within the tolerance", 1000.0f, 600.0f, 1100.0f, 10.0f, 0.2f, 1},
                      ReachCase{"tiny radius, point between it and 1", 1000.0f, 600.0f, 1000.8f, 0.5f, 0.0f, 1},
                      ReachCase{"the wall blocks the axis, not the point", 100.0f, 600.0f, 200.0f, 10.0f, 1.0f, 0}),
    // Each case is named by its description (a name of letters, digits and underscores).
    [](const ::testing::TestParamInfo<ReachCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        else if (!name.empty() && name.back() != '_') name += '_';
      }
      return name;
    });

TEST_F(SpatialTest, AttackPointIsThePivotTurnedByTheTargetsAngle) {
  WorldElem* shooter = AddElement(100.0f, 1000.0f, 8.0f);
  WorldElem* target = AddElement(500.0f, 1000.0f, 20.0f);
  target->targetPivot = {0.0f, 300.0f};
  // Unturned the pivot lies far off the corridor; turned by a quarter it lies on the axis.
  EXPECT_EQ(world.CanReachFromAttackPoint(shooter, target, {1.0f, 0.0f}, 0.5f, 0.1f), 0);
  target->SetAngle(1.5707964f);
  EXPECT_EQ(world.CanReachFromAttackPoint(shooter, target, {1.0f, 0.0f}, 0.5f, 0.1f), 1);
  // A wall in front of the turned attack point (x = 200) blocks; one behind it does not.
  const int behind = AddWall({450.0f, 900.0f}, {450.0f, 1100.0f});
  EXPECT_EQ(world.CanReachFromAttackPoint(shooter, target, {1.0f, 0.0f}, 0.5f, 0.1f), 1);
  world.DelWall(behind);
  AddWall({150.0f, 900.0f}, {150.0f, 1100.0f});
  EXPECT_EQ(world.CanReachFromAttackPoint(shooter, target, {1.0f, 0.0f}, 0.5f, 0.1f), 0);
}

}  // namespace

namespace {

// A sector from (1000, 1000) along +x, reach 200, half-angle 0.5.
class SectorTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    inside = AddElement(1005.0f, 1000.0f);
    ahead = AddElement(1100.0f, 1000.0f);
    aside = AddElement(1100.0f, 1040.0f);
    AddElement(1000.0f, 1150.0f);                       // beside the origin, off the sector
    AddElement(1300.0f, 1000.0f);                       // beyond the reach
    AddElement(1150.0f, 925.0f);                        // in the sector behind a wall
    AddWall({1050.0f, 950.0f}, {1050.0f, 990.0f});
    AddElement(1100.0f, 990.0f)->alwaysUpdatedFlag = 1;  // never ranked
    const int usable = AddWall({1150.0f, 1060.0f}, {1150.0f, 1100.0f});
    world.GetWallChecked(usable)->onUse = "obj[1] = 1;";
  }
  std::vector<const WorldElemBase*> Ranked() const {
    std::vector<const WorldElemBase*> out;
    for (int i = 0; i < world.GetCollectedCount(); ++i) out.push_back(world.GetCollected(i).element);
    return out;
  }
  WorldElem *inside = nullptr, *ahead = nullptr, *aside = nullptr;
};

TEST_F(SectorTest, RanksByAngleAndDistance) {
  ASSERT_EQ(world.RankInSector(0.5f, false, 0.0f, 0, nullptr, 1000.0f, 1000.0f, 200.0f, 0.0f), 3);
  EXPECT_EQ(Ranked(), (std::vector<const WorldElemBase*>{inside, ahead, aside}));
  EXPECT_NEAR(world.GetCollected(0).value, 0.0f, 1e-4f);
  EXPECT_EQ(world.GetCollected(0).extra, 0.0f);
  EXPECT_NEAR(world.GetCollected(1).value, 90.0f, 1e-3f);
  EXPECT_NEAR(world.GetCollected(2).value, 180.4376f, 1e-2f);
  EXPECT_NEAR(world.GetCollected(2).extra, 0.29146f, 1e-4f);

  // The usable wall joins with its nearest point; the inner factor drops what is too near.
  ASSERT_EQ(world.RankInSector(0.5f, true, 0.5f, 0, nullptr, 1000.0f, 1000.0f, 200.0f, 0.0f), 3);
  EXPECT_EQ(world.GetCollected(0).element, ahead);
  EXPECT_EQ(world.GetCollected(1).element, aside);
  ASSERT_NE(world.GetCollected(2).element, nullptr);
  EXPECT_EQ(world.GetCollected(2).element->elementType, kElemWall);
  EXPECT_NEAR(world.GetCollected(2).value, 244.2893f, 1e-2f);
  EXPECT_NEAR(world.GetCollected(2).extra, 0.38051f, 1e-4f);

  // A wider sector still leaves the wall-shaded element out; no reach ranks nothing.
  EXPECT_EQ(world.RankInSector(1.0f, false, 0.0f, 0, nullptr, 1000.0f, 1000.0f, 200.0f, 0.0f), 3);
  EXPECT_EQ(world.RankInSector(0.5f, false, 0.0f, 0, nullptr, 1000.0f, 1000.0f, 0.0f, 0.0f), 0);
  EXPECT_EQ(world.RankInSector(0.5f, false, 0.0f, 0, nullptr, std::nanf(""), 1000.0f, 200.0f, 0.0f), 0);
}

}  // namespace

// Points far outside the grid (a blow can fling an element there) fall into the outermost
// cells of every cell lookup instead of overflowing the cell number.
TEST_F(SpatialTest, FarAwayPointsFindNothingWithoutOverflowingTheirCell) {
  AddElement(300.0f, 300.0f, 10.0f, "near");
  const float huge = 3e38f;
  for (float x : {huge, -huge}) {
    EXPECT_FALSE(world.IsFloorObjectNear(50.0f, x, x));
    EXPECT_EQ(world.FindObjectAtPoint(50.0f, false, false, nullptr, x, -x), -1);
  }
  EXPECT_EQ(WorldCtrl::QueryCell(huge), 1000000000);
  EXPECT_EQ(WorldCtrl::SweepCell(-huge), -1000000000);
  EXPECT_EQ(WorldCtrl::QueryCell(std::nanf("")), -1000000000);
  EXPECT_EQ(WorldCtrl::QueryCell(700.0f), 1);
  EXPECT_EQ(WorldCtrl::SweepCell(700.0f), 1);
}

// Many elements on one spot that nobody stands on: a ground query for each of them looks at no
// filed element, so the cost per query does not grow with how many lie there (it was every
// element of the nearby cells, a frame quadratic in the objects on screen).
TEST_F(SpatialTest, GroundQueriesOnACrowdedSpotDoNotGrowWithTheCrowd) {
  std::vector<uint64_t> perQuery;
  for (int n : {200, 2000}) {
    for (int i = 0; i < n; ++i) AddElement(1000.0f, 1000.0f, 10.0f, "crate");
    world.groundQueryVisits = 0;
    for (int i = 0; i < n; ++i) world.GetGroundHeight(nullptr, 1000.0f, 1000.0f);
    perQuery.push_back(world.groundQueryVisits / static_cast<uint64_t>(n));
  }
  EXPECT_EQ(perQuery[0], perQuery[1]);
  EXPECT_LE(perQuery[1], 1u);
}

// A platform others stand on: its top lies 50 units up wherever it reaches.
class Platform : public WorldElem {
 public:
  bool GetFloorSurface(float, float, float& height) override {
    height = 50.0f;
    return true;
  }
};

// A crowd on one spot among which a few elements can be stood on: a ground query looks at those
// few alone, however many others lie there (it was every element of a cell holding any floor),
// and the list of them follows the elements as they become floors or cease to be, move away
// and are removed.
TEST_F(SpatialTest, GroundQueriesInACrowdLookAtItsFloorsAlone) {
  // Queries look 4 cells around: the far corner of the grid lies outside the spot's reach.
  world.visibleTiles = 0;
  std::vector<uint64_t> perQuery;
  std::vector<WorldElem*> floors;
  for (int i = 0; i < 3; ++i) {
    auto* platform = new Platform();
    platform->cfgID = "platform";
    platform->size = platform->movementSize = 10.0f;
    platform->x = platform->y = 1000.0f;
    world.AddObj(platform, 0, false);
    platform->SetFloorKind(1);
    floors.push_back(platform);
  }
  int crowd = 0;
  for (int n : {200, 2000}) {
    for (; crowd < n; ++crowd) AddElement(1000.0f, 1000.0f, 10.0f, "crate");
    world.groundQueryVisits = 0;
    WorldElem* standing = nullptr;
    for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(world.GetGroundHeight(&standing, 1000.0f, 1000.0f), 50.0f);
    perQuery.push_back(world.groundQueryVisits / static_cast<uint64_t>(n));
    EXPECT_NE(std::find(floors.begin(), floors.end(), standing), floors.end());
  }
  EXPECT_EQ(perQuery[0], 3u);
  EXPECT_EQ(perQuery[1], 3u);

  const auto visits = [&] {
    world.groundQueryVisits = 0;
    world.GetGroundHeight(nullptr, 1000.0f, 1000.0f);
    return world.groundQueryVisits;
  };
  floors[0]->SetFloorKind(0);
  EXPECT_EQ(visits(), 2u);
  floors[0]->SetFloorKind(2);
  EXPECT_EQ(visits(), 3u);
  floors[1]->SetPos(3900.0f, 3900.0f);
  EXPECT_EQ(visits(), 2u);
  world.DelObj(floors[2]->objectId, false);
  EXPECT_EQ(visits(), 1u);
  floors[0]->SetPos(3900.0f, 3900.0f);
  WorldElem* standing = nullptr;
  EXPECT_FLOAT_EQ(world.GetGroundHeight(&standing, 1000.0f, 1000.0f), world.GetGroundHeight(nullptr, 2500.0f, 2500.0f));
  EXPECT_EQ(standing, nullptr);
  world.GetGroundHeight(&standing, 3900.0f, 3900.0f);
  EXPECT_TRUE(standing == floors[0] || standing == floors[1]);
}
