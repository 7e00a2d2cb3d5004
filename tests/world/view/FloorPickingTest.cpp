// Floor picking and slope queries on a small floor: rays against the quarter triangles within
// the view window (hidden tiles let the ray through), the range search's splitting, the facet
// normal of each quarter and the steep-slope test.
#include <gtest/gtest.h>

#include <cmath>

#include "LevelTestSupport.h"
#include "VectorExpectations.h"

namespace {

void ExpectVec(const Vec3& got, const Vec3& want, float tolerance = 1e-3f) {
  ExpectNearVec(got, want, tolerance);
}

// 8 x 8 tiles of 100 at height 0; the view window covers them all and draws every tile.
class FloorPickingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.W = view.H = 8;
    view.SetTileSize(100, 100);
    view.vertexHeights.assign(81, 0.0f);
    view.tileCenterHeights.assign(81, 0.0f);
    view.windowW = view.windowH = 8;
    view.windowX0 = view.windowY0 = 0;
    view.windowClasses.assign(64, 0);
  }
  float& Height(int x, int y) { return view.vertexHeights[size_t(x + y * 9)]; }
  float& Centre(int x, int y) { return view.tileCenterHeights[size_t(x + y * 9)]; }
  TestView view;
};

TEST_F(FloorPickingTest, RaysMeetTheFloorsTriangles) {
  // Tile (3, 3): corner (4, 4) raised to 100, its centre to 25.
  Height(4, 4) = 100.0f;
  Centre(3, 3) = 25.0f;
  struct Case {
    Vec3 origin, direction;
    float offset;
    bool hit;
    Vec3 point;
  } cases[] = {
      {{150, 150, 500}, {0, 0, -1}, 0, true, {150, 150, 0}},        // straight down
      {{150, 150, 500}, {0, 0, -7}, 30, true, {150, 150, 30}},      // raised, not normalised
      {{0, 250, 300}, {1, 0, -1}, 0, true, {300, 250, 0}},          // oblique
      {{350, 350, 500}, {0, 0, -1}, 0, true, {350, 350, 25}},       // the tile's centre
      {{375, 350, 500}, {0, 0, -1}, 0, true, {375, 350, 37.5f}},    // its right quarter
      {{150, 150, 500}, {0, 0, 1}, 0, false, {}},                   // upward
      {{150, 150, -10}, {0, 0, -1}, 0, false, {}},                  // below the floor
      {{150, 150, 10}, {0, 0, -1}, 30, false, {}},                  // below the raised floor
      {{-500, -500, 100}, {-1, 0, -1}, 0, false, {}},               // away from the level
      {{150, 150, 50}, {0, 0, 0}, 0, false, {}},                    // no direction
  };
  for (const Case& c : cases) {
    Vec3 point;
    ASSERT_EQ(view.PickFloor(c.origin, c.direction, c.offset, point), c.hit) << c.origin.x << "," << c.origin.z;
    if (c.hit) ExpectVec(point, c.point);
  }
}

TEST_F(FloorPickingTest, TheViewWindowLimitsThePick) {
  Vec3 point;
  // A ray over a hidden tile passes through it; a tile that is only unlit is picked.
  view.windowClasses[size_t(2 + 2 * 8)] = 1;
  EXPECT_FALSE(view.PickFloor({150, 250, 100}, {1, 0, -1}, 0.0f, point));
  EXPECT_FALSE(view.PickFloor({250, 250, 500}, {0, 0, -1}, 0.0f, point));
  view.windowClasses[size_t(2 + 2 * 8)] = 2;
  ASSERT_TRUE(view.PickFloor({150, 250, 100}, {1, 0, -1}, 0.0f, point));
  ExpectVec(point, {250, 250, 0});
  // Tiles outside the window are not picked.
  view.windowX0 = 4;
  view.windowW = 4;
  EXPECT_FALSE(view.PickFloor({150, 150, 500}, {0, 0, -1}, 0.0f, point));
  ASSERT_TRUE(view.PickFloor({450, 150, 500}, {0, 0, -1}, 0.0f, point));
  // Without a floor nothing is hit.
  TestView empty;
  EXPECT_FALSE(empty.PickFloor({0, 0, 100}, {0, 0, -1}, 0.0f, point));
}

TEST_F(FloorPickingTest, TheRangeSearchSplitsDownToSingleTiles) {
  Vec3 point;
  // A 2 x 1 range: the ray crosses tile (0, 0) high and lands in tile (1, 0).
  ASSERT_TRUE(view.RayHitsFloor({50, 50, 100}, {0.70710677f, 0, -0.70710677f}, 0, 0, 2, 1, point));
  ExpectVec(point, {150, 50, 0});
  // A range of one tile tests that tile only.
  EXPECT_FALSE(view.RayHitsFloor({50, 50, 100}, {0.70710677f, 0, -0.70710677f}, 0, 0, 1, 1, point));
  // Of two hits the nearer wins: a wall-like ridge in front of the point below.
  Height(5, 0) = Height(5, 1) = 300.0f;
  Centre(4, 0) = Centre(5, 0) = 150.0f;
  ASSERT_TRUE(view.RayHitsFloor({450, 50, 200}, {0.70710677f, 0, -0.70710677f}, 0, 0, 8, 8, point));
  EXPECT_LT(point.x, 500.0f);
  EXPECT_NEAR(point.z, 200.0f - (point.x - 450.0f), 1e-2f);
  // Ranges beyond the floor are clamped to it.
  ASSERT_TRUE(view.RayHitsFloor({150, 150, 500}, {0, 0, -1}, -20, -20, 100, 100, point));
  ExpectVec(point, {150, 150, 0});
}

TEST_F(FloorPickingTest, EachQuarterHasItsFacetNormal) {
  const Vec3 up{0, 0, 1};
  ExpectVec(view.GetFloorFacetNormal(150, 150), up);
  ExpectVec(view.GetFloorFacetNormal(-150, 150), up);  // outside the level
  ExpectVec(view.GetFloorFacetNormal(850, 150), up);
  // Tile (1, 1): corner (2, 1) at 40 and the centre at 10 tilt the bottom quarter.
  Height(2, 1) = 40.0f;
  Centre(1, 1) = 10.0f;
  const float hx = 50.0f, hy = 50.0f, h0 = 0.0f, h1 = 40.0f, c = 10.0f;
  Vec3 bottom{-hy * (h1 - h0), hx * (h1 - h0) - 100.0f * (c - h0), hy * 100.0f};
  bottom = bottom / Length(bottom);
  ExpectVec(view.GetFloorFacetNormal(150, 110), bottom);
  // The others: each through its two corners and the centre, pointing up.
  auto planeNormal = [](Vec3 a, Vec3 b, Vec3 m) {
    Vec3 n = Cross(b - a, m - a);
    if (n.z < 0) n = -n;
    return n / Length(n);
  };
  const Vec3 centre{150, 150, 10}, c11{200, 200, 0}, c10{200, 100, 40}, c01{100, 200, 0}, c00{100, 100, 0};
  ExpectVec(view.GetFloorFacetNormal(190, 150), planeNormal(c11, c10, centre));  // right
  ExpectVec(view.GetFloorFacetNormal(150, 190), planeNormal(c11, c01, centre));  // top
  ExpectVec(view.GetFloorFacetNormal(110, 150), planeNormal(c00, c01, centre));  // left
  EXPECT_LT(view.GetFloorFacetNormal(190, 150).x, 0.0f);  // rising towards +x
}

TEST_F(FloorPickingTest, SteepSlopesStopMovesAndGiveTheirLevelLine) {
  float slope = -1.0f;
  Vec2 direction, along;
  // Flat: slope 0, walkable for any limit.
  EXPECT_EQ(view.CheckSteepSlope(0.0f, 100, 100, 150, 150, slope, direction, along), 0);
  EXPECT_FLOAT_EQ(slope, 0.0f);
  // A ramp rising along +x by 100 per tile: every quarter has slope 1.
  for (int y = 0; y <= 8; ++y)
    for (int x = 0; x <= 8; ++x) Height(x, y) = 100.0f * float(x);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) Centre(x, y) = 100.0f * float(x) + 50.0f;
  EXPECT_EQ(view.CheckSteepSlope(1.5f, 100, 100, 350, 330, slope, direction, along), 0);
  EXPECT_NEAR(slope, 1.0f, 1e-5f);
  struct Case {
    Vec2 from, to;
    int result;
    Vec2 along;
  } cases[] = {
      {{300, 300}, {350, 330}, 1, {0, 30}},    // uphill: the part along the level line remains
      {{400, 360}, {350, 330}, -1, {0, -30}},  // downhill
      {{350, 300}, {350, 330}, -1, {0, 30}},   // along the level line
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view.CheckSteepSlope(0.5f, c.from.x, c.from.y, c.to.x, c.to.y, slope, direction, along), c.result);
    EXPECT_NEAR(std::fabs(direction.y), 1.0f, 1e-5f);
    EXPECT_NEAR(direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(along.x, c.along.x, 1e-3f);
    EXPECT_NEAR(along.y, c.along.y, 1e-3f);
  }
}

}  // namespace
