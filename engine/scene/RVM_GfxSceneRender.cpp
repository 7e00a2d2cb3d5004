// The graphics object's scene rendering: camera, background, lights and fog of a scene, its
// meshes in list order or sorted by view depth, and the debug overlay.
#include <algorithm>
#include <vector>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_AniCycle.h"
#include "engine/scene/RVM_SceneFile.h"

namespace {
// Keeps the list index rather than the mesh, with the view-space z of the mesh's centre as the
// sort key.
struct SortEntry {
  int index;
  float depth;
};

// One sort buffer per mirror nesting level.
std::vector<SortEntry>& SortBuffer(int level) {
  // A mirror drawn during the sorted walk runs RenderScene again one level deeper. With a shared
  // buffer, that call's clear would destroy the list still being walked. Being static, the buffers
  // also keep their capacity between frames.
  static std::vector<SortEntry> buffers[8];
  return buffers[std::clamp(level, 0, 7)];
}

RVM_Bounds BoundsOf(const RVM_ClipObject& clip) {
  RVM_Bounds bounds;
  bounds.flags = uint32_t(clip.clipMode);
  bounds.radius = clip.radius;
  bounds.centre = clip.centre;
  bounds.minimum = clip.boxMin;
  bounds.maximum = clip.boxMax;
  return bounds;
}

D3DCOLOR LightColour(const RVM_Light& light) {
  // Clamping comes before scaling so that a bright light cannot spill into the neighbouring
  // channel. The fraction is cut off: 0.5 gives 127.
  auto channel = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  return 0xFF000000u | channel(light.light.Diffuse.r) << 16 | channel(light.light.Diffuse.g) << 8 |
         channel(light.light.Diffuse.b);
}
}  // namespace

int RVM_Gfx::IsMeshVisible(const RVM_Matrix& matrix, RVM_MeshBase* mesh) {
  if (!mesh) return 0;
  // Vectors are rows, so the mesh's own matrices apply first and the caller's matrix last. Callers
  // pass only the scene's placement.
  return IsBoundsVisible(mesh->offsetMatrix * mesh->worldMatrix * matrix, BoundsOf(*mesh));
}

int RVM_Gfx::IsSceneVisible(RVM_3dScene* scene) {
  if (!scene) return 0;
  const RVM_Matrix placement = scene->offsetMatrix * scene->worldMatrix;
  for (int i = 0; i < scene->GetMeshCount(); ++i)
    if (IsMeshVisible(placement, scene->GetMeshAt(i))) return 1;
  return 0;
}

RECT RVM_Gfx::CalcSceneRectOnScreen(RVM_3dScene* scene) {
  RECT united = {0, 0, 0, 0};
  if (!scene) return united;
  const RVM_Matrix placement = scene->offsetMatrix * scene->worldMatrix;
  bool any = false;
  for (int i = 0; i < scene->GetMeshCount(); ++i) {
    RVM_Mesh* mesh = scene->GetMeshAt(i);
    if (!mesh) continue;
    const RECT rect = CalcMeshRectOnScreen(mesh, placement);
    // An off-screen mesh gives an empty rectangle, often pressed against the viewport's edge.
    // Uniting it would stretch the result to that edge.
    if (rect.right <= rect.left || rect.bottom <= rect.top) continue;
    // The first rectangle replaces the zero start value, which would otherwise pin left and top to
    // 0. After that, (100, 50, 200, 150) and (180, 20, 300, 90) unite to (100, 20, 300, 150).
    if (!any) {
      united = rect;
      any = true;
      continue;
    }
    united.left = std::min(united.left, rect.left);
    united.top = std::min(united.top, rect.top);
    united.right = std::max(united.right, rect.right);
    united.bottom = std::max(united.bottom, rect.bottom);
  }
  return united;
}

int RVM_Gfx::DrawTextureFullScreen(D3DCOLOR colour) {
  int width = 0, height = 0;
  if (currentRenderTargetObject && currentRenderTargetObject->HasData()) {
    width = int(currentRenderTargetObject->GetImageWidth());
    height = int(currentRenderTargetObject->imageHeight);
  } else if (windowed) {
    width = GetScreenWidth();
    height = GetScreenHeight();
  } else {
    width = int(presentParameters.BackBufferWidth);
    height = int(presentParameters.BackBufferHeight);
  }
  return DrawScreenQuadRect(0, 0, width, height, colour, colour, colour, colour);
}

void RVM_Gfx::SceneToAniCycle(float endTime, RVM_3dScene& scene, RVM_AniCycle& cycle, float startTime) {
  // The parameters here begin with the end time, but the called function takes the start time
  // first.
  RVM_SceneToAniCycle(scene, cycle, startTime, endTime);
}

// Returns 0 only without a scene or device; a scene culled as a whole still returns 1. A non-zero
// keepView leaves the camera, projection and background alone, which DrawSceneMesh relies on after
// setting its reflected view.
int RVM_Gfx::RenderScene(RVM_3dScene* scene, int plainPass, int noMaterial, int keepView) {
  if (!scene) {
    Warning("Pointer to 3dScene is zero");
    return 0;
  }
  if (!device) return 0;
  const bool plain = plainPass || noMaterial;
  const int savedCull = GetRequestedCullMode();
  bool mirrored = false;
  // Cleared only at the outermost level, so draws made inside a mirror are added to the same list.
  if (sceneNesting == 0 && recordSceneDraws) sceneDrawRecords.clear();
  if (!keepView) {
    // An activeCamera outside the list, such as -1, keeps the view and projection already set.
    if (RVM_Camera* camera = scene->activeCamera >= 0 && scene->activeCamera < scene->GetCameraCount()
                                 ? scene->GetCameraAt(scene->activeCamera)
                                 : nullptr) {
      RVM_Matrix world = camera->worldMatrix * scene->worldMatrix;
      Vec3 eye{world.m41, world.m42, world.m43};
      Vec3 target = camera->target ? TransformCoord(scene->worldMatrix, camera->target->GetWorldPosition())
                                   : eye + TransformNormal(world, camera->targetVector);
      Vec3 up = TransformNormal(world, camera->upVector);
      float nearValue = 1, farValue = 10000;
      GetNearFar(nearValue, farValue);
      SetPerspective(nearValue, farValue, camera->fieldOfView);
      // A negative determinant means the camera's matrix flips handedness, which SetLookAt is told
      // through its last argument.
      SetLookAt(eye, target, up, world.Determinant() < 0);
    }
    if (scene->settings.mirrorSwitch) {
      MirrorProjection();
      mirrored = true;
    }
    if (!plain && scene->settings.backgroundSwitch) {
      RVM_Texture* background = scene->environmentTexture;
      if (background && background->HasData() && background->IsValid()) {
        SetTexture(background, 0);
        DrawTextureFullScreen(0xFFFFFFFFu);
        // Depth is cleared after the quad is drawn, so the background cannot hide any mesh.
        ClearZBuffer();
      } else {
        Clear(scene->backgroundColour);
      }
    }
  }
  // Every return from here on must run this, or the mirrored projection, changed cull mode and
  // stampCheck would outlast the scene. The camera's view is not put back.
  auto finish = [&] {
    if (mirrored) MirrorProjection();
    SetCullMode(savedCull);
    stampCheck = false;
  };
  if (scene->clipMode && !IsBoundsVisible(scene->worldMatrix, BoundsOf(*scene))) {
    finish();
    return 1;
  }
  ++lightStamp;
  stampCheck = true;
  // A reflection is drawn with the lights its outer scene has already set, and without the debug
  // overlay.
  const bool top = sceneNesting == 0 && !plain;
  if (top) ApplySceneLights(*scene);

  const int meshes = scene->GetMeshCount();
  if (!scene->depthSort || plain) {
    // Pass mode 3 joins the opaque bit 1 and the transparent bit 2, so each mesh is drawn once, in
    // list order.
    for (int i = 0; i < meshes; ++i)
      if (RVM_Mesh* mesh = scene->GetMeshAt(i)) DrawSceneMesh(*scene, mesh, plainPass, noMaterial, 3);
  } else {
    std::vector<SortEntry>& sorted = SortBuffer(sceneNesting);
    sorted.clear();
    const int limit = std::min(meshes, kSortBufferSize);
    for (int i = 0; i < limit; ++i) {
      RVM_Mesh* mesh = scene->GetMeshAt(i);
      if (!mesh || !mesh->deviceMesh || !mesh->IsDrawable()) continue;
      RVM_Matrix world = mesh->offsetMatrix * mesh->worldMatrix * scene->worldMatrix;
      // A mesh is tested only when both its own clipMode and the scene's cullingSwitch are on;
      // otherwise it is kept untested.
      if (mesh->clipMode && scene->settings.cullingSwitch && !IsMeshVisible(scene->worldMatrix, mesh)) continue;
      Vec3 centre = TransformCoord(world * view, mesh->centre);
      sorted.push_back({i, centre.z});
    }
    // View z grows away from the camera, so depths 5, 2 and 9 are drawn as 2, 5, 9 in the opaque
    // pass, letting near meshes hide far ones early. The transparent pass walks back as 9, 5, 2,
    // so that each mesh blends over what lies behind it. Equal depths keep list order in the first
    // pass and reverse it in the second.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SortEntry& a, const SortEntry& b) { return a.depth < b.depth; });
    for (const SortEntry& e : sorted) DrawSceneMesh(*scene, scene->GetMeshAt(e.index), plainPass, noMaterial, 1);
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
      DrawSceneMesh(*scene, scene->GetMeshAt(it->index), plainPass, noMaterial, 2);
  }

  if (top) {
    const bool links = scene->linkDisplay != 0;
    // For both settings -2 shows no markers, -1 shows all, and any other value shows the one item
    // with that index.
    const int cameras = scene->settings.helperMarkers, lights = scene->settings.lightMarkers;
    const bool boxes = scene->settings.meshBoundsDisplay != 0;
    if (links || cameras != -2 || lights != -2 || boxes) {
      // The overlay is drawn without the depth test so that it shows through the meshes.
      DisableZBuffer();
      if (links)
        for (int i = 0; i < meshes; ++i)
          if (RVM_Mesh* mesh = scene->GetMeshAt(i); mesh && mesh->parent)
            DrawLine3D(TransformCoord(scene->worldMatrix, mesh->GetWorldPosition()),
                       TransformCoord(scene->worldMatrix, mesh->parent->GetWorldPosition()), D3DCOLOR_ARGB(255, 255, 10, 150));
      for (int i = 0; cameras != -2 && i < scene->GetCameraCount(); ++i)
        if (cameras == -1 || cameras == i)
          DrawPoint3D(TransformCoord(scene->worldMatrix, scene->GetCameraAt(i)->GetWorldPosition()),
                      cameras == -1 ? D3DCOLOR_ARGB(255, 1, 255, 155) : D3DCOLOR_ARGB(255, 255, 55, 55));
      for (int i = 0; lights != -2 && i < scene->GetLightCount(); ++i)
        if (lights == -1 || lights == i) {
          RVM_Light* light = scene->GetLightAt(i);
          DrawPoint3D(TransformCoord(scene->worldMatrix, light->GetWorldPosition()),
                      light->enabled ? LightColour(*light) : D3DCOLOR_ARGB(255, 60, 60, 60));
        }
      for (int i = 0; boxes && i < meshes; ++i) {
        RVM_Mesh* mesh = scene->GetMeshAt(i);
        if (!mesh) continue;
        RVM_Matrix world = mesh->offsetMatrix * mesh->worldMatrix * scene->worldMatrix;
        const Vec3 lo = mesh->boxMin, hi = mesh->boxMax;
        Vec3 c[8];
        // The bits of k choose the corner: k = 5 has bits 0 and 2 set and takes hi.x, lo.y and
        // hi.z.
        for (int k = 0; k < 8; ++k)
          c[k] = TransformCoord(world, Vec3{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z});
        // Each pair differs in one bit of the corner number, giving four edges along x, then four
        // along y and four along z. The table depends on the corner numbering above.
        static const int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                          {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (const auto& edge : kEdges) DrawLine3D(c[edge[0]], c[edge[1]], D3DCOLOR_ARGB(255, 255, 255, 0));
      }
      RestoreZBuffer();
    }
    // Without lightRestore the scene's lights and fog are not switched off here;
    // DisableSceneLights handles both.
    if (scene->settings.lightsSwitch && scene->settings.lightRestore) DisableSceneLights(*scene);
    EnableStandardLights();
  }
  finish();
  return 1;
}
