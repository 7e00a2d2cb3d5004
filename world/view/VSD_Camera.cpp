// The level view's camera: the frame's view from the controller's eye, target and up vector
// with the camera shakes and the screen-edge look offset added, the projection, and what the
// floor, wall and lighting passes derive from the view (the view window's place, the ground
// points of the screen corners, the view vectors, the fog distances). Also the angle helper
// shared by everything that turns toward a direction.
#include <algorithm>
#include <cmath>

#include "core/NumericCast.h"
#include "core/Random.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/control/GameCtrl.h"
#include "game/data/EngineSettings.h"
#include "world/view/VSD_Viewer.h"

namespace {

constexpr float kTurn = 6.2831855f;
constexpr float kNearPlane = 10.0f;

float ToFullTurn(float angle) {
  if (angle >= 0.0f) return angle - std::trunc(angle / kTurn) * kTurn;
  return (1.0f - std::trunc(angle / kTurn)) * kTurn + angle;
}

Vec3 UnitOrSame(const Vec3& v) {
  const float length = Length(v);
  return length > 0.0f ? v / length : v;
}

bool IsFinite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The pixel size of the screen that the look offset is measured in: the display mode, else
// the level view's viewport, else 4:3.
void ScreenSize(const int32_t rect[4], float& width, float& height) {
  if (resX > 0 && resY > 0) {
    width = float(resX);
    height = float(resY);
  } else if (rect[2] > rect[0] && rect[3] > rect[1]) {
    width = float(rect[2] - rect[0]);
    height = float(rect[3] - rect[1]);
  } else {
    width = 1024.0f;
    height = 768.0f;
  }
}

bool HasDevice() { return g_Gfx && g_Gfx->IsDeviceCreated(); }

}  // namespace

float AngleDifference(float current, float target) {
  const float d = ToFullTurn(target) - ToFullTurn(current);
  if (d > 3.1415925f) return d - kTurn;
  if (d < -3.1415925f) return d + kTurn;
  return d;
}

void VSD_Viewer::UpdateCamera(const Vec3& eyeIn, const Vec3& targetIn, const Vec3& upIn) {
  if (engineSettings) {
    camOffsetViaProjection = engineSettings->camOffsetViaProjection ? 1 : 0;
    if (!(engineSettings->fovDiagonal > 0.0f)) fieldOfView = engineSettings->fieldOfView;
  }
  // 1. The values handed in.
  cameraEye = eyeIn;
  cameraTarget = targetIn;
  cameraUp = UnitOrSame(upIn);
  baseEye = cameraEye;
  baseTarget = cameraTarget;
  baseUp = cameraUp;
  cameraDistance = Length(targetIn - eyeIn);
  Vec3 offset{0.0f, 0.0f, 0.0f};

  // 2. Shakes near the target, each fading over its last 0.3 s.
  const float reach = viewRadius + 100.0f;
  for (int i = 0; i < quakes.GetCount(); ++i) {
    const EarthQuakeEntry* q = quakes.GetAt(i);
    if (!q) continue;
    const float d = std::hypot(q->x - cameraTarget.x, q->y - cameraTarget.y);
    const float f = (reach - d) / reach;
    if (!(f > 0.0f)) continue;
    const float a = q->frequency * q->time, p = q->phase;
    const float s1 = std::sin(27.0f * a + 17.0f * p), s2 = std::sin(37.0f * a + 13.0f * p);
    const float s3 = std::sin(32.0f * a + 3.0f * p), s4 = std::sin(19.0f * a + 4.0f * p);
    const float s5 = std::sin(20.0f * a + p), s6 = std::sin(31.0f * a + 2.0f * p);
    Vec3 shake = Vec3{s6 + s5, s4 + s3, s2 + s1} * (q->amplitude * f * 10.0f);
    const float remaining = q->duration - q->time;
    if (remaining < 0.3f) shake = shake * (remaining * 3.3333333f);
    offset = offset + shake;
  }

  // 3. The look offset moves the camera by half the screen per unit (unless the projection
  // carries it).
  if (!camOffsetViaProjection && (camOffset.x != 0.0f || camOffset.y != 0.0f)) {
    const float dist = Length(cameraTarget - cameraEye);
    const Vec3 v = UnitOrSame(targetIn - eyeIn);
    const Vec3 u = UnitOrSame(upIn);
    const Vec3 right = Cross(v, u);
    float screenW = 0.0f, screenH = 0.0f;
    ScreenSize(screenRect, screenW, screenH);
    const float t = std::tan(fieldOfView * 0.5f);
    const float h = t * screenW / screenH;
    offset = offset - (right * (h * dist * camOffset.x) + u * (t * dist * camOffset.y));
  }

  // 4. The final view.
  cameraEye = cameraEye + offset;
  cameraTarget = cameraTarget + offset;
  Vec3 E = cameraEye, T = cameraTarget;

  // 5. The ground frame: z = 0 is the floor height under the target.
  const float targetHeight = g_CamAboveGround;
  const float s = T.z - targetHeight;
  E.z -= s;
  T.z = targetHeight;
  const Vec3 Dn = UnitOrSame(T - E);

  // 6.-7. View and projection.
  viewMatrix = MatrixLookAtLH(cameraEye, cameraTarget, cameraUp);
  if (HasDevice()) g_Gfx->SetViewMatrix(viewMatrix);
  // The far plane is the previous frame's; the first frame of a view has none yet.
  if (!(cameraFarDistance > kNearPlane)) UpdateFarDistance();
  CalcViewRange(false);
  if (HasDevice()) g_Gfx->UpdateFrustum();

  // 8. Where the rays through the viewport's corners meet the ground.
  RVM_Matrix inverse;
  const bool invertible = inverse.InvertTo(viewMatrix * projectionMatrix);
  float vp[4] = {float(screenRect[0]), float(screenRect[1]), float(screenRect[2]), float(screenRect[3])};
  if (!(vp[2] > vp[0] && vp[3] > vp[1])) {
    float w = 0.0f, h = 0.0f;
    ScreenSize(screenRect, w, h);
    vp[0] = vp[1] = 0.0f;
    vp[2] = w;
    vp[3] = h;
  }
  auto rayThrough = [&](float px, float py) -> Vec3 {
    if (HasDevice()) return g_Gfx->ScreenToRay(px, py);
    if (!invertible) return Dn;
    const float nx = (px - vp[0]) * 2.0f / (vp[2] - vp[0]) - 1.0f;
    const float ny = -((py - vp[1]) * 2.0f / (vp[3] - vp[1]) - 1.0f);
    return TransformCoord(inverse, {nx, ny, 0.0f}) - cameraEye;
  };
  auto ground = [&](const Vec3& r) { return Vec2{E.x + r.x * (-E.z / r.z), E.y + r.y * (-E.z / r.z)}; };
  groundTopLeft = ground(rayThrough(vp[0], vp[1]));
  groundTopRight = ground(rayThrough(vp[2], vp[1]));
  groundBottomLeft = ground(rayThrough(vp[0], vp[3]));
  groundBottomRight = ground(rayThrough(vp[2], vp[3]));
  const Vec3 forward = rayThrough((vp[0] + vp[2]) * 0.5f, vp[1]);
  Vec2 n{forward.x, forward.y};
  const float nLength = Length(n);
  n = nLength > 0.0f ? n / nLength : Vec2{Dn.x, Dn.y};

  // 9. The view centre: the window's circle through the widened bottom edge, as far forward
  // as it goes; where the view direction meets the ground when the edge is too wide.
  const float ts = tileW, R = viewRadius;
  const Vec2 edge = groundBottomRight - groundBottomLeft;
  const float edgeLength = Length(edge);
  const Vec2 e = edgeLength > 0.0f ? edge / edgeLength : Vec2{0.0f, 0.0f};
  const Vec2 q1 = groundBottomLeft - e * (2.0f * ts) - n * (3.0f * ts);
  const Vec2 q2 = groundBottomRight + e * (2.0f * ts) - n * (3.0f * ts);
  const float hw = Length(q2 - q1) * 0.5f;
  Vec2 c;
  if (hw * hw <= R * R - hw * hw)
    c = (q1 + q2) * 0.5f + n * std::sqrt(R * R - hw * hw);
  else
    c = Vec2{E.x + Dn.x * (-E.z / Dn.z), E.y + Dn.y * (-E.z / Dn.z)};
  // A view that never meets the ground (looking level or up) keeps the window on the target.
  if (!IsFinite(c)) c = Vec2{T.x, T.y};
  c = c - n * ts;

  // 10. Fog from the far edge of the window.
  const Vec2 far = c + n * R;
  fogDistance = std::sqrt((far.x - E.x) * (far.x - E.x) + (far.y - E.y) * (far.y - E.y) + E.z * E.z) - 64.0f;
  fogStartDistance = fogStart * fogDistance;

  // 11. The view window around the centre.
  viewCentre = c;
  if (tileW > 0.0f && tileH > 0.0f) {
    windowX0 = RoundToInt(double(c.x / tileW)) - windowCX;
    windowY0 = RoundToInt(double(c.y / tileH)) - windowCY;
  }
  windowCentreX = float(windowX0 + windowCX) * tileW;
  windowCentreY = float(windowY0 + windowCY) * tileH;
  centreCellX = TruncateToInt(double(windowCentreX) / double(kGridCellSize));
  centreCellY = TruncateToInt(double(windowCentreY) / double(kGridCellSize));
  centreCell = TruncateToInt(double(cellsAcross) * double(centreCellY) + double(centreCellX));

  // 12. Unit view vectors.
  viewDir = UnitOrSame(cameraTarget - cameraEye);
  viewRight = UnitOrSame(Cross(cameraTarget - cameraEye, cameraUp));
  viewUp = UnitOrSame(cameraUp);

  // 13. The next projection's far plane.
  UpdateFarDistance();
}

void VSD_Viewer::CalcViewRange(bool scaledFarPlane) {
  const float farPlane = cameraFarDistance * (scaledFarPlane ? 15.0f : 1.0f);
  const Vec2 shift = camOffsetViaProjection ? camOffset : Vec2{0.0f, 0.0f};
  float aspect = 0.0f;
  if (HasDevice()) {
    const D3DVIEWPORT9& viewport = g_Gfx->GetViewport();
    if (viewport.Height > 0) aspect = float(viewport.Width) / float(viewport.Height);
  }
  if (!(aspect > 0.0f)) {
    float w = 0.0f, h = 0.0f;
    ScreenSize(screenRect, w, h);
    aspect = w / h;
  }
  const float diagonal = engineSettings ? engineSettings->fovDiagonal : -1.0f;
  if (diagonal > 0.0f) {
    const float t = std::tan(diagonal * 0.5f);
    fieldOfView = 2.0f * std::atan(std::sqrt(t * t / (aspect * aspect + 1.0f)));
  } else if (engineSettings) {
    fieldOfView = engineSettings->fieldOfView;
  }
  const int viewMode = g_GameCtrl ? g_GameCtrl->gameMode : 0;
  if (viewMode == 3) return;
  float fov = fieldOfView;
  if (viewMode == 1) {
    // The narrower view of mode 1; at 90 degrees and wider the tangent of the whole angle
    // turns infinite or negative, so the view is held at the formula's limit of 90 degrees.
    constexpr float kQuarterTurn = 1.5707964f;
    fov = fov < kQuarterTurn ? std::atan(std::tan(fov) * 0.8f) : kQuarterTurn;
  }
  RVM_Matrix translation;
  translation.SetTranslation(-shift.x, shift.y, 0.0f);
  projectionMatrix = MatrixPerspectiveFovLH(fov, aspect, kNearPlane, farPlane) * translation;
  if (HasDevice()) {
    g_Gfx->SetPerspectiveShifted(-shift.x, shift.y, farPlane, fov);
    g_Gfx->GetProjectionMatrix(projectionMatrix);
  }
}

void VSD_Viewer::UpdateCameraEffects(float dt) {
  quakes.Fix();
  const int count = quakes.GetCount();
  for (int i = 0; i < count; ++i) {
    EarthQuakeEntry* q = quakes.GetAt(i);
    if (!q) continue;
    q->time += dt;
    if (q->time > q->duration) quakes.Delete(quakes.GetIdAt(i));
  }
  quakes.Unfix();

  Vec2 wanted;
  if (!g_GameCtrl || !g_GameCtrl->GetEdgeScroll(wanted)) {
    camOffset = {0.0f, 0.0f};
    return;
  }
  camOffsetTarget = wanted;
  const Vec2 d = camOffsetTarget - camOffset;
  const float dist = Length(d);
  float speed = engineSettings ? engineSettings->camOffsetMoveSpeed : 2.0f;
  if (g_GameCtrl->IsModalGuiOpen(0) != 0) speed = 8.0f;
  if (!(dist > 0.0f)) return;
  const float step = (dist + 0.05f) * speed * dt;
  if (step >= dist)
    camOffset = camOffsetTarget;
  else
    camOffset = camOffset + d / dist * step;
}

VSD_Viewer::EarthQuakeEntry* VSD_Viewer::AddEarthQuake(float duration, float amplitude, float frequency, float x,
                                                      float y) {
  EarthQuakeEntry entry;
  entry.x = x;
  entry.y = y;
  entry.amplitude = amplitude;
  entry.frequency = frequency;
  entry.duration = duration;
  entry.time = 0.0f;
  entry.phase = float(10.0 * double(RandomUInt32()) / 4294967296.0);
  const int slot = quakes.Add(entry);
  return slot >= 0 ? quakes.GetSlot(slot) : nullptr;
}

float VSD_Viewer::GetCameraAngle() const {
  const Vec3 v = UnitOrSame(cameraTarget - cameraEye);
  // The up vector keeps the angle defined when the camera looks straight down.
  const float a = cameraUp.x + v.x, b = cameraUp.y + v.y;
  if (a * a + b * b == 0.0f) return 0.0f;
  return std::atan2(b, a);
}

float VSD_Viewer::GetDistanceOutsideView(float x, float y) const {
  return std::max(0.0f, std::hypot(x - windowCentreX, y - windowCentreY) - viewRadius);
}
