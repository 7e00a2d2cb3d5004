// The game's camera: an orbit around a target point (yaw, pitch, distance, roll) that the
// follow camera eases toward its target orbit each frame, or that a scripted path of key
// tracks drives over the game clock. The resulting eye, look-at point and up vector go to the
// level view's camera.
#include <algorithm>
#include <cmath>

#include "core/NumericCast.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Matrix.h"
#include "game/control/GameCtrl.h"

float g_CamAboveGround = 50.0f;
bool g_DebugCameraDetached = false;
float g_DebugCameraHeight = 50.0f;

namespace {

constexpr float kTurn = 6.2831855f;
constexpr float kHalfTurn = 3.1415925f;
// The follow camera's rate constant: the least distance it covers per smoothing time.
constexpr float kRateConstant = 10.0f;

// One eased step of value toward target: the rate is the difference clamped to [low, high],
// covered in the smoothing time; a step beyond the difference lands on the target.
float EaseToward(float value, float difference, float low, float high, float k) {
  const float size = std::fabs(difference);
  const float rate = std::clamp(size, low, high);
  const float step = rate * k;
  if (step > size) return value + difference;
  return value + (difference < 0.0f ? -step : step);
}

// The yaw as stored: whole turns taken off, then into (-pi, pi].
float WrapYaw(float yaw) {
  if (!std::isfinite(yaw)) return 0.0f;
  float wrapped = yaw - std::floor(yaw / kTurn) * kTurn;
  if (wrapped >= kTurn) wrapped -= kTurn;
  if (wrapped > kHalfTurn) wrapped -= kTurn;
  return wrapped;
}

// The yaw brought into [0, 2 pi).
float WrapYawPositive(float yaw) {
  if (!std::isfinite(yaw)) return 0.0f;
  float wrapped = yaw - std::floor(yaw / kTurn) * kTurn;
  return wrapped >= kTurn ? wrapped - kTurn : wrapped;
}

}  // namespace

// --- the frame's camera -------------------------------------------------------------------

void GameCtrl::UpdateCamera(float dt) {
  if (IsCameraPathRunning())
    UpdateCameraPath(dt);
  else
    UpdateCameraFollow(dt);
}

void GameCtrl::UpdateCameraFollow(float dt) {
  float distance = orbitTargetDistance, pitch = orbitTargetPitch, yaw = orbitTargetYaw;
  if (cameraSmoothing != 0.0f) {
    const float k = dt / cameraSmoothing;
    distance = EaseToward(orbitDistance, orbitTargetDistance - orbitDistance, kRateConstant, 200.0f, k);
    yaw = EaseToward(orbitYaw, AngleDifference(orbitYaw, orbitTargetYaw), 0.07f, 3.14159f, k);
    pitch = EaseToward(orbitPitch, AngleDifference(orbitPitch, orbitTargetPitch), 0.07f, 1.0f, k);
  }
  const float heightOffset = g_DebugCameraDetached ? g_DebugCameraHeight : -1.0f;
  ApplyCameraOrbit({cameraTarget.x, cameraTarget.y}, cameraTarget.z, distance, pitch, yaw, heightOffset, 0.0f);
}

void GameCtrl::UpdateCameraPath(float) {
  if (!cameraPathPrepared) {
    cameraPathPosition.ComputeTangents(1.0f);
    cameraPathYaw.ComputeTangents(1.0f);
    cameraPathPitch.ComputeTangents(1.0f);
    cameraPathDistance.ComputeTangents(1.0f);
    cameraPathRoll.ComputeTangents(1.0f);
    cameraPathPrepared = 1;
  }
  const float t = float(gameClock);
  Vec3 p = cameraPathPosition.Evaluate(t);
  if (WorldElem* anchor = cameraPathAnchor.Get()) {
    p.x += anchor->x;
    p.y += anchor->y;
    p.z += anchor->GetZ();
  }
  cameraPathPoint = p;
  p.z -= g_CamAboveGround;
  const float roll = cameraPathRoll.Evaluate(t);
  const float yaw = cameraPathYaw.Evaluate(t);
  const float pitch = cameraPathPitch.Evaluate(t);
  const float distance = cameraPathDistance.Evaluate(t);
  ApplyCameraOrbit({p.x, p.y}, p.z, distance, pitch, yaw, g_CamAboveGround, roll);
}

void GameCtrl::ApplyCameraOrbit(const Vec2& xy, float z, float distance, float pitch, float yaw, float heightOffset,
                                float roll) {
  cameraTarget = {xy.x, xy.y, z};
  orbitYaw = WrapYaw(yaw);
  orbitPitch = pitch;
  orbitDistance = distance;
  orbitRoll = roll;

  Vec3 e{0.0f, 0.0f, distance};
  Vec3 u{1.0f, 0.0f, 0.0f};
  const float cr = std::cos(roll), sr = std::sin(roll);
  u = {u.x * cr + u.y * sr, u.y * cr - u.x * sr, u.z};
  const float cp = std::cos(pitch), sp = std::sin(pitch);
  auto applyPitch = [&](Vec3 v) { return Vec3{v.x * cp - v.z * sp, v.y, v.x * sp + v.z * cp}; };
  e = applyPitch(e);
  u = applyPitch(u);
  const float cy = std::cos(yaw), sy = std::sin(yaw);
  auto applyYaw = [&](Vec3 v) { return Vec3{v.x * cy - v.y * sy, v.x * sy + v.y * cy, v.z}; };
  e = applyYaw(e);
  u = applyYaw(u);

  if (heightOffset < 0.0f) heightOffset = g_CamAboveGround;
  orbitHeightOffset = heightOffset;
  cameraLookAt = {xy.x, xy.y, z + heightOffset};
  cameraEye = cameraLookAt + e;
  cameraUp = u;
  HandCameraToView(cameraEye, cameraLookAt, cameraUp);
}

// The level view takes the frame's camera: it adds its shakes and look offset, sets the
// device's view and projection and places the view window around the view.
void GameCtrl::HandCameraToView(const Vec3& eye, const Vec3& lookAt, const Vec3& up) {
  world.UpdateCamera(eye, lookAt, up);
}

// --- the target orbit -----------------------------------------------------------------------

void GameCtrl::SetCameraTarget(float x, float y, float z, float distance, float pitch, float yaw) {
  cameraTarget = {x, y, z};
  orbitTargetYaw = yaw;
  orbitTargetPitch = pitch;
  orbitTargetDistance = distance;
  if (g_DebugCameraDetached) return;

  // The terrain between eye and target: a sample of the floor that rises into the view
  // (with a margin growing toward the eye) steepens the pitch just enough to look over it.
  const float sp = std::sin(pitch);
  const Vec3 eye{x - distance * sp * std::cos(yaw), y - distance * sp * std::sin(yaw), z + distance * std::cos(pitch)};
  const float w = std::hypot(eye.x - x, eye.y - y);
  if (!(w > 0.0f) || !std::isfinite(w)) return;
  const int n = std::clamp(RoundToInt(double(w) * 0.03125), 1, 8);
  float b = (eye.z - z) / w;
  bool blocked = false;
  for (int i = 0; i < n; ++i) {
    const float f = float(i) / float(n);
    const float g = 1.0f - f;
    const Vec3 s{eye.x + f * (x - eye.x), eye.y + f * (y - eye.y), eye.z + f * (z - eye.z)};
    const float h = world.FloorHeightAt(s.x, s.y);
    if (h + 50.0f * g * g + 50.0f > s.z) {
      blocked = true;
      b = std::max(b, (h + 50.0f * g * g - z) / (g * w));
    }
  }
  if (blocked && b > 0.0f) orbitTargetPitch = std::atan(1.0f / b);
}

void GameCtrl::SnapCameraToTarget() {
  if (cameraPathMode != 0 && cameraPathPosition.GetKeyCount() > 0) return;
  orbitYaw = orbitTargetYaw;
  orbitPitch = orbitTargetPitch;
  orbitDistance = orbitTargetDistance;
  orbitRoll = 0.0f;
}

void GameCtrl::AlignCameraToHero() {
  CreatureObj* hero = GetMainCharacter();
  if (!hero) return;
  orbitTargetYaw = orbitYaw = hero->GetAngle();
  orbitPitch = orbitTargetPitch;
  UpdateCamera(0.0f);
}

// --- the scripted path ----------------------------------------------------------------------

void GameCtrl::AddCameraPathKey(float delay, float x, float y, float z, float yaw, float pitch, float distance,
                                float roll) {
  const float t = float(gameClock) + delay;
  if (delay <= 0.0f && renderSkipCounter < 1) renderSkipCounter = 1;
  WorldElem* anchor = cameraPathAnchor.Get();
  int index;
  if ((cameraPathPosition.GetKeyCount() == 0 || !cameraPathPosition.GetKeys()) && delay > 0.0f) {
    // A new path starts at the present camera.
    for (BezierSpline<float>* track : {&cameraPathYaw, &cameraPathPitch, &cameraPathDistance, &cameraPathRoll})
      track->Resize(2);
    cameraPathPosition.Resize(2);
    const float now = float(gameClock);
    Vec3 start{cameraTarget.x, cameraTarget.y, cameraTarget.z + orbitHeightOffset};
    if (anchor) start = start - Vec3{anchor->x, anchor->y, anchor->GetZ()};
    cameraPathPosition.GetKey(0) = {now, start, {}, {}};
    cameraPathYaw.GetKey(0).time = now;
    cameraPathYaw.GetKey(0).value = WrapYawPositive(orbitYaw);
    cameraPathPitch.GetKey(0).time = now;
    cameraPathPitch.GetKey(0).value = orbitPitch;
    cameraPathDistance.GetKey(0).time = now;
    cameraPathDistance.GetKey(0).value = orbitDistance;
    cameraPathRoll.GetKey(0).time = now;
    cameraPathRoll.GetKey(0).value = orbitRoll;
    index = 1;
  } else {
    index = cameraPathPosition.GetKeyCount();
    cameraPathPosition.ResizeKeep(index + 1);
    for (BezierSpline<float>* track : {&cameraPathYaw, &cameraPathPitch, &cameraPathDistance, &cameraPathRoll})
      track->ResizeKeep(index + 1);
  }
  const float ground = anchor ? anchor->GetZ() : world.FloorHeightAt(x, y);
  cameraPathPosition.GetKey(index) = {t, {x, y, z + ground}, {}, {}};
  float keyYaw = yaw;
  if (index > 0) {
    const float previous = cameraPathYaw.GetKey(index - 1).value;
    keyYaw = previous + AngleDifference(previous, yaw);
  }
  auto fill = [&](BezierSpline<float>& track, float value) {
    track.GetKey(index).time = t;
    track.GetKey(index).value = value;
  };
  fill(cameraPathYaw, keyYaw);
  fill(cameraPathPitch, pitch);
  fill(cameraPathDistance, distance);
  fill(cameraPathRoll, roll);
  cameraPathPrepared = 0;
}

void GameCtrl::SetCameraPathMode(int mode) {
  cameraPathPosition.Clear();
  cameraPathYaw.Clear();
  cameraPathPitch.Clear();
  cameraPathDistance.Clear();
  cameraPathRoll.Clear();
  cameraPathPrepared = 0;
  cameraPathAnchor = nullptr;
  cameraPathMode = mode;
}

// --- the view's queries ---------------------------------------------------------------------

// The world updates the grid cells around the camera's point.
void GameCtrl::UpdateActiveArea() { world.SetActiveArea(cameraLookAt.x, cameraLookAt.y); }

void GameCtrl::GetViewRect(int rect[4]) {
  for (int i = 0; i < 4; ++i) rect[i] = world.screenRect[i];
  if (gameMode == 1) {
    const float top = float(rect[1]), bottom = float(rect[3]);
    const float centre = (top + bottom) * 0.5f, half = (bottom - top) * 0.4f;
    rect[1] = TruncateToInt(double(centre - half));
    rect[3] = TruncateToInt(double(centre + half));
  }
}

bool GameCtrl::IsWithinRange(float x, float y, float range) {
  const Vec2 centre = world.GetViewCentre();
  const float beyond = std::max(0.0f, std::hypot(x - centre.x, y - centre.y) - world.GetViewRadius());
  return beyond <= range;
}

Vec3 GameCtrl::GetCameraTargetAndOffset() const { return {cameraTarget.x, cameraTarget.y, orbitHeightOffset}; }

void UpdateScreenSize() {
  if (!g_Gfx) return;
  resX = g_Gfx->GetScreenWidth();
  resY = g_Gfx->GetScreenHeight();
}

float GetHorizontalFieldOfView() {
  const float fov = g_GameCtrl ? g_GameCtrl->engineSettings.fieldOfView : 1.0471976f;
  if (resX <= 0 || resY <= 0) return fov;
  return 2.0f * std::atan(std::tan(fov * 0.5f) * float(resX) / float(resY));
}
