// Geometric questions about the floor surface: where a ray from the camera meets it (mouse
// picking), the facet normal under a point and whether the floor there is too steep to walk
// up. The surface is the vertex heights with a centre height per tile, each tile split into
// four triangles around its centre point.
#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "core/NumericCast.h"
#include "world/view/VSD_Viewer.h"

namespace {

constexpr float kFar = 9e9f;
constexpr float kSegmentLength = 10000.0f;

// Whether the segment from a to b touches the box [lo, hi] (slab test; a box of zero extent in
// an axis is the plane there).
bool SegmentTouchesBox(const Vec3& a, const Vec3& b, const Vec3& lo, const Vec3& hi) {
  const float start[3] = {a.x, a.y, a.z}, delta[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  const float low[3] = {lo.x, lo.y, lo.z}, high[3] = {hi.x, hi.y, hi.z};
  float t0 = 0.0f, t1 = 1.0f;
  for (int axis = 0; axis < 3; ++axis) {
    if (delta[axis] == 0.0f) {
      if (start[axis] < low[axis] || start[axis] > high[axis]) return false;
      continue;
    }
    float u = (low[axis] - start[axis]) / delta[axis], v = (high[axis] - start[axis]) / delta[axis];
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

bool VSD_Viewer::PickFloor(const Vec3& origin, const Vec3& direction, float heightOffset, Vec3& hit) const {
  const float length = Length(direction);
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  const Vec3 o{origin.x, origin.y, origin.z - heightOffset};
  if (!RayHitsFloor(o, direction / length, windowX0, windowY0, windowX0 + windowW, windowY0 + windowH, hit))
    return false;
  hit.z += heightOffset;
  return true;
}

bool VSD_Viewer::RayHitsFloor(const Vec3& o, const Vec3& d, int x0, int y0, int x1, int y1, Vec3& hit) const {
  if (W <= 0 || H <= 0 || vertexHeights.empty() || tileCenterHeights.empty()) return false;
  x0 = std::clamp(x0, 0, W - 1);
  y0 = std::clamp(y0, 0, H - 1);
  x1 = std::clamp(x1, 0, int(W));
  y1 = std::clamp(y1, 0, int(H));
  const size_t stride = size_t(W) + 1;
  auto h = [&](int x, int y) { return vertexHeights[size_t(x) + size_t(y) * stride]; };

  if (x1 - x0 > 1 || y1 - y0 > 1) {
    float zmin = kFar, zmax = -kFar;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        zmin = std::min(zmin, h(x, y));
        zmax = std::max(zmax, h(x, y));
      }
    const Vec3 lo{float(x0) * tileW, float(y0) * tileH, zmin}, hi{float(x1) * tileW, float(y1) * tileH, zmax};
    if (!SegmentTouchesBox(o, o + d * kSegmentLength, lo, hi)) return false;
    const int mx = x0 + (x1 - x0) / 2, my = y0 + (y1 - y0) / 2;
    const int parts[4][4] = {{x0, y0, mx, my}, {mx, y0, x1, my}, {x0, my, mx, y1}, {mx, my, x1, y1}};
    float best = kFar;
    bool found = false;
    for (const auto& part : parts) {
      Vec3 p;
      if (!RayHitsFloor(o, d, part[0], part[1], part[2], part[3], p)) continue;
      const Vec3 r = p - o;
      const float squared = Dot(r, r);
      if (squared < best && Dot(r, d) > 0.0f) {
        best = squared;
        hit = p;
        found = true;
      }
    }
    return found;
  }

  // One tile: its four quarter triangles, unless the view window does not draw it.
  if (!IsInViewWindow(x0, y0)) return false;
  const size_t windowTile = size_t(x0 - windowX0) + size_t(y0 - windowY0) * size_t(windowW);
  if (windowTile >= windowClasses.size() || (windowClasses[windowTile] & 1)) return false;
  const float fx0 = float(x0) * tileW, fy0 = float(y0) * tileH;
  const Vec3 c00{fx0, fy0, h(x0, y0)}, c10{fx0 + tileW, fy0, h(x0 + 1, y0)};
  const Vec3 c01{fx0, fy0 + tileH, h(x0, y0 + 1)}, c11{fx0 + tileW, fy0 + tileH, h(x0 + 1, y0 + 1)};
  const Vec3 centre{fx0 + tileW * 0.5f, fy0 + tileH * 0.5f, tileCenterHeights[size_t(x0) + size_t(y0) * stride]};
  const Vec3 triangles[4][2] = {{c00, c01}, {c00, c10}, {c11, c10}, {c11, c01}};  // left, bottom, right, top
  float bestT = kFar;
  for (const auto& triangle : triangles) {
    float t = 0.0f;
    if (RayTriangleIntersect(o, d, triangle[0], triangle[1], centre, t) && t > 0.0f && t < bestT) bestT = t;
  }
  if (!(bestT < kFar)) return false;
  hit = o + d * bestT;
  return true;
}

Vec3 VSD_Viewer::GetFloorFacetNormal(float x, float y) const {
  const Vec3 up{0.0f, 0.0f, 1.0f};
  if (W <= 0 || H <= 0 || vertexHeights.empty() || tileCenterHeights.empty() || !(tileW > 0.0f) || !(tileH > 0.0f))
    return up;
  if (!std::isfinite(x) || !std::isfinite(y)) return up;
  const int tx = TruncateToInt(double(x) / double(tileW)), ty = TruncateToInt(double(y) / double(tileH));
  if (!IsTileInside(tx, ty)) return up;
  const float hx = tileW * 0.5f, hy = tileH * 0.5f;
  const float u = (x - float(tx) * tileW - hx) / hx, v = (y - float(ty) * tileH - hy) / hy;
  const size_t stride = size_t(W) + 1;
  auto corner = [&](int cx, int cy) {
    return Vec3{float(cx) * tileW, float(cy) * tileH, vertexHeights[size_t(cx) + size_t(cy) * stride]};
  };
  const Vec3 centre{float(tx) * tileW + hx, float(ty) * tileH + hy, tileCenterHeights[size_t(tx) + size_t(ty) * stride]};
  Vec3 a, b;
  if (u > v) {
    if (u + v < 0.0f) {
      a = corner(tx, ty), b = corner(tx + 1, ty);  // bottom
    } else {
      a = corner(tx + 1, ty + 1), b = corner(tx + 1, ty);  // right
    }
  } else if (u + v < 0.0f) {
    a = corner(tx, ty), b = corner(tx, ty + 1);  // left
  } else {
    a = corner(tx + 1, ty + 1), b = corner(tx, ty + 1);  // top
  }
  Vec3 n = Cross(b - a, centre - a);
  if (n.z < 0.0f) n = -n;
  const float length = Length(n);
  return length > 0.0f ? n / length : up;
}

int VSD_Viewer::CheckSteepSlope(float maxSlope, float px, float py, float x, float y, float& slope,
                                Vec2& levelDirection, Vec2& alongLevel) const {
  const Vec3 n = GetFloorFacetNormal(x, y);
  slope = std::sqrt(n.x * n.x + n.y * n.y) / n.z;
  if (maxSlope >= slope) return 0;
  Vec2 u{n.y, -n.x};
  const float length = Length(u);
  if (length > 0.0f) u = u / length;
  const Vec2 move{x - px, y - py};
  levelDirection = u;
  alongLevel = u * Dot(u, move);
  return (x - px) * n.x + (y - py) * n.y < 0.0f ? 1 : -1;
}
