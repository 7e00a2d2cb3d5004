// A wall's orientation matrix, its floor heights on a slope, its one-sided passage rule and
// the per-light value caches of lit elements.
#include <cmath>
#include <memory>

#include "WorldFixture.h"
#include "world/objects/LightIlluminationListData.h"
#include "world/view/VSD_LightSource.h"

namespace {

class WallFrameTest : public WorldFixture {
 protected:
  // A 16 x 16 tile floor of 64 units that rises by `rise` units per unit along x.
  void SlopeFloor(float rise) {
    world.W = world.H = 16;
    world.SetTileSize(64, 64);
    world.vertexHeights.assign(17 * 17, 0.0f);
    for (int j = 0; j <= 16; ++j)
      for (int i = 0; i <= 16; ++i) world.vertexHeights[size_t(i + j * 17)] = float(i * 64) * rise;
    world.tileCenterHeights.assign(17 * 17, 0.0f);
    world.CalcTileCenterHeights();
  }
};

TEST_F(WallFrameTest, TheMatrixTurnsWorldOffsetsIntoAlongUpAndAcross) {
  for (float degrees : {0.0f, 30.0f, 90.0f, 200.0f, -45.0f}) {
    const float a = degrees * 3.14159265f / 180.0f;
    const Vec2 d{std::cos(a), std::sin(a)};
    VSD_WallIntern* w = world.GetWallChecked(AddWall({100.0f, 100.0f}, Vec2{100.0f, 100.0f} + d * 200.0f));
    ASSERT_NE(w, nullptr);
    // Adding the wall moved it into place, which keeps the matrix.
    const Vec3 local{3.0f, 4.0f, 5.0f};  // 3 along the wall, 4 up, 5 across to its left
    const Vec3 world3{d.x * 3.0f - d.y * 5.0f, d.y * 3.0f + d.x * 5.0f, 4.0f};
    const Vec3 got = TransformCoord(w->orientation, world3);
    EXPECT_NEAR(got.x, local.x, 1e-4f) << degrees;
    EXPECT_NEAR(got.y, local.y, 1e-4f) << degrees;
    EXPECT_NEAR(got.z, local.z, 1e-4f) << degrees;
    EXPECT_FLOAT_EQ(w->orientation.m44, 1.0f);
    EXPECT_FLOAT_EQ(w->orientation.m41, 0.0f);
  }
}

TEST_F(WallFrameTest, MovingAWallTurnsItsMatrixWithIt) {
  VSD_WallIntern* w = world.GetWallChecked(AddWall({100.0f, 100.0f}, {300.0f, 100.0f}));
  ASSERT_NE(w, nullptr);
  w->SetSegment({100.0f, 100.0f}, {100.0f, 300.0f});
  w->SetPos(world);
  const Vec3 got = TransformNormal(w->orientation, {0.0f, 10.0f, 0.0f});
  EXPECT_NEAR(got.x, 10.0f, 1e-5f);
  EXPECT_NEAR(got.z, 0.0f, 1e-5f);
  const Vec3 across = TransformNormal(w->orientation, {-7.0f, 0.0f, 0.0f});
  EXPECT_NEAR(across.z, 7.0f, 1e-5f);
}

TEST_F(WallFrameTest, TheGroundHeightFollowsTheFloorOnceTheWallChanged) {
  SlopeFloor(0.5f);
  VSD_WallIntern* w = world.GetWallChecked(AddWall({100.0f, 200.0f}, {300.0f, 200.0f}));
  ASSERT_NE(w, nullptr);
  EXPECT_NEAR(w->GetGroundZ(), 100.0f, 1e-3f);
  EXPECT_NEAR(w->floorZ1, 50.0f, 1e-3f);
  EXPECT_NEAR(w->floorZ2, 150.0f, 1e-3f);

  // A raised floor is not seen while the wall has not changed; then it is.
  SlopeFloor(1.0f);
  EXPECT_NEAR(w->GetGroundZ(), 100.0f, 1e-3f);
  w->changed = 1;
  EXPECT_NEAR(w->GetGroundZ(), 200.0f, 1e-3f);
  EXPECT_EQ(w->changed, 0);
  EXPECT_NEAR(w->floorZ1, 100.0f, 1e-3f);
  EXPECT_NEAR(w->floorZ2, 300.0f, 1e-3f);
  EXPECT_NEAR(w->baseHeight[1], 300.0f + w->heightOffset2, 1e-3f);

  // Both ends of a door take the floor under its start.
  w->door = 1;
  w->changed = 1;
  w->GetGroundZ();
  EXPECT_NEAR(w->floorZ2, 100.0f, 1e-3f);
}

TEST_F(WallFrameTest, AWallOutsideAWorldKeepsItsFloorHeights) {
  VSD_WallIntern w;
  w.SetSegment({100.0f, 200.0f}, {300.0f, 200.0f});
  w.floorZ1 = 7.0f;
  EXPECT_EQ(w.GetGroundZ(), kGroundUnknown);
  EXPECT_EQ(w.floorZ1, 7.0f);
  EXPECT_EQ(w.changed, 1);
}

TEST_F(WallFrameTest, OneSidedWallsHoldBackFromOneSideOnly) {
  struct Case {
    int semiperm, side;
    bool solid, holds;
  } cases[] = {
      {0, 1, true, true},   {0, -1, true, true},   {0, 1, false, false},  {1, 1, true, true},
      {1, -1, true, false}, {-1, 1, true, false},  {-1, -1, true, true},  {1, -1, false, false},
      {-1, -1, false, false},
  };
  for (const Case& c : cases) {
    VSD_WallIntern w;
    w.semiperm = c.semiperm;
    w.solid = c.solid ? 1 : 0;
    EXPECT_EQ(w.CanPassFromSide(c.side), c.holds) << c.semiperm << " " << c.side << " " << c.solid;
  }
}

TEST_F(WallFrameTest, AMoverPassesAOneSidedWallFromItsOpenSideOnly) {
  // Wall along x at y = 100; its normal points to -y, so a mover below it is on side -1.
  AddWall({0.0f, 100.0f}, {400.0f, 100.0f}, 1);
  WorldElem* below = AddElement(200.0f, 80.0f, 8.0f);
  WorldElem* above = AddElement(220.0f, 120.0f, 8.0f);
  world.MoveBy(below, 0.1f, 1, nullptr, nullptr, false, 0.0f, 400.0f);
  world.MoveBy(above, 0.1f, 1, nullptr, nullptr, false, 0.0f, -400.0f);
  EXPECT_GT(below->y, 100.0f);
  EXPECT_GT(above->y, 100.0f);
}

TEST(LightIlluminationList, AValueStaysWhileTheLightNeitherMovesNorTurns) {
  VSD_LightSource light;
  light.lightUpdate = 0;
  light.x = 10.0f;
  light.y = 20.0f;
  LightIlluminationListData::List list;
  EXPECT_EQ(LightIlluminationListData::Lookup(list, light), -1.0f);
  LightIlluminationListData::Store(list, light, 0.75f);
  EXPECT_EQ(LightIlluminationListData::Lookup(list, light), 0.75f);
  // Storing again replaces the light's value.
  LightIlluminationListData::Store(list, light, 0.5f);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(LightIlluminationListData::Lookup(list, light), 0.5f);

  light.x = 11.0f;  // moved: the stale entry goes
  EXPECT_EQ(LightIlluminationListData::Lookup(list, light), -1.0f);
  EXPECT_EQ(list.GetCount(), 0);

  LightIlluminationListData::Store(list, light, 0.25f);
  light.angle = 1.0f;  // turned
  EXPECT_EQ(LightIlluminationListData::Lookup(list, light), -1.0f);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(LightIlluminationList, LightsRefilledEveryUpdateAreNeverKept) {
  VSD_LightSource light;
  light.lightUpdate = 3;
  LightIlluminationListData::List list;
  LightIlluminationListData::Store(list, light, 0.75f);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(LightIlluminationListData::Lookup(list, light), -1.0f);
}

TEST(LightIlluminationList, PurgeDropsOnlyTheLightsThatAreGone) {
  VSD_LightSource kept;
  kept.lightUpdate = 0;
  auto gone = std::make_unique<VSD_LightSource>();
  gone->lightUpdate = 1;
  LightIlluminationListData::List list;
  LightIlluminationListData::Store(list, *gone, 0.1f);
  LightIlluminationListData::Store(list, kept, 0.2f);
  gone.reset();
  ASSERT_EQ(list.GetCount(), 2);
  LightIlluminationListData::Purge(list);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(LightIlluminationListData::Lookup(list, kept), 0.2f);
}

}  // namespace
