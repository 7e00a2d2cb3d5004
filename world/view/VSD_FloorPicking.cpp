// Where a ray meets the floor surface: the ray is followed over the level's floor in steps of
// a quarter tile until it passes below the surface, and the crossing is then narrowed down by
// halving.
#include <algorithm>
#include <cmath>

#include "world/view/VSD_Viewer.h"

bool VSD_Viewer::IntersectRayFloor(const Vec3& origin, const Vec3& direction, float heightOffset, Vec3& hit) const {
  if (W <= 0 || H <= 0 || vertexHeights.empty() || !(tileW > 0.0f) || !(tileH > 0.0f)) return false;
  const float length = Length(direction);
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  const Vec3 d = direction / length;
  const Vec3 o{origin.x, origin.y, origin.z - heightOffset};
  if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z)) return false;

  // The part of the ray in front of the origin that lies over the floor's rectangle.
  float t0 = 0.0f, t1 = 1e30f;
  const float lo[2] = {0.0f, 0.0f}, hi[2] = {float(W) * tileW, float(H) * tileH};
  const float os[2] = {o.x, o.y}, ds[2] = {d.x, d.y};
  for (int axis = 0; axis < 2; ++axis) {
    if (std::fabs(ds[axis]) < 1e-12f) {
      if (os[axis] < lo[axis] || os[axis] >= hi[axis]) return false;
      continue;
    }
    float a = (lo[axis] - os[axis]) / ds[axis], b = (hi[axis] - os[axis]) / ds[axis];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  if (t0 > t1) return false;
  auto above = [&](float t) {
    const Vec3 p = o + d * t;
    return p.z - GetFloorHeight(std::min(p.x, hi[0] - 1e-3f), std::min(p.y, hi[1] - 1e-3f));
  };
  // Straight up or down: the floor below the origin, when the ray comes down onto it.
  if (t1 > 1e29f) {
    const float h = o.z - above(0.0f);
    if (d.z >= 0.0f || o.z <= h) return false;
    hit = {o.x, o.y, h + heightOffset};
    return true;
  }
  const float step = std::min(tileW, tileH) * 0.25f;
  float previous = t0;
  if (above(previous) <= 0.0f) return false;  // under the floor where the ray enters it
  for (float t = t0 + step;; t += step) {
    const float at = std::min(t, t1);
    if (above(at) <= 0.0f) {
      float a = previous, b = at;
      for (int i = 0; i < 32; ++i) {
        const float m = (a + b) * 0.5f;
        if (above(m) > 0.0f) a = m;
        else b = m;
      }
      hit = o + d * b;
      hit.z += heightOffset;
      return true;
    }
    if (at >= t1) return false;
    previous = at;
  }
}
