// Whole scenes: lookups by name, picking and segment tests, extents and distances, and the
// whole-scene edits.
#include <gtest/gtest.h>

#include "SceneTestSupport.h"

namespace {
// Builds a 2 by 2 square in the plane of the given z, centred on the z axis, from two faces that
// share the diagonal 1-2 and wind the same way.
RVM_Mesh* AddQuad(RVM_3dScene& scene, const char* name, float z) {
  RVM_Mesh* mesh = scene.meshes.GetSlot(scene.meshes.Add());
  mesh->SetObjectName(name);
  mesh->CreateDeviceMesh(nullptr, 2, 4, 1, D3DFVF_XYZ | D3DFVF_NORMAL, false, 0, true, false);
  mesh->LockBuffers(0);
  const Vec3 corners[4] = {{-1, -1, z}, {1, -1, z}, {-1, 1, z}, {1, 1, z}};
  for (int n = 0; n < 4; ++n) *mesh->Position(n) = corners[n];
  const uint16_t faces[6] = {0, 1, 2, 2, 1, 3};
  std::copy_n(faces, 6, mesh->Face(0));
  mesh->UnlockBuffers();
  mesh->CalcBounds();
  // Segment tests need a clip mode other than 0, so a quad left at 0 would be missed by every
  // segment.
  mesh->clipMode = 3;
  return mesh;
}

TEST(SceneLookupTest, NamesAreSearchedMeshesFirst) {
  RVM_3dScene scene;
  RVM_Mesh* mesh = AddQuad(scene, "Door", 0);
  RVM_3dObject* helper = scene.helpers.GetSlot(scene.helpers.Add());
  helper->SetObjectName("Door");
  RVM_3dObject* hinge = scene.helpers.GetSlot(scene.helpers.Add());
  hinge->SetObjectName("Hinge");
  // The flag here asks for an exact match of case: "hinge" finds "Hinge" only with 0. FindMesh
  // uses its flag differently: 1 accepts a prefix in any case, 0 wants the whole name.
  EXPECT_EQ(scene.GetObjectByName("Door", 1), mesh);
  EXPECT_EQ(scene.GetObjectByName("hinge", 1), nullptr);
  EXPECT_EQ(scene.GetObjectByName("hinge", 0), hinge);
  EXPECT_EQ(scene.FindMesh("do", 1), mesh);
  EXPECT_EQ(scene.FindMesh("do", 0), nullptr);
  EXPECT_EQ(scene.GetRootObject(), mesh);
  // With no camera in the scene, asking for one throws, while choosing one just returns 0.
  EXPECT_THROW(scene.GetCamera(0), RVM_Error);
  EXPECT_EQ(scene.SetActiveCamera(0), 0);
}

TEST(SceneLookupTest, ACameraWithoutATargetNameKeepsItsParent) {
  RVM_3dScene scene;
  RVM_3dObject* rig = scene.helpers.GetSlot(scene.helpers.Add());
  rig->SetObjectName("Rig");
  RVM_Camera* camera = scene.cameras.GetSlot(scene.cameras.Add());
  camera->parentName = "Rig";
  // Linking turns names into pointers, so it must follow the naming. The scene is passed twice
  // because the objects and their parents are in the same scene.
  RVM_3dScene::LinkHierarchy(scene, scene);
  EXPECT_EQ(camera->parent, rig);
  EXPECT_EQ(camera->target, nullptr);
}

TEST(ScenePickTest, TheNearestMeshWins) {
  RVM_3dScene scene;
  AddQuad(scene, "Far", 8);
  AddQuad(scene, "Near", 3);
  AddQuad(scene, "Hidden", 1)->visible = 0;
  scene.Animate(0, 1, 1);
  // Starts as true so that the check below proves the call wrote it. Without a prefix it comes
  // back false even on a hit: it reports a name match, not a hit.
  bool found = true;
  EXPECT_FLOAT_EQ(scene.IntersectRay({0, 0, 0}, {0, 0, 1}, nullptr, &found), 3);
  EXPECT_FALSE(found);
  // With a prefix, hidden meshes count too.
  EXPECT_FLOAT_EQ(scene.IntersectRay({0, 0, 0}, {0, 0, 1}, "hid", &found), 1);
  EXPECT_TRUE(found);
  EXPECT_FLOAT_EQ(scene.IntersectRay({0, 0, 0}, {0, 0, 1}, "Nothing", &found), -1);
  EXPECT_FALSE(found);
  // The scene node moves the whole scene.
  scene.worldMatrix.SetTranslation(0, 0, 10);
  // The distance is 3 + 10, and the new matrix counts at once, without another Animate.
  EXPECT_FLOAT_EQ(scene.IntersectRay({0, 0, 0}, {0, 0, 1}, nullptr, &found), 13);
}

TEST(ScenePickTest, SegmentsMeshByMeshOrAgainstTheSceneBox) {
  RVM_3dScene scene;
  RVM_Mesh* quad = AddQuad(scene, "Wall", 0);
  // The flat quad has a box of no depth, so it is given some by hand.
  quad->boxMin.z = -0.5f;
  quad->boxMax.z = 0.5f;
  scene.Animate(0, 1, 1);
  EXPECT_EQ(scene.HitsSegment({0, 0, -5}, {0, 0, 5}), 1);
  EXPECT_EQ(scene.HitsSegment({5, 0, -5}, {5, 0, 5}), 0);
  // A skinned mesh of the importer has clip mode 0 and never reports a hit.
  quad->clipMode = 0;
  EXPECT_EQ(scene.HitsSegment({0, 0, -5}, {0, 0, 5}), 0);
  // With a clip mode of its own the scene tests its box.
  scene.clipMode = 2;
  // The wall is still at clip mode 0, so a hit can come only from the scene's own box.
  scene.SetBox({-2, -2, -2}, {2, 2, 2});
  EXPECT_EQ(scene.HitsSegment({0, 0, -5}, {0, 0, 5}), 1);
}

TEST(ScenePickTest, MissDistancesComeBackInWorldUnits) {
  RVM_3dScene scene;
  scene.SetBox({-1, -1, -1}, {1, 1, 1});
  scene.worldMatrix.SetScaling(2);
  float distance = 0;
  // In scene space the segment passes 1 above the box (y = 2 against 1).
  EXPECT_FLOAT_EQ(scene.IntersectRay({-10, 4, 0}, {10, 4, 0}, 0.0f, &distance), -1);
  // World y = 4 is 2 in scene space, a miss by 1 there, and the scale of 2 makes that 2 in the
  // world.
  EXPECT_FLOAT_EQ(distance, 2);
  // A hit is returned as a fraction of the segment: the box starts at world x = -2, which is 8 of
  // 20 units along, or 0.4. The distance pointer may be null.
  EXPECT_FLOAT_EQ(scene.IntersectRay({-10, 0, 0}, {10, 0, 0}, 0.0f, static_cast<float*>(nullptr)), 0.4f);
}

TEST(SceneExtentTest, BoundsExtentAndDistance) {
  RVM_3dScene scene;
  AddQuad(scene, "A", 0);
  RVM_3dObject* marker = scene.helpers.GetSlot(scene.helpers.Add());
  marker->basePosition = {0, 0, 4};
  RVM_Camera* camera = scene.cameras.GetSlot(scene.cameras.Add());
  camera->basePosition = {0, 0, -6};
  scene.Animate(0, 1, 1);
  scene.CalcBounds();
  EXPECT_VEC3_NEAR(scene.boxMin, -1, -1, 0, 0);
  // The helper at z = 4 stretches the box, but the camera at z = -6 does not. GetExtent below
  // counts both, so z runs from -6 to 4 with its centre at -1.
  EXPECT_VEC3_NEAR(scene.boxMax, 1, 1, 4, 0);
  EXPECT_VEC3_NEAR(scene.centre, 0, 0, 2, 0);
  Vec3 centre;
  float radius = scene.GetExtent(centre);
  EXPECT_VEC3_NEAR(centre, 0, 0, -1, 0);
  EXPECT_NEAR(radius, Length(Vec3{2, 2, 10}) / 2, 1e-5f);
  EXPECT_EQ(scene.DistanceTo(scene.centre), 0);
  // Beyond the box on x by 9: the box measure wins over the sphere's.
  EXPECT_NEAR(scene.DistanceTo({10, 0, 2}), 9, 1e-5f);
  RVM_3dScene empty;
  EXPECT_EQ(empty.GetExtent(centre), 1);
}

TEST(SceneEditTest, WholeSceneMovesScalesAndTurns) {
  RVM_3dScene scene;
  BuildSkinnedScene(scene);
  RVM_3dObject* upper = scene.GetObjectByName("Upper", 1);
  RVM_3dObject* lower = scene.GetObjectByName("Lower", 1);
  scene.Translate(1, 0, 0);
  EXPECT_VEC3_NEAR(upper->basePosition, 1, 0, 0, 0);
  // Children move with their parents.
  EXPECT_VEC3_NEAR(lower->basePosition, 0, 0, 5, 0);
  scene.Scale(2, 2, 2);
  EXPECT_VEC3_NEAR(upper->basePosition, 2, 0, 0, 0);
  scene.Rotate({0, 0, 1}, 1.5707963f);
  EXPECT_VEC3_NEAR(upper->basePosition, 0, 2, 0, 1e-5f);
  // Edits that change nothing must leave the flag alone, so it is cleared first and checked after
  // all three.
  upper->changed = 0;
  scene.Translate(0, 0, 0);
  scene.Scale(1, 1, 1);
  scene.Rotate({0, 0, 1}, 0);
  EXPECT_EQ(upper->changed, 0);
  RVM_Mesh* body = scene.FindMesh("Body", 0);
  scene.ScaleBones(2, 2, 2);
  // S x bone matrix: the axes grow, the bone's place stays.
  const RVM_BoneInfo* bone = body->bones.GetAt(2);
  EXPECT_NEAR(Length(Vec3{bone->boneMatrix.m11, bone->boneMatrix.m12, bone->boneMatrix.m13}), 2, 1e-5f);
  // Scaling from the left multiplies the three axis rows and leaves the fourth row, the
  // translation of -5 set when the bone was bound.
  EXPECT_FLOAT_EQ(bone->boneMatrix.m43, -5);
  EXPECT_NEAR(Length(Vec3{bone->offsetMatrix.m11, bone->offsetMatrix.m12, bone->offsetMatrix.m13}), 2, 1e-5f);
}
}  // namespace
