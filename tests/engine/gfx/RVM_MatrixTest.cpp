// The engine's matrix operations, and the transforms, projection, viewport and culling of
// the graphics object, by their numbers.

#include "engine/gfx/RVM_Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "GfxTestSupport.h"

namespace {

// The array reference accepts exactly 16 values, listed row by row, so a failure at element 12 to
// 14 points at the translation.
void ExpectMatrix(const RVM_Matrix& actual, const float (&expected)[16], float tolerance = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.Data()[i], expected[i], tolerance) << "element " << i;
}

// Fills all 16 elements in the same row order that ExpectMatrix checks.
RVM_Matrix MatrixOf(const float (&values)[16]) {
  RVM_Matrix m;
  for (int i = 0; i < 16; ++i) m.Data()[i] = values[i];
  return m;
}

constexpr float kPi = 3.14159265358979f;

}  // namespace

// Vectors are rows multiplied from the left, so a translation sits in the fourth row and the
// factor applied first stands leftmost in a product.
TEST(RVM_MatrixTest, ConstructionsFollowTheRowVectorConvention) {
  RVM_Matrix m;
  m.SetTranslation(1, 2, 3);
  ExpectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
  m.ClearTranslation();
  ExpectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  m.SetScaling(2, 3, 4);
  ExpectMatrix(m, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});
  m.SetScaling(5);
  EXPECT_EQ(m.m33, 5.0f);
  // A quarter turn about z takes x to y.
  m.SetRotationAxis({0, 0, 2}, kPi / 2);
  // The axis has length 2 on purpose: the rotation must normalise it, or the result would not be
  // the unit vector (0, 1, 0).
  Vec3 turned = TransformCoord(m, {1, 0, 0});
  EXPECT_NEAR(turned.x, 0, 1e-6f);
  EXPECT_NEAR(turned.y, 1, 1e-6f);
  RVM_Matrix fromQuaternion;
  // A quaternion holds half the angle, so pi / 4 here describes the same quarter turn as the axis
  // version.
  fromQuaternion.SetRotationQuaternion({0, 0, std::sin(kPi / 4), std::cos(kPi / 4)});
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(fromQuaternion.Data()[i], m.Data()[i], 1e-6f);
  RVM_Matrix rotated = RVM_Matrix::Identity();
  rotated.SetTranslation(5, 0, 0);
  rotated.RotateAxis({0, 0, 1}, kPi / 2);  // translate, then turn
  // The origin moves to (5, 0, 0) and is then turned to (0, 5, 0). In the opposite order it would
  // end at (5, 0, 0).
  Vec3 moved = TransformCoord(rotated, {0, 0, 0});
  EXPECT_NEAR(moved.x, 0, 1e-5f);
  EXPECT_NEAR(moved.y, 5, 1e-5f);
  // Reflection in the plane x = 1.
  m.SetReflect(2, 0, 0, -2);
  // The plane 2x - 2 = 0 has a normal of length 2 and must be normalised first. The point x = 3
  // lies 2 in front of x = 1 and lands 2 behind it, at -1.
  Vec3 mirrored = TransformCoord(m, {3, 1, 0});
  EXPECT_NEAR(mirrored.x, -1, 1e-6f);
  EXPECT_NEAR(mirrored.y, 1, 1e-6f);
}

TEST(RVM_MatrixTest, InverseTransposeAndDeterminant) {
  RVM_Matrix m = MatrixOf({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5, 0, 1, 2, 3, 1});
  // The matrix is triangular, so the determinant is the product of its diagonal: 2 * 4 * 5 * 1 =
  // 40.
  EXPECT_FLOAT_EQ(m.Determinant(), 40.0f);
  RVM_Matrix inverse;
  ASSERT_TRUE(inverse.InvertTo(m));
  // The translation is negated and scaled by the inverse: -1 * 0.5, -2 * 0.25 and -3 * 0.2.
  ExpectMatrix(inverse, {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.2f, 0, -0.5f, -0.5f, -0.6f, 1});
  ExpectMatrix(m * inverse, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  float determinant = 0;
  // InvertWithDeterminant overwrites its own object, and m is still needed for the transpose
  // below.
  RVM_Matrix copy = m;
  copy.InvertWithDeterminant(&determinant);
  EXPECT_FLOAT_EQ(determinant, 40.0f);
  ExpectMatrix(copy, {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.2f, 0, -0.5f, -0.5f, -0.6f, 1});
  m.Transpose();
  ExpectMatrix(m, {2, 0, 0, 1, 0, 4, 0, 2, 0, 0, 5, 3, 0, 0, 0, 1});
  RVM_Matrix singular;
  singular.SetZero();
  // A zero determinant has no inverse; the caller learns of it through the return value.
  EXPECT_FALSE(inverse.InvertTo(singular));
}

TEST(RVM_MatrixTest, ViewportMatrixAndAxes) {
  RVM_Matrix m;
  m.SetViewport({0, 0, 800, 600, 0.0f, 1.0f});
  // Projected -1 to 1 becomes pixels: x' = 400x + 400 and y' = -300y + 300. The minus sign is
  // there because screen rows count downwards.
  ExpectMatrix(m, {400, 0, 0, 0, 0, -300, 0, 0, 0, 0, 1, 0, 400, 300, 0, 1});
  m.SetViewport({10, 20, 100, 50, 0.25f, 0.75f});
  // The offsets are the centre of the rectangle, 10 + 100 / 2 = 60 and 20 + 50 / 2 = 45. Depth 0
  // to 1 is squeezed into 0.25 to 0.75, a scale of 0.5 from 0.25.
  ExpectMatrix(m, {50, 0, 0, 0, 0, -25, 0, 0, 0, 0, 0.5f, 0, 60, 45, 0.25f, 1});
  RVM_Matrix axes = MatrixOf({3, 0, 4, 0, 0, 2, 0, 0, 0, 0, 0.5f, 0, 7, 8, 9, 1});
  // Each of the first three rows is divided by its own length, 5 for (3, 0, 4), and the
  // translation row stays untouched.
  axes.NormalizeAxes();
  ExpectMatrix(axes, {0.6f, 0, 0.8f, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1});
}

// The identity has trace 3 and takes the trace branch. The half turns have trace -1, so the
// largest diagonal element picks the branch instead. As q and -q are the same rotation, the sign
// is a convention, and comparing by component pins it down.
TEST(RVM_MatrixTest, RotationToQuaternionByBranch) {
  const struct {
    float m[16];
    RVM_Quaternion q;
  } cases[] = {
      {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0, -1}},    // trace branch: w never positive
      {{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {1, 0, 0, 0}},   // 180 degrees about x
      {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {0, 1, 0, 0}},   // about y
      {{-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 1, 0}},   // about z
  };
  for (const auto& c : cases) {
    RVM_Quaternion q = MatrixToQuaternion(MatrixOf(c.m));
    EXPECT_NEAR(q.x, c.q.x, 1e-6f);
    EXPECT_NEAR(q.y, c.q.y, 1e-6f);
    EXPECT_NEAR(q.z, c.q.z, 1e-6f);
    EXPECT_NEAR(q.w, c.q.w, 1e-6f);
  }
}

TEST(RVM_MatrixTest, AxisAngleAndNormalisation) {
  Vec3 axis;
  // Starts away from 0, so the zero expected below proves that the angle was written.
  float angle = 5;
  // A zero rotation has no axis of its own; the function answers with z, so callers still get a
  // unit vector.
  QuaternionToAxisAngle({0, 0, 0, 1}, axis, angle);
  EXPECT_EQ(axis.z, 1.0f);
  EXPECT_EQ(angle, 0.0f);
  // The quaternion holds the half angle 0.5, hence an angle of 1.
  QuaternionToAxisAngle({0, std::sin(0.5f), 0, std::cos(0.5f)}, axis, angle);
  EXPECT_NEAR(angle, 1.0f, 1e-6f);
  EXPECT_GT(axis.y, 0.0f);
  Vec3 v = {3, 0, 4};
  Vec3NormalizeUnchecked(v);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  // A zero vector (a script's light direction, say) becomes a unit vector, not NaN.
  Vec3 zero = {0, 0, 0};
  Vec3NormalizeUnchecked(zero);
  EXPECT_EQ(zero.z, 1.0f);
}

TEST(RVM_MatrixTest, LookAtAndPerspective) {
  RVM_Matrix view = MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
  // The eye at z = -10 moves to the origin, which shifts the world by +10 along z.
  ExpectMatrix(view, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1});
  RVM_Matrix projection = MatrixPerspectiveFovLH(kPi / 2, 2.0f, 1.0f, 101.0f);
  // The vertical scale is cot(45 degrees) = 1, and the aspect of 2 halves the horizontal one.
  // Depth uses 101 / (101 - 1) = 1.01, and the 1 in the fourth column copies view z into w.
  ExpectMatrix(projection, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0});
}

// --- the graphics object's transforms ------------------------------------------------------

class GfxTransformTest : public GfxTest {
 protected:
  // A failed assertion in SetUp makes GoogleTest skip the test body, so the tests may use the
  // device without checking it.
  void SetUp() override {
    GfxTest::SetUp();
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  }
  // Reads the matrix from the device itself, to show that the engine's stored copy was really
  // passed on.
  RVM_Matrix DeviceTransform(D3DTRANSFORMSTATETYPE type) {
    D3DMATRIX m;
    EXPECT_EQ(gfx->GetDevice()->GetTransform(type, &m), D3D_OK);
    return RVM_Matrix::FromD3D(m);
  }
  // A running total; tests take differences, which reveal whether a repeated setting was filtered
  // out before the device.
  uint64_t Calls() { return gfx->GetDevice()->TestStateCallCount(); }
};

TEST_F(GfxTransformTest, ProjectionIsStoredNormalised) {
  const struct {
    float w, factor;
  } cases[] = {{2.0f, 0.5f}, {0.5f, 2.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    RVM_Matrix m = MatrixOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, c.w, 13, 14, 15, 16});
    // The whole matrix is divided by the element in row 3, column 4: 2 gives the factor 0.5. A
    // zero there, as in a parallel projection, cannot be divided by, so the matrix stays as it is.
    gfx->SetProjectionMatrix(m);
    RVM_Matrix stored;
    gfx->GetProjectionMatrix(stored);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(stored.Data()[i], m.Data()[i] * c.factor);
    EXPECT_FLOAT_EQ(DeviceTransform(D3DTS_PROJECTION).m11, c.factor);
  }
  gfx->SetProjectionMatrix(MatrixOf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0}));
  gfx->AddProjectionDepthOffset(0.001f);
  gfx->AddProjectionDepthOffset(0.001f);
  RVM_Matrix stored;
  gfx->GetProjectionMatrix(stored);
  // Offsets add up instead of replacing each other: 1 + 0.001 + 0.001. Only m33 changes, and the
  // device receives the result at once.
  EXPECT_FLOAT_EQ(stored.m33, 1.002f);
  EXPECT_FLOAT_EQ(stored.m43, -1.0f);
  EXPECT_FLOAT_EQ(DeviceTransform(D3DTS_PROJECTION).m33, 1.002f);
}

TEST_F(GfxTransformTest, PerspectivesKeepTheirPlanes) {
  // The 320 x 240 window: aspect 4/3.
  gfx->SetPerspective(2.0f, 200.0f, kPi / 2);
  float nearValue, farValue;
  gfx->GetNearFar(nearValue, farValue);
  EXPECT_EQ(nearValue, 2.0f);
  EXPECT_EQ(farValue, 200.0f);
  RVM_Matrix stored;
  gfx->GetProjectionMatrix(stored);
  // cot(45 degrees) = 1 vertically, divided by the aspect 4/3 horizontally.
  EXPECT_FLOAT_EQ(stored.m11, 0.75f);
  EXPECT_FLOAT_EQ(stored.m22, 1.0f);
  // There is no near-plane argument; the near distance is fixed at 10.
  gfx->SetPerspectiveShifted(0.5f, -0.25f, 300.0f, kPi / 2);
  gfx->GetNearFar(nearValue, farValue);
  EXPECT_EQ(nearValue, 10.0f);
  EXPECT_EQ(farValue, 300.0f);
  gfx->GetProjectionMatrix(stored);
  // The translation is applied after projection: x' = x m11 + w 0.5.
  EXPECT_FLOAT_EQ(stored.m31, 0.5f);
  // In a perspective matrix w equals view z, so a shift scaled by w ends up in the third row.
  EXPECT_FLOAT_EQ(stored.m32, -0.25f);
  EXPECT_FLOAT_EQ(stored.m43, -10.0f * 300.0f / 290.0f);
}

TEST_F(GfxTransformTest, ViewportIsShadowed) {
  uint64_t before = Calls();
  EXPECT_EQ(gfx->SetViewport(10, 20, 110, 70, 0.0f, 1.0f), 1);
  EXPECT_EQ(gfx->SetViewport(10, 20, 110, 70, 0.0f, 1.0f), 1);
  // The second, identical call is answered from the stored viewport and never reaches the device.
  EXPECT_EQ(Calls() - before, 1u);
  RECT rect;
  gfx->GetViewportRect(rect);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 110);
  EXPECT_EQ(rect.bottom, 70);
  float in[2] = {-1, -1}, out[2];
  gfx->ProjectedToViewport(in, out);
  // The mapping is 10 + (x + 1) / 2 * 100 and 20 + (y + 1) / 2 * 50. Here y is not flipped, unlike
  // in the viewport matrix, so (-1, -1) is the top-left corner.
  EXPECT_EQ(out[0], 10.0f);
  EXPECT_EQ(out[1], 20.0f);
  in[0] = in[1] = 1;
  gfx->ProjectedToViewport(in, out);
  EXPECT_EQ(out[0], 110.0f);
  EXPECT_EQ(out[1], 70.0f);
  // Right left of left: the unsigned width is refused, with a warning in windowed mode,
  // and the layer keeps the viewport the device holds.
  EXPECT_EQ(gfx->SetViewport(50, 0, 40, 10), 0);
  EXPECT_NE(Log().find("Warning:RVM_Gfx: SetViewPort failed: D3DERR_INVALIDCALL\n"), std::string::npos);
  EXPECT_EQ(gfx->GetViewport().X, 10u);
  D3DVIEWPORT9 device;
  gfx->GetDevice()->GetViewport(&device);
  EXPECT_EQ(device.Width, 100u);
  float minZ, maxZ;
  gfx->GetViewportDepthRange(minZ, maxZ);
  EXPECT_EQ(maxZ, 1.0f);
}

TEST_F(GfxTransformTest, CullModes) {
  const struct {
    int mode;
    uint32_t device;
  } cases[] = {{-1, D3DCULL_CCW}, {0, D3DCULL_NONE}, {1, D3DCULL_CW}};
  for (const auto& c : cases) {
    gfx->SetCullMode(c.mode);
    EXPECT_EQ(gfx->GetRenderState(D3DRS_CULLMODE), c.device);
    EXPECT_EQ(gfx->GetCullMode(), c.mode);
  }
  EXPECT_EQ(ErrorOf([&] { gfx->SetCullMode(2); }), "Invalid culling mode");
  uint64_t before = Calls();
  // The first call left 2 as the remembered mode, so the repeat counts as no change and returns
  // before the check, without a device call.
  EXPECT_EQ(ErrorOf([&] { gfx->SetCullMode(2); }), "(no error)");
  EXPECT_EQ(Calls(), before);
  gfx->InvalidateStateCache();
  // 999 equals none of the valid modes, so the next SetCullMode reaches the device even if it
  // names the mode already in force there.
  EXPECT_EQ(gfx->GetCullMode(), 999);
  gfx->SetCullMode(1);
  EXPECT_EQ(Calls(), before + 1);
}

TEST_F(GfxTransformTest, ScreenSizes) {
  RECT rect;
  gfx->GetScreenRect(rect);
  EXPECT_EQ(rect.right, 320);
  EXPECT_EQ(rect.bottom, 240);
  int width, height;
  gfx->GetScreenSize(width, height);
  EXPECT_EQ(width, 320);
  gfx->GetResolution(width, height);
  // The resolution is that of the display mode, while the screen size above is that of the 320 x
  // 240 window.
  EXPECT_EQ(width, static_cast<int>(gfx->GetDisplayMode().Width));
  EXPECT_FALSE(gfx->IsFullScreen());
  RVM_Matrix view;
  view.SetTranslation(0, 0, 5);
  gfx->SetViewMatrix(view);
  EXPECT_EQ(DeviceTransform(D3DTS_VIEW).m43, 5.0f);
  EXPECT_EQ(gfx->GetViewMatrix().m43, 5.0f);
}
