/*
 * Normalizes vectors through one template shared by both sizes, and transforms points with a
 * perspective divide.
 */
#include "core/Vector.h"

namespace {

// Scales the vector to length 1 in place; a zero vector stays as it is.
template <class V>
V& NormalizeInPlace(V& v) {
  const float length = Length(v);
  if (length != 0) v = v * (1.0f / length);
  return v;
}

}  // namespace

Vec2& Vec2Normalize(Vec2& v) { return NormalizeInPlace(v); }

Vec3& Vec3Normalize(Vec3& v) { return NormalizeInPlace(v); }

void TransformCoord(const Matrix4& matrix, Vec3& out, const Vec3& point) {
  const float(*m)[4] = matrix.m;
  float x = point.x * m[0][0] + point.y * m[1][0] + point.z * m[2][0] + m[3][0];
  float y = point.x * m[0][1] + point.y * m[1][1] + point.z * m[2][1] + m[3][1];
  float z = point.x * m[0][2] + point.y * m[1][2] + point.z * m[2][2] + m[3][2];
  float w = point.x * m[0][3] + point.y * m[1][3] + point.z * m[2][3] + m[3][3];
  // All four sums are finished before out is written, so out may be the same object as point.
  out = {x / w, y / w, z / w};
}
