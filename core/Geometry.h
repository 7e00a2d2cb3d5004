#pragma once
// 2D and 3D geometry on plain float vectors: the circle sweeps that stop a moving creature
// (a circle seen from above) at walls and points, intersection and distance tests, and a
// few small numeric helpers for angles, cyclic times, colours and screen rectangles.
//
// The sweeps work in the frame of the moving circle: its centre at the start of the move is
// the origin, obstacle points are given relative to it, m is the whole move.

#include <cstdint>

#include "core/Vector.h"

struct SweepResult {
  bool hit = false;
  // Fraction of the move at the contact: 0 at once, 1 the whole move.
  float t = 0;
  // slidePoint holds a position (a move parallel to a wall within the skin).
  bool slidePointValid = false;
  // Unit direction along the obstacle at the contact, pointing with the move.
  Vec2 tangent;
  // Unit normal from the obstacle toward the circle.
  Vec2 normal;
  // A centre position at skin + radius from the wall.
  Vec2 slidePoint;
  // Segment sweeps: the centre lies on the side of the wall's right-hand normal
  // (P2 - P1 turned by -90 degrees). Point sweeps: the circle starts outside contact distance.
  bool side = false;
  // The circle already overlaps the obstacle at the start.
  bool overlapping = false;
};

// The move of a circle against a wall from p1 to p2: its interior and both end points, the
// earliest contact winning. The moving circle stops at the distance skin from the wall.
SweepResult SweepCircleWall(float radius, float skin, Vec2 p1, Vec2 p2, Vec2 m);
// The move against the interior of the segment p1-p2 only.
SweepResult SweepCircleSegment(float skin, float radius, Vec2 p1, Vec2 p2, Vec2 m);
// The move against one point.
SweepResult SweepCirclePoint(Vec2 p, float radius, float skin, Vec2 m);
// The same for a caller that has the lengths of p and m already (as Length gives them).
SweepResult SweepCirclePoint(Vec2 p, float radius, float skin, Vec2 m, float distance, float moveLength);

// Parameters of the line t*d through the circle: entry t1, exit t2 and closest approach tc,
// in units of d. False when the line misses the circle (tc is still set) or d is zero.
bool RayCircleIntersect(Vec2 d, Vec2 centre, float r, float& t1, float& t2, float& tc);
// The same with the length of d given (as Length gives it).
bool RayCircleIntersect(Vec2 d, float length, Vec2 centre, float r, float& t1, float& t2, float& tc);
// The same for the line through a and b, in units of b - a.
bool SegmentCircleIntersect(Vec2 a, Vec2 b, Vec2 centre, float r, float& t1, float& t2, float& tc);
// The first crossing of the circle's border within (0, 1] of the segment: the entry, else
// the exit; otherwise false with t the closest approach.
bool SegmentCircleFirstHit(Vec2 a, Vec2 b, Vec2 centre, float r, float& t);
// The circle reaches the segment: the line is within r and either the foot of the centre lies
// between a and b or a or b lies within r of the centre.
bool CircleTouchesSegment2D(Vec2 a, Vec2 b, Vec2 centre, float r);
// Crossing of the segments a-b and c-d. False without touching t when they are parallel
// (or one has length 0); else t is the parameter on a-b and the result tells whether both
// parameters lie in [0, 1].
bool SegmentIntersect2D(Vec2 a, Vec2 b, Vec2 c, Vec2 d, float& t);
// (p - a) . unit(d.y, -d.x): positive on the right of the direction d; 0 for d of length 0.
float SignedDistanceToLine2D(Vec2 a, Vec2 d, Vec2 p);
// Coordinates (a, b) with p = o + a*u + b*v. The second form takes the determinant
// u.x*v.y - u.y*v.x computed by the caller. False with (0, 0) when the determinant is 0.
bool SolveBasis2D(Vec2 o, Vec2 u, Vec2 v, Vec2 p, Vec2& out);
bool SolveBasis2D(Vec2 o, Vec2 u, Vec2 v, Vec2 p, float determinant, Vec2& out);
// F - k*(p - F) with F the foot of p on the line through o along d: k = 0 gives the foot,
// 1 the mirror image. A direction of length 0 makes o the foot.
Vec2 ReflectPointAcrossLine(Vec2 p, Vec2 o, Vec2 d, float k);

float DistancePointSegment3D(Vec3 a, Vec3 b, Vec3 p);
// Distance of p from the line through origin along direction.
float DistancePointLine3D(Vec3 origin, Vec3 direction, Vec3 p);
// o + clamp(u.q / u.u)*u + clamp(v.q / v.v)*v with q = p - o projected onto the plane of u
// and v, each coordinate clamped to [0, 1] on its own: exact for rectangles (u at right angles
// to v), an approximation for other parallelograms.
Vec3 ClosestPointOnRectangle(Vec3 p, Vec3 o, Vec3 u, Vec3 v);
// The ray origin + t*direction against the triangle v0 v1 v2; t is returned whatever its
// sign. False when the ray is parallel to the triangle's plane.
bool RayTriangleIntersect(Vec3 origin, Vec3 direction, Vec3 v0, Vec3 v1, Vec3 v2, float& t);

// x wrapped by |m|: in [0, |m|) for x >= 0 and in (0, |m|] for x < 0 (an exact negative
// multiple gives |m|). 0 when m is 0.
float FloatModulo(float m, float x);
// floor(x / |m|) as an integer, saturated to the int range; 0 when m is 0.
int32_t FloorDivide(float m, float x);

struct IntRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// Scales rect to fill target keeping its aspect ratio, centred in target; a rect of zero width
// or height (in the dimension used for scaling) is left unchanged.
void FitRectKeepAspect(const IntRect& target, IntRect& rect);

// The four bytes blue, green, red, alpha in memory order (little-endian 0xAARRGGBB).
uint32_t PackColorBGRA(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
