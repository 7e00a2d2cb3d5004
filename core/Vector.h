#pragma once
// Plain float vectors and the 4x4 matrix shared by the geometry, the spline tracks and the
// code above them, with the few operations every user needs.

#include <cmath>

struct Vec2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// Row-major 4x4 matrix used with row vectors (point times matrix), as D3DX does.
struct Matrix4 {
  float m[4][4] = {};
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
inline Vec2 operator*(Vec2 a, float k) { return {a.x * k, a.y * k}; }
inline Vec2 operator*(float k, Vec2 a) { return {a.x * k, a.y * k}; }
inline Vec2 operator/(Vec2 a, float k) { return {a.x / k, a.y / k}; }
inline bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
// The z component of the 3D cross product.
inline float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline float Length(Vec2 a) { return std::sqrt(Dot(a, a)); }

// Where the length of d (as Length or a rounded hypotenuse of its components gives it) lies
// against a limit not below 0, told from the squares in doubles where they leave no doubt:
// the root is needed only within a band of a few millionths of the limit, where the rounding
// of the float sums that use the length could go either way. Unsure also for a limit below 0
// or no number, and for components that are no number.
enum class LengthAgainst { kShorter, kLonger, kUnsure };
inline LengthAgainst CompareLength(Vec2 d, double limit) {
  const double squared = double(d.x) * double(d.x) + double(d.y) * double(d.y);
  if (!(limit >= 0.0) || !(squared == squared)) return LengthAgainst::kUnsure;
  constexpr double kBand = 1e-5;
  if (squared > limit * limit * (1.0 + kBand)) return LengthAgainst::kLonger;
  if (squared < limit * limit * (1.0 - kBand)) return LengthAgainst::kShorter;
  return LengthAgainst::kUnsure;
}

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline Vec3 operator*(float k, Vec3 a) { return {a.x * k, a.y * k, a.z * k}; }
inline Vec3 operator/(Vec3 a, float k) { return {a.x / k, a.y / k, a.z / k}; }
inline bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }

// Scale to length 1 in place (multiplying by the reciprocal length); a vector of length 0
// stays unchanged. Returns the vector.
Vec2& Vec2Normalize(Vec2& v);
Vec3& Vec3Normalize(Vec3& v);

// The point transformed by the matrix as a coordinate: (p, 1) times the matrix, divided by
// the resulting w (D3DXVec3TransformCoord).
void TransformCoord(const Matrix4& matrix, Vec3& out, const Vec3& point);
