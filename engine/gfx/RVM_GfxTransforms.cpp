// Transforms, viewport queries, the projection and culling of the graphics object.

#include <cmath>

#include "engine/gfx/RVM_Gfx.h"

// The device's answer stays in lastResult; the return value does not carry it. The view and
// projection setters update their own copy and frustumDirty before calling this.
bool RVM_Gfx::SetTransform(D3DTRANSFORMSTATETYPE type, const RVM_Matrix& matrix) {
  D3DMATRIX sent = matrix.ToD3D();
  lastResult = device->SetTransform(type, &sent);
  if (FAILED(lastResult)) Error("SetTransform failed: %s", DXGetErrorString9(lastResult));
  return true;
}

bool RVM_Gfx::SetViewMatrix(const RVM_Matrix& matrix) {
  view = matrix;
  frustumDirty = true;
  return SetTransform(D3DTS_VIEW, view);
}

bool RVM_Gfx::SetProjectionMatrix(const RVM_Matrix& matrix) {
  projection = matrix;
  // Dividing every element scales x, y, z and w alike, so projected points stay put while m34
  // becomes 1. The divisor is copied because the loop overwrites m34. An m34 of 0, as in an
  // orthographic matrix, is left alone.
  float w = projection.m34;
  if (w != 1.0f && w != 0.0f)
    for (int i = 0; i < 16; ++i) projection.Data()[i] /= w;
  frustumDirty = true;
  return SetTransform(D3DTS_PROJECTION, projection);
}

// Adds offset times clip w to clip z, so after the divide depth 0.5 with offset -0.001 becomes
// 0.499 at any distance. Repeated calls add up until SetProjectionMatrix replaces the matrix.
bool RVM_Gfx::AddProjectionDepthOffset(float offset) {
  projection.m13 += projection.m14 * offset;
  projection.m23 += projection.m24 * offset;
  projection.m33 += projection.m34 * offset;
  projection.m43 += projection.m44 * offset;
  frustumDirty = true;
  return SetTransform(D3DTS_PROJECTION, projection);
}

void RVM_Gfx::SetPerspective(float nearValue, float farValue, float fieldOfView) {
  // Converted before dividing, as whole numbers would turn 1280 / 720 into 1. The viewport must be
  // set first and have a height.
  float aspect = float(viewport.Width) / float(viewport.Height);
  nearPlane = nearValue;
  farPlane = farValue;
  SetProjectionMatrix(MatrixPerspectiveFovLH(fieldOfView, aspect, nearValue, farValue));
}

void RVM_Gfx::SetPerspectiveShifted(float x, float y, float farValue, float fieldOfView) {
  float aspect = float(viewport.Width) / float(viewport.Height);
  nearPlane = 10.0f;
  farPlane = farValue;
  RVM_Matrix shift;
  // Applied after the projection, the translation is multiplied by w and survives the divide: x =
  // 1 moves the picture right by half the viewport width.
  shift.SetTranslation(x, y, 0.0f);
  SetProjectionMatrix(MatrixPerspectiveFovLH(fieldOfView, aspect, nearPlane, farValue) * shift);
}

void RVM_Gfx::GetViewportRect(RECT& rect) const {
  rect = {static_cast<int32_t>(viewport.X), static_cast<int32_t>(viewport.Y),
          static_cast<int32_t>(viewport.X + viewport.Width), static_cast<int32_t>(viewport.Y + viewport.Height)};
}

// Maps -1..1 onto the viewport: with X 0 and Width 800, 0.5 gives 600. Y is not flipped, so -1 is
// the top edge.
void RVM_Gfx::ProjectedToViewport(const float in[2], float out[2]) const {
  float halfWidth = float(viewport.Width) / 2.0f, halfHeight = float(viewport.Height) / 2.0f;
  out[0] = float(viewport.X) + halfWidth + halfWidth * in[0];
  out[1] = float(viewport.Y) + halfHeight + halfHeight * in[1];
}

bool RVM_Gfx::SetCullMode(int mode) {
  requestedCullMode = mode;
  // Skips a redundant device call, which is right only while cullShadow matches the device's
  // state.
  if (mode == cullShadow) return true;
  cullShadow = mode;
  uint32_t value = D3DCULL_CCW;
  switch (mode) {
    case -1: value = D3DCULL_CCW; break;
    case 0: value = D3DCULL_NONE; break;
    case 1: value = D3DCULL_CW; break;
    default: Error("Invalid culling mode");
  }
  SendRenderState(D3DRS_CULLMODE, value);
  return true;
}

void RVM_Gfx::GetScreenRect(RECT& rect) const {
  if (windowed) rect = clientRect;
  else rect = {0, 0, static_cast<int32_t>(displayMode.Width), static_cast<int32_t>(displayMode.Height)};
}

void RVM_Gfx::GetScreenSize(int& width, int& height) const {
  if (windowed) {
    // Right and bottom serve as the size, which relies on the client rectangle starting at (0, 0).
    width = clientRect.right;
    height = clientRect.bottom;
  } else {
    GetResolution(width, height);
  }
}

void RVM_Gfx::GetResolution(int& width, int& height) const {
  width = static_cast<int>(displayMode.Width);
  height = static_cast<int>(displayMode.Height);
}
