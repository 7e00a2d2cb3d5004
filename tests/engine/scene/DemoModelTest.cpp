// The demo game's generated models: each imports, links its bones, evaluates two of its
// cycles and a blend between them; the hero's skin at one blended pose matches the
// stored vertex positions (BRASK_WRITE_POSES=1 writes them anew).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "SceneTestSupport.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "engine/scene/RTXLoader.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_AniCycle.h"

namespace {

std::string ModelPath(const char* name) { return std::string(BRASK_BUILD_DATA_DIR) + "/graphics/models/" + name + ".rtx"; }

// The skinned positions of every vertex of every skinned mesh, one "x y z" line each.
std::string SkinnedPositions(RVM_3dScene& scene) {
  std::string text;
  for (int m = 0; m < scene.GetMeshCount(); ++m) {
    RVM_Mesh& mesh = *scene.GetMeshAt(m);
    if (mesh.GetBoneCount() == 0) continue;
    mesh.LockVertexBuffer(D3DLOCK_READONLY);
    for (int v = 0; v < mesh.vertexCount; ++v) {
      const Vec3 p = TransformCoord(mesh.GetSkinMatrix(v), *mesh.Position(v));
      char line[96];
      std::snprintf(line, sizeof line, "%.4f %.4f %.4f\n", p.x + 0.0f, p.y + 0.0f, p.z + 0.0f);
      text += line;
    }
    mesh.UnlockVertexBuffer();
  }
  return text;
}

}  // namespace

TEST(DemoModels, PropsImport) {
  struct Case {
    const char* name;
    int meshes, helpers, lights;
  };
  const Case cases[] = {{"chest", 2, 1, 0}, {"door", 2, 1, 0}, {"torch", 1, 0, 1}, {"house", 1, 0, 0}, {"sword", 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RTXLoader loader;
    RVM_3dScene scene;
    ResetErrorState();
    loader.LoadScene(scene, ModelPath(c.name).c_str(), 0);
    EXPECT_EQ(GetWarningCount(), 0) << GetLastError().message;
    EXPECT_EQ(scene.GetMeshCount(), c.meshes);
    EXPECT_EQ(scene.GetHelperCount(), c.helpers);
    EXPECT_EQ(scene.GetLightCount(), c.lights);
    for (int i = 0; i < scene.GetMeshCount(); ++i) {
      EXPECT_TRUE(scene.GetMeshAt(i)->HasDeviceMesh());
      EXPECT_EQ(scene.GetMeshAt(i)->mappingChannelCount, 1);
    }
    EXPECT_FALSE(loader.GetTextureNames().empty());
  }

  // The chest's lid turns open with its hinge.
  RTXLoader loader;
  RVM_3dScene chest;
  loader.LoadScene(chest, ModelPath("chest").c_str(), 0);
  RVM_3dObject* lid = chest.GetObjectByName("chest_lid", 1);
  ASSERT_TRUE(lid);
  chest.Animate(0, 1, 1);
  const Vec3 closed = TransformCoord(lid->worldMatrix, {0, -0.6f, 0});
  chest.Animate(1, 1, 1);
  const Vec3 open = TransformCoord(lid->worldMatrix, {0, -0.6f, 0});
  EXPECT_NEAR(closed.z, 0.5f, 1e-4f);
  EXPECT_GT(open.z, closed.z + 0.3f);
}

TEST(DemoModels, CharactersLinkAnimateAndBlend) {
  for (const char* name : {"hero", "skeleton", "imp"}) {
    SCOPED_TRACE(name);
    const std::string path = ModelPath(name);
    RTXLoader loader;
    RVM_3dScene scene;
    ResetErrorState();
    loader.LoadScene(scene, path.c_str(), 0);
    EXPECT_EQ(GetWarningCount(), 0) << GetLastError().message;
    ASSERT_EQ(scene.GetMeshCount(), 1);
    EXPECT_EQ(scene.clipMode, 3);
    RVM_Mesh& body = *scene.GetMeshAt(0);
    ASSERT_EQ(body.GetBoneCount(), 8);
    EXPECT_EQ(body.boneSlots, 2);
    for (int bone = 1; bone < body.GetBoneCount(); ++bone) EXPECT_NE(body.GetBoneObject(bone), nullptr) << bone;

    RVM_AniCycle idle, walk, blended;
    loader.LoadAniCycle(idle, path.c_str(), 0, 30);
    loader.LoadAniCycle(walk, path.c_str(), 31, 60);
      EXPECT_FLOAT_EQ(walk.GetDuration(), 29.0f / 30);
    for (RVM_AniCycle* cycle : {&idle, &walk}) RVM_AniCycle::CheckSceneCompatible(scene, *cycle, 0);
    RVM_AniCycle::CopyFrom(walk, blended, 0);
    idle.Animate(0.25);
    walk.Animate(0.25);
    RVM_AniCycle::Blend(blended, idle, &walk, 0.5f, nullptr, -1, 0, 1);
    scene.Animate(0, 1, 1);
    const std::string rest = SkinnedPositions(scene);
    RVM_AniCycle::ApplyToScene(blended, scene);
    const std::string posed = SkinnedPositions(scene);
    EXPECT_NE(rest, posed);

    if (std::string(name) != "hero") continue;
    const std::string stored = std::string(BRASK_TEST_DATA) + "/hero_pose.txt";
    if (std::getenv("BRASK_WRITE_POSES")) WriteWholeFile(stored, posed);
    std::istringstream expected(ReadWholeFile(stored)), got(posed);
    int lines = 0;
    float ex, ey, ez, gx, gy, gz;
    while (expected >> ex >> ey >> ez) {
      ASSERT_TRUE(static_cast<bool>(got >> gx >> gy >> gz)) << "fewer vertices than stored";
      EXPECT_NEAR(gx, ex, 2e-4f) << "vertex " << lines;
      EXPECT_NEAR(gy, ey, 2e-4f) << "vertex " << lines;
      EXPECT_NEAR(gz, ez, 2e-4f) << "vertex " << lines;
      ++lines;
    }
    EXPECT_GT(lines, 100);
    EXPECT_FALSE(static_cast<bool>(got >> gx)) << "more vertices than stored";
  }
}

// Every cycle file that the game's cycle sets name fits its character's model, lasts its span
// of the model's time line and moves the model: the die cycle lays the root down,
// the others end where they began.
TEST(DemoModels, CycleFilesFitTheirCharacters) {
  const struct {
    const char* model;
    const char* file;
    float duration;
  } cases[] = {
      {"hero", "idle", 1.0f},        {"hero", "walk", 29.0f / 30},      {"hero", "swing", 29.0f / 30}, {"hero", "dodge", 14.0f / 30},
      {"imp", "idle", 1.0f},         {"imp", "walk", 29.0f / 30},       {"imp", "attack", 29.0f / 30},
      {"imp", "hit", 14.0f / 30},    {"imp", "die", 29.0f / 30},        {"skeleton", "idle", 1.0f},
      {"skeleton", "walk", 29.0f / 30}, {"skeleton", "attack", 29.0f / 30}, {"skeleton", "hit", 14.0f / 30},
      {"skeleton", "die", 29.0f / 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.file);
    RTXLoader loader;
    RVM_3dScene scene;
    loader.LoadScene(scene, ModelPath(c.model).c_str(), 0);
    RVM_AniCycle cycle;
    ResetErrorState();
    loader.LoadAniCycle(
        cycle, (std::string(BRASK_BUILD_DATA_DIR) + "/models/" + c.model + "/" + c.file + ".x").c_str(), -1, -1);
    EXPECT_EQ(GetWarningCount(), 0) << GetLastError().message;
    EXPECT_FLOAT_EQ(cycle.GetDuration(), c.duration);
    EXPECT_EQ(cycle.helperEntryCount, 7);
    RVM_AniCycle::CheckSceneCompatible(scene, cycle, 0);
    RVM_3dObject* root = nullptr;
    for (int i = 0; i < scene.GetHelperCount(); ++i)
      if (scene.GetHelperAt(i)->GetObjectName() == (std::string(c.model) + "_root").c_str()) root = scene.GetHelperAt(i);
    ASSERT_NE(root, nullptr);
    cycle.Animate(0.0);
    RVM_AniCycle::ApplyToScene(cycle, scene);
    const float start = root->GetCurrentPosition().z;
    // Near the end: at the end itself the time wraps to the start.
    cycle.Animate(0.95 * c.duration);
    RVM_AniCycle::ApplyToScene(cycle, scene);
    if (std::string(c.file) == "die")
      EXPECT_LT(root->GetCurrentPosition().z, start - 0.3f);
    else
      EXPECT_NEAR(root->GetCurrentPosition().z, start, 0.05f);
  }
}

// A character's scene takes its bounds from its "Bounds" box (the box itself is not kept); a
// prop's come from its meshes in their placed pose.
TEST(DemoModels, ScenesHaveTheBoundsOfTheirModels) {
  struct Case {
    const char* name;
    int clipMode;
    Vec3 low, high;
  };
  const Case cases[] = {
      {"hero", 3, {-0.352f, -0.352f, 0.0f}, {0.352f, 0.352f, 1.8f}},
      {"imp", 3, {-0.32f, -0.32f, 0.0f}, {0.32f, 0.32f, 1.1f}},
      {"chest", 0, {-0.5f, -0.3f, 0.0f}, {0.5f, 0.3f, 0.6f}},
      {"barrel", 0, {-0.3f, -0.3f, 0.0f}, {0.3f, 0.3f, 0.9f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RTXLoader loader;
    RVM_3dScene scene;
    loader.LoadScene(scene, ModelPath(c.name).c_str(), 0);
    EXPECT_EQ(scene.clipMode, c.clipMode);
    EXPECT_TRUE(Vec3Near(scene.boxMin, c.low.x, c.low.y, c.low.z, 1e-4f));
    EXPECT_TRUE(Vec3Near(scene.boxMax, c.high.x, c.high.y, c.high.z, 1e-4f));
    EXPECT_EQ(scene.FindMesh("Bounds", 0), nullptr);
  }
}

// The characters are lit only along and against their facing, so their boxes carry averaged
// corner normals: every normal leans into all three axes and the corners that share a
// position share one normal, so no side of the figure stays black. The props keep flat sides.
TEST(DemoModels, CharactersHaveSmoothNormalsAndPropsFlatOnes) {
  const struct {
    const char* name;
    bool smooth;
  } cases[] = {{"hero", true}, {"skeleton", true}, {"imp", true}, {"barrel", false}, {"chest", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RTXLoader loader;
    RVM_3dScene scene;
    loader.LoadScene(scene, ModelPath(c.name).c_str(), 0);
    ASSERT_GT(scene.GetMeshCount(), 0);
    RVM_Mesh& mesh = *scene.GetMeshAt(0);
    mesh.LockVertexBuffer(D3DLOCK_READONLY);
    int leaning = 0, axisAligned = 0, splitNormals = 0;
    const float third = 1.0f / std::sqrt(3.0f);
    for (int v = 0; v < mesh.vertexCount; ++v) {
      const Vec3 n = *mesh.Normal(v);
      EXPECT_NEAR(Length(n), 1.0f, 1e-4f) << "vertex " << v;
      if (std::fabs(std::fabs(n.x) - third) < 1e-3f && std::fabs(std::fabs(n.y) - third) < 1e-3f &&
          std::fabs(std::fabs(n.z) - third) < 1e-3f)
        ++leaning;
      if (std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z) > 0.9999f && std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z) < 1.0001f)
        ++axisAligned;
      for (int w = 0; w < v; ++w) {
        const Vec3 p = *mesh.Position(v), q = *mesh.Position(w);
        if (Length(p - q) > 1e-5f) continue;
        if (Length(n - *mesh.Normal(w)) > 1e-4f) ++splitNormals;
      }
    }
    mesh.UnlockVertexBuffer();
    if (c.smooth) {
      EXPECT_EQ(leaning, mesh.vertexCount);
      EXPECT_EQ(splitNormals, 0);
    } else {
      EXPECT_EQ(axisAligned, mesh.vertexCount);
      EXPECT_GT(splitNormals, 0);
    }
  }
}
