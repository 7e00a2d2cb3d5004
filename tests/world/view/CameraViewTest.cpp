// The level view's camera without a device: shakes (their reach, fade and a fixed seed's
// phase), the screen-edge look offset through the camera or the projection, the diagonal
// field of view, the ground points of the screen corners and the view window placed from
// them, the fog distances, the view vectors and the camera angle.
#include <gtest/gtest.h>

#include <cmath>

#include "LevelTestSupport.h"
#include "VectorExpectations.h"
#include "core/Random.h"
#include "game/control/GameCtrl.h"
#include "game/data/EngineSettings.h"

namespace {

constexpr float kPi = 3.14159265f;

void ExpectVec(const Vec3& got, const Vec3& want, float tolerance = 1e-2f) {
  ExpectNearVec(got, want, tolerance);
}
void ExpectVec2(const Vec2& got, const Vec2& want, float tolerance = 1e-2f) {
  ExpectNearVec(got, want, tolerance);
}

// A 64 x 64 level of 64-unit tiles with a view window of floorSize tiles on a 4:3 screen.
class CameraViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedResX = resX;
    savedResY = resY;
    resX = 800;
    resY = 600;
    g_CamAboveGround = 50.0f;
    view.W = view.H = 64;
    view.SetTileSize(64, 64);
    view.cellsAcross = view.cellsDown = 8;
    view.SetGameSettings(&settings, nullptr);
    view.SetFloorSize(20);
  }
  void TearDown() override {
    resX = savedResX;
    resY = savedResY;
  }
  // The shake offset of one entry as the camera computes it (f the distance factor).
  static Vec3 ShakeOf(const VSD_Viewer::EarthQuakeEntry& q, float f) {
    const float a = q.frequency * q.time, p = q.phase;
    Vec3 o{std::sin(31 * a + 2 * p) + std::sin(20 * a + p), std::sin(19 * a + 4 * p) + std::sin(32 * a + 3 * p),
           std::sin(37 * a + 13 * p) + std::sin(27 * a + 17 * p)};
    return o * (q.amplitude * f * 10.0f);
  }
  void LookDown(float x = 2000.0f, float y = 2000.0f, float height = 1000.0f) {
    view.UpdateCamera({x, y, 50.0f + height}, {x, y, 50.0f}, {1.0f, 0.0f, 0.0f});
  }
  int32_t savedResX = -1, savedResY = -1;
  EngineSettings settings;
  TestView view;
};

TEST_F(CameraViewTest, ShakesNearTheTargetMoveEyeAndTarget) {
  const float R = view.GetViewRadius();
  ASSERT_FLOAT_EQ(R, 21.0f * 32.0f);
  VSD_Viewer::EarthQuakeEntry* centre = view.AddEarthQuake(10.0f, 2.0f, 1.5f, 2000.0f, 2000.0f);
  ASSERT_NE(centre, nullptr);
  centre->time = 0.2f;
  centre->phase = 0.5f;
  // Beyond R + 100 a shake adds nothing, also behind one that is in range.
  VSD_Viewer::EarthQuakeEntry* far = view.AddEarthQuake(10.0f, 50.0f, 1.0f, 2000.0f + R + 100.0f, 2000.0f);
  far->time = 0.3f;
  LookDown();
  const Vec3 expected = ShakeOf(*centre, 1.0f);
  ExpectVec(view.cameraEye - view.baseEye, expected, 1e-3f);
  ExpectVec(view.cameraTarget - view.baseTarget, expected, 1e-3f);
  ExpectVec(view.baseTarget, {2000.0f, 2000.0f, 50.0f});

  // Half way out the factor is one half.
  centre->x = 2000.0f + (R + 100.0f) * 0.5f;
  LookDown();
  ExpectVec(view.cameraEye - view.baseEye, ShakeOf(*centre, 0.5f), 1e-3f);
}

TEST_F(CameraViewTest, AShakeFadesOverItsLastThreeTenths) {
  VSD_Viewer::EarthQuakeEntry* q = view.AddEarthQuake(1.0f, 3.0f, 2.0f, 2000.0f, 2000.0f);
  struct Case {
    float time, scale;
  } cases[] = {{0.5f, 1.0f}, {0.7f, 1.0f}, {0.85f, 0.5f}, {0.97f, 0.1f}};
  for (const Case& c : cases) {
    q->time = c.time;
    LookDown();
    ExpectVec(view.cameraEye - view.baseEye, ShakeOf(*q, 1.0f) * c.scale, 1e-3f);
  }
}

TEST_F(CameraViewTest, ShakesRunTheirDurationWithTheSeedsPhase) {
  // The phase comes from the program's generator: a fixed seed gives fixed phases.
  SeedRandom(1234);
  VSD_Viewer::EarthQuakeEntry* first = view.AddEarthQuake(0.5f, 1.0f, 1.0f, 0.0f, 0.0f);
  VSD_Viewer::EarthQuakeEntry* second = view.AddEarthQuake(1.0f, 2.0f, 3.0f, 10.0f, 20.0f);
  EXPECT_NEAR(first->phase, 7.7000065f, 1e-5f);
  EXPECT_NEAR(second->phase, 0.0921696f, 1e-5f);
  EXPECT_FLOAT_EQ(second->x, 10.0f);
  EXPECT_FLOAT_EQ(second->y, 20.0f);
  EXPECT_FLOAT_EQ(second->amplitude, 2.0f);
  EXPECT_FLOAT_EQ(second->frequency, 3.0f);
  EXPECT_FLOAT_EQ(second->duration, 1.0f);
  EXPECT_FLOAT_EQ(second->time, 0.0f);

  view.UpdateCameraEffects(0.3f);
  ASSERT_EQ(view.quakes.GetCount(), 2);
  EXPECT_FLOAT_EQ(view.quakes.GetAt(1)->time, 0.3f);
  view.UpdateCameraEffects(0.25f);  // the first has run past its half second
  ASSERT_EQ(view.quakes.GetCount(), 1);
  EXPECT_FLOAT_EQ(view.quakes.GetAt(0)->duration, 1.0f);
  view.UpdateCameraEffects(0.45f);  // exactly at its end: still there
  EXPECT_EQ(view.quakes.GetCount(), 1);
  view.UpdateCameraEffects(0.01f);
  EXPECT_EQ(view.quakes.GetCount(), 0);
  // Without a controller there is no look offset.
  view.camOffset = {0.5f, 0.5f};
  view.UpdateCameraEffects(0.1f);
  ExpectVec2(view.camOffset, {0.0f, 0.0f});

  // The level's cleanup ends every shake.
  view.AddEarthQuake(5.0f, 1.0f, 1.0f, 0.0f, 0.0f);
  view.FreeLevelStuff(1);
  EXPECT_EQ(view.quakes.GetCount(), 0);
}

TEST_F(CameraViewTest, TheLookOffsetMovesTheCameraOrTheProjection) {
  // A 60 degree view on a 4:3 screen, the eye 1000 from the target: an offset of 1 moves the
  // view by half the screen's width there, against the right vector.
  view.camOffset = {1.0f, 0.0f};
  const Vec3 eye{2000.0f, 1000.0f, 50.0f}, target{2000.0f, 2000.0f, 50.0f}, up{0.0f, 0.0f, 1.0f};
  view.UpdateCamera(eye, target, up);
  const Vec3 right = Cross(Vec3{0.0f, 1.0f, 0.0f}, up);  // view direction x up
  const float shift = std::tan(kPi / 6.0f) * 4.0f / 3.0f * 1000.0f;
  EXPECT_NEAR(shift, 769.8f, 0.05f);
  ExpectVec(view.cameraEye, eye - right * shift);
  ExpectVec(view.cameraTarget, target - right * shift);
  ExpectVec(view.viewRight, right, 1e-5f);
  // Upwards by half the screen's height.
  view.camOffset = {0.0f, -0.5f};
  view.UpdateCamera(eye, target, up);
  ExpectVec(view.cameraEye, eye + up * (0.5f * std::tan(kPi / 6.0f) * 1000.0f));

  // Through the projection: the camera stays, the projection moves by (-x, y).
  settings.camOffsetViaProjection = true;
  view.camOffset = {0.25f, 0.5f};
  view.UpdateCamera(eye, target, up);
  ExpectVec(view.cameraEye, eye);
  RVM_Matrix shiftMatrix;
  shiftMatrix.SetTranslation(-0.25f, 0.5f, 0.0f);
  const RVM_Matrix want =
      MatrixPerspectiveFovLH(view.GetFieldOfView(), 4.0f / 3.0f, 10.0f, view.cameraFarDistance) * shiftMatrix;
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(view.projectionMatrix.Data()[i], want.Data()[i], 1e-4f) << i;
}

TEST_F(CameraViewTest, TheDiagonalFieldOfViewFixesTheVerticalOne) {
  resX = 1600;
  resY = 900;
  settings.fovDiagonal = kPi / 2.0f;
  view.CalcViewRange(false);
  EXPECT_NEAR(view.GetFieldOfView() * 180.0f / kPi, 52.23f, 0.01f);
  // Without it the setting's field of view holds; the scaled far plane is 15 times as far.
  settings.fovDiagonal = -1.0f;
  settings.fieldOfView = 1.0f;
  view.cameraFarDistance = 2000.0f;
  view.CalcViewRange(true);
  EXPECT_FLOAT_EQ(view.GetFieldOfView(), 1.0f);
  const RVM_Matrix want = MatrixPerspectiveFovLH(1.0f, 16.0f / 9.0f, 10.0f, 30000.0f);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(view.projectionMatrix.Data()[i], want.Data()[i], 1e-4f) << i;
}

// Looking straight down from 1000 above the target's ground (up = +x, so +x is the screen's
// top and +y its right): the corners' ground points, the window on the view line's ground
// point one tile back, and the fog at the far edge of the window.
TEST_F(CameraViewTest, TheViewWindowFollowsTheGroundUnderTheView) {
  LookDown();
  const float halfHeight = 1050.0f * std::tan(kPi / 6.0f), halfWidth = halfHeight * 4.0f / 3.0f;
  EXPECT_NEAR(halfHeight, 606.22f, 0.01f);
  ExpectVec2(view.groundTopLeft, {2000.0f + halfHeight, 2000.0f - halfWidth}, 0.1f);
  ExpectVec2(view.groundTopRight, {2000.0f + halfHeight, 2000.0f + halfWidth}, 0.1f);
  ExpectVec2(view.groundBottomLeft, {2000.0f - halfHeight, 2000.0f - halfWidth}, 0.1f);
  ExpectVec2(view.groundBottomRight, {2000.0f - halfHeight, 2000.0f + halfWidth}, 0.1f);
  // The widened bottom edge does not fit the window's circle (radius 672).
  ExpectVec2(view.GetViewCentre(), {1936.0f, 2000.0f}, 0.05f);
  EXPECT_EQ(view.windowX0, 30 - 10);
  EXPECT_EQ(view.windowY0, 31 - 10);
  EXPECT_FLOAT_EQ(view.windowCentreX, 1920.0f);
  EXPECT_FLOAT_EQ(view.windowCentreY, 1984.0f);
  EXPECT_EQ(view.centreCellX, 3);
  EXPECT_EQ(view.centreCellY, 3);
  EXPECT_EQ(view.centreCell, 27);
  // The far point is the window's radius beyond the centre: (1936 + 672, 2000).
  EXPECT_NEAR(view.fogDistance, std::sqrt(608.0f * 608.0f + 1050.0f * 1050.0f) - 64.0f, 0.05f);
  EXPECT_NEAR(view.fogStartDistance, 0.9f * view.fogDistance, 0.01f);
  ExpectVec(view.viewDir, {0.0f, 0.0f, -1.0f}, 1e-5f);
  ExpectVec(view.viewUp, {1.0f, 0.0f, 0.0f}, 1e-5f);
  EXPECT_FLOAT_EQ(view.cameraDistance, 1000.0f);
  EXPECT_FLOAT_EQ(view.cameraFarDistance, std::sqrt(1000.0f * 1000.0f + 1280.0f * 1280.0f) + 100.0f);
  EXPECT_FLOAT_EQ(view.GetDistanceOutsideView(view.windowCentreX, view.windowCentreY), 0.0f);
  EXPECT_NEAR(view.GetDistanceOutsideView(1920.0f + 672.0f + 30.0f, 1984.0f), 30.0f, 1e-3f);
  EXPECT_NEAR(view.GetCameraAngle(), 0.0f, 1e-6f);

  // A wider window: its circle through the widened bottom edge, as far forward as it goes.
  view.SetFloorSize(60);
  const float R = 61.0f * 32.0f;
  LookDown();
  const float bottom = 2000.0f - halfHeight - 3.0f * 64.0f, hw = halfWidth + 2.0f * 64.0f;
  ExpectVec2(view.GetViewCentre(), {bottom + std::sqrt(R * R - hw * hw) - 64.0f, 2000.0f}, 0.1f);
  EXPECT_NEAR(view.GetViewCentre().x, 2850.63f, 0.1f);
  EXPECT_EQ(view.windowX0, 45 - 30);
  EXPECT_EQ(view.windowY0, 31 - 30);

  // The target's own height does not matter: the ground frame sits under it.
  view.UpdateCamera({2000.0f, 2000.0f, 1550.0f}, {2000.0f, 2000.0f, 550.0f}, {1.0f, 0.0f, 0.0f});
  EXPECT_NEAR(view.GetViewCentre().x, 2850.63f, 0.1f);
}

TEST_F(CameraViewTest, TheCameraAngleIsTheViewsHeadingOnTheGround) {
  struct Case {
    Vec3 eye, target, up;
    float angle;
  } cases[] = {
      {{0, 0, 0}, {0, 100, 0}, {0, 0, 1}, kPi / 2.0f},       // level, along +y
      {{0, 0, 0}, {-100, 0, 0}, {0, 0, 1}, kPi},             // level, along -x
      {{0, 0, 500}, {0, 0, 0}, {0, -1, 0}, -kPi / 2.0f},     // straight down, screen top -y
      {{0, 0, 500}, {100, 100, 400}, {1, 1, 1}, kPi / 4.0f},  // pitched, towards +x +y
  };
  for (const Case& c : cases) {
    view.cameraEye = c.eye;
    view.cameraTarget = c.target;
    view.cameraUp = c.up;
    EXPECT_NEAR(view.GetCameraAngle(), c.angle, 1e-5f) << c.target.x << "," << c.target.y;
  }
  // Up and view cancelling on the ground give 0.
  view.cameraEye = {0, 0, 0};
  view.cameraTarget = {1, 0, 0};
  view.cameraUp = {-1, 0, 0};
  EXPECT_EQ(view.GetCameraAngle(), 0.0f);
}

TEST(AngleDifference, TakesTheShortWayRound) {
  EXPECT_NEAR(AngleDifference(0.1f, 6.2f), 6.1f - 6.2831855f, 1e-5f);
  EXPECT_NEAR(AngleDifference(0.0f, 3.2f), 3.2f - 6.2831855f, 1e-5f);
  EXPECT_NEAR(AngleDifference(-1.0f, 1.0f), 2.0f, 1e-5f);
  EXPECT_NEAR(AngleDifference(3.0f, -3.0f), 0.2831853f, 1e-5f);
}

}  // namespace
