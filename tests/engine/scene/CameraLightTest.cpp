// Target objects, cameras and lights: defaults, following a target, the light record in
// world space and the camera and light records.
#include <gtest/gtest.h>

#include "engine/scene/RVM_Target3dObject.h"
#include "SceneTestSupport.h"

namespace {
TEST(CameraTest, NewCameraAndTargetDefaults) {
  RVM_Camera camera;
  EXPECT_FLOAT_EQ(camera.fieldOfView, 0.785f);
  EXPECT_VEC3_NEAR(camera.targetVector, 0, 1, 0, 0);
  EXPECT_VEC3_NEAR(camera.upVector, 0, 0, 1, 0);
  EXPECT_EQ(camera.kind, RVM_OBJ_CAMERA);
  EXPECT_STREQ(camera.GetName(), "RVM_Camera");

  // With no target set, the vectors are derived from the node's own orientation. This node is
  // unrotated, so the constructor's values checked above give way to +y as up and -z as the view
  // direction.
  camera.UpdateTarget(1);
  EXPECT_VEC3_NEAR(camera.worldPosition, 0, 0, 0, 0);
  EXPECT_VEC3_NEAR(camera.upVector, 0, 1, 0, 0);
  EXPECT_VEC3_NEAR(camera.targetVector, 0, 0, -1, 0);
}

TEST(CameraTest, FollowsItsTargetWithoutNormalising) {
  RVM_3dObject target;
  target.basePosition = {10, 0, 0};
  RVM_Camera camera;
  camera.target = &target;
  camera.Animate(0, 1, 1);
  // The vector is the plain difference from camera to target, (10, 0, 0) - (0, 0, 0), with length
  // 10. Code that needs a unit direction must normalise it first.
  EXPECT_VEC3_NEAR(camera.targetVector, 10, 0, 0, 1e-6f);
}

TEST(CameraTest, LookAtTargetTurnsTheNodeTowardsTheDirection) {
  RVM_Camera camera;
  camera.SetDirection(1, 0, 0, true);
  // The matrix has to be rebuilt before UpdateTarget, which reads the turned axes back from the
  // node; this way the check covers the rotation and not just a stored vector.
  camera.UpdateMatrix();
  camera.UpdateTarget(0);
  // Without a target the object looks along its own negative z axis.
  EXPECT_VEC3_NEAR(camera.targetVector, 1, 0, 0, 1e-5f);
  EXPECT_VEC3_NEAR(camera.upVector, 0, 0, 1, 1e-5f);
  // A zero direction is ignored.
  camera.SetDirection(0, 0, 0, false);
  EXPECT_VEC3_NEAR(camera.targetVector, 1, 0, 0, 1e-5f);
}

TEST(LightTest, DirectionalAndPointRecords) {
  // Diffuse and specular carry an alpha of 1, so the zero alphas expected below show that the
  // setter clears alpha instead of copying it.
  const float diffuse[4] = {1, 0.5f, 0.25f, 1}, specular[4] = {0.1f, 0.2f, 0.3f, 1}, ambient[4] = {0, 0, 0.5f, 1};
  RVM_Light light;
  EXPECT_EQ(light.kind, RVM_OBJ_LIGHT);
  EXPECT_EQ(light.typeUnset, 1);
  EXPECT_FLOAT_EQ(light.light.Falloff, 1);
  EXPECT_FLOAT_EQ(light.light.Direction.y, 1);
  light.SetDirectional(diffuse, specular, ambient);
  EXPECT_EQ(light.light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(light.light.Diffuse.g, 0.5f);
  EXPECT_EQ(light.light.Diffuse.a, 0);
  EXPECT_EQ(light.light.Specular.a, 0);
  EXPECT_EQ(light.light.Ambient.a, 0);
  EXPECT_FLOAT_EQ(light.light.Range, 1.84466e19f);
  EXPECT_EQ(light.typeUnset, 0);
  // The last two arguments become the constant and quadratic terms, and the linear one stays 0. At
  // distance 2 Direct3D would scale the light by 1 / (0.5 + 0.25 * 4), about 0.67.
  light.SetPoint(diffuse, specular, ambient, 0.5f, 0.25f);
  EXPECT_EQ(light.light.Type, D3DLIGHT_POINT);
  EXPECT_EQ(light.light.Attenuation0, 0.5f);
  EXPECT_EQ(light.light.Attenuation1, 0);
  EXPECT_EQ(light.light.Attenuation2, 0.25f);
}

TEST(LightTest, TransformPutsTheRecordIntoWorldSpace) {
  RVM_Light light;
  light.worldPosition = {1, 2, 3};
  light.targetVector = {0, 0, -1};
  light.Transform(nullptr);
  EXPECT_FLOAT_EQ(light.light.Position.z, 3);
  EXPECT_FLOAT_EQ(light.light.Direction.z, -1);
  RVM_Matrix extra;
  extra.SetTranslation(10, 0, 0);
  // The extra matrix moves the position, 1 + 10 = 11, but a direction ignores translation: its x
  // stays 0, where a point's would become 10.
  light.Transform(&extra);
  EXPECT_FLOAT_EQ(light.light.Position.x, 11);
  EXPECT_FLOAT_EQ(light.light.Direction.x, 0);
}

TEST(LightTest, RecordsKeepBothFlagsInTheirPlaces) {
  const float white[4] = {1, 1, 1, 1};
  RVM_Light light;
  light.SetObjectName("Sun");
  light.targetName = "Ground";
  light.SetDirectional(white, white, white);
  light.enabled = 0;
  File file;
  WriteToMemory(file, [&](File& f) { light.Write(f); });
  RVM_Light read;
  read.Read(file);
  // Read must consume exactly what Write produced, or whatever follows the record in a file would
  // be read from the wrong offset.
  EXPECT_EQ(file.GetPosition(), file.GetCurrentSize());
  EXPECT_EQ(read.enabled, 0);
  // A new light starts with 1 here, so the 0 must have come from the record.
  EXPECT_EQ(read.typeUnset, 0);
  EXPECT_STREQ(read.targetName.CStr(), "Ground");
  EXPECT_EQ(read.light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(read.light.Range, 1.84466e19f);

  RVM_Camera camera;
  camera.fieldOfView = 1.25f;
  camera.targetName = "Hero";
  File cameraFile;
  WriteToMemory(cameraFile, [&](File& f) { camera.Write(f); });
  RVM_Camera readCamera;
  readCamera.Read(cameraFile);
  EXPECT_FLOAT_EQ(readCamera.fieldOfView, 1.25f);
  EXPECT_STREQ(readCamera.targetName.CStr(), "Hero");

  RVM_Camera copy;
  // The source comes first, the destination second.
  RVM_Camera::Copy(camera, copy);
  EXPECT_FLOAT_EQ(copy.fieldOfView, 1.25f);
  EXPECT_STREQ(copy.targetName.CStr(), "Hero");
}
}  // namespace
