/*
 * Checks the geometry helpers, mostly with tables of cases whose expected values can be worked out
 * by hand. In the sweeps a circle starts at the origin and moves by m, and t is the fraction of
 * that move made before contact. SweepCircleWall joins a segment sweep with sweeps against the two
 * end points, so several tests run a part alone and then the whole to show which contact wins. The
 * other groups cover intersections, distances and small numeric helpers, including zero lengths,
 * parallel lines and values exactly on a border. The final test compares CompareLength with two
 * rounded lengths over a repeatable pseudo-random series.
 */
#include "core/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Absolute tolerance, fit for the small coordinates used here. The modulo test works with values
// up to 360 and takes a wider one.
constexpr float kTol = 1e-5f;

void ExpectNear(Vec2 actual, Vec2 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, kTol) << what;
  EXPECT_NEAR(actual.y, expected.y, kTol) << what;
}

void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, kTol) << what;
  EXPECT_NEAR(actual.y, expected.y, kTol) << what;
  EXPECT_NEAR(actual.z, expected.z, kTol) << what;
}

// Catches a division by zero or the root of a negative number, which would leave an infinity or
// NaN in one of these fields even when hit is false.
void ExpectFinite(const SweepResult& r, const char* what) {
  for (float f : {r.t, r.tangent.x, r.tangent.y, r.normal.x, r.normal.y, r.slidePoint.x, r.slidePoint.y})
    EXPECT_TRUE(std::isfinite(f)) << what;
}

// --- circle sweeps --------------------------------------------------------------------------

TEST(GeometryTest, WallSweepStopsAtSkinDistance) {
  // Contact comes when the centre is radius + skin from the wall, so the first row gives t = (3 -
  // 1.1) / 4 = 0.475. Only the part of the move across the wall counts, hence the same t for the
  // oblique row. Inside the skin the circle stops at t = 0 when it moves in, and a miss also
  // reports 0, so t has meaning only together with hit. Swapping the wall's ends flips side.
  struct Case {
    const char* what;
    float radius, skin;
    Vec2 p1, p2, m;
    bool hit;
    float t;
    bool side;
  } cases[] = {
      {"straight at a wall 3 away", 1, 0.1f, {-10, 3}, {10, 3}, {0, 4}, true, (3 - 1.1f) / 4, true},
      {"same wall, ends swapped", 1, 0.1f, {10, 3}, {-10, 3}, {0, 4}, true, (3 - 1.1f) / 4, false},
      {"oblique move", 1, 0.1f, {-10, 3}, {10, 3}, {4, 4}, true, (3 - 1.1f) / 4, true},
      {"wall to the left", 0.5f, 0.25f, {-2, -5}, {-2, 5}, {-3, 0}, true, (2 - 0.75f) / 3, true},
      {"move too short", 1, 0.1f, {-10, 3}, {10, 3}, {0, 1}, false, 0, true},
      {"moving away", 1, 0.1f, {-10, 3}, {10, 3}, {0, -4}, false, 0, true},
      {"no move", 1, 0.1f, {-10, 3}, {10, 3}, {0, 0}, false, 0, true},
      {"inside the skin, moving in: stops at once", 1, 0.1f, {-10, 1.05f}, {10, 1.05f}, {0, 1}, true, 0, true},
      {"no skin: contact at the wall itself", 1, 0, {-10, 1.05f}, {10, 1.05f}, {0, 1}, true, 0.05f, true},
      {"path beside the wall", 1, 0.1f, {3, 3}, {10, 3}, {0, 4}, false, 0, true},
      {"zero-length wall acts as a point", 1, 0.1f, {0, 3}, {0, 3}, {0, 4}, true, (3 - 1.1f) / 4, false},
  };
  for (const Case& c : cases) {
    SweepResult r = SweepCircleWall(c.radius, c.skin, c.p1, c.p2, c.m);
    EXPECT_EQ(r.hit, c.hit) << c.what;
    EXPECT_NEAR(r.t, c.t, kTol) << c.what;
    EXPECT_EQ(r.side, c.side) << c.what;
    EXPECT_FALSE(r.overlapping) << c.what;
    ExpectFinite(r, c.what);
  }
}

TEST(GeometryTest, WallSweepGivesNormalAndTangentWithTheMove) {
  // The tangent runs along the wall, and its sign follows the move: x is -1 here and 1 in the
  // second sweep. The normal points from the wall back to the circle.
  SweepResult r = SweepCircleWall(1, 0.1f, {-10, 3}, {10, 3}, {-1, 4});
  ASSERT_TRUE(r.hit);
  ExpectNear(r.normal, {0, -1}, "normal toward the circle");
  ExpectNear(r.tangent, {-1, 0}, "tangent along the move's x");
  r = SweepCircleWall(1, 0.1f, {-10, 3}, {10, 3}, {1, 4});
  ExpectNear(r.tangent, {1, 0}, "tangent flips with the move");
}

TEST(GeometryTest, ParallelMoveWithinSkinGivesSlidePoint) {
  // The wall is 1.05 away, less than radius + skin = 1.1 but more than the radius. The move runs
  // along it, so nothing is hit; the slide point takes the end of the move and pushes it out to
  // the full 1.1, to y = -0.05.
  SweepResult r = SweepCircleWall(1, 0.1f, {-10, 1.05f}, {10, 1.05f}, {4, 0});
  EXPECT_FALSE(r.hit);
  ASSERT_TRUE(r.slidePointValid);
  // At the end of the move, 1.1 from the wall on the circle's side.
  ExpectNear(r.slidePoint, {4, 1.05f - 1.1f}, "slide point");

  // Beyond the skin nothing slides.
  r = SweepCircleWall(1, 0.1f, {-10, 1.5f}, {10, 1.5f}, {4, 0});
  EXPECT_FALSE(r.hit);
  EXPECT_FALSE(r.slidePointValid);
  // Without a skin neither.
  r = SweepCircleWall(1, 0, {-10, 1.05f}, {10, 1.05f}, {4, 0});
  EXPECT_FALSE(r.slidePointValid);
}

TEST(GeometryTest, MovePastWallEndIsStoppedByThePoint) {
  // The centre's path x = 0 passes 1 unit from the end point (1, 3).
  SweepResult r = SweepCircleWall(1, 0.1f, {1, 3}, {10, 3}, {0, 4});
  ASSERT_TRUE(r.hit);
  // The centre at (0, y) touches when its distance to (1, 3) is 1.1: 1 + (3 - y)² = 1.21 gives y =
  // 2.542 and t = 0.635. The normal is the vector from the end point to that centre, divided by
  // 1.1.
  float y = 3 - std::sqrt(1.1f * 1.1f - 1);
  EXPECT_NEAR(r.t, y / 4, kTol);
  ExpectNear(r.normal, Vec2{-1, y - 3} / 1.1f, "normal from the end point");
  EXPECT_TRUE(r.side);  // the segment's side is kept
}

TEST(GeometryTest, EqualContactTimesKeepTheSegment) {
  // The end point (0, 4) lies on the path, so its contact comes at the segment's t.
  SweepResult point = SweepCirclePoint({0, 4}, 1.5f, 0.5f, {0, 4});
  ASSERT_TRUE(point.hit);
  // The reach is 1.5 + 0.5 = 2 and the distance 4, so t = (4 - 2) / 4 = 0.5. These values are
  // exact in binary, which makes the tie real and allows an exact comparison.
  ASSERT_EQ(point.t, 0.5f);
  ExpectNear(point.tangent, {-1, 0}, "the point's own tangent");

  // Both contacts come at 0.5, and only the tangent tells them apart: -1 from the point, 1 from
  // the segment. An end point has to be strictly earlier to replace the segment's result.
  SweepResult r = SweepCircleWall(1.5f, 0.5f, {0, 4}, {8, 4}, {0, 4});
  ASSERT_TRUE(r.hit);
  EXPECT_EQ(r.t, 0.5f);
  ExpectNear(r.tangent, {1, 0}, "the segment's tangent stays");
}

TEST(GeometryTest, OverlappingWallSkipsTheEndPoints) {
  // The end point (5, 0.5) alone would be hit by this move.
  ASSERT_TRUE(SweepCirclePoint({5, 0.5f}, 1, 0.1f, {5, 0}).hit);
  // The wall is 0.5 from the centre, less than the radius, so the circle already overlaps it. The
  // end point's contact is then dropped and t stays 0.
  SweepResult r = SweepCircleWall(1, 0.1f, {-5, 0.5f}, {5, 0.5f}, {5, 0});
  EXPECT_TRUE(r.overlapping);
  EXPECT_FALSE(r.hit);
  EXPECT_EQ(r.t, 0);

  // Overlapping an end point only: the point's overlap is reported, its contact is not taken.
  r = SweepCircleWall(1, 0.1f, {0.5f, 0}, {5, 0}, {-1, 0});
  EXPECT_TRUE(r.overlapping);
  EXPECT_FALSE(r.hit);
}

TEST(GeometryTest, DegenerateSweepsStayFinite) {
  // The sweeps run while the table is built. Each row puts a length, a distance or a radius at
  // zero, where normalising or dividing needs care.
  struct Case {
    const char* what;
    SweepResult r;
  } cases[] = {
      {"wall of length 0 at the centre", SweepCircleWall(1, 0.1f, {0, 0}, {0, 0}, {1, 0})},
      {"point at the centre", SweepCirclePoint({0, 0}, 1, 0.1f, {1, 0})},
      {"point at the centre, skin equal to radius", SweepCirclePoint({0, 0}, 1, 1, {1, 0})},
      {"segment of length 0", SweepCircleSegment(0.1f, 1, {2, 2}, {2, 2}, {1, 0})},
      {"no radius, no skin", SweepCircleWall(0, 0, {-1, 1}, {1, 1}, {0, 2})},
  };
  for (const Case& c : cases) ExpectFinite(c.r, c.what);
  // These indexes follow the order of the rows above, so a new row belongs at the end.
  EXPECT_TRUE(cases[0].r.overlapping);
  EXPECT_FALSE(cases[3].r.hit);
  EXPECT_TRUE(cases[4].r.hit);
  // With no radius and no skin the centre itself meets the wall: 1 away in a move of 2.
  EXPECT_NEAR(cases[4].r.t, 0.5f, kTol);
}

TEST(GeometryTest, PointSweep) {
  // Outside the circle the reach is radius + skin, as for walls, and within the skin only a move
  // toward the point is a hit. When the point starts inside the radius, the contact is where it
  // leaves the inner circle of radius - skin = 0.9: the centre must rise to 0.5 + 0.9 = 1.4, so a
  // move of 2 gives t = 0.7 and a move of 1 does not get there.
  struct Case {
    const char* what;
    Vec2 p;
    float radius, skin;
    Vec2 m;
    bool hit;
    float t;
    bool side, overlapping;
  } cases[] = {
      {"straight at it", {0, 3}, 1, 0.1f, {0, 4}, true, (3 - 1.1f) / 4, true, false},
      {"too far for the move", {0, 10}, 1, 0.1f, {0, 4}, false, 0, true, false},
      {"passing beside", {3, 3}, 1, 0.1f, {0, 4}, false, 0, true, false},
      {"within the skin, moving toward", {0, 1.05f}, 1, 0.1f, {0, 1}, true, 0, true, false},
      {"within the skin, moving away", {0, 1.05f}, 1, 0.1f, {0, -1}, false, 0, true, false},
      {"within the skin, sideways", {0, 1.05f}, 1, 0.1f, {1, 0}, false, 0, true, false},
      {"overlapping, leaving the inner circle", {0, 0.5f}, 1, 0.1f, {0, 2}, true, (0.5f + 0.9f) / 2, false, true},
      {"overlapping, still inside it", {0, 0.5f}, 1, 0.1f, {0, 1}, false, 0, false, true},
  };
  for (const Case& c : cases) {
    SweepResult r = SweepCirclePoint(c.p, c.radius, c.skin, c.m);
    EXPECT_EQ(r.hit, c.hit) << c.what;
    EXPECT_NEAR(r.t, c.t, kTol) << c.what;
    EXPECT_EQ(r.side, c.side) << c.what;
    EXPECT_EQ(r.overlapping, c.overlapping) << c.what;
  }
  // The point is within the skin, so contact is at t = 0. The tangent takes its sign from the
  // sideways part of the move.
  SweepResult r = SweepCirclePoint({0, 1.05f}, 1, 0.1f, {0.5f, 1});
  ASSERT_TRUE(r.hit);
  ExpectNear(r.normal, {0, -1}, "normal from the point");
  ExpectNear(r.tangent, {1, 0}, "tangent with the move");
  // Early misses leave the directions zero.
  r = SweepCirclePoint({0, 10}, 1, 0.1f, {0, 4});
  ExpectNear(r.tangent, {0, 0}, "early miss");
}

// --- intersections --------------------------------------------------------------------------

TEST(GeometryTest, RayCircleIntersect) {
  // The ray starts at the origin and t counts in lengths of d, not in units. In the first row the
  // circle spans x = 3 to 5, so d = (2, 0) gives 1.5 and 2.5, with the closest approach tc at 2.
  // Crossings behind the start still return true, with negative values, so callers must check the
  // sign.
  struct Case {
    Vec2 d, c;
    float r;
    bool result;
    float t1, t2, tc;
  } cases[] = {
      {{2, 0}, {4, 0}, 1, true, 1.5f, 2.5f, 2},
      {{2, 0}, {4, 1}, 1, true, 2, 2, 2},        // touching
      {{2, 0}, {4, 2}, 1, false, 0, 0, 2},       // missing: tc still given
      {{0, -1}, {0, 3}, 1, true, -4, -2, -3},    // behind the start
  };
  for (const Case& c : cases) {
    float t1 = 0, t2 = 0, tc = 0;
    EXPECT_EQ(RayCircleIntersect(c.d, c.c, c.r, t1, t2, tc), c.result);
    EXPECT_NEAR(tc, c.tc, kTol);
    if (c.result) {
      EXPECT_NEAR(t1, c.t1, kTol);
      EXPECT_NEAR(t2, c.t2, kTol);
    }
  }
  float t1 = 5, t2 = 5, tc = 5;
  EXPECT_FALSE(RayCircleIntersect({0, 0}, {1, 0}, 1, t1, t2, tc));
  // A zero direction is refused, yet tc is still written: the 5 put there before becomes 0.
  EXPECT_EQ(tc, 0);
}

TEST(GeometryTest, SegmentCircleFirstHit) {
  // The hit must lie on the segment, both ends included. Starting inside, the exit counts: from x
  // = 5 to 6 on a length of 5 gives 0.2. Without a hit t holds the closest approach of the whole
  // line, not limited to the segment, as 2.5 in the third row shows.
  struct Case {
    const char* what;
    Vec2 a, b, c;
    float r;
    bool result;
    float t;
  } cases[] = {
      {"entry", {0, 0}, {10, 0}, {5, 0}, 1, true, 0.4f},
      {"starting inside: the exit", {5, 0}, {10, 0}, {5, 0}, 1, true, 0.2f},
      {"ends before the circle: closest approach", {0, 0}, {2, 0}, {5, 0}, 1, false, 2.5f},
      {"line misses: closest approach", {0, 0}, {10, 0}, {5, 3}, 1, false, 0.5f},
      {"entry exactly at the end", {0, 0}, {4, 0}, {5, 0}, 1, true, 1},
      {"zero length", {1, 1}, {1, 1}, {1, 1}, 1, false, 0},
  };
  for (const Case& c : cases) {
    // No row expects -7, so a t left unwritten would be noticed.
    float t = -7;
    EXPECT_EQ(SegmentCircleFirstHit(c.a, c.b, c.c, c.r, t), c.result) << c.what;
    EXPECT_NEAR(t, c.t, kTol) << c.what;
  }
  float t1, t2, tc;
  // The circle covers x = 2 to 4 on a segment from 1 to 5, which gives 1/4, 3/4 and the middle.
  ASSERT_TRUE(SegmentCircleIntersect({1, 1}, {5, 1}, {3, 1}, 1, t1, t2, tc));
  EXPECT_NEAR(t1, 0.25f, kTol);
  EXPECT_NEAR(t2, 0.75f, kTol);
  EXPECT_NEAR(tc, 0.5f, kTol);
}

TEST(GeometryTest, CircleTouchesSegment) {
  // The border counts as touching. Beyond an end the distance to that end decides: (-0.6, -0.6) is
  // about 0.85 from the start and touches, while (12, 0) is 2 past the end and does not.
  struct Case {
    const char* what;
    Vec2 a, b, c;
    float r;
    bool result;
  } cases[] = {
      {"foot inside, line near", {0, 0}, {10, 0}, {5, 0.5f}, 1, true},
      {"line exactly at r", {0, 0}, {10, 0}, {5, 1}, 1, true},
      {"line too far", {0, 0}, {10, 0}, {5, 1.5f}, 1, false},
      {"beyond the end, end within r", {0, 0}, {10, 0}, {10.5f, 0.5f}, 1, true},
      {"beyond the end, end out of reach", {0, 0}, {10, 0}, {12, 0}, 1, false},
      {"before the start, start within r", {0, 0}, {10, 0}, {-0.6f, -0.6f}, 1, true},
      {"zero length, within r", {2, 2}, {2, 2}, {2.5f, 2}, 1, true},
      {"zero length, out of reach", {2, 2}, {2, 2}, {4, 2}, 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CircleTouchesSegment2D(c.a, c.b, c.c, c.r), c.result) << c.what;
}

TEST(GeometryTest, SegmentIntersect) {
  // t is measured along a-b and is stored whenever the two lines cross, even outside the segments:
  // 3 in the second row. Parallel, collinear and zero-length input leaves it untouched, so a
  // caller may use t after false only if it set a value before.
  struct Case {
    const char* what;
    Vec2 a, b, c, d;
    bool result;
    float t;  // -7: not stored
  } cases[] = {
      {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, 0.5f},
      {"lines cross beyond a-b", {0, 0}, {1, 1}, {3, 0}, {3, 5}, false, 3},
      {"lines cross beyond c-d", {0, 0}, {4, 0}, {1, 1}, {1, 3}, false, 0.25f},
      {"touching at an end", {0, 0}, {4, 0}, {4, -1}, {4, 1}, true, 1},
      {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, false, -7},
      {"collinear", {0, 0}, {4, 0}, {1, 0}, {3, 0}, false, -7},
      {"zero length", {1, 1}, {1, 1}, {0, 0}, {2, 2}, false, -7},
  };
  for (const Case& c : cases) {
    float t = -7;
    EXPECT_EQ(SegmentIntersect2D(c.a, c.b, c.c, c.d, t), c.result) << c.what;
    EXPECT_NEAR(t, c.t, kTol) << c.what;
  }
}

TEST(GeometryTest, LineDistanceBasisAndReflection) {
  // The second argument is a direction, not a second point. Points to its left are negative, those
  // to its right positive, and the direction's length is divided out: (0, 2) still gives 3. A zero
  // direction gives 0.
  EXPECT_NEAR(SignedDistanceToLine2D({0, 0}, {1, 0}, {0, 2}), -2, kTol);
  EXPECT_NEAR(SignedDistanceToLine2D({0, 0}, {1, 0}, {5, -3}), 3, kTol);
  EXPECT_NEAR(SignedDistanceToLine2D({1, 1}, {0, 2}, {4, 7}), 3, kTol);
  EXPECT_EQ(SignedDistanceToLine2D({1, 1}, {0, 0}, {4, 7}), 0);

  struct Basis {
    Vec2 o, u, v;
    float a, b;
  } bases[] = {
      {{1, 1}, {2, 0}, {0, 3}, 0.5f, 2},
      {{1, 1}, {1, 1}, {-1, 1}, 2, 3},
      {{-2, 5}, {3, -1}, {0.5f, 4}, -1.5f, 0.25f},
  };
  for (const Basis& c : bases) {
    // Build p from known coordinates and let the solver find them again; the first row gives (1,
    // 1) + 0.5 * (2, 0) + 2 * (0, 3) = (2, 7).
    Vec2 p = c.o + c.a * c.u + c.b * c.v;
    Vec2 out;
    ASSERT_TRUE(SolveBasis2D(c.o, c.u, c.v, p, out));
    ExpectNear(out, {c.a, c.b}, "basis coordinates");
    // This overload takes the determinant from the caller, who can work out Cross(u, v) once for
    // many points.
    ASSERT_TRUE(SolveBasis2D(c.o, c.u, c.v, p, Cross(c.u, c.v), out));
    ExpectNear(out, {c.a, c.b}, "basis coordinates, given determinant");
  }
  Vec2 out{9, 9};
  // The edges are parallel, 1 * 4 - 2 * 2 = 0, so there is no solution; out is set to zero and
  // does not keep its 9s.
  EXPECT_FALSE(SolveBasis2D({0, 0}, {1, 2}, {2, 4}, {1, 1}, out));
  ExpectNear(out, {0, 0}, "parallel edges");

  // k scales the step past the foot of the perpendicular: 0 stops on the line, 1 gives the mirror
  // image, and -1 gives the point back. For k = 0.5 the height 2 becomes -1.
  struct Reflection {
    float k;
    Vec2 expected;
  } reflections[] = {{0, {1, 0}}, {1, {1, -2}}, {0.5f, {1, -1}}, {-1, {1, 2}}};
  for (const Reflection& c : reflections)
    ExpectNear(ReflectPointAcrossLine({1, 2}, {0, 0}, {3, 0}, c.k), c.expected, "reflection");
  // Without a direction the line shrinks to its point (1, 1), and the mirror image is taken
  // through that: 1 - (3 - 1) = -1.
  ExpectNear(ReflectPointAcrossLine({3, 3}, {1, 1}, {0, 0}, 1), {-1, -1}, "line without direction");
}

TEST(GeometryTest, Distances3D) {
  // Past either end the distance runs to that end: (-3, 4, 0) is 5 from the start. The last row is
  // a segment of length 0.
  struct Case {
    Vec3 a, b, p;
    float segment;
  } cases[] = {
      {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, 1},
      {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}, 1},
      {{0, 0, 0}, {2, 0, 0}, {-3, 4, 0}, 5},
      {{0, 0, 0}, {0, 0, 0}, {0, 3, 4}, 5},
  };
  for (const Case& c : cases) EXPECT_NEAR(DistancePointSegment3D(c.a, c.b, c.p), c.segment, kTol);
  // A line has no ends, so x = -5 does not matter and the distance is the root of 3² + 4². In the
  // next check the direction is zero, and the distance to the point (1, 1, 1) is used.
  EXPECT_NEAR(DistancePointLine3D({0, 0, 0}, {2, 0, 0}, {-5, 3, 4}), 5, kTol);
  EXPECT_NEAR(DistancePointLine3D({1, 1, 1}, {0, 0, 0}, {1, 4, 5}), 5, kTol);
}

TEST(GeometryTest, ClosestPointOnRectangle) {
  // The rectangle is a corner and two edge vectors. The point is projected onto its plane and each
  // edge coordinate is then limited to the edge: (-1, 4, 2) becomes (0, 3, 0).
  struct Case {
    Vec3 p, expected;
  } cases[] = {
      {{1, 1, 5}, {1, 1, 0}},
      {{-1, 4, 2}, {0, 3, 0}},
      {{3, -1, 0}, {2, 0, 0}},
      {{2, 3, -1}, {2, 3, 0}},
  };
  for (const Case& c : cases)
    ExpectNear(ClosestPointOnRectangle(c.p, {0, 0, 0}, {2, 0, 0}, {0, 3, 0}), c.expected, "rectangle");
  // An upright rectangle offset from the origin.
  ExpectNear(ClosestPointOnRectangle({5, 7, 2}, {1, 1, 1}, {0, 4, 0}, {0, 0, 2}), {1, 5, 2}, "upright");
}

TEST(GeometryTest, RayTriangleIntersect) {
  const Vec3 v0{0, 0, 0}, v1{1, 0, 0}, v2{0, 1, 0};
  // t counts in lengths of the direction: a hit 1 behind the origin with a direction of length 2
  // gives -0.5 and still returns true, so callers must check the sign. Points on an edge count as
  // hits.
  struct Case {
    const char* what;
    Vec3 origin, direction;
    bool result;
    float t;
  } cases[] = {
      {"from above", {0.25f, 0.25f, 1}, {0, 0, -1}, true, 1},
      {"triangle behind the ray", {0.25f, 0.25f, 1}, {0, 0, 2}, true, -0.5f},
      {"through the long edge", {0.5f, 0.5f, 3}, {0, 0, -1}, true, 3},
      {"beside the triangle", {0.75f, 0.75f, 1}, {0, 0, -1}, false, 0},
      {"parallel to the plane", {0.25f, 0.25f, 1}, {1, 0, 0}, false, 0},
      {"zero direction", {0.25f, 0.25f, 1}, {0, 0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    float t = 0;
    EXPECT_EQ(RayTriangleIntersect(c.origin, c.direction, v0, v1, v2, t), c.result) << c.what;
    if (c.result) {
      EXPECT_NEAR(t, c.t, kTol) << c.what;
    }
  }
  float t = 0;
  EXPECT_FALSE(RayTriangleIntersect({0, 0, 1}, {0, 0, -1}, v0, v0, v2, t)) << "degenerate triangle";
}

// --- small helpers --------------------------------------------------------------------------

TEST(GeometryTest, FloatModuloAndFloorDivide) {
  // The modulus comes first and its sign is ignored: -360 and 725 give 5. Negative values wrap
  // upward, so -30 gives 330. An exact negative multiple gives the modulus itself, -360 becoming
  // 360, so callers can't rely on a result below the modulus. A modulus of 0 gives 0 from both
  // functions.
  struct Case {
    float m, x, modulo;
    int32_t floor;
  } cases[] = {
      {360, -30, 330, -1},  {360, -360, 360, -1}, {360, 720, 0, 2},  {360, 359, 359, 0},
      {-360, 30, 30, 0},    {-360, 725, 5, 2},    {2, 3.5f, 1.5f, 1}, {2, -0.5f, 1.5f, -1},
      {0, 5, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(FloatModulo(c.m, c.x), c.modulo, 1e-4f) << c.m << " " << c.x;
    EXPECT_EQ(FloorDivide(c.m, c.x), c.floor) << c.m << " " << c.x;
  }
  // Converting a float outside the int32_t range is undefined in C++, so the quotient has to be
  // limited first.
  EXPECT_EQ(FloorDivide(1, 1e30f), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(FloorDivide(1, -1e30f), std::numeric_limits<int32_t>::min());
}

TEST(GeometryTest, FitRectKeepAspect) {
  // The smaller of the two scales wins and the result is centred: 400x100 into 800x600 takes 2
  // rather than 6, giving 800x200 from y = 200. Only the size of rect matters, not its position.
  // An empty rect has no aspect to keep. In the last row a product such as 1000000000 * 100000 is
  // far beyond 32 bits.
  struct Case {
    const char* what;
    IntRect target, rect, expected;
  } cases[] = {
      {"wide into 4:3", {0, 0, 800, 600}, {0, 0, 400, 100}, {0, 200, 800, 400}},
      {"tall into 4:3", {0, 0, 800, 600}, {0, 0, 100, 400}, {325, 0, 475, 600}},
      {"offset target", {10, 20, 810, 620}, {5, 5, 405, 105}, {10, 220, 810, 420}},
      {"same aspect", {0, 0, 800, 600}, {0, 0, 4, 3}, {0, 0, 800, 600}},
      {"empty rect unchanged", {0, 0, 800, 600}, {3, 4, 3, 4}, {3, 4, 3, 4}},
      {"huge sizes do not overflow", {0, 0, 2000000000, 1000000000}, {0, 0, 100000, 100000},
       {500000000, 0, 1500000000, 1000000000}},
  };
  for (const Case& c : cases) {
    IntRect r = c.rect;
    FitRectKeepAspect(c.target, r);
    EXPECT_EQ(r.left, c.expected.left) << c.what;
    EXPECT_EQ(r.top, c.expected.top) << c.what;
    EXPECT_EQ(r.right, c.expected.right) << c.what;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
  }
}

TEST(GeometryTest, PackColorIsBlueGreenRedAlphaInMemory) {
  // The arguments are red, green, blue, alpha. Alpha takes the top byte, and on a little-endian
  // machine the lowest byte, blue, comes first in memory.
  uint32_t color = PackColorBGRA(0x11, 0x22, 0x33, 0x44);
  EXPECT_EQ(color, 0x44112233u);
  unsigned char bytes[4];
  std::memcpy(bytes, &color, 4);
  EXPECT_EQ(bytes[0], 0x33);
  EXPECT_EQ(bytes[1], 0x22);
  EXPECT_EQ(bytes[2], 0x11);
  EXPECT_EQ(bytes[3], 0x44);
}

}  // namespace

// The squares decide only where the rounded length could not: for vectors of every size and
// direction and limits a few ulps and a few millionths about their length, an answer other
// than unsure always agrees with the float length and with the rounded hypotenuse, and
// nothing but a thin band about the length is left unsure.
TEST(GeometryTest, TheSquaresOfALengthDecideOnlyWhereTheRootWould) {
  // A fixed seed gives each run the same vectors, so a failure can be repeated.
  uint32_t state = 12345u;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    // The product above wraps modulo 2^32. The upper 24 bits divided by 2^24 fit a float exactly,
    // so the result is at least 0 and below 1.
    return float(state >> 8) / 16777216.0f;
  };
  int decided = 0;
  for (int i = 0; i < 2000; ++i) {
    // The exponent runs from -10 to 19, so the vectors range from tiny to several hundred thousand
    // units.
    const float scale = std::ldexp(1.0f, int(next() * 30.0f) - 10);
    const Vec2 d{(next() * 2.0f - 1.0f) * scale, (next() * 2.0f - 1.0f) * scale};
    const float length = Length(d), hypot = std::hypot(d.x, d.y);
    // The limits go from the two rounded lengths, through their direct neighbours and 4 millionths
    // off, to a thousandth off.
    float limits[8] = {length, hypot, std::nextafter(length, 0.0f), std::nextafter(length, 1e30f),
                       length * (1.0f + 4e-6f), length * (1.0f - 4e-6f), length * 1.001f, length * 0.999f};
    for (float limit : limits) {
      const LengthAgainst answer = CompareLength(d, double(limit));
      // An unsure answer is checked for nothing here; a decided one has to agree with both ways of
      // rounding the length.
      if (answer == LengthAgainst::kLonger) {
        EXPECT_GT(length, limit) << d.x << " " << d.y;
        EXPECT_GT(hypot, limit) << d.x << " " << d.y;
      } else if (answer == LengthAgainst::kShorter) {
        EXPECT_LT(length, limit) << d.x << " " << d.y;
        EXPECT_LT(hypot, limit) << d.x << " " << d.y;
      }
      // Only the two limits a thousandth off pass this bound, and for them unsure is not accepted.
      if (std::fabs(limit - length) > length * 1e-4f) {
        EXPECT_NE(answer, LengthAgainst::kUnsure) << d.x << " " << d.y << " against " << limit;
        ++decided;
      }
    }
  }
  // At most 2 * 2000 = 4000 answers are counted, so this fails if the bound above skips too many
  // limits and the check hardly runs.
  EXPECT_GT(decided, 3000);
  // A limit below 0 or no number, and a vector that is no number, are left to the caller.
  EXPECT_EQ(CompareLength({3.0f, 4.0f}, -1.0), LengthAgainst::kUnsure);
  EXPECT_EQ(CompareLength({3.0f, 4.0f}, std::nan("")), LengthAgainst::kUnsure);
  EXPECT_EQ(CompareLength({std::nanf(""), 4.0f}, 10.0), LengthAgainst::kUnsure);
}
