// The graphics object's mesh draws: face ranges and material subsets of a mesh's D3DX mesh
// (fixed function or through a shader effect's passes), whole meshes with their materials,
// textures, render groups and skinning.
#include <algorithm>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Material.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_Mesh.h"

namespace {
// Carries the arguments of one draw through the untyped context pointer of DrawWithEffect. It
// lives on the stack of DrawMeshPrimitives, so it must not be kept after that call.
struct FaceDraw {
  RVM_Gfx* gfx;
  RVM_MeshBase* mesh;
  int first;
  int count;
};

// Callback for one effect pass: draws the same face range each time it is called.
void DrawFacesInPass(void* context, int) {
  auto* d = static_cast<FaceDraw*>(context);
  RVM_ShaderEffect* effect = d->gfx->GetActiveEffect();
  if (!effect || d->gfx->drawSuppressed) return;
  // The lambda captures nothing, so it can be passed as a plain function pointer; the effect
  // travels beside it as the void pointer.
  auto throughEffect = [](void* e, D3DPRIMITIVETYPE type, uint32_t count, const void* vertices, uint32_t stride) {
    return static_cast<RVM_ShaderEffect*>(e)->DrawPrimitiveUP(type, count, vertices, stride);
  };
  HRESULT result = d->mesh->deviceMesh->DrawFaces(d->gfx->GetDevice(), uint32_t(d->first), uint32_t(d->count),
                                                  throughEffect, effect);
  if (FAILED(result)) d->gfx->Error("DrawIndexedPrimitive failed: %s", DXGetErrorString9(result));
}

// Bone world matrices sent for indexed vertex blending (the device's matrix palette).
constexpr int kMaxBlendMatrices = 256;
}  // namespace

// Hands the effect its globals, bone matrices, material and lights before its passes run. A
// semantic whose stored value is zero is skipped.
void RVM_Gfx::PrepareMeshEffect(RVM_ShaderEffect* effect, RVM_MeshBase* mesh, int materialIndex) {
  if (!effect) return;
  SetEffectGlobals(effect);
  const RVM_ShaderEffectRecord* record = effect->GetRecord();
  if (mesh && record && mesh->boneSlots > 0) {
    const int* semantics = record->semantics;
    if (semantics[kSemNumBlendWeights]) effect->SetInt(semantics[kSemNumBlendWeights], mesh->boneSlots - 1);
    if (semantics[kSemWorldMatrixArray]) {
      int count = std::min<int>(int(mesh->boneObjects.size()), emulationBoneLimit);
      // The palette starts out filled with the mesh's own matrix, so a bone whose transform cannot
      // be read follows the mesh. It holds at least one matrix even when the mesh lists no bones.
      std::vector<RVM_Matrix> palette(size_t(std::max(count, 1)), worldMatrices[0]);
      for (int i = 1; i < count; ++i) {
        D3DMATRIX m;
        // Reads back the bone matrices that DrawMesh set before. Index 0 is already in place from
        // worldMatrices[0].
        if (SUCCEEDED(device->GetTransform(D3DTS_WORLDMATRIX(i), &m))) palette[size_t(i)] = RVM_Matrix::FromD3D(m);
      }
      effect->SetMatrixArray(semantics[kSemWorldMatrixArray], palette.data(), int(palette.size()));
    }
  }
  RVM_Texture* texture =
      mesh && materialIndex >= 0 && materialIndex < mesh->materialCount ? mesh->TextureAt(materialIndex) : nullptr;
  SetEffectMaterial(effect, texture);
  if (effect->sendLights) SetEffectLights(effect);
}

// Draws a face range through the chosen effect or, without one, the fixed-function pipeline. It
// returns 0 if there is nothing to draw, but 1 when drawing is suppressed, as the state has been
// set by then.
int RVM_Gfx::DrawMeshPrimitives(RVM_MeshBase* mesh, int firstFace, int faceCount, int) {
  if (faceCount == 0) return 0;
  if (!mesh || !mesh->deviceMesh || !device) return 0;
  // On a device with mixed processing, each mesh picks its side: a hardwareFlag below 1 means
  // software.
  if (hardwareVertexProcessing && mixedVertexProcessing) SetSoftwareVertexProcessing(mesh->hardwareFlag < 1);
  SetFVF(mesh->format);
  if (RVM_ShaderEffect* effect = ChooseDrawEffect(mesh->hardwareFlag)) {
    FaceDraw draw{this, mesh, firstFace, faceCount};
    PrepareMeshEffect(effect, mesh, -1);
    int passes = DrawWithEffect(effect, DrawFacesInPass, &draw);
    // Each pass draws the range again: 100 faces in 2 passes count as 200 triangles and 2 draw
    // calls.
    if (!drawSuppressed) triangleCount += faceCount * passes, drawCallCount += passes;
    return 1;
  }
  // A shader left from an earlier draw would otherwise replace the fixed-function pipeline.
  ClearShaders();
  if (drawSuppressed) return 1;
  lastResult = mesh->deviceMesh->DrawFaces(device, uint32_t(firstFace), uint32_t(faceCount));
  if (FAILED(lastResult)) Error("DrawIndexedPrimitive failed: %s", DXGetErrorString9(lastResult));
  triangleCount += faceCount;
  drawCallCount += 1;
  return 1;
}

// Draws the faces of one material. The attribute table must hold the range of id i at index i,
// since it is indexed directly; a gap or another order gives a warning and draws nothing.
int RVM_Gfx::DrawMeshSubset(RVM_MeshBase* mesh, int attributeId, int techniqueHint) {
  if (!mesh || !mesh->deviceMesh) return 0;
  const std::vector<D3DXATTRIBUTERANGE>& table = mesh->attributeTable;
  if (attributeId < 0 || size_t(attributeId) >= table.size() || table[size_t(attributeId)].AttribId != uint32_t(attributeId)) {
    Warning("Attribute set for material %i in mesh '%s' with wrong ID", attributeId, mesh->objectName.CStr());
    return 0;
  }
  const D3DXATTRIBUTERANGE& range = table[size_t(attributeId)];
  // A reflection map reads sphere-map coordinates computed for the current view.
  if (mesh->reflectionSet >= 0 && attributeId < mesh->materialCount && mesh->textures &&
      mesh->textures[attributeId].HasData() && mesh->textures[attributeId].FindMapType() > 0)
    ComputeReflectionTexCoords(mesh, attributeId, mesh->reflectionSet);
  return DrawMeshPrimitives(mesh, int(range.FaceStart), int(range.FaceCount), techniqueHint);
}

// Places the mesh, draws its materials group by group, then puts back the render states it
// changed. matrix is applied after the mesh's world matrix, and null means no extra placement. Bit
// 0 of groupMask selects opaque materials, bit 1 transparent ones. With noMaterial the caller's
// material, texture and blending stay in force. Returns 1 if something was drawn.
int RVM_Gfx::DrawMesh(RVM_MeshBase* mesh, const RVM_Matrix* matrix, int groupMask, int plainPass, int noMaterial,
                      const RVM_Material* materialOverride, int visibilityTest) {
  if (!mesh) {
    Warning("Pointer to mesh is zero");
    return 0;
  }
  if (!mesh->deviceMesh || !mesh->IsDrawable() || !device) return 0;
  const RVM_Matrix placement = matrix ? *matrix : RVM_Matrix::Identity();
  if (visibilityTest && mesh->clipMode && !IsMeshVisible(placement, mesh)) return 0;
  ++transformStamp;
  // Emulation is partial when the emulation effect exists but does not handle everything;
  // without any emulation effect the fixed-function combiner takes the maps.
  const int partialEmulation = emulationEffect && emulationFlags != -1 ? 1 : 0;
  int blendParameter = 255;
  const int savedBlend = GetBlendMode(&blendParameter);
  const int savedAddressU = GetTextureAddressU(0), savedAddressV = GetTextureAddressV(0);
  const int savedCull = GetRequestedCullMode();
  const bool savedZWrite = GetRequestedZWrite();
  // Skinning needs bone indices in the vertices as well as bone slots; a mesh without them is
  // drawn as a rigid one.
  const bool skinned = mesh->boneSlots > 0 && (mesh->format & D3DFVF_LASTBETA_UBYTE4);
  SetVertexBlend(uint32_t(mesh->blendMode));

  RVM_Matrix first;
  if (!skinned) {
    // Matrices apply from left to right: offset, world, then placement.
    first = mesh->offsetMatrix * mesh->worldMatrix * placement;
    SetTransform(D3DTS_WORLD, first);
    worldMatrices[0] = first;
  } else {
    const int bones = std::min<int>(int(mesh->boneObjects.size()), kMaxBlendMatrices);
    if (mesh->hardwareFlag == 1 && bones > int(caps.MaxVertexBlendMatrixIndex) && caps.MaxVertexBlendMatrixIndex > 0)
      Warning("Number of bones too high for hardware vertex blending: %i", bones);
    SetIndexedVertexBlendEnable(true);
    // The mesh's offset matrix is left out here, because each bone brings an offset of its own.
    first = mesh->worldMatrix * placement;
    SetTransform(D3DTS_WORLD, first);
    worldMatrices[0] = first;
    for (int i = 1; i < bones; ++i) {
      // A slot without a bone or its info keeps the mesh's matrix, so its vertices stay with the
      // mesh.
      RVM_Matrix m = first;
      RVM_3dObject* bone = mesh->boneObjects[size_t(i)];
      const RVM_BoneInfo* info = mesh->bones.GetSlot(i);
      if (bone && info) m = info->offsetMatrix * bone->worldMatrix * placement;
      SetTransform(D3DTS_WORLDMATRIX(i), m);
    }
  }
  // A mirrored transform turns the winding round.
  const int meshCull = first.Determinant() < 0 ? -savedCull : savedCull;
  // Cull modes are signed around 0, which culls nothing, so negating swaps the culled side and
  // leaves 0 as it is.
  SetCullMode(meshCull);

  int drawn = 0;
  // The caller's effect (a pass's shader) draws every material that has none of its own.
  RVM_ShaderEffect* const callerEffect = currentEffect;
  if (mesh->materialCount <= 0 || !mesh->materials) {
    if (!noMaterial) {
      RVM_Material material = materialOverride ? *materialOverride : defaultMaterial ? *defaultMaterial : RVM_Material();
      SetMaterial(material);
      SetTexture(nullptr, 0);
    }
    drawn = DrawMeshSubset(mesh, 0, plainPass);
  } else {
    const float visibility = mesh->GetVisibility();
    // Opaque materials come first, so that transparent ones blend over them.
    for (int group = 0; group < 2; ++group) {
      if (!(groupMask & (1 << group))) continue;
      for (int i = 0; i < mesh->materialCount; ++i) {
        RVM_Material material;
        if (materialOverride) material.Combine(*materialOverride, mesh->materials[i]);
        else material = mesh->materials[i];
        // The group is read after combining, so an override can move a material into the other
        // group.
        const int materialGroup = material.transparent ? 1 : 0;
        if (materialGroup != group) continue;
        // Visibility scales the opacity: transparency 0.5 at visibility 0.5 gives 1 - 0.5 * 0.5 =
        // 0.75. At visibility 0 the result is 1, and the material is skipped. Fading does not
        // change the group.
        material.transparency = 1.0f - (1.0f - material.transparency) * visibility;
        if (material.transparency == 1.0f) continue;
        if (!noMaterial) {
          // The material's own effect draws it when it is valid.
          currentEffect = material.effect && material.effect->IsValid() ? material.effect.get() : callerEffect;
          RVM_Texture* texture = mesh->TextureAt(i);
          const bool hasImage = texture && texture->HasData();
          // A reflection map in stage 0 is lit with white; the combiner takes the colour.
          const bool reflection = hasImage && reflectionMapsOn && texture->GetMapInfo(0).mapType == eReflectionMap;
          SetMaterial(material, reflection);
          SetTexture(plainPass || !hasImage ? nullptr : texture, -1, partialEmulation);
          ApplyMaterialBlend(savedBlend, material, hasImage && !plainPass, 255, savedZWrite);
        }
        // Set for every material, since a two-sided one before it may have turned culling off.
        SetCullMode(material.twoSided ? 0 : meshCull);
        if (DrawMeshSubset(mesh, i, plainPass)) drawn = 1;
      }
    }
  }

  if (skinned) {
    SetIndexedVertexBlendEnable(false);
  }
  SetVertexBlend(0);
  // The last material may have left its own effect here, which would otherwise reach the caller's
  // next draw.
  currentEffect = callerEffect;
  SetCullMode(savedCull);
  SetBlendMode(savedBlend, blendParameter, 0);
  SetZWriteEnable(savedZWrite);
  SetTextureAddressU(0, uint32_t(savedAddressU));
  SetTextureAddressV(0, uint32_t(savedAddressV));
  return drawn;
}

// The meshes of a scene, mirrors included, are drawn in RVM_GfxMirror.cpp.
