#pragma once
// The engine's 4x4 float matrix in the Direct3D layout: row-major, used with row vectors,
// translation in the fourth row. The operations follow D3DX 9's matrix functions, plus the
// viewport matrix, the rotation-to-quaternion conversion and the normalisation of the axis
// rows.

#include "core/Vector.h"
#include "platform/d3d9/D3D9.h"

struct RVM_Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
};

struct RVM_Matrix {
  float m11, m12, m13, m14;
  float m21, m22, m23, m24;
  float m31, m32, m33, m34;
  float m41, m42, m43, m44;

  static RVM_Matrix Identity() {
    RVM_Matrix result;
    result.SetIdentity();
    return result;
  }
  static RVM_Matrix FromD3D(const D3DMATRIX& matrix);
  D3DMATRIX ToD3D() const;
  float* Data() { return &m11; }
  const float* Data() const { return &m11; }
  // Element (row, column), both from 0.
  float& At(int row, int column) { return Data()[row * 4 + column]; }
  float At(int row, int column) const { return Data()[row * 4 + column]; }

  void SetZero();
  void SetIdentity();
  void Transpose();
  // In place; a singular matrix is left as it is (the determinant then 0).
  void Invert();
  void InvertWithDeterminant(float* determinant);
  // Writes the inverse of source into this matrix; false for a singular source.
  bool InvertTo(const RVM_Matrix& source);
  float Determinant() const;
  void SetScaling(float factor) { SetScaling(factor, factor, factor); }
  void SetScaling(float x, float y, float z);
  void SetTranslation(float x, float y, float z);
  // Rotation about an axis (normalised here) by an angle in radians, row-vector convention.
  void SetRotationAxis(const Vec3& axis, float angle);
  void SetRotationQuaternion(const RVM_Quaternion& q);
  // this = this x rotation about the axis by the angle.
  void RotateAxis(const Vec3& axis, float angle);
  // Reflection about the plane a x + b y + c z + d = 0 (normalised here).
  void SetReflect(float a, float b, float c, float d);
  void ClearTranslation() { m41 = m42 = m43 = 0.0f; }
  void SetViewport(const D3DVIEWPORT9& viewport);
  // Rows 1, 2 and 3 each divided by their length.
  void NormalizeAxes();
};

// a x b.
RVM_Matrix operator*(const RVM_Matrix& a, const RVM_Matrix& b);
// (p, 1) times the matrix, divided by the resulting w.
Vec3 TransformCoord(const RVM_Matrix& matrix, const Vec3& point);
// (p, 1) times the matrix; w through the pointer when given.
Vec3 TransformPoint(const RVM_Matrix& matrix, const Vec3& point, float* w = nullptr);
// (v, 0) times the matrix.
Vec3 TransformNormal(const RVM_Matrix& matrix, const Vec3& vector);

// The rotation part of a matrix as a quaternion (the identity gives (0, 0, 0, -1)).
RVM_Quaternion MatrixToQuaternion(const RVM_Matrix& matrix);
// Axis and angle of a quaternion; a zero vector part gives axis (0, 0, 1) and angle 0.
void QuaternionToAxisAngle(const RVM_Quaternion& q, Vec3& axis, float& angle);
// x, y and z multiplied by 1 / length. A vector of length 0, which would become NaN, turns
// into (0, 0, 1): its callers expect a unit vector.
Vec3& Vec3NormalizeUnchecked(Vec3& v);
// The left-handed look-at view matrix (D3DXMatrixLookAtLH).
RVM_Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& target, const Vec3& up);
// The left-handed perspective of a vertical field of view (D3DXMatrixPerspectiveFovLH).
RVM_Matrix MatrixPerspectiveFovLH(float fieldOfView, float aspect, float nearPlane, float farPlane);
