#include "core/Geometry.h"

#include <cmath>
#include <limits>

namespace {

// Below this the move counts as parallel to the wall (the normal part of the unit move).
constexpr float kParallelEpsilon = 1e-5f;

Vec2 Unit(Vec2 v) { return Vec2Normalize(v); }

}  // namespace

// --- circle sweeps --------------------------------------------------------------------------

SweepResult SweepCircleWall(float radius, float skin, Vec2 p1, Vec2 p2, Vec2 m) {
  SweepResult result;
  if (!(p1 == p2)) result = SweepCircleSegment(skin, radius, p1, p2, m);
  if (result.overlapping) return result;

  bool side = result.side;
  SweepResult ends[2] = {SweepCirclePoint(p1, radius, skin, m), SweepCirclePoint(p2, radius, skin, m)};
  bool endOverlaps = false;
  for (const SweepResult& end : ends) {
    // Only contacts from outside count; on equal t the earlier contact stays.
    if (end.hit && end.side && (!result.hit || end.t < result.t)) result = end;
    endOverlaps = endOverlaps || end.overlapping;
  }
  if (endOverlaps) result.overlapping = true;
  result.side = side;
  return result;
}

SweepResult SweepCircleSegment(float skin, float radius, Vec2 p1, Vec2 p2, Vec2 m) {
  SweepResult result;
  Vec2 e = p2 - p1;
  float edgeLength = Length(e);
  if (edgeLength == 0) return result;
  Vec2 u = e / edgeLength;

  // n points from the wall's line toward the centre (the origin).
  Vec2 n;
  if (u.x * p1.y - u.y * p1.x >= 0) {
    n = {u.y, -u.x};
    result.side = true;
  } else {
    n = {-u.y, u.x};
    result.side = false;
  }

  float distance = Dot(-p1, n);
  float s = Dot(-p1, u) / edgeLength;
  if (Dot(-p1 - radius * n, n) < 0 && s > 0 && s < 1) {
    result.overlapping = true;
    return result;
  }

  result.tangent = Dot(u, m) < 0 ? -u : u;
  result.normal = n;

  float moveLength = Length(m);
  if (moveLength == 0) return result;
  float v = Dot(n, m) / moveLength;
  if (v > kParallelEpsilon) return result;  // moving away

  if (v > -kParallelEpsilon) {
    // Parallel: within the skin the circle slides along at skin + radius from the wall.
    if (skin > 0 && skin > distance - radius + v * moveLength) {
      float slide = Dot(m - p1, u) / edgeLength;
      if (slide > 0 && slide < 1) {
        result.slidePoint = p1 + (skin + radius) * n + slide * e;
        result.slidePointValid = true;
      }
    }
    return result;
  }

  // Moving toward: where the centre's path t*m meets the wall's line moved out by skin +
  // radius, Q + w*e.
  Vec2 q = p1 + (skin + radius) * n;
  float determinant = m.x * e.y - m.y * e.x;
  if (determinant == 0) return result;
  float t = (q.x * e.y - q.y * e.x) / determinant;
  float w = (m.y * q.x - m.x * q.y) / determinant;
  if (w < 0 || w > 1 || t > 1) return result;
  if (t >= 0) {
    result.hit = true;
    result.t = t;
  } else if (skin > 0) {
    result.hit = true;
    result.t = 0;
  }
  return result;
}

SweepResult SweepCirclePoint(Vec2 p, float radius, float skin, Vec2 m) {
  return SweepCirclePoint(p, radius, skin, m, Length(p), Length(m));
}

SweepResult SweepCirclePoint(Vec2 p, float radius, float skin, Vec2 m, float distance, float moveLength) {
  SweepResult result;
  float gap = distance - radius;
  result.side = gap > 0;
  result.overlapping = !result.side;

  if (moveLength == 0 || gap > 2 * skin + moveLength) return result;

  Vec2 toCentre = distance != 0 ? -p / distance : -p;
  float approach = Dot(m, toCentre) / moveLength;

  if (std::fabs(gap) < skin) {
    // Already at contact distance: a hit at once only when moving toward the point.
    result.t = 0;
    result.normal = toCentre;
    result.tangent = {toCentre.y, -toCentre.x};
    result.hit = result.side && approach < -kParallelEpsilon;
  } else {
    float t1, t2, tc;
    float contactRadius = result.side ? radius + skin : radius - skin;
    if (!RayCircleIntersect(m, moveLength, p, contactRadius, t1, t2, tc)) return result;
    float t = result.side ? t1 : t2;
    if (t > 1) return result;
    result.normal = Unit(t * m - p);
    result.tangent = {result.normal.y, -result.normal.x};
    if (t > 0) {
      result.hit = true;
      result.t = t;
    } else if (approach < 0) {
      result.hit = true;
      result.t = 0;
    }
  }
  if (Dot(result.tangent, m) < 0) result.tangent = -result.tangent;
  return result;
}

// --- intersections and distances ------------------------------------------------------------

bool RayCircleIntersect(Vec2 d, Vec2 centre, float r, float& t1, float& t2, float& tc) {
  return RayCircleIntersect(d, Length(d), centre, r, t1, t2, tc);
}

bool RayCircleIntersect(Vec2 d, float length, Vec2 centre, float r, float& t1, float& t2, float& tc) {
  if (length == 0) {
    t1 = t2 = tc = 0;
    return false;
  }
  float k = 1.0f / length;
  float g = k * Dot(d, centre);
  tc = k * g;
  Vec2 off = centre - k * g * d;
  float squaredDistance = Dot(off, off);
  if (squaredDistance > r * r) return false;
  float h = k * std::sqrt(r * r - squaredDistance);
  t1 = tc - h;
  t2 = tc + h;
  return true;
}

bool SegmentCircleIntersect(Vec2 a, Vec2 b, Vec2 centre, float r, float& t1, float& t2, float& tc) {
  return RayCircleIntersect(b - a, centre - a, r, t1, t2, tc);
}

bool SegmentCircleFirstHit(Vec2 a, Vec2 b, Vec2 centre, float r, float& t) {
  float t1, t2, tc;
  if (SegmentCircleIntersect(a, b, centre, r, t1, t2, tc)) {
    if (t1 > 0 && t1 <= 1) {
      t = t1;
      return true;
    }
    if (t2 > 0 && t2 <= 1) {
      t = t2;
      return true;
    }
  }
  t = tc;
  return false;
}

bool CircleTouchesSegment2D(Vec2 a, Vec2 b, Vec2 centre, float r) {
  Vec2 e = b - a;
  Vec2 ac = centre - a;
  float squaredLength = Dot(e, e);
  if (squaredLength == 0) return Length(ac) <= r;
  float lineDistance = std::fabs(Cross(e, ac)) / std::sqrt(squaredLength);
  if (lineDistance > r) return false;
  float s = Dot(ac, e) / squaredLength;
  return (s >= 0 && s <= 1) || Length(ac) <= r || Length(centre - b) <= r;
}

bool SegmentIntersect2D(Vec2 a, Vec2 b, Vec2 c, Vec2 d, float& t) {
  Vec2 r = b - a;
  Vec2 q = d - c;
  float determinant = Cross(r, q);
  if (determinant == 0) return false;
  Vec2 w = c - a;
  t = Cross(w, q) / determinant;
  float s = Cross(w, r) / determinant;
  return t >= 0 && t <= 1 && s >= 0 && s <= 1;
}

float SignedDistanceToLine2D(Vec2 a, Vec2 d, Vec2 p) { return Dot(p - a, Unit({d.y, -d.x})); }

bool SolveBasis2D(Vec2 o, Vec2 u, Vec2 v, Vec2 p, Vec2& out) {
  return SolveBasis2D(o, u, v, p, u.x * v.y - u.y * v.x, out);
}

bool SolveBasis2D(Vec2 o, Vec2 u, Vec2 v, Vec2 p, float determinant, Vec2& out) {
  if (determinant == 0) {
    out = {};
    return false;
  }
  Vec2 q = p - o;
  out = {Cross(q, v) / determinant, Cross(u, q) / determinant};
  return true;
}

Vec2 ReflectPointAcrossLine(Vec2 p, Vec2 o, Vec2 d, float k) {
  float squaredLength = Dot(d, d);
  Vec2 foot = squaredLength != 0 ? o + (Dot(p - o, d) / squaredLength) * d : o;
  return foot - k * (p - foot);
}

float DistancePointSegment3D(Vec3 a, Vec3 b, Vec3 p) {
  Vec3 e = b - a;
  float squaredLength = Dot(e, e);
  float s = squaredLength != 0 ? Dot(p - a, e) / squaredLength : 0;
  if (s < 0) s = 0;
  if (s > 1) s = 1;
  return Length(p - (a + s * e));
}

float DistancePointLine3D(Vec3 origin, Vec3 direction, Vec3 p) {
  float squaredLength = Dot(direction, direction);
  float s = squaredLength != 0 ? Dot(p - origin, direction) / squaredLength : 0;
  return Length(p - (origin + s * direction));
}

Vec3 ClosestPointOnRectangle(Vec3 p, Vec3 o, Vec3 u, Vec3 v) {
  // The part of p - o off the plane is at right angles to u and v, so the dot products with
  // the projection equal those with p - o itself.
  Vec3 q = p - o;
  auto coordinate = [&q](Vec3 edge) {
    float squaredLength = Dot(edge, edge);
    float c = squaredLength != 0 ? Dot(edge, q) / squaredLength : 0;
    return c < 0 ? 0.0f : (c > 1 ? 1.0f : c);
  };
  return o + coordinate(u) * u + coordinate(v) * v;
}

bool RayTriangleIntersect(Vec3 origin, Vec3 direction, Vec3 v0, Vec3 v1, Vec3 v2, float& t) {
  Vec3 e1 = v1 - v0;
  Vec3 e2 = v2 - v0;
  if (std::fabs(Dot(direction, Cross(e1, e2))) < 1e-10f) return false;
  // origin - v0 = a*e1 + b*e2 - t*direction, by Cramer's rule on the columns e1, e2, -d.
  Vec3 w = origin - v0;
  Vec3 nd = -direction;
  auto det3 = [](Vec3 x, Vec3 y, Vec3 z) { return Dot(x, Cross(y, z)); };
  float determinant = det3(e1, e2, nd);
  float a = det3(w, e2, nd) / determinant;
  float b = det3(e1, w, nd) / determinant;
  float rayT = det3(e1, e2, w) / determinant;
  if (a < 0 || b < 0 || a > 1 || b > 1 || a + b > 1) return false;
  t = rayT;
  return true;
}

// --- small numeric helpers ------------------------------------------------------------------

float FloatModulo(float m, float x) {
  float b = std::fabs(m);
  if (b == 0) return 0;
  float c = std::trunc(x / b);
  return x >= 0 ? x - c * b : (1 - c) * b + x;
}

int32_t FloorDivide(float m, float x) {
  float b = std::fabs(m);
  if (b == 0) return 0;
  double q = std::floor(static_cast<double>(x) / b);
  if (std::isnan(q)) return 0;
  if (q <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (q >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(q);
}

namespace {

// One side of a fitted rectangle: the span [low, high] of the length, centred in the target's
// span from targetLow of targetLength.
void CentreSpan(int32_t& low, int32_t& high, int32_t targetLow, int64_t targetLength, int64_t length) {
  low = static_cast<int32_t>(targetLow + (targetLength - length) / 2);
  high = static_cast<int32_t>(low + length);
}

}  // namespace

void FitRectKeepAspect(const IntRect& target, IntRect& rect) {
  int64_t targetWidth = int64_t(target.right) - target.left;
  int64_t targetHeight = int64_t(target.bottom) - target.top;
  int64_t width = int64_t(rect.right) - rect.left;
  int64_t height = int64_t(rect.bottom) - rect.top;
  if (targetWidth * height < targetHeight * width) {
    if (width == 0) return;
    rect.left = target.left;
    rect.right = target.right;
    CentreSpan(rect.top, rect.bottom, target.top, targetHeight, height * targetWidth / width);
  } else {
    if (height == 0) return;
    rect.top = target.top;
    rect.bottom = target.bottom;
    CentreSpan(rect.left, rect.right, target.left, targetWidth, width * targetHeight / height);
  }
}

uint32_t PackColorBGRA(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  return uint32_t(blue) | uint32_t(green) << 8 | uint32_t(red) << 16 | uint32_t(alpha) << 24;
}
