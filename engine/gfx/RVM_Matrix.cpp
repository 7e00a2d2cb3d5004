/*
 * Implements the matrix, vector and quaternion arithmetic for row vectors, so in a * b the
 * transform a acts first. The setters overwrite the whole matrix, while RotateAxis, Transpose,
 * Invert and NormalizeAxes work on what it already holds. A newly declared matrix has no defined
 * contents and must be filled before it is read. Much of the code goes through Data(), which
 * treats the members as sixteen consecutive floats, so their order and number must not change.
 */
#include "engine/gfx/RVM_Matrix.h"

#include <cmath>
#include <cstring>

// A plain copy suffices because both types hold sixteen floats row by row.
RVM_Matrix RVM_Matrix::FromD3D(const D3DMATRIX& matrix) {
  RVM_Matrix result;
  std::memcpy(result.Data(), &matrix.m[0][0], sizeof(float) * 16);
  return result;
}

D3DMATRIX RVM_Matrix::ToD3D() const {
  D3DMATRIX result;
  std::memcpy(&result.m[0][0], Data(), sizeof(float) * 16);
  return result;
}

void RVM_Matrix::SetZero() { std::memset(Data(), 0, sizeof(float) * 16); }

void RVM_Matrix::SetIdentity() {
  SetZero();
  m11 = m22 = m33 = m44 = 1.0f;
}

void RVM_Matrix::Transpose() {
  // The inner loop starts right of the diagonal so that each pair is swapped once; a second swap
  // would undo the first.
  for (int row = 0; row < 4; ++row)
    for (int column = row + 1; column < 4; ++column) {
      float swap = At(row, column);
      At(row, column) = At(column, row);
      At(column, row) = swap;
    }
}

float RVM_Matrix::Determinant() const {
  // Expansion by 2 x 2 minors of the first two and last two rows.
  const float* a = Data();
  // Each s is a minor of rows 1 and 2 and is paired below with the c of the two remaining columns,
  // s0 with c5 and so on. For the identity only s0 and c5 are 1, which gives 1.
  float s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2], s2 = a[0] * a[7] - a[4] * a[3];
  float s3 = a[1] * a[6] - a[5] * a[2], s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
  float c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11], c3 = a[9] * a[14] - a[13] * a[10];
  float c2 = a[8] * a[15] - a[12] * a[11], c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
  return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

// Computes the adjugate over the determinant, sharing the 2 x 2 minors among the elements. A
// singular source leaves this matrix unchanged.
bool RVM_Matrix::InvertTo(const RVM_Matrix& source) {
  const float* a = source.Data();
  float s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2], s2 = a[0] * a[7] - a[4] * a[3];
  float s3 = a[1] * a[6] - a[5] * a[2], s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
  float c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11], c3 = a[9] * a[14] - a[13] * a[10];
  float c2 = a[8] * a[15] - a[12] * a[11], c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
  float determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // Only an exact 0 is rejected; a nearly singular matrix passes and yields very large elements.
  if (determinant == 0.0f) return false;
  float k = 1.0f / determinant;
  // Collected separately so that source may be this same matrix.
  float r[16];
  r[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * k;
  r[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k;
  r[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * k;
  r[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k;
  r[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k;
  r[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * k;
  r[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k;
  r[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * k;
  r[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * k;
  r[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k;
  r[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * k;
  r[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k;
  r[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k;
  r[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * k;
  r[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k;
  r[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * k;
  std::memcpy(Data(), r, sizeof r);
  return true;
}

// The success flag of InvertTo is dropped here; callers that must notice a singular matrix can use
// InvertTo.
void RVM_Matrix::Invert() {
  RVM_Matrix source = *this;
  InvertTo(source);
}

void RVM_Matrix::InvertWithDeterminant(float* determinant) {
  // Taken before inverting, since afterwards it would be the reciprocal: 0.25 instead of 4.
  if (determinant) *determinant = Determinant();
  Invert();
}

void RVM_Matrix::SetScaling(float x, float y, float z) {
  SetIdentity();
  m11 = x;
  m22 = y;
  m33 = z;
}

void RVM_Matrix::SetTranslation(float x, float y, float z) {
  SetIdentity();
  m41 = x;
  m42 = y;
  m43 = z;
}

// Works on a copy of the axis because normalising changes it in place. A positive quarter turn
// about z takes (1, 0, 0) to (0, 1, 0).
void RVM_Matrix::SetRotationAxis(const Vec3& axisIn, float angle) {
  Vec3 axis = axisIn;
  Vec3Normalize(axis);
  float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  SetIdentity();
  m11 = t * axis.x * axis.x + c;
  m12 = t * axis.x * axis.y + s * axis.z;
  m13 = t * axis.x * axis.z - s * axis.y;
  m21 = t * axis.x * axis.y - s * axis.z;
  m22 = t * axis.y * axis.y + c;
  m23 = t * axis.y * axis.z + s * axis.x;
  m31 = t * axis.x * axis.z + s * axis.y;
  m32 = t * axis.y * axis.z - s * axis.x;
  m33 = t * axis.z * axis.z + c;
}

// Expects a unit quaternion and does not normalise it. Every term is a product of two components,
// so q and -q give the same matrix.
void RVM_Matrix::SetRotationQuaternion(const RVM_Quaternion& q) {
  SetIdentity();
  m11 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
  m12 = 2.0f * (q.x * q.y + q.z * q.w);
  m13 = 2.0f * (q.x * q.z - q.y * q.w);
  m21 = 2.0f * (q.x * q.y - q.z * q.w);
  m22 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  m23 = 2.0f * (q.y * q.z + q.x * q.w);
  m31 = 2.0f * (q.x * q.z + q.y * q.w);
  m32 = 2.0f * (q.y * q.z - q.x * q.w);
  m33 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
}

// The rotation acts after the existing transform and so turns the translation too: with a quarter
// turn about z, an offset of (1, 0, 0) becomes (0, 1, 0).
void RVM_Matrix::RotateAxis(const Vec3& axis, float angle) {
  RVM_Matrix rotation;
  rotation.SetRotationAxis(axis, angle);
  *this = *this * rotation;
}

void RVM_Matrix::SetReflect(float a, float b, float c, float d) {
  // d is divided along with the normal so that the plane stays the same. For z = 5, given as (0,
  // 0, 1, -5), m33 is -1 and m43 is 10, so z = 3 goes to 7. A zero normal gives the identity.
  float length = std::sqrt(a * a + b * b + c * c);
  if (length > 0.0f) {
    a /= length;
    b /= length;
    c /= length;
    d /= length;
  }
  SetIdentity();
  m11 = 1.0f - 2.0f * a * a;
  m12 = -2.0f * a * b;
  m13 = -2.0f * a * c;
  m21 = -2.0f * b * a;
  m22 = 1.0f - 2.0f * b * b;
  m23 = -2.0f * b * c;
  m31 = -2.0f * c * a;
  m32 = -2.0f * c * b;
  m33 = 1.0f - 2.0f * c * c;
  m41 = -2.0f * d * a;
  m42 = -2.0f * d * b;
  m43 = -2.0f * d * c;
}

void RVM_Matrix::SetViewport(const D3DVIEWPORT9& viewport) {
  SetZero();
  m11 = float(viewport.Width) / 2.0f;
  // Negative because screen y runs downwards; subtracting m22 below therefore adds half the
  // height. At 800 x 600 from the origin, (-1, 1) maps to (0, 0).
  m22 = -float(viewport.Height) / 2.0f;
  m33 = viewport.MaxZ - viewport.MinZ;
  m41 = float(viewport.X) + m11;
  m42 = float(viewport.Y) - m22;
  m43 = viewport.MinZ;
  m44 = 1.0f;
}

// Removes scale but does not make skewed axes perpendicular. A zero row is skipped to avoid NaN,
// and the translation is untouched.
void RVM_Matrix::NormalizeAxes() {
  for (int row = 0; row < 3; ++row) {
    float length = std::sqrt(At(row, 0) * At(row, 0) + At(row, 1) * At(row, 1) + At(row, 2) * At(row, 2));
    if (length == 0.0f) continue;
    for (int column = 0; column < 3; ++column) At(row, column) /= length;
  }
}

RVM_Matrix operator*(const RVM_Matrix& a, const RVM_Matrix& b) {
  // A separate result lets the product be assigned back to one of its operands.
  RVM_Matrix result;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.At(row, k) * b.At(k, column);
      result.At(row, column) = sum;
    }
  return result;
}

Vec3 TransformPoint(const RVM_Matrix& m, const Vec3& p, float* w) {
  Vec3 result = {p.x * m.m11 + p.y * m.m21 + p.z * m.m31 + m.m41, p.x * m.m12 + p.y * m.m22 + p.z * m.m32 + m.m42,
                 p.x * m.m13 + p.y * m.m23 + p.z * m.m33 + m.m43};
  if (w) *w = p.x * m.m14 + p.y * m.m24 + p.z * m.m34 + m.m44;
  return result;
}

Vec3 TransformCoord(const RVM_Matrix& m, const Vec3& p) {
  float w;
  Vec3 result = TransformPoint(m, p, &w);
  // A w of 0 has no finite image, so the undivided point is returned.
  return w != 0.0f ? result / w : result;
}

// Translation is ignored and the result is not renormalised, so any scale in the matrix changes
// its length.
Vec3 TransformNormal(const RVM_Matrix& m, const Vec3& v) {
  return {v.x * m.m11 + v.y * m.m21 + v.z * m.m31, v.x * m.m12 + v.y * m.m22 + v.z * m.m32,
          v.x * m.m13 + v.y * m.m23 + v.z * m.m33};
}

RVM_Quaternion MatrixToQuaternion(const RVM_Matrix& m) {
  RVM_Quaternion q;
  float t = m.m11 + m.m22 + m.m33 + 1.0f;
  // For a rotation t is four times w squared, and near a half turn it would mean dividing by
  // almost 0. The other branches therefore start from the largest diagonal element: a half turn
  // about x has diagonal (1, -1, -1), giving s = 4 and q = (1, 0, 0, 0). Rows must have unit
  // length.
  if (t > 0.000001f) {
    float s = 2.0f * std::sqrt(t);
    q.x = (m.m32 - m.m23) / s;
    q.y = (m.m13 - m.m31) / s;
    q.z = (m.m21 - m.m12) / s;
    q.w = -s / 4.0f;
  } else if (m.m11 > m.m22 && m.m11 > m.m33) {
    float s = 2.0f * std::sqrt(1.0f + m.m11 - m.m22 - m.m33);
    q.x = s / 4.0f;
    q.y = (m.m21 + m.m12) / s;
    q.z = (m.m31 + m.m13) / s;
    q.w = -(m.m32 - m.m23) / s;
  } else if (m.m22 > m.m33) {
    float s = 2.0f * std::sqrt(1.0f + m.m22 - m.m11 - m.m33);
    q.y = s / 4.0f;
    q.x = (m.m21 + m.m12) / s;
    q.z = (m.m32 + m.m23) / s;
    q.w = -(m.m13 - m.m31) / s;
  } else {
    float s = 2.0f * std::sqrt(1.0f + m.m33 - m.m11 - m.m22);
    q.z = s / 4.0f;
    q.x = (m.m31 + m.m13) / s;
    q.y = (m.m32 + m.m23) / s;
    q.w = -(m.m21 - m.m12) / s;
  }
  return q;
}

// The axis is not normalised; for a unit quaternion its length is the sine of half the angle. w
// must lie in -1..1 for acos.
void QuaternionToAxisAngle(const RVM_Quaternion& q, Vec3& axis, float& angle) {
  if (q.x * q.x + q.y * q.y + q.z * q.z > 0.0f) {
    // As D3DXQuaternionToAxisAngle: the vector part as the axis, 2 acos w as the angle.
    axis = {q.x, q.y, q.z};
    angle = 2.0f * std::acos(q.w);
  } else {
    axis = {0.0f, 0.0f, 1.0f};
    angle = 0.0f;
  }
}

Vec3& Vec3NormalizeUnchecked(Vec3& v) {
  float squared = v.x * v.x + v.y * v.y + v.z * v.z;
  // Written as a negated test so that a NaN length also ends up here.
  if (!(squared > 0.0f)) {
    v = {0.0f, 0.0f, 1.0f};
    return v;
  }
  float r = 1.0f / std::sqrt(squared);
  v.x *= r;
  v.y *= r;
  v.z *= r;
  return v;
}

// The axes go into the columns, which inverts the camera's rotation, and the dot products move the
// eye to the origin. y needs no normalising, as z and x are perpendicular unit vectors. up must
// not be parallel to the viewing direction, or the cross product is zero.
RVM_Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& target, const Vec3& up) {
  Vec3 z = target - eye;
  Vec3Normalize(z);
  Vec3 x = Cross(up, z);
  Vec3Normalize(x);
  Vec3 y = Cross(z, x);
  RVM_Matrix result = RVM_Matrix::Identity();
  result.m11 = x.x, result.m12 = y.x, result.m13 = z.x;
  result.m21 = x.y, result.m22 = y.y, result.m23 = z.y;
  result.m31 = x.z, result.m32 = y.z, result.m33 = z.z;
  result.m41 = -Dot(x, eye), result.m42 = -Dot(y, eye), result.m43 = -Dot(z, eye);
  return result;
}

RVM_Matrix MatrixPerspectiveFovLH(float fieldOfView, float aspect, float nearPlane, float farPlane) {
  float yScale = 1.0f / std::tan(fieldOfView / 2.0f);
  RVM_Matrix result;
  result.SetZero();
  result.m11 = yScale / aspect;
  result.m22 = yScale;
  // Together with m43 this maps the near plane to depth 0 and the far plane to 1. With 10 and
  // 1000, m33 is about 1.0101 and m43 about -10.101, so z = 10 gives 0. The planes must differ.
  result.m33 = farPlane / (farPlane - nearPlane);
  // Copies view-space z into w, so the later divide shrinks distant points.
  result.m34 = 1.0f;
  result.m43 = -nearPlane * farPlane / (farPlane - nearPlane);
  return result;
}
