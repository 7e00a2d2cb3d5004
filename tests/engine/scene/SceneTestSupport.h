#pragma once
// Small builders shared by the scene tests.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/File.h"
#include "engine/scene/RVM_3dObject.h"

// A position key; kind 0 holds the value, the others blend with the tangents.
inline RVM_PosKey PosKey(float time, Vec3 value, uint16_t kind = 0, Vec3 in = {}, Vec3 out = {}) {
  RVM_PosKey key;
  key.time = time;
  key.kind = kind;
  key.data.value = value;
  key.data.inTangent = in;
  key.data.outTangent = out;
  return key;
}

inline RVM_RotKey RotKey(float time, Vec3 axis, float angle, uint16_t kind) {
  RVM_RotKey key;
  key.time = time;
  key.kind = kind;
  key.data.axis = axis;
  key.data.angle = angle;
  return key;
}

inline ::testing::AssertionResult Vec3Near(Vec3 v, float x, float y, float z, float tolerance) {
  if (std::fabs(v.x - x) <= tolerance && std::fabs(v.y - y) <= tolerance && std::fabs(v.z - z) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") is not (" << x << ", " << y
                                       << ", " << z << ")";
}
#define EXPECT_VEC3_NEAR(v, ex, ey, ez, tolerance) EXPECT_TRUE(Vec3Near((v), (ex), (ey), (ez), (tolerance)))

// Quaternions q and -q are one rotation.
inline void ExpectSameRotation(const RVM_Quaternion& a, const RVM_Quaternion& b, float tolerance = 1e-5f) {
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance) << a.x << " " << a.y << " " << a.z << " " << a.w << " vs " << b.x
                                               << " " << b.y << " " << b.z << " " << b.w;
}

// A memory file holding what write puts into it, positioned at its start.
template <class Write>
void WriteToMemory(File& file, Write write) {
  file.CreateInMemory(0);
  write(file);
  file.Seek(0);
}

// A memory file holding these bytes.
inline void MemoryFileOf(File& file, const std::string& bytes) {
  file.CreateInMemory(0);
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  file.Seek(0);
}

inline std::string BytesOf(File& file) {
  return std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetCurrentSize()));
}

#include "engine/scene/RVM_3dScene.h"

// A scene of one skinned triangle strip (two triangles) on three bones: "Root" (number 0,
// which always takes the mesh's own matrix), "Upper" bound at the origin and "Lower" bound
// at (0, 0, 5). Vertex 0 hangs on Upper and Lower with weights 0.25 and 0.75, vertex 1 on
// Upper alone, vertex 2 on bone 0, vertex 3 on Lower alone.
inline constexpr uint32_t kSkinFormat = D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1;

inline void BuildSkinnedScene(RVM_3dScene& scene) {
  int upperSlot = scene.helpers.Add();
  RVM_3dObject* upper = scene.helpers.GetSlot(upperSlot);
  upper->SetObjectName("Upper");
  upper->kind = RVM_OBJ_BONE;
  int lowerSlot = scene.helpers.Add();
  RVM_3dObject* lower = scene.helpers.GetSlot(lowerSlot);
  lower->SetObjectName("Lower");
  lower->parentName = "Upper";
  lower->kind = RVM_OBJ_BONE;
  lower->basePosition = {0, 0, 5};

  RVM_Mesh* mesh = scene.meshes.GetSlot(scene.meshes.Add());
  mesh->SetObjectName("Body");
  mesh->CreateDeviceMesh(nullptr, 2, 4, 1, kSkinFormat, false, 3, true, false);
  const char* names[3] = {"Root", "Upper", "Lower"};
  for (int i = 0; i < 3; ++i) {
    RVM_BoneInfo bone;
    bone.name = names[i];
    if (i == 2) bone.boneMatrix.SetTranslation(0, 0, -5);
    mesh->AddBone(bone);
  }
  mesh->LockBuffers(0);
  const Vec3 positions[4] = {{1, 0, 5}, {0, 1, 0}, {2, 2, 2}, {0, 0, 6}};
  const float weights[4] = {0.25f, 1.0f, 1.0f, 0.0f};
  const uint8_t bones[4][4] = {{1, 2, 0, 0}, {1, 2, 0, 0}, {0, 0, 0, 0}, {1, 2, 0, 0}};
  for (int n = 0; n < 4; ++n) {
    *mesh->Position(n) = positions[n];
    *mesh->Normal(n) = {0, 0, 1};
    mesh->TexCoords(n)[0] = 0.25f * n;
    mesh->TexCoords(n)[1] = 1 - 0.25f * n;
    mesh->Weights(n)[0] = weights[n];
    std::copy_n(bones[n], 4, mesh->BoneNumbers(n));
  }
  const uint16_t faces[6] = {0, 1, 2, 2, 1, 3};
  std::copy_n(faces, 6, mesh->Face(0));
  *mesh->Attribute(0) = 0;
  *mesh->Attribute(1) = 0;
  mesh->UnlockBuffers();
  mesh->Optimize();
  mesh->CalcBounds();
  RVM_3dScene::LinkHierarchy(scene, scene);
}

// The pose: Upper moved to (0, 0, 10), Lower turned by 90 degrees about z.
inline void PoseSkinnedScene(RVM_3dScene& scene) {
  RVM_3dObject* upper = scene.GetObjectByName("Upper", 1);
  RVM_3dObject* lower = scene.GetObjectByName("Lower", 1);
  upper->basePosition = {0, 0, 10};
  lower->rotationAxis = {0, 0, 1};
  lower->rotationAngle = 1.5707963f;
  upper->changed = lower->changed = 1;
  scene.Animate(0, 1, 1);
}
