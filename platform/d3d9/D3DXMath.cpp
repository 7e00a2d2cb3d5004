/*
 * Builds, combines and blends rotation quaternions in plain float arithmetic, with no state
 * between calls. Functions that produce a quaternion write it through out and return out, so calls
 * can be nested; the dot product supplies the squared length for inverting and normalising, and
 * the cosine for blending.
 */
#include "platform/d3d9/D3DXMath.h"

#include <algorithm>
#include <cmath>

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DVECTOR* axis, float angle) {
  float length = std::sqrt(axis->x * axis->x + axis->y * axis->y + axis->z * axis->z);
  // A zero axis gives k = 0, so the vector part becomes zero instead of dividing by zero.
  float k = length > 0.0f ? 1.0f / length : 0.0f;
  float s = std::sin(angle * 0.5f);
  out->x = axis->x * k * s;
  out->y = axis->y * k * s;
  out->z = axis->z * k * s;
  out->w = std::cos(angle * 0.5f);
  return out;
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2) {
  // The Hamilton product q2 q1: q1's rotation is applied first.
  const D3DXQUATERNION a = *q2, b = *q1;
  // Reads the copies a and b, so out may be q1 or q2 although w is overwritten first.
  out->w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
  out->x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
  out->y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
  out->z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
  return out;
}

float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  float norm = D3DXQuaternionDot(q, q);
  float k = norm > 0.0f ? 1.0f / norm : 0.0f;
  *out = {-q->x * k, -q->y * k, -q->z * k, q->w * k};
  return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  float length = std::sqrt(D3DXQuaternionDot(q, q));
  float k = length > 0.0f ? 1.0f / length : 0.0f;
  *out = {q->x * k, q->y * k, q->z * k, q->w * k};
  return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, float t) {
  float dot = D3DXQuaternionDot(q1, q2);
  float sign = 1.0f;
  // q and -q are the same rotation, so a negative dot is flipped to take the shorter arc.
  if (dot < 0.0f) {
    sign = -1.0f;
    dot = -dot;
  }
  float a = 1.0f - t, b = t;
  // Near dot = 1, sin(theta) approaches zero, so the linear weights stay. With dot = 0.5 and t =
  // 0.5, theta is 60 degrees and both weights are about 0.577.
  if (1.0f - dot > 0.001f) {
    float theta = std::acos(std::min(dot, 1.0f));
    float s = std::sin(theta);
    a = std::sin(a * theta) / s;
    b = std::sin(b * theta) / s;
  }
  b *= sign;
  const D3DXQUATERNION p = *q1, q = *q2;
  *out = {a * p.x + b * q.x, a * p.y + b * q.y, a * p.z + b * q.z, a * p.w + b * q.w};
  return out;
}

void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DVECTOR* axis, float* angle) {
  if (axis) *axis = {q->x, q->y, q->z};
  // Rounding can push w just past 1, where acos would return NaN.
  if (angle) *angle = 2.0f * std::acos(std::clamp(q->w, -1.0f, 1.0f));
}
