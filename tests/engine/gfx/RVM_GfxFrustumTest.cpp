// The view frustum, the visibility tests and the projections between world and screen.

#include <gtest/gtest.h>

#include <cmath>

#include "GfxTestSupport.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The 320 x 240 window, the camera at (0, 0, -10) looking at the origin, 90 degrees of
// vertical field of view, near 1, far 100: the left plane has the outward normal (-0.6, 0,
// -0.8) in view space, so a point (x, 0, 0) lies -0.6 x - 8 outside it.
class GfxFrustumTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
    gfx->SetPerspective(1.0f, 100.0f, kPi / 2);
    gfx->SetLookAt({0, 0, -10}, {0, 0, 0}, {0, 1, 0}, false);
  }
};

}  // namespace

TEST_F(GfxFrustumTest, SpheresAgainstThePlanes) {
  EXPECT_EQ(gfx->IsSphereVisible(0, 0, 0, 1), 2);
  EXPECT_EQ(gfx->IsSphereVisible(1000, 0, 0, 1), 0);
  EXPECT_EQ(gfx->IsSphereVisible(-15, 0, 0, 1.001f), 1);  // touching the left plane from outside
  EXPECT_EQ(gfx->IsSphereVisible(-15, 0, 0, 0.999f), 0);
  EXPECT_EQ(gfx->IsSphereVisible(0, 0, 200, 1), 0);  // beyond the far plane
  // Just in front of the near plane (view depth 0.5), closer than the radius.
  EXPECT_EQ(gfx->IsSphereVisible(0, 0, -9.5f, 1), 1);
  EXPECT_EQ(gfx->IsSphereVisibleXY(0, 0, -9.5f, 1, 1), 0);
  // Separate side and vertical margins: the top plane at y = 10 for depth 10.
  EXPECT_EQ(gfx->IsSphereVisibleXY(0, 11, 0, 0.1f, 1), 1);
  EXPECT_EQ(gfx->IsSphereVisibleXY(0, 11, 0, 1, 0.1f), 0);

  // An extra cull plane, normalised when stored.
  const float plane[4] = {0, 0, 2, 0};
  gfx->SetCullPlane(plane);
  gfx->SetCullPlaneCount(1);
  EXPECT_EQ(gfx->IsSphereVisible(0, 0, 5, 1), 0);
  EXPECT_EQ(gfx->IsSphereVisible(0, 0, 0.5f, 1), 1);
  EXPECT_EQ(gfx->IsSphereVisible(0, 0, -3, 1), 2);
  gfx->SetCullPlaneCount(0);

  // A mirrored view still has outward normals.
  gfx->SetLookAt({0, 0, -10}, {0, 0, 0}, {0, 1, 0}, true);
  EXPECT_EQ(gfx->IsSphereVisible(0, 0, 0, 1), 2);
  EXPECT_EQ(gfx->IsSphereVisible(1000, 0, 0, 1), 0);
  EXPECT_EQ(gfx->IsSphereVisible(15, 0, 0, 0.999f), 0);
}

TEST_F(GfxFrustumTest, BoundsBySphereAndBox) {
  RVM_Bounds none;
  EXPECT_EQ(gfx->IsBoundsVisible(RVM_Matrix::Identity(), none), 1);
  RVM_Bounds sphere;
  sphere.flags = 1;
  sphere.radius = 1;
  RVM_Matrix far;
  far.SetTranslation(1000, 0, 0);
  EXPECT_EQ(gfx->IsBoundsVisible(far, sphere), 0);
  // The radius grows with the largest axis scale: a sphere of radius 1 scaled by 3 at
  // x = -17 reaches the left plane (distance 2.2).
  RVM_Matrix scaled;
  scaled.SetScaling(3, 1, 1);
  scaled.m41 = -17;
  EXPECT_EQ(gfx->IsBoundsVisible(scaled, sphere), 1);

  RVM_Bounds box;
  box.flags = 2;
  box.minimum = {-1, -1, -1};
  box.maximum = {1, 1, 1};
  EXPECT_EQ(gfx->IsBoundsVisible(RVM_Matrix::Identity(), box), 1);
  EXPECT_EQ(gfx->IsBoundsVisible(far, box), 0);
  // A wide plate through the frustum: every corner outside, but not beyond one plane.
  RVM_Bounds plate;
  plate.flags = 2;
  plate.minimum = {-1000, -1000, 0};
  plate.maximum = {1000, 1000, 0.1f};
  EXPECT_EQ(gfx->IsBoundsVisible(RVM_Matrix::Identity(), plate), 1);
}

TEST_F(GfxFrustumTest, ScreenProjectionAndRays) {
  Vec2 centre = gfx->ProjectToScreen({0, 0, 0});
  EXPECT_NEAR(centre.x, 160.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 120.0f, 1e-3f);
  // y grows downwards on the screen: the top plane's edge (y = 10 at depth 10) is row 0.
  Vec2 top = gfx->ProjectToScreen({0, 10, 0});
  EXPECT_NEAR(top.y, 0.0f, 1e-3f);
  Vec3 ray = gfx->ScreenToRay(160, 120);
  EXPECT_NEAR(ray.x, 0.0f, 1e-4f);
  EXPECT_NEAR(ray.y, 0.0f, 1e-4f);
  EXPECT_GT(ray.z, 0.0f);
  Vec3 corner = gfx->ScreenToRay(0, 0);
  EXPECT_LT(corner.x, 0.0f);
  EXPECT_GT(corner.y, 0.0f);
  Vec3 position = gfx->GetCameraPosition();
  EXPECT_NEAR(position.z, -10.0f, 1e-5f);
  Vec3 x, y, z;
  gfx->GetCameraAxes(x, y, z);
  EXPECT_NEAR(x.x, 1.0f, 1e-6f);
  EXPECT_NEAR(y.y, 1.0f, 1e-6f);
  EXPECT_NEAR(z.z, 1.0f, 1e-6f);
  const Vec3* corners = gfx->GetFrustumCorners();
  EXPECT_NEAR(corners[0].z, -9.0f, 1e-4f);  // near plane, depth 1
  EXPECT_NEAR(corners[7].z, 90.0f, 1e-2f);  // far plane, depth 100
}

TEST_F(GfxFrustumTest, MirrorsAndSubViewports) {
  EXPECT_EQ(gfx->GetRequestedCullMode(), -1);
  gfx->MirrorProjection();
  EXPECT_EQ(gfx->GetRequestedCullMode(), 1);
  EXPECT_NEAR(gfx->ProjectToScreen({5, 0, 0}).x, 160.0f - 60.0f, 1e-3f);
  gfx->MirrorProjection();
  EXPECT_EQ(gfx->GetRequestedCullMode(), -1);

  Vec2 before = gfx->ProjectToScreen({3, 2, 1});
  gfx->SetSubViewport(100, 50, 80, 60);
  EXPECT_EQ(gfx->GetViewport().X, 100u);
  EXPECT_EQ(gfx->GetViewport().Width, 80u);
  Vec2 after = gfx->ProjectToScreen({3, 2, 1});
  EXPECT_NEAR(after.x, before.x, 1e-2f);
  EXPECT_NEAR(after.y, before.y, 1e-2f);
}

TEST_F(GfxFrustumTest, GammaAndWorldMatrices) {
  EXPECT_EQ(gfx->SetGamma(1.0f), 0);  // no calibration on this device
  EXPECT_EQ(gfx->GetStoredGammaRamp().red[1], 257);
  EXPECT_EQ(gfx->GetStoredGammaRamp().green[255], 65535);
  gfx->SetGamma(2.0f);
  EXPECT_EQ(gfx->GetStoredGammaRamp().blue[128], static_cast<uint16_t>(std::pow(128.0 / 255.0, 2.0) * 65535.0 + 0.5));

  RVM_Matrix world;
  world.SetTranslation(1, 2, 3);
  gfx->SetWorldMatrix(1, world);
  D3DMATRIX device;
  gfx->GetDevice()->GetTransform(D3DTS_WORLDMATRIX(1), &device);
  EXPECT_EQ(device.m[3][1], 2.0f);
  EXPECT_EQ(ErrorOf([&] { gfx->SetWorldMatrix(4, world); }), "Invalid world matrix index: 4");
  gfx->SetWorldMatrix(0, world);
  gfx->UpdateWorldViewProjection();
  Vec3 projected = TransformCoord(gfx->GetWorldViewProjection(), {-1, -2, -3});
  EXPECT_NEAR(projected.x, 0.0f, 1e-6f);
  EXPECT_NEAR(projected.y, 0.0f, 1e-6f);
}
