// The level view's test whether a wall hides the point the camera follows.
#include "engine/scene/RVM_Mesh.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/view/VSD_Viewer.h"

namespace {
float Determinant3(const Vec3& a, const Vec3& b, const Vec3& c) { return Dot(a, Cross(b, c)); }
}  // namespace

bool VSD_WallIntern::HidesTarget(VSD_Viewer& view, uint8_t& targetInside) {
  targetInside = 0;
  const Vec3 eye = view.GetCameraEye(), target = view.GetBaseTarget();
  if (meshType == 3) {
    const RVM_Matrix placement = view.GetWallMeshMatrix(*this);
    RVM_Matrix inverse;
    if (!inverse.InvertTo(placement)) return false;
    RVM_ClipObject box;
    view.GetWallMeshBox(*this, placement, box.boxMin, box.boxMax);
    box.clipMode = 2;
    const Vec3 t = TransformCoord(inverse, target);
    if (g_WallFadeOutAlgorithm == 1 && t.x > box.boxMin.x && t.x < box.boxMax.x && t.y > box.boxMin.y &&
        t.y < box.boxMax.y && t.z > box.boxMin.z && t.z < box.boxMax.z) {
      targetInside = 1;
      return true;
    }
    return box.HitsSegment(TransformCoord(inverse, eye), t) != 0;
  }
  // The wall's plane up to 1000 above its base: eye + t (target - eye) = s + a e1 + b e2 with
  // t, a and b all in [0, 1].
  const Vec3 s{start.x, start.y, floorZ1 + heightOffset1};
  const Vec3 e1{end.x - start.x, end.y - start.y, (floorZ2 + heightOffset2) - s.z};
  const Vec3 e2{0.0f, 0.0f, 1000.0f};
  const Vec3 ray = eye - target;  // a e1 + b e2 + t (eye - target) = eye - s
  const Vec3 rhs = eye - s;
  const float d = Determinant3(e1, e2, ray);
  if (d == 0.0f) return false;
  const float a = Determinant3(rhs, e2, ray) / d, b = Determinant3(e1, rhs, ray) / d,
              t = Determinant3(e1, e2, rhs) / d;
  return a >= 0.0f && a <= 1.0f && b >= 0.0f && b <= 1.0f && t >= 0.0f && t <= 1.0f;
}
