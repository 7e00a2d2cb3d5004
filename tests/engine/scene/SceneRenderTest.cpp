// Scene rendering through the graphics object: scene lights, depth-sorted mesh order, the
// sort buffer's limit, the background, the demo models drawn from their files, skinning at a
// pose, and the loader's header checks and option bits.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "../gfx/GfxTestSupport.h"
#include "core/File.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "engine/scene/RTXLoader.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_SceneFile.h"
#include "engine/scene/RVM_SceneReading.h"

namespace {
std::string ModelFile(const char* name) { return std::string(BRASK_BUILD_DATA_DIR) + "/graphics/models/" + name + ".rtx"; }

class SceneRenderTest : public GfxImageTest {
 protected:
  // Lighting on without ambient light, the diffuse colour alone, the depth buffer on.
  void LightWithoutAmbient() {
    gfx->SetLighting(true);
    gfx->SetRenderState(D3DRS_AMBIENT, 0);
    gfx->SetColorOp(0, D3DTOP_SELECTARG2);
    gfx->SetColorArg2(0, D3DTA_DIFFUSE);
    gfx->SetZBufferMode(1);
  }
  void SetUp() override {
    GfxImageTest::SetUp();
    LookAtTheOrigin(1000.0f);
    gfx->SetCullMode(0);
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y * kWidth + x)]; }

  // A square of side 2 facing the camera at (x, y, z), one material.
  RVM_Mesh* AddSquare(RVM_3dScene& scene, float x, float y, float z, bool transparent, const char* name) {
    RVM_Mesh* mesh = scene.meshes.GetSlot(scene.meshes.Add());
    mesh->SetObjectName(name);
    mesh->CreateDeviceMesh(gfx.get(), 2, 4, 1, D3DFVF_XYZ | D3DFVF_NORMAL, false, 0, true, false);
    mesh->LockBuffers(0);
    const Vec3 corners[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
    for (int i = 0; i < 4; ++i) {
      *mesh->Position(i) = corners[i];
      *mesh->Normal(i) = Vec3{0, 0, -1};
    }
    const uint16_t faces[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(mesh->Face(0), faces, sizeof faces);
    *mesh->Attribute(0) = *mesh->Attribute(1) = 0;
    mesh->UnlockBuffers();
    mesh->Optimize();
    mesh->materials[0].transparent = transparent ? 1 : 0;
    mesh->worldMatrix.SetTranslation(x, y, z);
    mesh->clipMode = 1;
    mesh->SetSphere(Vec3{0, 0, 0}, 1.5f);
    mesh->SetBox(Vec3{-1, -1, 0}, Vec3{1, 1, 0});
    return mesh;
  }
  // Looks at a loaded model from the front left (models stand on z = 0 with z up).
  void FrameModel(RVM_3dScene& scene) {
    Vec3 centre;
    float radius = scene.GetExtent(centre);
    gfx->SetLookAt(centre + Vec3{1.6f * radius, -1.6f * radius, 0.4f * radius}, centre, Vec3{0, 0, 1}, false);
  }
};

TEST_F(SceneRenderTest, SortedScenesDrawOpaqueNearToFarThenTransparentFarToNear) {
  RVM_3dScene scene;
  scene.depthSort = 1;
  scene.settings.lightsSwitch = 0;
  RVM_Mesh* far = AddSquare(scene, -3, 0, 20, false, "far");
  RVM_Mesh* nearGlass = AddSquare(scene, 0, 0, 2, true, "near glass");
  RVM_Mesh* nearest = AddSquare(scene, 3, 0, 1, false, "nearest");
  RVM_Mesh* farGlass = AddSquare(scene, 0, 2, 30, true, "far glass");
  AddSquare(scene, 0, 0, -50, false, "behind the camera");
  gfx->recordSceneDraws = true;
  gfx->BeginScene();
  ASSERT_EQ(gfx->RenderScene(&scene, 0, 0, 0), 1);
  gfx->EndScene();
  const std::vector<RVM_Gfx::SceneDrawRecord> expected = {
      {nearest, 1}, {nearGlass, 1}, {far, 1}, {farGlass, 1}, {farGlass, 2}, {far, 2}, {nearGlass, 2}, {nearest, 2}};
  ASSERT_EQ(gfx->sceneDrawRecords.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(gfx->sceneDrawRecords[i].mesh, expected[i].mesh) << i;
    EXPECT_EQ(gfx->sceneDrawRecords[i].pass, expected[i].pass) << i;
  }
  // Unsorted: list order, both groups at once, the invisible one too.
  scene.depthSort = 0;
  gfx->BeginScene();
  gfx->RenderScene(&scene, 0, 0, 0);
  gfx->EndScene();
  ASSERT_EQ(gfx->sceneDrawRecords.size(), 5u);
  EXPECT_EQ(gfx->sceneDrawRecords[0].mesh, far);
  EXPECT_EQ(gfx->sceneDrawRecords[0].pass, 3);
}

TEST_F(SceneRenderTest, OnlyTheFirst8192MeshesAreSorted) {
  RVM_3dScene scene;
  scene.depthSort = 1;
  scene.settings.lightsSwitch = 0;
  for (int i = 0; i < 10000; ++i) AddSquare(scene, 0, 0, 5.0f + float(i % 7), false, "m");
  gfx->recordSceneDraws = true;
  gfx->drawSuppressed = 1;
  gfx->BeginScene();
  gfx->RenderScene(&scene, 0, 0, 0);
  gfx->EndScene();
  EXPECT_EQ(gfx->sceneDrawRecords.size(), 2u * 8192u);
  for (const auto& record : gfx->sceneDrawRecords) EXPECT_LT(record.mesh, scene.GetMeshAt(8192));
}

TEST_F(SceneRenderTest, DrawingPassesKeepOpaqueAndTransparentMaterialsApart) {
  RVM_3dScene scene;
  scene.depthSort = 1;
  scene.settings.lightsSwitch = 0;
  scene.settings.backgroundSwitch = 1;
  scene.backgroundColour = 0xFF102030u;
  RVM_Mesh* opaque = AddSquare(scene, -2, 0, 5, false, "opaque");
  opaque->materials[0].emissive = {1, 0, 0, 1};
  RVM_Mesh* glass = AddSquare(scene, -1, 0, 3, true, "glass");
  glass->materials[0].emissive = {0, 0, 1, 1};
  glass->materials[0].transparency = 0.5f;
  LightWithoutAmbient();
  gfx->BeginScene();
  // No background texture: the background colour clears the target.
  gfx->RenderScene(&scene, 0, 0, 0);
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  EXPECT_EQ(At(got, 2, 2), 0xFF102030u);
  ExpectImage("scene_sorted", got);
}

TEST_F(SceneRenderTest, DrawMeshSkipsInvisibleMaterialsAndRestoresItsStates) {
  RVM_3dScene scene;
  RVM_Mesh* mesh = AddSquare(scene, 0, 0, 0, false, "square");
  gfx->BeginScene();
  gfx->SetCullMode(-1);
  gfx->SetBlendMode(1, 255, 0);
  int32_t triangles = gfx->GetTriangleCount();
  // Visibility 0 makes the opaque material fully transparent: nothing is drawn.
  mesh->visibility = 0;
  EXPECT_EQ(gfx->DrawMesh(mesh, nullptr, 3, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(gfx->GetTriangleCount(), triangles);
  mesh->visibility = 0.5f;
  EXPECT_EQ(gfx->DrawMesh(mesh, nullptr, 3, 0, 0, nullptr, 0), 1);
  EXPECT_EQ(gfx->GetTriangleCount(), triangles + 2);
  // A mirroring matrix turns the culling round for the draw only.
  mesh->visibility = 1;
  RVM_Matrix mirror;
  mirror.SetScaling(-1, 1, 1);
  EXPECT_EQ(gfx->DrawMesh(mesh, &mirror, 3, 0, 0, nullptr, 0), 1);
  EXPECT_EQ(gfx->GetRequestedCullMode(), -1);
  EXPECT_EQ(gfx->GetBlendMode(), 1);
  // Only the groups of the mask are drawn; the square's material is in group 0.
  EXPECT_EQ(gfx->DrawMesh(mesh, nullptr, 2, 0, 0, nullptr, 0), 0);
  // Off screen with the visibility test: nothing.
  RVM_Matrix away;
  away.SetTranslation(0, 0, -100);
  EXPECT_EQ(gfx->DrawMesh(mesh, &away, 3, 0, 0, nullptr, 1), 0);
  gfx->EndScene();
  gfx->DrawMesh(nullptr, nullptr, 3, 0, 0, nullptr, 0);
  EXPECT_NE(Log().find("Pointer to mesh is zero"), std::string::npos);
  gfx->RenderScene(nullptr, 0, 0, 0);
  EXPECT_NE(Log().find("Pointer to 3dScene is zero"), std::string::npos);
}

TEST_F(SceneRenderTest, SceneLightsAreAppliedUpToEightDeviceLights) {
  RVM_3dScene scene;
  for (int i = 0; i < 10; ++i) {
    RVM_Light* light = scene.lights.GetSlot(scene.lights.Add());
    const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    light->SetDirectional(white, black, black);
    light->enabled = i != 1;
  }
  gfx->BeginScene();
  EXPECT_EQ(ErrorOf([&] { gfx->ApplySceneLights(scene); }), "Light index >8");
  scene.lights.GetAt(9)->enabled = 0;
  scene.lights.GetAt(8)->enabled = 0;
  gfx->ApplySceneLights(scene);
  int32_t enabled = 0;
  gfx->GetDevice()->GetLightEnable(6, &enabled);
  EXPECT_TRUE(enabled);
  gfx->GetDevice()->GetLightEnable(7, &enabled);
  EXPECT_FALSE(enabled);
  gfx->DisableSceneLights(scene);
  gfx->GetDevice()->GetLightEnable(0, &enabled);
  EXPECT_FALSE(enabled);
  // A light not yet made ready by its owner is not sent.
  RVM_Light fresh;
  EXPECT_FALSE(gfx->SetLight(0, fresh, true));
  gfx->EndScene();
}

TEST_F(SceneRenderTest, DemoModelsRenderThroughLoadSceneAndRenderScene) {
  struct Case {
    const char* model;
    double time;
    const char* image;
  } cases[] = {{"chest", 0.0, "demo_chest"}, {"hero", 0.0, "demo_hero_pose_a"}, {"hero", 2.5, "demo_hero_pose_b"}};
  for (const Case& c : cases) {
    RVM_3dScene scene;
    ASSERT_EQ(RVM_Gfx::LoadScene(gfx.get(), ModelFile(c.model).c_str(), scene, 0), 1);
    if (std::strcmp(c.model, "hero") == 0) {
      // The hero is drawn through indexed vertex blending.
      bool skinned = false;
      for (int i = 0; i < scene.GetMeshCount(); ++i)
        skinned |= scene.GetMeshAt(i)->boneSlots > 1 && (scene.GetMeshAt(i)->format & D3DFVF_LASTBETA_UBYTE4);
      EXPECT_TRUE(skinned);
    }
    scene.Animate(c.time, 1, 1);
    // A white light shining along +y, from the viewer's side.
    RVM_Light* light = scene.lights.GetSlot(scene.lights.Add());
    const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    light->SetDirectional(white, black, black);
    FrameModel(scene);
    BeginLitFrame();
    ASSERT_EQ(gfx->RenderScene(&scene, 0, 0, 0), 1);
    gfx->EndScene();
    std::vector<uint32_t> got = ReadBack();
    int lit = 0;
    for (uint32_t p : got) lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 100) << c.model;
    ExpectImage(c.image, got);
  }
}

TEST_F(SceneRenderTest, ReflectionCoordinatesFollowTheCameraAndTheNormals) {
  RVM_3dScene scene;
  RVM_Mesh* mesh = scene.meshes.GetSlot(scene.meshes.Add());
  mesh->CreateDeviceMesh(gfx.get(), 1, 3, 1, D3DFVF_XYZ | D3DFVF_NORMAL | (2u << D3DFVF_TEXCOUNT_SHIFT), false, 0, true, false);
  mesh->LockBuffers(0);
  const Vec3 positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const Vec3 normals[3] = {{0, 0, -1}, {0, 0, -1}, {0, 0.6f, -0.8f}};
  for (int i = 0; i < 3; ++i) {
    *mesh->Position(i) = positions[i];
    *mesh->Normal(i) = normals[i];
    for (int k = 0; k < 4; ++k) mesh->TexCoords(i)[k] = -1;
  }
  const uint16_t face[3] = {0, 1, 2};
  std::memcpy(mesh->Face(0), face, sizeof face);
  *mesh->Attribute(0) = 0;
  mesh->UnlockBuffers();
  mesh->Optimize();
  // The camera at (0, 0, -10) of the fixture; the reflection of the view ray about the normal.
  ASSERT_EQ(gfx->ComputeReflectionTexCoords(mesh, 0, 1), 1);
  const float expected[3][2] = {{0.5f, 0.5f}, {0.524938f, 0.5f}, {0.5f, 0.841897f}};
  mesh->LockBuffers(D3DLOCK_READONLY);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(mesh->TexCoords(i)[2], expected[i][0], 1e-4f);
    EXPECT_NEAR(mesh->TexCoords(i)[3], expected[i][1], 1e-4f);
    // The other set stays as it was.
    EXPECT_FLOAT_EQ(mesh->TexCoords(i)[0], -1);
  }
  mesh->UnlockBuffers();
  // A set or subset the mesh does not have changes nothing.
  EXPECT_EQ(gfx->ComputeReflectionTexCoords(mesh, 0, 2), 0);
  EXPECT_EQ(gfx->ComputeReflectionTexCoords(mesh, 1, 0), 0);
  EXPECT_EQ(gfx->ComputeReflectionTexCoords(nullptr, 0, 0), 0);
}

TEST_F(SceneRenderTest, MirrorsShowTheSceneReflectedAboutTheirPlane) {
  // A device with a stencil buffer (the 32-bit depth format refused).
  gfx.reset();
  gfx = std::make_unique<RVM_Gfx>();
  gfx->appSettings.window = window;
  gfx->appSettings.windowed = 1;
  D3D9TestSetRefusedDepthFormats(1);
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  ASSERT_TRUE(gfx->HasStencil());
  gfx->SetViewport(0, 0, kWidth, kHeight);
  gfx->SetPerspective(1.0f, 1000.0f, 0.8f);
  gfx->SetCullMode(0);
  gfx->SetLighting(false);

  // Looking down at a mirror lying on the floor (z = 0, facing up) from the front; a red
  // block stands on the mirror's left, a green one beside it, off the mirror.
  RVM_3dScene scene;
  scene.settings.lightsSwitch = 0;
  scene.settings.backgroundSwitch = 1;
  scene.backgroundColour = 0xFF000020u;
  RVM_Mesh* mirror = AddSquare(scene, 0, 0, 0, false, "mirror");
  mirror->worldMatrix.SetScaling(3, 2, 1);
  mirror->materials[0].emissive = {0.2f, 0.2f, 0.3f, 1};
  mirror->mirror = 1;
  // The square's plane z = 0, reflecting upwards.
  const float plane[4] = {0, 0, 1, 0};
  std::memcpy(mirror->mirrorPlane, plane, sizeof plane);
  // Upright squares of side 0.8 standing on the floor.
  auto block = [&](float x, float y, float r, float g, const char* name) {
    RVM_Mesh* mesh = AddSquare(scene, 0, 0, 0, false, name);
    RVM_Matrix scale, stand, place;
    scale.SetScaling(0.4f, 0.4f, 1);
    stand.SetRotationAxis({1, 0, 0}, 1.5707963f);
    place.SetTranslation(x, y, 0.4f);
    mesh->worldMatrix = scale * stand * place;
    mesh->materials[0].emissive = {r, g, 0, 1};
  };
  block(-1.2f, 0, 1, 0, "red");
  block(4.2f, 0, 0, 1, "green");
  gfx->SetLookAt(Vec3{0, -3.5f, 1.6f}, Vec3{0, 0, 0.2f}, Vec3{0, 0, 1}, false);
  LightWithoutAmbient();
  gfx->BeginScene();
  gfx->ClearZBuffer();
  ASSERT_EQ(gfx->RenderScene(&scene, 0, 0, 0), 1);
  gfx->EndScene();
  std::vector<uint32_t> got = ReadBack();
  // The red block's reflection lies below it in the picture, on the mirror; the green one,
  // beside the mirror, has none there.
  auto redAt = [&](int x0, int x1, int y0, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t p = At(got, x, y);
        count += ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0x40;
      }
    return count;
  };
  EXPECT_GT(redAt(0, kWidth, kHeight / 2, kHeight), 0);
  ExpectImage("scene_mirror", got);

  // Without mirrors the same scene shows no reflection.
  gfx->mirrorsEnabled = false;
  gfx->BeginScene();
  gfx->RenderScene(&scene, 0, 0, 0);
  gfx->EndScene();
  std::vector<uint32_t> plainImage = ReadBack();
  EXPECT_NE(plainImage, got);
}

TEST_F(SceneRenderTest, SceneLoadsBindTheEffectsItsMaterialsName) {
  WriteWholeFile("effects/copy.fx",
                 "float4x4 WorldViewProj : WORLDVIEWPROJECTION;\ntexture Copy : SCREENCOPY;\n"
                 "GLSLVertex VS { void main() { gl_Position = WorldViewProj * inPosition; vColour = inColour; } }\n"
                 "GLSLPixel PS { void main() { outColour = vColour; } }\n"
                 "technique T { pass P0 { VertexShader = VS; PixelShader = PS; } }\n");
  WriteWholeFile("effects/plain.fx",
                 "float4x4 WorldViewProj : WORLDVIEWPROJECTION;\n"
                 "GLSLVertex VS { void main() { gl_Position = WorldViewProj * inPosition; vColour = inColour; } }\n"
                 "GLSLPixel PS { void main() { outColour = vec4(0.0, 1.0, 0.0, 1.0); } }\n"
                 "technique T { pass P0 { VertexShader = VS; PixelShader = PS; } }\n");
  const std::string mesh =
      " *MESH { *MESH_NUMVERTEX 3 *MESH_NUMFACES 1"
      " *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 *MESH_VERTEX 1 1 0 0 *MESH_VERTEX 2 0 1 0 }"
      " *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 *MESH_SMOOTHING 1 *MESH_MTLID 0 } }";
  WriteWholeFile("effects/model.rtx",
                 "*MATERIAL_LIST { *MATERIAL 0 { *MATERIAL_NAME \"a shader='copy.fx'\" }"
                 " *MATERIAL 1 { *MATERIAL_NAME \"b shader='plain.fx'\" }"
                 " *MATERIAL 2 { *MATERIAL_NAME \"c shader='missing.fx'\" } }"
                 "*GEOMOBJECT { *NODE_NAME \"copying\" *MATERIAL_REF 0" + mesh + " }"
                 "*GEOMOBJECT { *NODE_NAME \"plain\" *MATERIAL_REF 1" + mesh + " }"
                 "*GEOMOBJECT { *NODE_NAME \"lost\" *MATERIAL_REF 2" + mesh + " }");
  RVM_3dScene scene;
  RVM_ResetReportState(1);
  ResetLog();
  ASSERT_EQ(RVM_Gfx::LoadScene(gfx.get(), "effects/model.rtx", scene, 0), 1);
  RVM_Mesh* copying = scene.FindMesh("copying", 0);
  RVM_Mesh* plain = scene.FindMesh("plain", 0);
  RVM_Mesh* lost = scene.FindMesh("lost", 0);
  ASSERT_TRUE(copying && plain && lost);
  ASSERT_TRUE(copying->MaterialAt(0)->effect);
  EXPECT_TRUE(copying->MaterialAt(0)->effect->IsValid());
  EXPECT_EQ(copying->usesScreenCopy, 1);
  ASSERT_TRUE(plain->MaterialAt(0)->effect);
  EXPECT_EQ(plain->usesScreenCopy, 0);
  EXPECT_FALSE(lost->MaterialAt(0)->effect);
  EXPECT_NE(Log().find("DirectX shader effect 'missing.fx' not found (for scene 'effects/model.rtx')"),
            std::string::npos)
      << Log();

  // The material's effect draws its mesh: the plain effect paints it green.
  gfx->SetLookAt(Vec3{0.3f, 0.3f, -3}, Vec3{0.3f, 0.3f, 0}, Vec3{0, 1, 0}, false);
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  ASSERT_EQ(gfx->DrawMesh(plain, nullptr, 3, 0, 0, nullptr, 0), 1);
  gfx->EndScene();
  int green = 0;
  for (uint32_t p : ReadBack()) green += p == 0xFF00FF00u;
  EXPECT_GT(green, 20);
  EXPECT_EQ(gfx->GetShaderEffect(), nullptr);

  // Without effects for scenes the names stay names.
  gfx->sceneEffectsEnabled = false;
  RVM_3dScene again;
  RVM_Gfx::LoadScene(gfx.get(), "effects/model.rtx", again, 0);
  EXPECT_FALSE(again.FindMesh("plain", 0)->MaterialAt(0)->effect);
}

TEST_F(SceneRenderTest, TheGraphicsObjectsMapSwitchesDecideWhichMapsAreRead) {
  WriteWholeFile("maps/model.rtx",
                 "*MATERIAL_LIST { *MATERIAL 0 { *MAP_DIFFUSE { *BITMAP \"d.tga\" } *MAP_REFLECT { *BITMAP \"r.tga\" }"
                 " *MAP_SPECULAR { *BITMAP \"s.tga\" } *MAP_OPACITY { *BITMAP \"o.tga\" } } }"
                 "*GEOMOBJECT { *NODE_NAME \"m\" *MATERIAL_REF 0 *MESH { *MESH_NUMVERTEX 3 *MESH_NUMFACES 1"
                 " *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 *MESH_VERTEX 1 1 0 0 *MESH_VERTEX 2 0 1 0 }"
                 " *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 *MESH_SMOOTHING 1 *MESH_MTLID 0 } } }");
  struct Case {
    bool reflections, selfIllumination;
    int noTextures;
    std::vector<int> kinds;  // the stages' map types in order
  } const cases[] = {
      {true, true, 0, {eReflectionMap, eDiffuseMap, eOpacityMap, eSpecularMap}},
      {false, true, 0, {eDiffuseMap, eOpacityMap, eSpecularMap}},
      // The specular map follows the self-illumination switch.
      {true, false, 0, {eReflectionMap, eDiffuseMap, eOpacityMap}},
      {true, true, 1, {eDiffuseMap}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kinds.size());
    gfx->reflectionMapsOn = c.reflections;
    gfx->selfIllumMapsOn = c.selfIllumination;
    gfx->noTextures = c.noTextures;
    RTXLoader loader;
    loader.SetGraphics(gfx.get());
    RVM_3dScene scene;
    loader.LoadScene(scene, "maps/model.rtx", 0);
    const RVM_Texture& texture = *scene.GetMeshAt(0)->TextureAt(0);
    for (int stage = 0; stage < RVM_Texture::kStages; ++stage)
      EXPECT_EQ(texture.GetMapInfo(stage).mapType, stage < int(c.kinds.size()) ? c.kinds[size_t(stage)] : eNone)
          << stage;
  }
  gfx->noTextures = 0;
}

TEST_F(SceneRenderTest, TheEnvironmentMapBecomesTheScenesBackgroundTexture) {
  std::filesystem::create_directories("envmap");
  std::filesystem::copy_file(std::string(BRASK_BUILD_DATA_DIR) + "/graphics/models/chest_wood.dds", "envmap/sky.dds",
                             std::filesystem::copy_options::overwrite_existing);
  WriteWholeFile("envmap/found.rtx", "*SCENE { *SCENE_ENVMAP { *BITMAP \"sky.dds\" } *SCENE_LASTFRAME 50 }");
  WriteWholeFile("envmap/missing.rtx", "*SCENE { *SCENE_ENVMAP { *BITMAP \"nowhere.dds\" } }");
  RTXLoader loader;
  loader.SetGraphics(gfx.get());
  RVM_3dScene found;
  loader.LoadScene(found, "envmap/found.rtx", 0);
  ASSERT_NE(found.environmentTexture, nullptr);
  EXPECT_TRUE(found.environmentTexture->HasData());
  EXPECT_STREQ(found.environmentTexture->GetStageFileName(found.environmentTexture->GetCurrentStage()), "sky.dds");
  EXPECT_EQ(loader.GetSceneInfo().lastFrame, 50);
  RVM_3dScene missing;
  RTXLoader second;
  second.SetGraphics(gfx.get());
  second.LoadScene(missing, "envmap/missing.rtx", 0);
  EXPECT_EQ(missing.environmentTexture, nullptr);
}

// A scene file of the demo chest written by the engine, with its version letter replaced.
std::string WriteChestFile(char version) {
  RVM_3dScene scene;
  RTXLoader loader;
  loader.LoadScene(scene, ModelFile("chest").c_str(), 0);
  std::string name = std::string("render_chest_") + version + ".3sc";
  File file;
  EXPECT_TRUE(file.Create(String(name.c_str())));
  RTX_SceneInfo info;
  info.frameSpeed = 30;
  RVM_WriteSceneFile(scene, file, info);
  file.Close();
  FILE* raw = std::fopen(name.c_str(), "r+b");
  std::fseek(raw, 3, SEEK_SET);
  std::fputc(version, raw);
  std::fclose(raw);
  return name;
}

int g_HookCalls = 0;
int g_HookSwitches = -1;
bool g_HookLoadTextures = true;
RVM_TextureRecordHooks g_RealHooks;
// Counts the texture records read and notes the switches they are read under; the real
// reader reads them.
bool CountingHook(File& file, RVM_Texture& texture, bool* reflection) {
  ++g_HookCalls;
  g_HookSwitches = g_SceneReadSwitches.textureSwitches;
  g_HookLoadTextures = g_SceneReadSwitches.loadTextures;
  return g_RealHooks.read(file, texture, reflection);
}

TEST_F(SceneRenderTest, LoadSceneChecksTheVersionAndHonoursTheOptionBits) {
  std::string newer = WriteChestFile('o'), older = WriteChestFile('c');
  RVM_3dScene scene;
  EXPECT_EQ(ErrorOf([&] { RVM_Gfx::LoadScene(gfx.get(), newer.c_str(), scene, 0); }),
            "Unknown 3sc file version: 111 (" + newer + ")");
  EXPECT_EQ(ErrorOf([&] { RVM_Gfx::LoadScene(gfx.get(), older.c_str(), scene, 0); }),
            "'" + older + "': Obsolete 3sc file version: 99");
  EXPECT_EQ(ErrorOf([&] { RVM_Gfx::LoadScene(gfx.get(), "no such scene.3sc", scene, 0); }),
            "Can not open file: 'no such scene.3sc'");

  std::string current = WriteChestFile('n');
  g_RealHooks = g_TextureRecordHooks;
  g_TextureRecordHooks.read = CountingHook;
  g_HookCalls = 0;
  RVM_Gfx::LoadScene(gfx.get(), current.c_str(), scene, 0x02);
  EXPECT_GT(g_HookCalls, 0);
  EXPECT_EQ(g_HookSwitches, 2);
  EXPECT_TRUE(g_HookLoadTextures);
  // Bit 5: the records are read without loading their images, the geometry still loads; the
  // normal-map bit is kept for the reader.
  g_HookCalls = 0;
  RVM_Gfx::LoadScene(gfx.get(), current.c_str(), scene, 0x22);
  g_TextureRecordHooks = g_RealHooks;
  EXPECT_GT(g_HookCalls, 0);
  EXPECT_FALSE(g_HookLoadTextures);
  EXPECT_EQ(g_HookSwitches, 2);
  EXPECT_TRUE(g_SceneReadSwitches.loadTextures);
  ASSERT_GT(scene.GetMeshCount(), 0);
  EXPECT_TRUE(scene.GetMeshAt(0)->HasDeviceMesh());
  EXPECT_EQ(std::string(scene.objectName.CStr()), current);
  EXPECT_NE(scene.fileTime, -1);
}
}  // namespace

// A scene is visible when one of its meshes is, under the scene's own matrix; its screen
// rectangle is the union of the rectangles of the meshes that cover pixels.
TEST_F(SceneRenderTest, SceneVisibilityAndScreenRectangleComeFromItsMeshes) {
  RVM_3dScene scene;
  EXPECT_EQ(gfx->IsSceneVisible(&scene), 0);
  const RECT none = gfx->CalcSceneRectOnScreen(&scene);
  EXPECT_EQ(std::vector<long>({none.left, none.top, none.right, none.bottom}), std::vector<long>({0, 0, 0, 0}));
  RVM_Mesh* behind = AddSquare(scene, 0, 0, -50, false, "behind the camera");
  EXPECT_EQ(gfx->IsMeshVisible(RVM_Matrix::Identity(), behind), 0);
  EXPECT_EQ(gfx->IsSceneVisible(&scene), 0);
  RVM_Mesh* left = AddSquare(scene, -2, 1, 0, false, "left");
  RVM_Mesh* right = AddSquare(scene, 3, -1, 5, false, "right");
  EXPECT_EQ(gfx->IsMeshVisible(RVM_Matrix::Identity(), left), 1);
  EXPECT_EQ(gfx->IsSceneVisible(&scene), 1);
  // The matrix given is applied after the mesh's own.
  RVM_Matrix aside;
  aside.SetTranslation(500, 0, 0);
  EXPECT_EQ(gfx->IsMeshVisible(aside, left), 0);
  EXPECT_EQ(gfx->CalcMeshRectOnScreen(behind, RVM_Matrix::Identity()).right, 0);

  const RECT a = gfx->CalcMeshRectOnScreen(left, RVM_Matrix::Identity());
  const RECT b = gfx->CalcMeshRectOnScreen(right, RVM_Matrix::Identity());
  ASSERT_LT(a.left, a.right);
  ASSERT_LT(b.left, b.right);
  const RECT united = gfx->CalcSceneRectOnScreen(&scene);
  EXPECT_EQ(united.left, std::min(a.left, b.left));
  EXPECT_EQ(united.top, std::min(a.top, b.top));
  EXPECT_EQ(united.right, std::max(a.right, b.right));
  EXPECT_EQ(united.bottom, std::max(a.bottom, b.bottom));
  EXPECT_GT(united.left, 0);  // the mesh behind the camera does not pull the union to the corner
  EXPECT_GT(united.top, 0);

  // The scene moved far aside: none of its meshes is seen, and none covers a pixel.
  scene.worldMatrix = aside;
  EXPECT_EQ(gfx->IsSceneVisible(&scene), 0);
  const RECT gone = gfx->CalcSceneRectOnScreen(&scene);
  EXPECT_EQ(gone.right - gone.left, 0);
}
