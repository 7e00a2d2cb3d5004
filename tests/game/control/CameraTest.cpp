// The game's camera, headless: the orbit's vectors and the view matrix made from them, the
// follow camera's easing and its limits, the yaw's wrapping, the terrain clearance of the
// target pitch, and the scripted path over the game clock.
#include <gtest/gtest.h>

#include <cmath>

#include "SmallFloor.h"
#include "TestSupport.h"
#include "VectorExpectations.h"
#include "core/Log.h"
#include "engine/gfx/RVM_Matrix.h"
#include "game/control/GameCtrl.h"

namespace {

constexpr float kTurn = 6.2831855f;

class CameraCtrl : public GameCtrl {
 public:
  using GameCtrl::renderSkipCounter;
  bool GetEdgeScroll(Vec2& out) override {
    out = edgeOffset;
    return edgeScroll;
  }
  int IsModalGuiOpen(int) override { return modal; }
  bool edgeScroll = false;
  Vec2 edgeOffset;
  int modal = 0;
};

void ExpectVec(const Vec3& got, const Vec3& want, float tolerance = 1e-3f) {
  ExpectNearVec(got, want, tolerance);
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_CamAboveGround = 50.0f;
    g_DebugCameraDetached = false;
    savedResX = resX;
    savedResY = resY;
  }
  void TearDown() override {
    g_DebugCameraDetached = false;
    resX = savedResX;
    resY = savedResY;
  }
  int32_t savedResX = -1, savedResY = -1;
  CameraCtrl ctrl;
};

// The orbit's eye lies at the distance from the look-at point, pitched from the vertical and
// turned by the yaw; the up vector is the orbit's x axis turned the same way. The level view
// receives the vectors, and the view matrix made of them looks from the eye at the point.
TEST_F(CameraTest, TheOrbitGivesEyeLookAtUpAndTheViewMatrix) {
  const float pitch = 0.5f, yaw = 1.0f, d = 400.0f;
  ctrl.ApplyCameraOrbit({100.0f, 200.0f}, 10.0f, d, pitch, yaw, -1.0f, 0.0f);
  const Vec3 lookAt{100.0f, 200.0f, 60.0f};  // the default height offset 50
  const Vec3 eye{100.0f - d * std::sin(pitch) * std::cos(yaw), 200.0f - d * std::sin(pitch) * std::sin(yaw),
                 60.0f + d * std::cos(pitch)};
  const Vec3 up{std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
  WorldCtrl& world = ctrl.GetWorld();
  ExpectVec(world.cameraEye, eye);
  ExpectVec(world.cameraTarget, lookAt);
  ExpectVec(world.cameraUp, up);
  // Without a view window the view centre is where the view line meets the ground, which
  // lies the default height offset below the look-at point.
  const Vec3 v = lookAt - eye;
  EXPECT_NEAR(world.GetViewCentre().x, lookAt.x + v.x * (50.0f / -v.z), 1e-2f);
  EXPECT_NEAR(world.GetViewCentre().y, lookAt.y + v.y * (50.0f / -v.z), 1e-2f);
  EXPECT_NEAR(Dot(world.cameraUp, world.cameraTarget - world.cameraEye), 0.0f, 1e-2f);

  const RVM_Matrix view = MatrixLookAtLH(world.cameraEye, world.cameraTarget, world.cameraUp);
  ExpectVec(TransformCoord(view, eye), {0.0f, 0.0f, 0.0f}, 1e-2f);
  ExpectVec(TransformCoord(view, lookAt), {0.0f, 0.0f, d}, 1e-2f);
  // The up vector points up on the screen.
  EXPECT_GT(TransformCoord(view, lookAt + up * 10.0f).y, 9.9f);

  // Roll turns the up vector about the vertical; a given height offset replaces the default.
  ctrl.ApplyCameraOrbit({0.0f, 0.0f}, 0.0f, 100.0f, 0.0f, 0.0f, 20.0f, 1.5707964f);
  ExpectVec(world.cameraUp, {0.0f, -1.0f, 0.0f});
  ExpectVec(world.cameraTarget, {0.0f, 0.0f, 20.0f});
  ExpectVec(world.cameraEye, {0.0f, 0.0f, 120.0f});
  EXPECT_FLOAT_EQ(ctrl.GetCameraRoll(), 1.5707964f);
  ExpectVec(ctrl.GetCameraTargetAndOffset(), {0.0f, 0.0f, 20.0f});
}

TEST_F(CameraTest, TheYawIsStoredWithinHalfATurnButUsedAsPassed) {
  struct Case {
    float yaw, stored;
  } cases[] = {{7.0f, 7.0f - kTurn}, {3.2f, 3.2f - kTurn}, {-3.0f, -3.0f}, {0.5f, 0.5f}, {-7.0f, -7.0f + kTurn}};
  for (const Case& c : cases) {
    ctrl.ApplyCameraOrbit({0.0f, 0.0f}, 0.0f, 100.0f, 0.3f, c.yaw, 0.0f, 0.0f);
    EXPECT_NEAR(ctrl.GetCameraYaw(), c.stored, 1e-5f) << c.yaw;
    const Vec3 eye = ctrl.GetWorld().cameraEye;
    EXPECT_NEAR(std::atan2(-eye.y, -eye.x), std::atan2(std::sin(c.yaw), std::cos(c.yaw)), 1e-4f) << c.yaw;
  }
}

// Without smoothing the camera takes the target orbit in one frame; with it, each value moves
// at its difference clamped to the limits per smoothing time, and the yaw turns the short way.
TEST_F(CameraTest, TheFollowCameraEasesWithinItsLimits) {
  ctrl.SetCameraSmoothing(0.0f);
  ctrl.SetCameraTarget(100.0f, 200.0f, 0.0f, 700.0f, 0.6f, 2.0f);
  ctrl.UpdateCamera(0.016f);
  EXPECT_FLOAT_EQ(ctrl.GetCameraDistance(), 700.0f);
  EXPECT_FLOAT_EQ(ctrl.GetCameraPitch(), 0.6f);
  EXPECT_FLOAT_EQ(ctrl.GetCameraYaw(), 2.0f);

  struct Case {
    float from, to, dt, want;
  } distances[] = {
      {400.0f, 405.0f, 0.1f, 401.0f},   // difference 5: the least rate 10
      {400.0f, 1400.0f, 0.1f, 420.0f},  // difference 1000: the greatest rate 200
      {400.0f, 300.0f, 0.1f, 390.0f},   // 100 at its own rate, toward the target
      {400.0f, 405.0f, 1.0f, 405.0f},   // a step beyond the difference lands on the target
  };
  ctrl.SetCameraSmoothing(1.0f);
  for (const Case& c : distances) {
    ctrl.SetCameraTarget(0.0f, 0.0f, 0.0f, c.from, 0.5f, 0.0f);
    ctrl.SnapCameraToTarget();
    ctrl.SetCameraTarget(0.0f, 0.0f, 0.0f, c.to, 0.5f, 0.0f);
    ctrl.UpdateCamera(c.dt);
    EXPECT_NEAR(ctrl.GetCameraDistance(), c.want, 1e-3f) << c.from << " to " << c.to;
  }

  // From 3.0 toward -3.0 the short way through pi: +0.283 in all, here a quarter of it.
  ctrl.SetCameraTarget(0.0f, 0.0f, 0.0f, 400.0f, 0.5f, 3.0f);
  ctrl.SnapCameraToTarget();
  ctrl.SetCameraTarget(0.0f, 0.0f, 0.0f, 400.0f, 0.5f, -3.0f);
  ctrl.UpdateCamera(0.25f);
  EXPECT_NEAR(ctrl.GetCameraYaw(), 3.0f + 0.25f * (kTurn - 6.0f), 1e-4f);
  ctrl.UpdateCamera(10.0f);
  EXPECT_NEAR(ctrl.GetCameraYaw(), -3.0f, 1e-4f);

  // The pitch eases at least 0.07 and at most 1.0 per smoothing time.
  struct PitchCase {
    float from, to, want;
  } pitches[] = {{0.5f, 0.52f, 0.507f}, {0.0f, 1.5f, 0.1f}, {0.5f, 0.3f, 0.48f}};
  for (const PitchCase& c : pitches) {
    ctrl.SetCameraTarget(0.0f, 0.0f, 0.0f, 400.0f, c.from, 0.0f);
    ctrl.SnapCameraToTarget();
    ctrl.SetCameraTarget(0.0f, 0.0f, 0.0f, 400.0f, c.to, 0.0f);
    ctrl.UpdateCamera(0.1f);
    EXPECT_NEAR(ctrl.GetCameraPitch(), c.want, 1e-4f) << c.from << " to " << c.to;
  }

  // The detached debug camera keeps its own height offset.
  g_DebugCameraDetached = true;
  g_DebugCameraHeight = 300.0f;
  ctrl.SetCameraTarget(5.0f, 6.0f, 7.0f, 400.0f, 0.5f, 0.0f);  // only stored while detached
  ctrl.UpdateCamera(0.1f);
  EXPECT_NEAR(ctrl.GetWorld().cameraTarget.z, 307.0f, 1e-3f);
}

// A ridge between eye and target lowers the target pitch until the view passes over it; a
// floor far below the view leaves it.
TEST_F(CameraTest, TheTerrainLowersTheTargetPitch) {
  MakeFloor(ctrl.GetWorld(), -1000.0f);
  ctrl.SetCameraTarget(512.0f, 512.0f, 300.0f, 400.0f, 1.2f, 0.0f);
  EXPECT_FLOAT_EQ(ctrl.GetCameraTargetPitch(), 1.2f);

  // The floor at the target's height with a ridge of 600 at x 256 to 320 (the eye is at
  // x 139): the ridge blocks the view.
  MakeFloor(ctrl.GetWorld(), 300.0f, 4, 5, 600.0f);
  ctrl.SetCameraTarget(512.0f, 512.0f, 300.0f, 400.0f, 1.2f, 0.0f);
  const float lowered = ctrl.GetCameraTargetPitch();
  EXPECT_LT(lowered, 0.8f);
  EXPECT_GT(lowered, 0.4f);
  // From the lowered pitch the eye looks from above the ridge's top, past its far edge.
  const float w = 400.0f * std::sin(lowered), rise = 400.0f * std::cos(lowered);
  EXPECT_GT(300.0f + rise, 600.0f);
  EXPECT_GT(300.0f + rise * (512.0f - 320.0f) / w, 590.0f);

  // The flat floor at the target's height alone does not steepen a view that clears it.
  MakeFloor(ctrl.GetWorld(), 300.0f);
  ctrl.SetCameraTarget(512.0f, 512.0f, 300.0f, 400.0f, 1.2f, 0.0f);
  EXPECT_NEAR(ctrl.GetCameraTargetPitch(), 1.2f, 1e-5f);

  // The detached debug camera stores the target without the test.
  g_DebugCameraDetached = true;
  MakeFloor(ctrl.GetWorld(), 300.0f, 4, 5, 600.0f);
  ctrl.SetCameraTarget(512.0f, 512.0f, 300.0f, 400.0f, 1.2f, 0.0f);
  EXPECT_FLOAT_EQ(ctrl.GetCameraTargetPitch(), 1.2f);
}

// The first key with a delay starts a two-key path at the present camera; the path camera
// then follows the keys over the game clock and holds the last one.
TEST_F(CameraTest, ThePathCameraFollowsItsKeysOverTheGameClock) {
  ctrl.SetCameraSmoothing(0.0f);
  ctrl.SetCameraTarget(100.0f, 100.0f, 0.0f, 400.0f, 0.5f, 3.0f);
  ctrl.UpdateCamera(0.0f);
  ctrl.AddGameTime(10.0f);
  ctrl.SetCameraPathMode(1);
  ctrl.AddCameraPathKey(2.0f, 500.0f, 600.0f, 0.0f, -3.0f, 0.3f, 300.0f, 0.0f);
  EXPECT_EQ(ctrl.GetCameraPathKeyCount(), 2);
  EXPECT_EQ(ctrl.renderSkipCounter, 0);

  ctrl.UpdateCamera(0.016f);  // at the path's start: the present camera
  WorldCtrl& world = ctrl.GetWorld();
  ExpectVec(world.cameraTarget, {100.0f, 100.0f, 50.0f});
  EXPECT_NEAR(ctrl.GetCameraDistance(), 400.0f, 1e-3f);
  EXPECT_NEAR(ctrl.GetCameraPitch(), 0.5f, 1e-5f);

  ctrl.AddGameTime(1.0f);  // halfway
  ctrl.UpdateCamera(0.016f);
  EXPECT_GT(world.cameraTarget.x, 100.0f);
  EXPECT_LT(world.cameraTarget.x, 500.0f);
  // The yaw turns the short way: from 3.0 up through pi toward -3.0 + 2 pi.
  EXPECT_GT(ctrl.GetCameraYaw() < 0.0f ? ctrl.GetCameraYaw() + kTurn : ctrl.GetCameraYaw(), 3.0f);

  for (float later : {1.0f, 8.0f}) {
    ctrl.AddGameTime(later);
    ctrl.UpdateCamera(0.016f);
    // The key's z is above the floor (0 here); the look-at point is the key's position.
    ExpectVec(world.cameraTarget, {500.0f, 600.0f, 0.0f});
    EXPECT_NEAR(ctrl.GetCameraDistance(), 300.0f, 1e-3f);
    EXPECT_NEAR(ctrl.GetCameraPitch(), 0.3f, 1e-5f);
    EXPECT_NEAR(ctrl.GetCameraYaw(), -3.0f, 1e-4f);
  }

  // While the path runs the snap does nothing; switching the mode off empties the path and
  // the follow camera takes over.
  ctrl.SnapCameraToTarget();
  EXPECT_NEAR(ctrl.GetCameraDistance(), 300.0f, 1e-3f);
  ctrl.SetCameraPathMode(0);
  EXPECT_EQ(ctrl.GetCameraPathKeyCount(), 0);
  ctrl.UpdateCamera(0.016f);
  EXPECT_NEAR(ctrl.GetCameraDistance(), 400.0f, 1e-3f);
  ctrl.SnapCameraToTarget();
  EXPECT_FLOAT_EQ(ctrl.GetCameraRoll(), 0.0f);
}

TEST_F(CameraTest, PathKeysWithoutDelayAnchorsAndTheFloor) {
  MakeFloor(ctrl.GetWorld(), 40.0f);
  ctrl.SetCameraPathMode(1);
  // Without a delay: a key now, and the next frame is not drawn.
  ctrl.AddCameraPathKey(0.0f, 300.0f, 300.0f, 10.0f, 0.0f, 0.4f, 250.0f, 0.0f);
  EXPECT_EQ(ctrl.GetCameraPathKeyCount(), 1);
  EXPECT_EQ(ctrl.renderSkipCounter, 1);
  ctrl.UpdateCamera(0.016f);
  // z is 10 above the floor of 40.
  ExpectVec(ctrl.GetWorld().cameraTarget, {300.0f, 300.0f, 50.0f});
  EXPECT_NEAR(ctrl.GetCameraDistance(), 250.0f, 1e-3f);

  // An anchor makes the keys relative to the element.
  ctrl.SetCameraPathMode(1);
  WorldElem anchor;
  anchor.x = 1000.0f;
  anchor.y = 2000.0f;
  anchor.z = 5.0f;
  ctrl.SetCameraPathAnchor(&anchor);
  ctrl.AddCameraPathKey(0.0f, 10.0f, 20.0f, 30.0f, 0.0f, 0.4f, 250.0f, 0.0f);
  ctrl.UpdateCamera(0.016f);
  ExpectVec(ctrl.GetWorld().cameraTarget, {1010.0f, 2020.0f, 40.0f});
  anchor.x = 1100.0f;  // the camera moves with it
  ctrl.UpdateCamera(0.016f);
  EXPECT_NEAR(ctrl.GetWorld().cameraTarget.x, 1110.0f, 1e-3f);

  // Clearing the world empties the path and keeps the mode.
  ctrl.ClearWorld();
  EXPECT_EQ(ctrl.GetCameraPathKeyCount(), 0);
  EXPECT_EQ(ctrl.GetCameraPathMode(), 1);
}

TEST_F(CameraTest, AlignToHeroViewRectRangeAndFieldOfView) {
  CreatureObj hero;
  hero.x = 50.0f;
  hero.y = 60.0f;
  hero.angle = 1.25f;
  ctrl.SetCameraTarget(50.0f, 60.0f, 0.0f, 400.0f, 0.7f, 0.0f);
  ctrl.AlignCameraToHero();  // without a hero: nothing
  EXPECT_FLOAT_EQ(ctrl.GetCameraTargetYaw(), 0.0f);
  ctrl.SetMainCharacter(&hero);
  ctrl.AlignCameraToHero();
  EXPECT_FLOAT_EQ(ctrl.GetCameraTargetYaw(), 1.25f);
  EXPECT_NEAR(ctrl.GetCameraYaw(), 1.25f, 1e-5f);
  EXPECT_NEAR(ctrl.GetCameraPitch(), 0.7f, 1e-5f);
  ctrl.SetMainCharacter(nullptr);

  WorldCtrl& world = ctrl.GetWorld();
  world.SetScreenRect(0, 100, 800, 600);
  int rect[4];
  ctrl.GetViewRect(rect);
  EXPECT_EQ(rect[1], 100);
  EXPECT_EQ(rect[3], 600);
  ctrl.gameMode = 1;  // the middle 80 percent of the height
  ctrl.GetViewRect(rect);
  EXPECT_EQ(rect[0], 0);
  EXPECT_EQ(rect[1], 150);
  EXPECT_EQ(rect[2], 800);
  EXPECT_EQ(rect[3], 550);
  ctrl.gameMode = 0;

  world.viewCentre = {0.0f, 0.0f};
  world.viewRadius = 100.0f;
  EXPECT_TRUE(ctrl.IsWithinRange(50.0f, 0.0f, 0.0f));    // inside the view radius
  EXPECT_TRUE(ctrl.IsWithinRange(150.0f, 0.0f, 50.0f));  // 50 beyond it
  EXPECT_FALSE(ctrl.IsWithinRange(151.0f, 0.0f, 50.0f));

  resX = 800;
  resY = 600;
  ctrl.engineSettings.fieldOfView = 1.0471976f;
  EXPECT_NEAR(GetHorizontalFieldOfView(), 2.0f * std::atan(std::tan(0.5235988f) * 4.0f / 3.0f), 1e-5f);
}

// The level view's projection follows the controller's view mode, and its look offset moves
// toward the controller's edge-scroll offset (faster while a modal window is open).
TEST_F(CameraTest, TheViewTakesTheControllersViewModeAndLookOffset) {
  WorldCtrl& world = ctrl.GetWorld();
  resX = 800;
  resY = 600;
  ctrl.engineSettings.fieldOfView = 1.0471976f;
  world.cameraFarDistance = 5000.0f;
  auto expectProjection = [&](float fov) {
    const RVM_Matrix want = MatrixPerspectiveFovLH(fov, 4.0f / 3.0f, 10.0f, 5000.0f);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(world.projectionMatrix.Data()[i], want.Data()[i], 1e-4f) << i;
  };
  world.CalcViewRange(false);
  expectProjection(1.0471976f);
  // Mode 1 narrows the view by the tangent of the whole angle.
  ctrl.gameMode = 1;
  world.CalcViewRange(false);
  expectProjection(std::atan(std::tan(1.0471976f) * 0.8f));
  // At 90 degrees and wider that tangent fails; the view is held at 90 degrees.
  ctrl.engineSettings.fieldOfView = 2.0f;
  world.CalcViewRange(false);
  expectProjection(1.5707964f);
  // Mode 3 leaves the projection as it was.
  ctrl.gameMode = 3;
  ctrl.engineSettings.fieldOfView = 0.5f;
  world.CalcViewRange(false);
  expectProjection(1.5707964f);
  ctrl.gameMode = 0;

  // The offset follows the controller's wish at CamOffsetMoveSpd (2) per second, plus 0.05.
  ctrl.edgeScroll = true;
  ctrl.edgeOffset = {1.0f, 0.0f};
  world.UpdateCameraEffects(0.1f);
  EXPECT_NEAR(world.camOffset.x, (1.0f + 0.05f) * 2.0f * 0.1f, 1e-5f);
  EXPECT_FLOAT_EQ(world.camOffsetTarget.x, 1.0f);
  // A step past the target lands on it; with a modal window the speed is 8.
  ctrl.modal = 1;
  world.camOffset = {0.0f, 0.0f};
  world.UpdateCameraEffects(0.1f);
  EXPECT_NEAR(world.camOffset.x, (1.0f + 0.05f) * 8.0f * 0.1f, 1e-5f);
  world.UpdateCameraEffects(0.5f);
  EXPECT_FLOAT_EQ(world.camOffset.x, 1.0f);
  // "None" snaps it back.
  ctrl.edgeScroll = false;
  world.UpdateCameraEffects(0.01f);
  EXPECT_FLOAT_EQ(world.camOffset.x, 0.0f);
}

}  // namespace
