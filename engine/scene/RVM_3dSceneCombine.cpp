// Inserting one scene into another and merging the static meshes of a combined scene into
// fewer meshes whose vertices lie in world space.
#include <algorithm>

#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/SceneInternal.h"

using namespace scene_internal;

namespace {
constexpr int kMaxVertices = 65535;
constexpr int kMaxTaken = 99;

}  // namespace

void RVM_3dScene::Insert3dScene(RVM_3dScene& scene, RVM_3dScene& other) {
  const RVM_Matrix w = other.worldMatrix;
  auto place = [&](RVM_3dObject& object) {
    object.worldMatrix = object.worldMatrix * w;
    object.changed = 1;
  };
  // Helpers and cameras: a missing object or copy is an error of its scene.
  auto insertAll = [&](auto& from, auto& into, auto addCopy, const char* kind) {
    for (int i = 0; i < from.GetCount(); ++i) {
      auto* source = from.GetAt(i);
      if (!source) other.Error("%s number %i does not exist.", kind, i);
      auto* copy = into.GetSlot((scene.*addCopy)(*source));
      if (!copy) scene.Error("%s number %i does not exist.", kind, i);
      place(*copy);
    }
  };
  insertAll(other.helpers, scene.helpers, &RVM_3dScene::AddHelperCopy, "Helper object");
  for (int i = 0; i < other.meshes.GetCount(); ++i) {
    RVM_Mesh* copy = scene.meshes.GetSlot(scene.AddMeshCopy(*other.meshes.GetAt(i)));
    if (copy) place(*copy);
  }
  insertAll(other.cameras, scene.cameras, &RVM_3dScene::AddCameraCopy, "Camera");
  for (int i = 0; i < other.lights.GetCount(); ++i) {
    RVM_Light* copy = scene.lights.GetSlot(scene.AddLightCopy(*other.lights.GetAt(i)));
    if (!copy) scene.Error("Light number %i does not exist.", i);
    place(*copy);
  }
}

int RVM_3dScene::CombineMeshes(RVM_3dScene& scene) {
  DynaMem<MeshListData, 32, 1> list;
  const int count = scene.meshes.GetCount();
  // Slots stay put while meshes are deleted: the pass runs over the slots it started with.
  std::vector<int> slots(count);
  for (int i = 0; i < count; ++i) slots[i] = scene.meshes.GetIdAt(i);
  int merged = 0;
  for (int i = 0; i < count; ++i) {
    RVM_Mesh* mesh = scene.meshes.GetSlot(slots[i]);
    if (!mesh) continue;
    list.Clear();
    MergeMeshes(scene, slots[i], count, mesh->format, list);
    if (list.GetCount() == 0) {
      // The mesh stays alone: its whole transform moves into its offset matrix. A mirroring
      // transform is kept by a mirrored extra scale, which undoes the mirror multiplied in.
      RVM_Matrix m = mesh->offsetMatrix * mesh->worldMatrix;
      bool mirrored = m.Determinant() < 0;
      if (mirrored) {
        RVM_Matrix mirror;
        mirror.SetScaling(-1, 1, 1);
        m = m * mirror;
      }
      mesh->ResetTransform();
      mesh->SetExtraScale(mirrored ? -1.0f : 1.0f, 1, 1);
      mesh->offsetMatrix = m;
      mesh->changed = 1;
      continue;
    }
    for (int k = 0; k < list.GetCount(); ++k) scene.meshes.Delete(list.GetAt(k)->slot);
    merged += list.GetCount();
    mesh->CalcBounds();
  }
  if (merged) scene.CalcBounds();
  return merged;
}

void RVM_3dScene::MergeMeshes(RVM_3dScene& scene, int index, int count, uint32_t format,
                              DynaMem<MeshListData, 32, 1>& list) {
  RVM_Mesh* base = scene.meshes.GetSlot(index);
  if (!base || base->boneSlots != 0 || !base->deviceMesh) return;
  // Candidates follow the base in the list order.
  int position = 0;
  while (position < scene.meshes.GetCount() && scene.meshes.GetIdAt(position) != index) ++position;
  int vertices = base->vertexCount, faces = base->faceCount;
  for (int n = position + 1; n < scene.meshes.GetCount() && n < count && list.GetCount() < kMaxTaken; ++n) {
    RVM_Mesh* candidate = scene.meshes.GetAt(n);
    if (!candidate->deviceMesh || candidate->format != format || candidate->visible != base->visible) continue;
    if (vertices + candidate->vertexCount > kMaxVertices) continue;
    if (!RVM_MeshMaterialBase::MaterialsEqual(*base, *candidate)) continue;
    MeshListData entry;
    entry.mesh = candidate;
    entry.slot = scene.meshes.GetIdAt(n);
    list.Add(entry);
    vertices += candidate->vertexCount;
    faces += candidate->faceCount;
  }
  if (list.GetCount() == 0) return;

  RVM_Mesh combined;
  combined.SetObjectName(base->objectName.CStr());
  combined.AllocMaterials(base->materialCount);
  combined.CreateDeviceMesh(base->graphics, faces, vertices, base->materialCount, format, false, 0, false, false);
  combined.LockBuffers(0);
  int vertexAt = 0, faceAt = 0;
  auto append = [&](RVM_Mesh& source) {
    RVM_Matrix m = source.offsetMatrix * source.worldMatrix;
    RVM_Matrix normals = NormalMatrix(m);
    bool mirrored = m.Determinant() < 0;
    source.LockBuffers(D3DLOCK_READONLY);
    for (int f = 0; f < source.faceCount; ++f) {
      const uint16_t* from = source.Face(f);
      uint16_t* to = combined.Face(faceAt + f);
      for (int k = 0; k < 3; ++k) to[k] = static_cast<uint16_t>(from[mirrored ? 2 - k : k] + vertexAt);
      *combined.Attribute(faceAt + f) = *source.Attribute(f);
    }
    const int pairs = std::min({source.mappingChannelCount, LeadingPairs(format), combined.textureSetCount});
    for (int v = 0; v < source.vertexCount; ++v) {
      *combined.Position(vertexAt + v) = TransformCoord(m, *source.Position(v));
      if (format & D3DFVF_NORMAL) *combined.Normal(vertexAt + v) = TransformNormal(normals, *source.Normal(v));
      if (format & D3DFVF_DIFFUSE) *combined.Diffuse(vertexAt + v) = *source.Diffuse(v);
      if (format & D3DFVF_SPECULAR) *combined.Specular(vertexAt + v) = *source.Specular(v);
      std::copy_n(source.TexCoords(v), 2 * pairs, combined.TexCoords(vertexAt + v));
    }
    source.UnlockBuffers();
    vertexAt += source.vertexCount;
    faceAt += source.faceCount;
  };
  append(*base);
  for (int k = 0; k < list.GetCount(); ++k) append(*list.GetAt(k)->mesh);
  combined.UnlockBuffers();
  combined.Optimize();

  // The base's former node lives on as a helper object.
  RVM_3dObject* node = scene.helpers.GetSlot(scene.AddHelperCopy(*base));
  if (node) node->offsetMatrix = RVM_Matrix::Identity();

  // The base takes the merged geometry over; its vertices already hold its whole transform,
  // its extra scale included.
  base->ReleaseDeviceMesh();
  base->deviceMesh = combined.deviceMesh;
  base->manager = combined.manager;
  base->resourceId = combined.resourceId;
  static_cast<RVM_VertexListBase&>(*base) = combined;
  base->vertexCount = combined.vertexCount;
  base->faceCount = combined.faceCount;
  combined.deviceMesh = nullptr;
  combined.resourceId = -1;
  base->cloneSource = "";
  base->ResetTransform();
  base->SetExtraScale(1, 1, 1);
  base->ReadAttributeTable();
}
