// Scene files: a scene written and read back is equal; every older version the reader
// accepts, from files this test writes in that version's layout; files that are bad.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/scene/RVM_SceneFile.h"
#include "engine/scene/RVM_SceneReading.h"
#include "SceneTestSupport.h"
#include "TestSupport.h"

namespace {
// --- a scene with one of everything --------------------------------------------------------

void BuildFullScene(RVM_3dScene& scene) {
  // The skinned scene supplies the Body mesh and the helpers Upper and Lower that later lines
  // refer to by name. The values set below are picked to be recognised again, and
  // WrittenAndReadBackIsEqual repeats many of them as numbers, so the two have to change together.
  BuildSkinnedScene(scene);
  scene.SetObjectName("Full");
  scene.clipMode = 3;
  scene.radius = 99;
  scene.centre = {1, 2, 3};
  scene.boxMin = {-4, -5, -6};
  scene.boxMax = {4, 5, 6};
  scene.ambientColour = 0xFF102030u;
  scene.backgroundColour = 0xFF405060u;
  scene.settings.mirrorSwitch = 1;
  scene.settings.reserved = 77;
  scene.settings.helperMarkers = -1;
  scene.settings.fog.mode = 3;
  scene.settings.fog.density = 0.25f;
  scene.settings.reserved2 = 5;

  RVM_Mesh* body = scene.FindMesh("Body", 0);
  body->materials[0].diffuse = {0.5f, 0.25f, 1, 1};
  body->materials[0].effectFileName = "shader\\skin.fx";
  body->materials[0].scalarPresent[2] = 1;
  body->materials[0].scalarParameters[2] = 0.5f;
  // Two stages are filled, each with its own map type, and the light map uses the second set of
  // texture coordinates. Stage 2 stays unused and has to read back as eNone.
  RVM_Texture& skin = body->textures[0];
  skin.SetStageFileName(0, "skin.png");
  skin.GetMapInfo(0).mapType = eDiffuseMap;
  skin.GetMapInfo(0).mirrorV = 1;
  skin.SetStageFileName(1, "skin_light.png");
  skin.GetMapInfo(1).mapType = eLightMap;
  skin.GetMapInfo(1).texCoordIndex = 1;
  skin.GetMapInfo(1).amount = 0.25f;
  body->AddPosKey(PosKey(0, {0, 0, 0}, 0));
  body->AddPosKey(PosKey(1, {0, 0, 1}, 0));

  // A transparent mesh before an opaque one: loading puts the opaque one first.
  RVM_Mesh* glass = scene.meshes.GetSlot(scene.meshes.Add());
  glass->SetObjectName("Glass");
  glass->CreateDeviceMesh(nullptr, 1, 3, 1, D3DFVF_XYZ | D3DFVF_NORMAL, false, 0, true, false);
  glass->materials[0].transparent = 1;
  // The pointers from Position and Face are used between lock and unlock.
  glass->LockBuffers(0);
  *glass->Position(1) = {1, 0, 0};
  *glass->Position(2) = {0, 1, 0};
  glass->Face(0)[1] = 1;
  glass->Face(0)[2] = 2;
  glass->UnlockBuffers();
  // Rock has no vertices and no faces, so the file also carries an empty geometry. It is opaque
  // and is added after Glass: the order Body, Glass, Rock has to become Body, Rock, Glass on
  // loading.
  RVM_Mesh* rock = scene.meshes.GetSlot(scene.meshes.Add());
  rock->SetObjectName("Rock");
  rock->CreateDeviceMesh(nullptr, 0, 0, 1, D3DFVF_XYZ | D3DFVF_NORMAL, false, 0, true, false);

  RVM_Camera* camera = scene.cameras.GetSlot(scene.cameras.Add());
  camera->SetObjectName("Eye");
  // The target is stored as a name and becomes a pointer to the helper Upper when the scene is
  // loaded.
  camera->targetName = "Upper";
  camera->fieldOfView = 1.1f;
  RVM_Light* light = scene.lights.GetSlot(scene.lights.Add());
  const float white[4] = {1, 1, 1, 1};
  light->SetObjectName("Sun");
  light->SetPoint(white, white, white, 1, 0.5f);
  light->enabled = 0;
}

RTX_SceneInfo Header() {
  RTX_SceneInfo info;
  // The first frame divided by the speed is the time at which a loaded scene is first evaluated,
  // here 10 / 25 = 0.4 s.
  info.frameSpeed = 25;
  info.firstFrame = 10;
  info.lastFrame = 60;
  info.soundFile = "sounds\\door.wav";
  info.scriptFile = "scripts\\door.txt";
  return info;
}

template <class Check>
void ForEachRead(const std::string& bytes, int flags, Check check) {
  // Reads the bytes once into a new scene and calls check while scene, info and file are still
  // alive, so a check must not keep pointers into them. A failed ASSERT inside a check leaves just
  // that check, not the test that called it.
  File file;
  MemoryFileOf(file, bytes);
  RVM_3dScene scene;
  RTX_SceneInfo info;
  RVM_ReadSceneFile(scene, file, nullptr, flags, &info);
  check(scene, info, file);
}

TEST(SceneFileTest, WrittenAndReadBackIsEqual) {
  RVM_3dScene scene;
  BuildFullScene(scene);
  File file;
  WriteToMemory(file, [&](File& f) { RVM_WriteSceneFile(scene, f, Header()); });
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(file.GetBuffer()), 4), "3SCn");

  ForEachRead(BytesOf(file), 0, [&](RVM_3dScene& read, RTX_SceneInfo& info, File& f) {
    // The reader has to end exactly at the end of the data. A field read too short or too long
    // would show here even if the values happened to look right.
    EXPECT_EQ(f.GetPosition(), f.GetCurrentSize());
    EXPECT_FLOAT_EQ(info.frameSpeed, 25);
    EXPECT_STREQ(info.scriptFile.CStr(), "scripts\\door.txt");
    ASSERT_EQ(read.GetMeshCount(), 3);
    ASSERT_EQ(read.GetHelperCount(), 2);
    ASSERT_EQ(read.GetCameraCount(), 1);
    ASSERT_EQ(read.GetLightCount(), 1);
    EXPECT_EQ(read.clipMode, 3);
    EXPECT_FLOAT_EQ(read.radius, 99);
    EXPECT_EQ(read.ambientColour, 0xFF102030u);
    EXPECT_EQ(read.backgroundColour, 0xFF405060u);
    EXPECT_EQ(read.environmentTexture, nullptr);
    EXPECT_EQ(read.settings.mirrorSwitch, 1);
    EXPECT_EQ(read.settings.reserved, 77);
    EXPECT_EQ(read.settings.helperMarkers, -1);
    EXPECT_EQ(read.settings.fog.mode, 3);
    EXPECT_FLOAT_EQ(read.settings.fog.density, 0.25f);
    EXPECT_EQ(read.settings.reserved2, 5);
    // Opaque first.
    EXPECT_STREQ(read.GetMeshAt(0)->objectName.CStr(), "Body");
    EXPECT_STREQ(read.GetMeshAt(1)->objectName.CStr(), "Rock");
    EXPECT_STREQ(read.GetMeshAt(2)->objectName.CStr(), "Glass");
    // The count is also the index of the first transparent mesh: 0 and 1 are opaque, 2 is Glass.
    EXPECT_EQ(read.opaqueMeshCount, 2);
    EXPECT_TRUE(read.HasTransparentMeshes());

    RVM_Mesh* body = read.FindMesh("Body", 0);
    EXPECT_EQ(body->posKeyCount, 2);
    EXPECT_EQ(body->vertexCount, 4);
    EXPECT_EQ(body->faceCount, 2);
    EXPECT_EQ(body->format, kSkinFormat);
    EXPECT_EQ(body->GetBoneCount(), 3);
    // Bones are matched to scene objects by name after loading. Bone 0 has no object, which is not
    // an error and leaves a null pointer that users of the bones have to expect.
    EXPECT_EQ(body->GetBoneObject(1), read.GetObjectByName("Upper", 1));
    EXPECT_EQ(body->GetBoneObject(0), nullptr);
    EXPECT_FLOAT_EQ(body->materials[0].diffuse.g, 0.25f);
    EXPECT_STREQ(body->materials[0].effectFileName.CStr(), "shader\\skin.fx");
    EXPECT_EQ(body->materials[0].scalarPresent[2], 1);
    EXPECT_FLOAT_EQ(body->materials[0].scalarParameters[2], 0.5f);
    EXPECT_EQ(body->attributeTable.size(), 1u);
    const RVM_Texture& skin = body->textures[0];
    EXPECT_STREQ(skin.GetStageFileName(0), "skin.png");
    EXPECT_EQ(skin.GetMapInfo(0).mapType, eDiffuseMap);
    EXPECT_EQ(skin.GetMapInfo(0).mirrorV, 1);
    EXPECT_STREQ(skin.GetStageFileName(1), "skin_light.png");
    EXPECT_EQ(skin.GetMapInfo(1).mapType, eLightMap);
    EXPECT_EQ(skin.GetMapInfo(1).texCoordIndex, 1);
    EXPECT_FLOAT_EQ(skin.GetMapInfo(1).amount, 0.25f);
    EXPECT_EQ(skin.GetMapInfo(2).mapType, eNone);
    body->LockBuffers(D3DLOCK_READONLY);
    EXPECT_VEC3_NEAR(*body->Position(0), 1, 0, 5, 0);
    EXPECT_VEC3_NEAR(*body->Normal(0), 0, 0, 1, 0);
    EXPECT_FLOAT_EQ(body->TexCoords(3)[0], 0.75f);
    // Weights are stored as 16-bit fractions of 65535, a step of about 0.000015, so 0.25 cannot
    // come back exactly (16384 / 65535 = 0.250004). Positions are stored as floats and are
    // compared without tolerance.
    EXPECT_NEAR(body->Weights(0)[0], 0.25f, 1e-4f);
    EXPECT_EQ(body->BoneNumbers(0)[1], 2);
    EXPECT_EQ(body->Face(1)[2], 3);
    body->UnlockBuffers();

    RVM_Camera* camera = read.GetCameraAt(0);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 1.1f);
    EXPECT_EQ(camera->target, read.GetObjectByName("Upper", 1));
    EXPECT_EQ(read.GetObjectByName("Lower", 1)->parent, read.GetObjectByName("Upper", 1));
    EXPECT_EQ(read.GetLightAt(0)->enabled, 0);
    EXPECT_EQ(read.GetLightAt(0)->light.Type, D3DLIGHT_POINT);
  });
}

TEST(SceneFileTest, SkinnedPositionsSurviveTheFile) {
  RVM_3dScene scene;
  BuildSkinnedScene(scene);
  File file;
  WriteToMemory(file, [&](File& f) { RVM_WriteSceneFile(scene, f, Header()); });
  ForEachRead(BytesOf(file), 0, [&](RVM_3dScene& read, RTX_SceneInfo&, File&) {
    // Posing the loaded scene needs more than equal fields: the bones must be linked to the loaded
    // helpers, and the weights and bone numbers of vertex 0 must fit together, or the skin matrix
    // moves it somewhere else.
    PoseSkinnedScene(read);
    RVM_Mesh* body = read.FindMesh("Body", 0);
    body->LockVertexBuffer(D3DLOCK_READONLY);
    // The weight went through 16 bits.
    EXPECT_VEC3_NEAR(TransformCoord(body->GetSkinMatrix(0), *body->Position(0)), 0.25f, 0.75f, 15, 1e-4f);
    body->UnlockVertexBuffer();
  });
}

TEST(SceneFileTest, GeometryLeftOutIsSkippedExactly) {
  RVM_3dScene scene;
  BuildFullScene(scene);
  File file;
  WriteToMemory(file, [&](File& f) { RVM_WriteSceneFile(scene, f, Header()); });
  // Without geometry the reader still has to step over the vertices, faces and whatever belongs to
  // them by their exact size, since the cameras, helpers and lights follow in the file. The mesh
  // keeps its vertex count but has no device mesh.
  ForEachRead(BytesOf(file), RVM_LOAD_NO_GEOMETRY, [&](RVM_3dScene& read, RTX_SceneInfo&, File& f) {
    EXPECT_EQ(f.GetPosition(), f.GetCurrentSize());
    EXPECT_EQ(read.GetMeshCount(), 3);
    EXPECT_FALSE(read.FindMesh("Body", 0)->HasDeviceMesh());
    EXPECT_EQ(read.FindMesh("Body", 0)->vertexCount, 4);
    EXPECT_STREQ(read.GetCameraAt(0)->objectName.CStr(), "Eye");
    EXPECT_STREQ(read.GetLightAt(0)->objectName.CStr(), "Sun");
  });
}

// --- files of older versions -----------------------------------------------------------------

// The object record of a version: the visibility fields come last.
std::string ObjectBytes(RVM_3dObject& object, int version) {
  File file;
  // The qualified call writes just the object part, also for a mesh, camera or light, whose own
  // fields the caller appends in the layout of the version.
  WriteToMemory(file, [&](File& f) { object.RVM_3dObject::Write(f); });
  std::string bytes = BytesOf(file);
  // The cuts run from the end inwards, so the inherit byte has to go first; a version below 108 is
  // also below 109 and gets both. With one visibility key that removes 1 + 4 + 14 + 16 = 35 bytes,
  // without keys 19.
  if (version < 109) bytes.pop_back();
  if (version < 108) bytes.resize(bytes.size() - 4 - 14 - 16 * object.visibilityTrack.GetKeyCount());
  return bytes;
}

class Bytes {
 public:
  template <class T>
  Bytes& Put(T value) {
    // Appends the value's own bytes, so the type of the argument decides how many go into the
    // file. That is why callers spell out int32_t{0}, 0u or 0.0f: a literal of another size would
    // shift everything after it.
    data.append(reinterpret_cast<const char*>(&value), sizeof value);
    return *this;
  }
  Bytes& Text(const std::string& text) {
    // A string is its length in 4 bytes and then its characters, without a closing zero.
    Put(static_cast<int32_t>(text.size()));
    data += text;
    return *this;
  }
  Bytes& Raw(const std::string& raw) {
    data += raw;
    return *this;
  }
  // A track without keys still takes 4 + 4 + 1 + 1 + 4 = 14 bytes, the same 14 that ObjectBytes
  // cuts off.
  Bytes& EmptyTrack() { return Put(int32_t{0}).Put(int32_t{1}).Put(uint8_t{0}).Put(uint8_t{0}).Put(0.0f); }
  std::string data;
};

// Two leading texture pairs, so that the versions that store one and all of them differ.
constexpr uint32_t kOldFormat = D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | (2u << 8);

std::string OldSceneFile(int version) {
  Bytes b;
  // The fourth character is the version as a character code: 'd' is 100 and 'n' is 110. The sum is
  // an int, so without the cast it would take four bytes.
  b.Raw("3SC").Put(static_cast<char>('d' + (version - 100)));
  // Frame 30 at 30 frames per second: the scene is first evaluated at 1 s.
  b.Put(30.0f).Put(30.0f).Put(60.0f).Text("").Text("");

  RVM_3dObject node;
  node.SetObjectName("Old");
  b.Raw(ObjectBytes(node, version));
  // Before 103 the file has no clip mode, radius, centre or box, and the reader works out the
  // volume itself.
  if (version >= 103) {
    b.Put(int32_t{3}).Put(99.0f);
    for (float v : {0.f, 0.f, 0.f, -1.f, -1.f, -1.f, 1.f, 1.f, 1.f}) b.Put(v);
  }
  b.Put(0xFF000000u).Put(0xFF000000u).Put(uint8_t{0});
  for (int32_t v : {0, 0, 0, -2, -2, 0, 1, 0, 1, 0}) b.Put(v);
  b.Put(0u).Put(int32_t{1}).Put(int32_t{1}).Put(0.0f).Put(1.0f).Put(0.5f);
  // This 7 comes back as reserved2; for files before 104 the reader fills in 1.
  if (version >= 104) b.Put(int32_t{7});

  // One mesh.
  b.Put(int32_t{1});
  RVM_3dObject meshNode;
  meshNode.SetObjectName("Arm");
  meshNode.kind = RVM_OBJ_MESH;
  b.Raw(ObjectBytes(meshNode, version));
  b.Put(int32_t{0}).Put(0.0f);
  for (int i = 0; i < 9; ++i) b.Put(0.0f);
  b.Put(int32_t{2}).Put(int32_t{1}).Put(int32_t{-1}).Put(int32_t{1});
  // The material.
  for (float v : {0.5f, 0.5f, 0.5f, 1.f, 1.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) b.Put(v);
  b.Put(2.0f).Put(int32_t{1}).Put(int32_t{0});
  // The version gates here have to stand at the exact places where the reader expects them.
  // Versions 106 to 109 hold two extra integers before the transparency of 0.25, 100 to 105 one
  // and 110 none.
  if (version < 110) b.Put(int32_t{0});
  if (version >= 106 && version <= 109) b.Put(int32_t{0});
  b.Put(0.25f);
  for (int i = 0; i < 5; ++i) b.EmptyTrack();
  if (version < 110) b.Put(0u);
  b.Put(uint8_t{1}).Put(int32_t{1});
  if (version >= 104) b.Text("fx\\arm.fx");
  // Each of the eight slots has a byte that tells whether a scalar follows, the 4 bytes of the
  // scalar if so, and a second byte. With the first slot present that makes 6 + 7 * 2 = 20 bytes.
  if (version >= 105)
    for (int i = 0; i < 8; ++i) b.Put(uint8_t{i == 0 ? uint8_t{1} : uint8_t{0}}).Raw(i == 0 ? std::string(4, '\0') : "").Put(uint8_t{0});
  // The texture record, as the engine writes an image-less one; older files name each
  // stage's map by a code after its name (1 diffuse, 3 reflection, 4 light map) and end the
  // record with four further blocks before version 105.
  for (int i = 0; i < 6; ++i) b.Put(int32_t{0});
  // In version 110 stages 1 and 2 have no name and no code, so the reflection map expected at
  // stage 1 can come only from the 2 that begins the stage.
  const char* stageNames[4] = {"arm.png", version < 110 ? "shine.png" : "", version < 110 ? "light.png" : "", ""};
  const int64_t mapCodes[4] = {1, 3, 4, 0};
  for (int stage = 0; stage < 4; ++stage) {
    b.Put(int16_t{stage == 1 ? int16_t{2} : int16_t{0}}).Put(uint16_t{0});
    for (int t = 0; t < 5; ++t) b.EmptyTrack();
    for (float v : {0.f, 0.f, 1.f, 1.f, 0.f, 1.f}) b.Put(v);
    b.Put(0u).Text(stageNames[stage]);
    if (version < 110) b.Put(mapCodes[stage]);
  }
  if (version < 105)
    for (int i = 0; i < 4; ++i) b.Text("old").Put(int64_t{0});
  b.Text("").Put(int32_t{3});
  // Geometry: 3 vertices, 1 face.
  b.Put(int32_t{3}).Put(int32_t{1}).Put(kOldFormat);
  // Used for the layout alone: SetFormat works out the vertex size and the offset of each part,
  // which the raw vertices of version 100 need.
  RVM_VertexListBase stored;
  stored.SetFormat(kOldFormat);
  for (int n = 0; n < 3; ++n) {
    float weight = 0.5f;
    uint8_t bones[4] = {1, 2, 0, 0};
    // Version 100 stores whole vertices as they lie in the vertex buffer. Later versions store the
    // parts one after another, with normals and weights packed into 16 bits.
    if (version == 100) {
      std::string raw(stored.vertexSize, '\0');
      float position[3] = {float(n), 1, 2};
      float normal[3] = {0, 1, 0};
      float uv[4] = {0.5f, 0.25f, 0.75f, 0.125f};
      std::memcpy(&raw[0], position, 12);
      std::memcpy(&raw[stored.weightsOffset], &weight, 4);
      std::memcpy(&raw[stored.boneIndexOffset], bones, 4);
      std::memcpy(&raw[stored.normalOffset], normal, 12);
      std::memcpy(&raw[stored.textureOffset], uv, 16);
      b.Raw(raw);
      continue;
    }
    b.Put(float(n)).Put(1.0f).Put(2.0f);
    // From 107 on both texture pairs are stored, before that one. A vertex then takes 12 + 16 + 6
    // + 4 + 4 = 42 bytes, a number BadFilesAreErrors uses to find the faces.
    int pairs = version == 101 ? 1 : version < 107 ? 1 : 2;
    const float uv[4] = {0.5f, 0.25f, 0.75f, 0.125f};
    for (int p = 0; p < pairs; ++p) b.Put(uv[2 * p]).Put(uv[2 * p + 1]);
    // A normal part of 32767 stands for 1, while a weight is a fraction of 65535, so the 32767 on
    // the next line is 0.49999. The two scales must not be mixed up.
    b.Put(int16_t{0}).Put(int16_t{32767}).Put(int16_t{0});
    b.Put(uint16_t{32767}).Put(uint16_t{0});
    b.Raw(std::string(reinterpret_cast<const char*>(bones), 4));
  }
  // Three corners and then the material index of the face, 16 bits each, so a face takes 8 bytes.
  b.Put(uint16_t{0}).Put(uint16_t{1}).Put(uint16_t{2}).Put(uint16_t{0});
  b.Put(int32_t{-1});
  // Shoulder and Elbow are helpers that come later in the file, so these names can be resolved
  // only after the helpers have been read. No object is called Root.
  const char* boneNames[3] = {"Root", "Shoulder", "Elbow"};
  for (const char* name : boneNames) {
    b.Text(name);
    RVM_Matrix identity = RVM_Matrix::Identity();
    for (int m = 0; m < 2; ++m)
      for (int i = 0; i < 16; ++i) b.Put(identity.Data()[i]);
  }
  // One camera.
  b.Put(int32_t{1});
  RVM_Camera camera;
  camera.SetObjectName("Cam");
  b.Raw(ObjectBytes(camera, version)).Text("Shoulder").Put(0.9f);
  // Two helpers.
  b.Put(int32_t{2});
  RVM_3dObject shoulder, elbow;
  shoulder.SetObjectName("Shoulder");
  shoulder.AddPosKey(PosKey(0, {0, 0, 0}, 0));
  // At the first evaluation, at 1 s, this key puts Shoulder at (0, 0, 4). That is where the box
  // maximum expected for versions before 103 comes from.
  shoulder.AddPosKey(PosKey(1, {0, 0, 4}, 0));
  shoulder.visibilityTrack.Resize(1);
  elbow.SetObjectName("Elbow");
  elbow.parentName = "Shoulder";
  b.Raw(ObjectBytes(shoulder, version)).Raw(ObjectBytes(elbow, version));
  // One light.
  b.Put(int32_t{1});
  RVM_Light light;
  light.SetObjectName("Lamp");
  b.Raw(ObjectBytes(light, version)).Text("").Put(int32_t{1}).Put(int32_t{0}).Put(int32_t{D3DLIGHT_POINT});
  // The numbers of a Direct3D light after its type: three colours of four parts, position and
  // direction, then range, falloff, three attenuations and two angles.
  for (int i = 0; i < 12 + 6 + 7; ++i) b.Put(0.0f);
  return b.data;
}

TEST(SceneFileTest, EveryOlderVersionReads) {
  for (int version = 100; version <= 110; ++version) {
    SCOPED_TRACE(version);
    std::string bytes = OldSceneFile(version);
    ForEachRead(bytes, 0, [&](RVM_3dScene& read, RTX_SceneInfo& info, File& f) {
      EXPECT_EQ(f.GetPosition(), f.GetCurrentSize());
      EXPECT_FLOAT_EQ(info.frameSpeed, 30);
      ASSERT_EQ(read.GetMeshCount(), 1);
      ASSERT_EQ(read.GetHelperCount(), 2);
      RVM_Mesh* arm = read.GetMeshAt(0);
      EXPECT_STREQ(arm->objectName.CStr(), "Arm");
      EXPECT_TRUE(arm->needsReflection);
      EXPECT_EQ(arm->textures[0].GetMapInfo(1).mapType, eReflectionMap);
      if (version < 110) {
        // The light map of an older file takes the last mapping channel.
        EXPECT_EQ(arm->textures[0].GetMapInfo(2).mapType, eLightMap);
        EXPECT_EQ(arm->textures[0].GetMapInfo(2).texCoordIndex, arm->mappingChannelCount - 1);
      }
      EXPECT_FLOAT_EQ(arm->materials[0].diffuse.r, 0.5f);
      EXPECT_FLOAT_EQ(arm->materials[0].transparency, 0.25f);
      EXPECT_EQ(arm->materials[0].twoSided, 1);
      EXPECT_STREQ(arm->materials[0].effectFileName.CStr(), version >= 104 ? "fx\\arm.fx" : "");
      EXPECT_EQ(arm->materials[0].scalarPresent[0], version >= 105 ? 1 : 0);
      arm->LockBuffers(D3DLOCK_READONLY);
      EXPECT_VEC3_NEAR(*arm->Position(2), 2, 1, 2, 0);
      EXPECT_NEAR(arm->Normal(1)->y, 1, 1e-6f);
      EXPECT_NEAR(arm->Weights(1)[0], 0.5f, 1e-4f);
      EXPECT_EQ(arm->BoneNumbers(1)[1], 2);
      EXPECT_FLOAT_EQ(arm->TexCoords(0)[0], 0.5f);
      // Version 100 does have the second pair with its 0.75 in the file, but the reader keeps just
      // the first, as it does for 101 to 106.
      EXPECT_FLOAT_EQ(arm->TexCoords(0)[2], version >= 107 ? 0.75f : 0.0f);
      EXPECT_EQ(arm->Face(0)[2], 2);
      arm->UnlockBuffers();
      EXPECT_EQ(arm->GetBoneObject(1), read.GetObjectByName("Shoulder", 1));
      EXPECT_FLOAT_EQ(read.GetCameraAt(0)->fieldOfView, 0.9f);
      EXPECT_EQ(read.GetObjectByName("Elbow", 1)->parent, read.GetObjectByName("Shoulder", 1));
      EXPECT_EQ(read.GetObjectByName("Shoulder", 1)->visibilityTrack.GetKeyCount(), version >= 108 ? 1 : 0);
      EXPECT_EQ(read.GetLightAt(0)->enabled, 1);
      EXPECT_EQ(read.settings.reserved2, version >= 104 ? 7 : 1);
      // Before version 103 the volume is computed after loading, else kept.
      if (version >= 103) EXPECT_FLOAT_EQ(read.radius, 99);
      else EXPECT_VEC3_NEAR(read.boxMax, 0, 0, 4, 1e-5f);
    });
    // The size of a vertex depends on the version, so the skipping has to be right for each
    // layout. The light is the last record, and its name comes out wrong if the reader has lost
    // its place.
    ForEachRead(bytes, RVM_LOAD_NO_GEOMETRY, [&](RVM_3dScene& read, RTX_SceneInfo&, File& f) {
      EXPECT_EQ(f.GetPosition(), f.GetCurrentSize());
      EXPECT_STREQ(read.GetLightAt(0)->objectName.CStr(), "Lamp");
    });
  }
}

// --- bad files ---------------------------------------------------------------------------

std::string ErrorOf(const std::string& bytes) {
  File file;
  MemoryFileOf(file, bytes);
  RVM_3dScene scene;
  try {
    // Gives the message of the error, or an empty text when the file was read, which is why
    // comparing with an empty text below means that some error came. A failed read also has to
    // leave no meshes behind in the scene.
    RVM_ReadSceneFile(scene, file, nullptr, 0, nullptr);
  } catch (const RVM_Error& e) {
    EXPECT_EQ(scene.GetMeshCount(), 0);
    return e.text;
  } catch (const ErrorMsg&) {
    EXPECT_EQ(scene.GetMeshCount(), 0);
    return "file error";
  }
  return "";
}

TEST(SceneFileTest, BadFilesAreErrors) {
  std::string good = OldSceneFile(110);
  auto patched = [&](size_t at, const std::string& with) {
    std::string bytes = good;
    // The replacement has the length of what it replaces, so all offsets worked out from the good
    // file stay right.
    bytes.replace(at, with.size(), with);
    return bytes;
  };
  auto find = [&](const std::string& what) { return good.find(what); };
  EXPECT_NE(ErrorOf(patched(3, "o")).find("Unknown 3sc file version: 111"), std::string::npos);
  EXPECT_NE(ErrorOf(patched(3, "c")).find("Obsolete 3sc file version: 99"), std::string::npos);
  // The geometry: vertex count, then face count and format, after the bone count.
  size_t geometry = find(std::string("\x03\0\0\0\x03\0\0\0\x01\0\0\0", 12)) + 4;
  ASSERT_NE(geometry, std::string::npos);
  // The bytes are 65536 as a little-endian number. Face corners have 16 bits and could not reach
  // the last of that many vertices.
  EXPECT_NE(ErrorOf(patched(geometry, std::string("\x00\x00\x01\x00", 4))).find("Number of vertices too high"),
            std::string::npos);
  // 0x0FFFFFFF faces of 8 bytes would need about 2 GB. The count has to be held against the size
  // of the file before memory is taken for it.
  EXPECT_NE(ErrorOf(patched(geometry + 4, std::string("\xff\xff\xff\x0f", 4))).find("larger than the file"),
            std::string::npos);
  EXPECT_NE(ErrorOf(patched(geometry + 8, std::string("\x04\0\0\0", 4))).find("Invalid vertex format"),
            std::string::npos);
  // A bone number beyond the three bones, in the first vertex's second slot.
  size_t firstBones = geometry + 12 + 12 + 16 + 6 + 4 + 1;
  EXPECT_NE(ErrorOf(patched(firstBones, "\x09")).find("Invalid bone index: 9"), std::string::npos);
  // A face corner beyond the vertices.
  size_t faces = geometry + 12 + 3 * (12 + 16 + 6 + 4 + 4);
  EXPECT_NE(ErrorOf(patched(faces, "\x07")).find("Invalid vertex index: 7"), std::string::npos);
  // Read from a file, the messages of its objects name the file first.
  WriteWholeFile("broken.3sc", patched(faces, "\x07"));
  File onDisk;
  ASSERT_TRUE(onDisk.Open(String("broken.3sc"), true, File::kDiskInMemory, true));
  RVM_3dScene scene;
  try {
    RVM_ReadSceneFile(scene, onDisk, nullptr, 0, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const RVM_Error& e) {
    const std::string text = e.text;
    EXPECT_EQ(text.find("file:'broken.3sc': "), 0u) << text;
    EXPECT_NE(text.find("Invalid vertex index: 7"), std::string::npos) << text;
  }
  // Offset 6 skips the three corners and lands on the material index. The mesh has one material,
  // so 5 is out of range.
  EXPECT_NE(ErrorOf(patched(faces + 6, "\x05")).find("Invalid material index: 5"), std::string::npos);
  EXPECT_NE(ErrorOf(good.substr(0, good.size() - 10)), "");
  // The header takes 4 + 12 + 4 + 4 = 24 bytes, so 30 bytes end inside the scene's own object
  // record. The cut of 10 bytes above falls into the last light.
  EXPECT_NE(ErrorOf(good.substr(0, 30)), "");
}

TEST(SceneFileTest, ParentLoopsAreCut) {
  RVM_3dScene scene;
  RVM_3dObject* a = scene.helpers.GetSlot(scene.helpers.Add());
  RVM_3dObject* b = scene.helpers.GetSlot(scene.helpers.Add());
  a->SetObjectName("A");
  a->parentName = "B";
  b->SetObjectName("B");
  b->parentName = "A";
  RVM_Camera* camera = scene.cameras.GetSlot(scene.cameras.Add());
  camera->SetObjectName("C");
  camera->targetName = "C";
  RVM_3dScene::LinkHierarchy(scene, scene);
  // Which of the two links is dropped is left open; it matters only that the circle is broken.
  // Otherwise following the parents, as the Animate below has to, would not come to an end.
  EXPECT_TRUE(a->parent == nullptr || b->parent == nullptr);
  EXPECT_EQ(camera->target, nullptr);
  scene.Animate(1, 1, 1);
}
}  // namespace

namespace {
// With BRASK_SCENE_SEEDS naming a folder, the files of these tests are written there: the
// seed corpus of the scene file fuzz target.
TEST(SceneFileTest, WritesSeedsWhenAsked) {
  const char* folder = std::getenv("BRASK_SCENE_SEEDS");
  if (!folder) GTEST_SKIP() << "BRASK_SCENE_SEEDS not set";
  RVM_3dScene full, skinned;
  BuildFullScene(full);
  BuildSkinnedScene(skinned);
  for (auto [name, scene] : {std::pair<const char*, RVM_3dScene*>{"full.3sc", &full}, {"skinned.3sc", &skinned}}) {
    File file;
    // A structured binding cannot be captured by reference in C++17, so scene is copied into a
    // capture of the same name.
    WriteToMemory(file, [&, scene = scene](File& f) { RVM_WriteSceneFile(*scene, f, Header()); });
    WriteWholeFile(std::string(folder) + "/" + name, BytesOf(file));
  }
  for (int version : {100, 101, 102, 103, 104, 106, 108, 109})
    WriteWholeFile(std::string(folder) + "/v" + std::to_string(version) + ".3sc", OldSceneFile(version));
}
}  // namespace
