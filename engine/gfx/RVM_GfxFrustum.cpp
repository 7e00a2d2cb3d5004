// The view frustum of the graphics object, the visibility tests and the projections between
// world and screen.

#include <algorithm>
#include <cmath>

#include "engine/gfx/RVM_Gfx.h"

namespace {

// The order matches the rows of the faces table in UpdateFrustum, so these values index
// planeNormals and planePoints; SphereTest picks its margins by them.
enum { kNear, kLeft, kBottom, kRight, kTop, kFar };

// Corner index: bit 0 x = 1, bit 1 y = 1, bit 2 far.
constexpr int kCorner(int x, int y, int far) { return (x > 0 ? 1 : 0) | (y > 0 ? 2 : 0) | (far ? 4 : 0); }

}  // namespace

// Takes the corners of the projected view volume back into world space and builds the six planes
// from them. It returns at once unless frustumDirty is set, so SphereTest can call it for each
// point; code that changes the view, projection or viewport has to set the flag.
void RVM_Gfx::UpdateFrustum() {
  if (!frustumDirty) return;
  frustumDirty = false;
  RVM_Matrix inverse;
  if (!inverse.InvertTo(view * projection)) inverse = RVM_Matrix::Identity();
  for (int i = 0; i < 8; ++i) {
    // The bits of i match kCorner: i = 5 (binary 101) gives x = 1, y = -1 and the far depth, the
    // same corner as kCorner(1, -1, 1).
    Vec3 corner = {(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? viewport.MaxZ : viewport.MinZ};
    frustumCorners[i] = TransformCoord(inverse, corner);
  }
  Vec3 centre;
  for (const Vec3& corner : frustumCorners) centre = centre + corner * 0.125f;
  // Each face by three of its corners; the normal is turned to point away from the centre,
  // so that a mirrored view (negative determinant) gives outward normals too.
  const int faces[6][3] = {
      {kCorner(-1, -1, 0), kCorner(1, -1, 0), kCorner(-1, 1, 0)},  // near
      {kCorner(-1, -1, 0), kCorner(-1, 1, 0), kCorner(-1, -1, 1)},  // left
      {kCorner(-1, -1, 0), kCorner(-1, -1, 1), kCorner(1, -1, 0)},  // bottom
      {kCorner(1, 1, 1), kCorner(1, -1, 1), kCorner(1, 1, 0)},      // right
      {kCorner(1, 1, 1), kCorner(1, 1, 0), kCorner(-1, 1, 1)},      // top
      {kCorner(1, 1, 1), kCorner(-1, 1, 1), kCorner(1, -1, 1)},     // far
  };
  for (int plane = 0; plane < 6; ++plane) {
    const Vec3& a = frustumCorners[faces[plane][0]];
    Vec3 normal = Cross(frustumCorners[faces[plane][1]] - a, frustumCorners[faces[plane][2]] - a);
    Vec3Normalize(normal);
    if (Dot(normal, centre - a) > 0.0f) normal = -normal;
    planeNormals[plane] = normal;
    planePoints[plane] = a;
  }
}

// Dividing all four coefficients by the length of the normal makes the plane equation yield a
// distance: {0, 0, 2, -6} becomes {0, 0, 1, -3}, and a point at z = 5 lies 2 outside. A zero
// normal is stored unchanged to avoid dividing by zero.
void RVM_Gfx::SetCullPlane(const float plane[4]) {
  float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
  for (int i = 0; i < 4; ++i) cullPlanes[0][i] = length > 0.0f ? plane[i] / length : plane[i];
}

// Returns 0 when p lies further outside some plane than the margin for that plane, 2 when p itself
// is on or behind all planes, otherwise 1. A 2 therefore speaks of the centre, not of the whole
// sphere. With a margin of 5, a distance of 6 gives 0 and a distance of 3 gives 1.
int RVM_Gfx::SphereTest(const Vec3& p, float extraMargin, float sideMargin, float verticalMargin, float depthMargin) {
  UpdateFrustum();
  int inside = 0;
  for (int i = 0; i < cullPlaneCount; ++i) {
    float d = cullPlanes[i][0] * p.x + cullPlanes[i][1] * p.y + cullPlanes[i][2] * p.z + cullPlanes[i][3];
    if (d > extraMargin) return 0;
    if (d <= 0.0f) ++inside;
  }
  for (int plane = 0; plane < 6; ++plane) {
    float margin = (plane == kLeft || plane == kRight)   ? sideMargin
                   : (plane == kBottom || plane == kTop) ? verticalMargin
                                                         : depthMargin;
    float d = Dot(planeNormals[plane], p - planePoints[plane]);
    if (d > margin) return 0;
    if (d <= 0.0f) ++inside;
  }
  return inside == cullPlaneCount + 6 ? 2 : 1;
}

int RVM_Gfx::IsSphereVisible(float x, float y, float z, float radius) {
  return SphereTest({x, y, z}, radius, radius, radius, radius);
}

int RVM_Gfx::IsSphereVisibleXY(float x, float y, float z, float sideRadius, float verticalRadius) {
  // The extra cull planes can face any direction, so they get the larger radius. The depth margin
  // of 0 drops a centre beyond the near or far plane.
  return SphereTest({x, y, z}, std::max(sideRadius, verticalRadius), sideRadius, verticalRadius, 0.0f);
}

// Flag bit 0 announces a bounding sphere and bit 1 a box; with neither, the object counts as
// visible. The sphere settles the matter when its test gives 0 or 2, and a result of 1 is left to
// the box.
int RVM_Gfx::IsBoundsVisible(const RVM_Matrix& world, const RVM_Bounds& bounds) {
  if (!(bounds.flags & 3)) return 1;
  if (bounds.flags & 1) {
    Vec3 centre = TransformCoord(world, bounds.centre);
    float largest = 0.0f;
    // The longest row is the largest axis scale, so the sphere still covers an unevenly scaled
    // object: scales 1, 2 and 3 give 9 here and three times the radius.
    for (int row = 0; row < 3; ++row)
      largest = std::max(largest, world.At(row, 0) * world.At(row, 0) + world.At(row, 1) * world.At(row, 1) +
                                      world.At(row, 2) * world.At(row, 2));
    int result = IsSphereVisible(centre.x, centre.y, centre.z, bounds.radius * std::sqrt(largest));
    if (result == 0) return 0;
    if (result == 2) return 1;
  }
  if (!(bounds.flags & 2)) return 1;
  Vec3 corners[8];
  const int order[8] = {7, 0, 1, 2, 3, 4, 5, 6};
  for (int n = 0; n < 8; ++n) {
    int i = order[n];
    Vec3 corner = {(i & 1) ? bounds.maximum.x : bounds.minimum.x, (i & 2) ? bounds.maximum.y : bounds.minimum.y,
                   (i & 4) ? bounds.maximum.z : bounds.minimum.z};
    corners[n] = TransformCoord(world, corner);
    if (IsSphereVisible(corners[n].x, corners[n].y, corners[n].z, 0.0f) != 0) return 1;
  }
  // Every corner outside: invisible only when all lie beyond one frustum plane.
  for (int plane = 0; plane < 6; ++plane) {
    bool allOutside = true;
    for (const Vec3& corner : corners)
      if (Dot(planeNormals[plane], corner - planePoints[plane]) <= 0.0f) {
        allOutside = false;
        break;
      }
    if (allOutside) return 0;
  }
  // A box that misses the frustum without lying wholly beyond a single plane also ends here, so
  // the answer errs toward visible.
  return 1;
}

// Divides by w, then maps -1..1 onto the viewport with y turned downwards: in an 800 by 600
// viewport at 0, 0 the divided point (0.5, 0.5) lands at pixel (600, 150).
Vec2 RVM_Gfx::ProjectToScreen(const Vec3& point) {
  float w;
  Vec3 projected = TransformPoint(view * projection, point, &w);
  float inverseW = 1.0f / w;
  return {float(viewport.X) + float(viewport.Width) * 0.5f * (1.0f + projected.x * inverseW),
          float(viewport.Y) + float(viewport.Height) * 0.5f * (1.0f - projected.y * inverseW)};
}

Vec3 RVM_Gfx::ScreenToRay(float x, float y) {
  float nx = (x - float(viewport.X)) * 2.0f / float(viewport.Width) - 1.0f;
  float ny = -((y - float(viewport.Y)) * 2.0f / float(viewport.Height) - 1.0f);
  RVM_Matrix inverse;
  inverse.InvertTo(view * projection);
  return TransformCoord(inverse, {nx, ny, 0.0f}) - GetCameraPosition();
}

Vec3 RVM_Gfx::GetCameraPosition() {
  RVM_Matrix inverse;
  inverse.InvertTo(view);
  return {inverse.m41, inverse.m42, inverse.m43};
}

void RVM_Gfx::GetCameraAxes(Vec3& x, Vec3& y, Vec3& z) {
  RVM_Matrix inverse;
  inverse.InvertTo(view);
  x = {inverse.m11, inverse.m12, inverse.m13};
  y = {inverse.m21, inverse.m22, inverse.m23};
  z = {inverse.m31, inverse.m32, inverse.m33};
  Vec3Normalize(x);
  Vec3Normalize(y);
  Vec3Normalize(z);
}

void RVM_Gfx::SetLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, bool mirror) {
  RVM_Matrix matrix = MatrixLookAtLH(eye, target, up);
  if (mirror) {
    // Negating the first column flips x in view space. That reverses the winding of triangles,
    // hence the negated cull mode.
    matrix.m11 = -matrix.m11;
    matrix.m21 = -matrix.m21;
    matrix.m31 = -matrix.m31;
    matrix.m41 = -matrix.m41;
    SetCullMode(-requestedCullMode);
  }
  SetViewMatrix(matrix);
}

void RVM_Gfx::MirrorProjection() {
  RVM_Matrix mirror;
  mirror.SetScaling(-1.0f, 1.0f, 1.0f);
  SetCullMode(-requestedCullMode);
  SetProjectionMatrix(projection * mirror);
}

void RVM_Gfx::SetSubViewport(int x, int y, int width, int height) {
  RVM_Matrix whole, part, partInverse;
  // Has to be taken before SetViewport replaces the viewport. The product below leads from clip
  // space to pixels of the whole and back into clip space of the part, so the picture keeps its
  // place on screen: pixel 600 of 800 is x = 0.5 in the whole and x = 0 in a part from 400 to 800.
  whole.SetViewport(viewport);
  SetViewport(x, y, x + width, y + height, viewport.MinZ, viewport.MaxZ);
  part.SetViewport(viewport);
  if (!partInverse.InvertTo(part)) return;
  SetProjectionMatrix(projection * whole * partInverse);
}

int RVM_Gfx::SetGamma(float gamma) {
  if (!(caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA)) return 0;
  // At gamma 1, entry 128 becomes 128 * 257 = 32896. Adding 0.5 rounds to the nearest step where
  // the cast alone would cut.
  for (int i = 0; i < 256; ++i)
    gammaRamp.red[i] = gammaRamp.green[i] = gammaRamp.blue[i] =
        static_cast<uint16_t>(std::pow(double(i) / 255.0, double(gamma)) * 65535.0 + 0.5);
  bool calibrate = (caps.Caps2 & D3DCAPS2_CANCALIBRATEGAMMA) != 0;
  device->SetGammaRamp(0, calibrate ? D3DSGR_CALIBRATE : D3DSGR_NO_CALIBRATION, &gammaRamp);
  return calibrate ? 1 : 0;
}

bool RVM_Gfx::SetWorldMatrix(int index, const RVM_Matrix& matrix) {
  if (index < 0 || index > 3) Error("Invalid world matrix index: %i", index);
  worldMatrices[index] = matrix;
  return SetTransform(D3DTS_WORLDMATRIX(index), matrix);
}

void RVM_Gfx::UpdateWorldViewProjection() { worldViewProjection = worldMatrices[0] * view * projection; }
