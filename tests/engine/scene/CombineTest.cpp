// Combining scenes: inserting a scene at its node's place, merging static meshes into world
// space, and the meshes that stay alone.
#include <gtest/gtest.h>

#include "SceneTestSupport.h"

namespace {
// A one-triangle mesh at a place, with a material of the given colour.
RVM_Mesh* AddTriangle(RVM_3dScene& scene, const char* name, Vec3 at, float red, float scaleX = 1, int vertices = 3) {
  RVM_Mesh* mesh = scene.meshes.GetSlot(scene.meshes.Add());
  mesh->SetObjectName(name);
  mesh->CreateDeviceMesh(nullptr, 1, vertices, 1, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, false, 0, true, false);
  mesh->materials[0].diffuse.r = red;
  mesh->LockBuffers(0);
  *mesh->Position(1) = {1, 0, 0};
  *mesh->Position(2) = {0, 1, 0};
  for (int n = 0; n < 3; ++n) *mesh->Normal(n) = {0, 0, 1};
  mesh->TexCoords(2)[1] = 1;
  mesh->Face(0)[1] = 1;
  mesh->Face(0)[2] = 2;
  mesh->UnlockBuffers();
  mesh->CalcBounds();
  mesh->basePosition = at;
  mesh->baseScale = {scaleX, 1, 1};
  mesh->Animate(0, 1, 1);
  return mesh;
}

TEST(CombineTest, InsertedObjectsArePlacedByTheNode) {
  RVM_3dScene part;
  AddTriangle(part, "Tri", {1, 0, 0}, 1);
  RVM_3dObject* helper = part.helpers.GetSlot(part.helpers.Add());
  helper->SetObjectName("Spot");
  helper->Animate(0, 1, 1);
  RVM_Camera* camera = part.cameras.GetSlot(part.cameras.Add());
  camera->SetObjectName("Eye");
  part.lights.Add();
  part.worldMatrix.SetTranslation(0, 10, 0);

  RVM_3dScene level;
  AddTriangle(level, "Tri", {0, 0, 0}, 1);
  RVM_3dScene::Insert3dScene(level, part);
  ASSERT_EQ(level.GetMeshCount(), 2);
  EXPECT_EQ(level.GetHelperCount(), 1);
  EXPECT_EQ(level.GetCameraCount(), 1);
  EXPECT_EQ(level.GetLightCount(), 1);
  // The copy keeps its name beside the scene's own mesh of that name.
  EXPECT_STREQ(level.GetMeshAt(1)->objectName.CStr(), "Tri");
  EXPECT_VEC3_NEAR(level.GetMeshAt(1)->GetWorldPosition(), 1, 10, 0, 0);
  EXPECT_VEC3_NEAR(level.GetHelperAt(0)->GetWorldPosition(), 0, 10, 0, 0);
  EXPECT_EQ(level.GetMeshAt(1)->deviceMesh, part.GetMeshAt(0)->deviceMesh);
}

TEST(CombineTest, EqualMeshesMergeIntoWorldSpace) {
  RVM_3dScene scene;
  AddTriangle(scene, "A", {0, 0, 0}, 1);
  AddTriangle(scene, "B", {10, 0, 0}, 1);
  AddTriangle(scene, "Odd", {0, 10, 0}, 0.5f);
  AddTriangle(scene, "Mirror", {20, 0, 0}, 1, -1);
  EXPECT_EQ(RVM_3dScene::CombineMeshes(scene), 2);
  ASSERT_EQ(scene.GetMeshCount(), 2);
  RVM_Mesh* merged = scene.FindMesh("A", 0);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->vertexCount, 9);
  EXPECT_EQ(merged->faceCount, 3);
  // The base's node lives on as a helper.
  EXPECT_EQ(scene.GetHelperCount(), 1);
  merged->LockBuffers(D3DLOCK_READONLY);
  EXPECT_VEC3_NEAR(*merged->Position(4), 11, 0, 0, 0);
  EXPECT_VEC3_NEAR(*merged->Position(7), 19, 0, 0, 0);
  EXPECT_EQ(merged->Face(1)[0], 3);
  // The mirrored triangle's winding is reversed, so it still faces +z.
  const uint16_t* mirrored = merged->Face(2);
  Vec3 a = *merged->Position(mirrored[0]), b = *merged->Position(mirrored[1]), c = *merged->Position(mirrored[2]);
  EXPECT_GT(Cross(b - a, c - a).z, 0);
  EXPECT_FLOAT_EQ(merged->TexCoords(8)[1], 1);
  merged->UnlockBuffers();
  EXPECT_VEC3_NEAR(merged->extraScale, 1, 1, 1, 0);
  EXPECT_FLOAT_EQ(merged->boxMax.x, 20);

  // The odd one keeps its geometry; its transform moved into its offset matrix.
  RVM_Mesh* odd = scene.FindMesh("Odd", 0);
  EXPECT_FLOAT_EQ(odd->offsetMatrix.m42, 10);
  EXPECT_VEC3_NEAR(odd->extraScale, 1, 1, 1, 0);
  odd->Animate(0, 1, 1);
  RVM_Matrix full = odd->offsetMatrix * odd->worldMatrix;
  EXPECT_VEC3_NEAR(TransformCoord(full, {1, 0, 0}), 1, 10, 0, 1e-6f);
}

TEST(CombineTest, AMirroredLoneMeshStaysMirrored) {
  RVM_3dScene scene;
  AddTriangle(scene, "Mirror", {5, 0, 0}, 1, -1);
  EXPECT_EQ(RVM_3dScene::CombineMeshes(scene), 0);
  RVM_Mesh* mesh = scene.GetMeshAt(0);
  EXPECT_VEC3_NEAR(mesh->extraScale, -1, 1, 1, 0);
  mesh->Animate(0, 1, 1);
  RVM_Matrix full = mesh->offsetMatrix * mesh->worldMatrix;
  EXPECT_VEC3_NEAR(TransformCoord(full, {1, 0, 0}), 4, 0, 0, 1e-6f);
}

TEST(CombineTest, MergingStopsBeforeTheVertexLimit) {
  RVM_3dScene scene;
  AddTriangle(scene, "Big1", {0, 0, 0}, 1, 1, 40000);
  AddTriangle(scene, "Big2", {1, 0, 0}, 1, 1, 40000);
  AddTriangle(scene, "Big3", {2, 0, 0}, 1, 1, 20000);
  // Big1 takes Big3 (60000 vertices); Big2 stays alone.
  EXPECT_EQ(RVM_3dScene::CombineMeshes(scene), 1);
  EXPECT_EQ(scene.FindMesh("Big1", 0)->vertexCount, 60000);
  EXPECT_EQ(scene.FindMesh("Big2", 0)->vertexCount, 40000);
}
}  // namespace
