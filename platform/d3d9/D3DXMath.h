#pragma once
// Stands in for D3DX 9's quaternion functions (d3dx9math.h) that the scene code calls by
// name. Quaternions are x, y, z, w; a rotation quaternion turns row vectors as the matrix
// of RVM_Matrix::SetRotationQuaternion does. The matrix functions live in RVM_Matrix.

#include "platform/d3d9/D3D9.h"

struct D3DXQUATERNION {
  float x, y, z, w;
};

// The rotation by angle (radians) about the axis, which is normalised first.
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DVECTOR* axis, float angle);
// The rotation q1 followed by the rotation q2: its matrix is matrix(q1) x matrix(q2).
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2);
// The conjugate divided by the squared length (a zero quaternion stays zero).
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// Divided by its length (a zero quaternion stays zero).
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// Spherical linear interpolation from q1 (t = 0) to q2 (t = 1) along the shorter arc: q2 is
// taken negated when the two lie more than a half turn apart. Nearly equal quaternions are
// blended linearly.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, float t);
// The vector part as the axis (not normalised) and 2 acos w as the angle (w clamped to
// [-1, 1]).
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DVECTOR* axis, float* angle);
float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b);
