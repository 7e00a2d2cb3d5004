// The binary scene file: the reader on any bytes, then what a loaded scene goes through in
// play (animation, skinning of every vertex, a ray test, writing it again and reading the
// copy, combining its meshes), and the same bytes as an animation-cycle file.
#include <cstdint>
#include <cstdlib>

#include "core/File.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_AniCycle.h"
#include "engine/scene/RVM_SceneFile.h"
#include "fuzz/FuzzSupport.h"

namespace {
void FromBytes(File& file, const uint8_t* data, size_t size) {
  file.CreateInMemory(0);
  if (size) file.Write(data, static_cast<int32_t>(size));
  file.Seek(0);
}

void Exercise(RVM_3dScene& scene) {
  scene.Animate(0.5, 1, 1);
  for (int i = 0; i < scene.GetMeshCount(); ++i) {
    RVM_Mesh* mesh = scene.GetMeshAt(i);
    if (!mesh->HasDeviceMesh()) continue;
    mesh->LockBuffers(D3DLOCK_READONLY);
    for (int v = 0; v < mesh->vertexCount; ++v) TransformCoord(mesh->GetSkinMatrix(v), *mesh->Position(v));
    mesh->UnlockBuffers();
  }
  bool found = false;
  scene.IntersectRay({0, 0, -100}, {0, 0, 1}, nullptr, &found);
  scene.HitsSegment({-100, 0, 0}, {100, 0, 0});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  {
    File file;
    FromBytes(file, data, size);
    RVM_3dScene scene;
    try {
      RTX_SceneInfo info;
      RVM_ReadSceneFile(scene, file, nullptr, 0, &info);
      Exercise(scene);
      File copy;
      copy.CreateInMemory(0);
      RVM_WriteSceneFile(scene, copy, info);
      copy.Seek(0);
      RVM_3dScene again;
      RVM_ReadSceneFile(again, copy, nullptr, 0, nullptr);
      if (again.GetMeshCount() != scene.GetMeshCount() || again.GetHelperCount() != scene.GetHelperCount())
        std::abort();
      RVM_3dScene::CombineMeshes(again);
    } catch (const RVM_Error&) {
    } catch (const ErrorMsg&) {
    }
  }
  {
    File file;
    FromBytes(file, data, size);
    RVM_AniCycle cycle;
    try {
      RVM_ReadAniCycleFile(cycle, file, -1, -1);
      cycle.Animate(0.25);
    } catch (const RVM_Error&) {
    } catch (const ErrorMsg&) {
    }
  }
  return 0;
}
