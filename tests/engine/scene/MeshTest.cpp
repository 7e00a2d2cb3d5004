// Meshes: the vertex layout of formats, skinned vertex positions at one pose, ray and
// segment tests, material time and the accessors' messages.
#include <gtest/gtest.h>

#include "engine/scene/RVM_Mesh.h"
#include "SceneTestSupport.h"

namespace {
// Offsets are in bytes and follow the fixed order of a Direct3D vertex: position, blend data,
// normal, diffuse, texture. The fourth row adds up as 12 + 12 + 4 + 8 = 36, with the diffuse
// colour at 24 and the texture at 28.
TEST(VertexLayoutTest, OffsetsOfFormats) {
  struct Case {
    uint32_t format;
    // The offset of a part that a format lacks is where that part would have begun, so it may
    // equal the next part's offset or the vertex size. An offset alone does not tell whether the
    // part exists. With LASTBETA_UBYTE4 the last slot holds the bone indices: four slots store
    // three weights, and one slot stores none, which is why both offsets are 12 in the third row.
    int size, slots, weights, bones, normal, texture, diffuse, sets;
  } cases[] = {
      {D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4, 28, 4, 12, 24, 28, 28, 28, 0},
      {D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1, 48, 4, 12, 24, 28, 40, 40, 1},
      {D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, 28, 1, 12, 12, 16, 28, 28, 0},
      {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36, 0, 12, 12, 12, 28, 24, 1},
      {D3DFVF_XYZ | D3DFVF_TEX1 | (1u << 16), 24, 0, 12, 12, 12, 12, 12, 1},
  };
  for (const Case& c : cases) {
    RVM_VertexListBase layout;
    layout.SetFormat(c.format);
    EXPECT_EQ(layout.vertexSize, c.size) << std::hex << c.format;
    EXPECT_EQ(layout.boneSlots, c.slots) << std::hex << c.format;
    EXPECT_EQ(layout.weightsOffset, c.weights) << std::hex << c.format;
    EXPECT_EQ(layout.boneIndexOffset, c.bones) << std::hex << c.format;
    EXPECT_EQ(layout.normalOffset, c.normal) << std::hex << c.format;
    EXPECT_EQ(layout.textureOffset, c.texture) << std::hex << c.format;
    EXPECT_EQ(layout.diffuseOffset, c.diffuse) << std::hex << c.format;
    EXPECT_EQ(layout.textureSetCount, c.sets) << std::hex << c.format;
    // Checks the expected size itself against D3DX, so a wrong number in the table cannot pass
    // together with the same mistake in SetFormat.
    EXPECT_EQ(static_cast<int>(D3DXGetFVFVertexSize(c.format)), c.size) << std::hex << c.format;
  }
}

TEST(SkinTest, VertexPositionsAtOnePose) {
  RVM_3dScene scene;
  BuildSkinnedScene(scene);
  PoseSkinnedScene(scene);
  RVM_Mesh* mesh = scene.FindMesh("Body", 0);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->blendMode, 1);
  // The vertices can be read only while the buffer is locked, so the lock spans the whole loop.
  mesh->LockVertexBuffer(D3DLOCK_READONLY);
  struct Case {
    int vertex;
    Vec3 expected;
  } cases[] = {
      // Lower hangs 5 above Upper: 0.25 x (1, 0, 15) on Upper + 0.75 x (0, 1, 15) on Lower.
      {0, {0.25f, 0.75f, 15}},
      // Weight 1 on Upper leaves nothing to Lower.
      {1, {0, 1, 10}},
      // Bone 0 takes the mesh's own (identity) matrix.
      {2, {2, 2, 2}},
      // Lower alone: (0, 0, 6) bound 5 below it turns about z and sits 10 + 5 + 1 up.
      {3, {0, 0, 16}},
  };
  for (const Case& c : cases) {
    // The buffer holds the unposed position; the pose comes in only through the matrix that
    // GetSkinMatrix blends for this vertex.
    Vec3 p = TransformCoord(mesh->GetSkinMatrix(c.vertex), *mesh->Position(c.vertex));
    EXPECT_VEC3_NEAR(p, c.expected.x, c.expected.y, c.expected.z, 1e-5f) << c.vertex;
  }
  mesh->UnlockVertexBuffer();
}

TEST(MeshTest, RayTestFindsTheNearestFaceInFront) {
  RVM_Mesh mesh;
  mesh.CreateDeviceMesh(nullptr, 2, 6, 1, D3DFVF_XYZ | D3DFVF_NORMAL, false, 0, true, false);
  mesh.LockBuffers(0);
  // The far triangle at z = 5 comes first in the list and the near one at z = 2 second, so a test
  // that stopped at the first hit would answer 5.
  const Vec3 positions[6] = {{-1, -1, 5}, {1, -1, 5}, {0, 1, 5}, {-1, -1, 2}, {1, -1, 2}, {0, 1, 2}};
  for (int n = 0; n < 6; ++n) *mesh.Position(n) = positions[n];
  const uint16_t faces[6] = {0, 1, 2, 3, 4, 5};
  // Copies both faces in one go, which works because faces lie one after another as three 16-bit
  // indices each.
  std::copy_n(faces, 6, mesh.Face(0));
  mesh.UnlockBuffers();
  // Must follow the filling of the positions: the ray test turns away rays that miss the bounding
  // sphere before it looks at faces.
  mesh.CalcBounds();
  mesh.clipMode = 3;
  EXPECT_FLOAT_EQ(mesh.IntersectRay({0, 0, 0}, {0, 0, 1}), 2);
  // Direction not normalised: the distance is the ray parameter.
  EXPECT_FLOAT_EQ(mesh.IntersectRay({0, 0, 0}, {0, 0, 2}), 1);
  // Both faces behind the origin.
  EXPECT_FLOAT_EQ(mesh.IntersectRay({0, 0, 10}, {0, 0, 1}), -1);
  // Outside the sphere.
  EXPECT_FLOAT_EQ(mesh.IntersectRay({50, 0, 0}, {0, 0, 1}), -1);
  // The mesh moved by its world matrix.
  mesh.basePosition = {0, 0, 1};
  // A new basePosition takes effect only once the matrix is worked out again. The ray is given in
  // world space, so the distance grows from 2 to 3.
  mesh.UpdateMatrix();
  EXPECT_FLOAT_EQ(mesh.IntersectRay({0, 0, 0}, {0, 0, 1}), 3);
}

TEST(MeshTest, SegmentsAgainstTheBox) {
  RVM_ClipObject box;
  box.SetBox({-1, -1, -1}, {1, 1, 1});
  box.clipMode = 2;
  float parameter = -1, distance = -1;
  // The segment is 6 long and enters the box at x = -1, that is 2 along it, hence 2 / 6 = 1/3.
  EXPECT_EQ(box.IntersectSegment({-3, 0, 0}, {3, 0, 0}, 0, nullptr, &parameter), 1);
  EXPECT_FLOAT_EQ(parameter, 1.0f / 3);
  EXPECT_EQ(box.HitsSegment({0, -3, 0}, {0, 3, 0}), 1);
  // Wholly inside: no face crossed.
  EXPECT_EQ(box.HitsSegment({-0.5f, 0, 0}, {0.5f, 0, 0}), 0);
  // A miss reports its measure plus the tolerance.
  EXPECT_EQ(box.IntersectSegment({-3, 2, 0}, {3, 2, 0}, 0.5f, &distance, nullptr), 0);
  // 1 is the full gap between the segment at y = 2 and the side at y = 1; the tolerance of 0.5
  // does not shorten it.
  EXPECT_FLOAT_EQ(distance, 1.0f);
  box.clipMode = 1;
  // The same segment hit under clipMode 2, so the mode decides as well as the corners.
  EXPECT_EQ(box.HitsSegment({0, -3, 0}, {0, 3, 0}), 0);
}

TEST(MeshTest, MaterialTimeWrapsNegativeTimes) {
  RVM_Mesh mesh;
  mesh.AllocMaterials(1);
  BezierSpline<float>& track = mesh.materials[0].transparencyTrack;
  track.interpolation = 0;
  track.Resize(2);
  track.GetKey(0) = {0, 0.0f, 0, 0};
  track.GetKey(1) = {2, 1.0f, 0, 0};
  mesh.SetDoLoop(1);
  mesh.SetLoopLength(2);
  // -0.5 wraps to 1.5 in the loop of 2 s, and on the straight track from 0 at 0 s to 1 at 2 s that
  // gives 0.75.
  mesh.SetMaterialTime(-0.5);
  EXPECT_FLOAT_EQ(mesh.materials[0].transparency, 0.75f);
}

TEST(MeshTest, MaterialTimeAdvancesTheTexturesFramesAndTracks) {
  RVM_Mesh mesh;
  mesh.AllocMaterials(1);
  RVM_Texture& texture = *mesh.GetTexture(0);
  texture.AllocSequence(4);
  texture.SetSequence(0.0f, 0.2f, 0);
  auto& offset = texture.GetMapInfo(0).animation.tracks[RVM_TextureAnimation::kOffsetU];
  offset.interpolation = 0;
  offset.Resize(2);
  offset.GetKey(0) = {0, 0.0f, 0, 0};
  offset.GetKey(1) = {1, 0.5f, 0, 0};
  mesh.SetDoLoop(1);
  mesh.SetLoopLength(2);
  // 2.5 s wraps to 0.5 s: frame 2 of the 0.2 s frames, the offset at its end.
  mesh.Animate(2.5, 0, 1);
  // Frame 2 because 0.5 / 0.2 = 2.5 is cut to 2. The offset is halfway along its track of 1 s,
  // between 0 and 0.5, so 0.25.
  EXPECT_FLOAT_EQ(texture.GetTime(), 0.5f);
  EXPECT_EQ(texture.GetCurrentFrame(), 2);
  EXPECT_FLOAT_EQ(texture.GetMapInfo(0).animation.values[RVM_TextureAnimation::kOffsetU], 0.25f);
}

TEST(MeshTest, AccessorsWarnOrFail) {
  RVM_Mesh mesh;
  mesh.AllocMaterials(2);
  RVM_Material material;
  // Index 2 is one past the last of two materials. GetTexture answers null and SetMaterial 0,
  // while MaterialAt throws.
  EXPECT_EQ(mesh.GetTexture(2), nullptr);
  EXPECT_EQ(mesh.SetMaterial(2, material), 0);
  EXPECT_EQ(mesh.SetMaterial(1, material), 1);
  // -1 marks the cached answer as unknown. SetMaterial sets it so that the next IsTransparent
  // looks at the materials again.
  EXPECT_EQ(mesh.transparency, -1);
  EXPECT_THROW(mesh.MaterialAt(2), RVM_Error);
  EXPECT_EQ(mesh.SetBoneObject(0, nullptr), 0);
  EXPECT_EQ(mesh.GetBoneObject(0), nullptr);
}

TEST(MeshTest, TransparencyFollowsMaterialsAndFading) {
  RVM_Mesh mesh;
  mesh.AllocMaterials(1);
  EXPECT_EQ(mesh.IsTransparent(), 0);
  // Writing to the material directly leaves the cached answer in place; a change has to go through
  // SetMaterial to be noticed.
  mesh.materials[0].transparent = 1;
  EXPECT_EQ(mesh.IsTransparent(), 0);  // cached
  RVM_Material glass;
  glass.transparent = 1;
  mesh.SetMaterial(0, glass);
  EXPECT_EQ(mesh.IsTransparent(), 1);
  // A fading mesh is transparent while it fades, and opaque again after.
  RVM_Mesh fading;
  fading.AllocMaterials(1);
  fading.visibility = 0.5f;
  EXPECT_EQ(fading.IsTransparent(), 1);
  // Visibility is looked at on each call and not cached, so no reset is needed here.
  fading.visibility = 1;
  EXPECT_EQ(fading.IsTransparent(), 0);
}

TEST(MeshTest, ClonesShareTheDeviceMesh) {
  RVM_3dScene scene;
  BuildSkinnedScene(scene);
  RVM_Mesh* source = scene.FindMesh("Body", 0);
  int slot = scene.meshes.Add();
  RVM_Mesh* clone = scene.meshes.GetSlot(slot);
  clone->SetObjectName("Body2");
  clone->cloneSource = "Body";
  clone->visible = 0;
  clone->basePosition = {5, 0, 0};
  // The clone takes over the source's device mesh but keeps its own name, visibility and position,
  // and it gets no materials of its own.
  scene.ResolveClones();
  EXPECT_EQ(clone->deviceMesh, source->deviceMesh);
  EXPECT_STREQ(clone->objectName.CStr(), "Body2");
  EXPECT_EQ(clone->visible, 0);
  EXPECT_VEC3_NEAR(clone->basePosition, 5, 0, 0, 0);
  EXPECT_EQ(clone->materialCount, 0);
  // Source and clone hold one reference each. Deleting the clone gives back only its own, so the
  // source keeps its mesh.
  EXPECT_EQ(RVM_SceneMeshManager().GetRefCount(source->resourceId), 2);
  scene.DeleteMesh(slot);
  EXPECT_EQ(RVM_SceneMeshManager().GetRefCount(source->resourceId), 1);

  RVM_3dScene broken;
  RVM_Mesh* orphan = broken.meshes.GetSlot(broken.meshes.Add());
  orphan->cloneSource = "Nowhere";
  EXPECT_THROW(broken.ResolveClones(), RVM_Error);
}
}  // namespace
