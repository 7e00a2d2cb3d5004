#pragma once
// Meshes: 3D objects that carry geometry (a D3DX mesh with vertex, index and attribute
// buffers), one material and one texture per attribute id, a bounding volume for culling,
// ray and segment tests and, when skinned, bones whose scene objects deform the vertices.
// The binary mesh record of scene files, clones that share another mesh's geometry, the
// skin matrix of a vertex and the edits that bake transforms into vertices and bones.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/DynaMem.h"
#include "core/String.h"
#include "engine/gfx/RVM_Material.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/scene/RVM_3dObject.h"
#include "platform/d3d9/D3DXMesh.h"

class RVM_Gfx;

// The layout of one vertex of a flexible vertex format.
class RVM_VertexListBase {
 public:
  // Derives the offsets, the vertex size, the bone slots and the texture sets.
  void SetFormat(uint32_t format);
  void ClearLayout();

  int32_t hardwareFlag = 0;
  uint32_t format = 0;
  int32_t vertexSize = 0;
  int32_t boneSlots = 0;
  int32_t textureSetCount = 0;
  int32_t normalOffset = 0, textureOffset = 0, weightsOffset = 0, boneIndexOffset = 0, pointSizeOffset = 0,
          diffuseOffset = 0, specularOffset = 0;
};

// A bounding sphere and box in object space. Clip mode bit 0: the sphere is used for
// culling and ray tests; bit 1: the box for culling and segment tests.
class RVM_ClipObject {
 public:
  int Contains(float x, float y, float z) const;
  void Transform(const RVM_Matrix& m);
  int IntersectSegment(const Vec3& start, const Vec3& end, float tolerance, float* distance, float* parameter) const;
  int HitsSegment(const Vec3& start, const Vec3& end) const;
  void ClearBounds();
  void SetBox(const Vec3& minimum, const Vec3& maximum) {
    boxMin = minimum;
    boxMax = maximum;
  }
  void SetSphere(const Vec3& c, float r) {
    centre = c;
    radius = r;
  }
  // As meshes and scenes store them after their object record: the clip mode, the radius,
  // the centre and the box.
  void WriteClipVolume(File& file);
  void ReadClipVolume(File& file);

  int32_t clipMode = 0;
  float radius = 0;
  Vec3 centre{0, 0, 0};
  Vec3 boxMin{0, 0, 0};
  Vec3 boxMax{0, 0, 0};
};

// Materials, textures and their animation; animation cycles hold this part of a mesh.
class RVM_MeshMaterialBase : public RVM_3dObject {
 public:
  RVM_MeshMaterialBase();
  ~RVM_MeshMaterialBase() override;
  int Animate(double time, int animateParent, int force) override;

  RVM_Texture* GetTexture(int index);
  int SetTexture(int index, const RVM_Texture& texture);
  int SetMaterial(int index, const RVM_Material& material);
  RVM_Material* MaterialAt(int index);
  RVM_Texture* TextureAt(int index);
  static void CopyMaterials(const RVM_MeshMaterialBase& source, RVM_MeshMaterialBase& destination);
  void FreeMaterials();
  static bool MaterialsEqual(const RVM_MeshMaterialBase& a, const RVM_MeshMaterialBase& b);
  static void CopyMaterialState(const RVM_MeshMaterialBase& source, RVM_MeshMaterialBase& destination);
  void SetMaterialTime(double time);
  // Replaces both arrays by count default textures and materials.
  void AllocMaterials(int count);

  RVM_Texture* textures = nullptr;
  RVM_Material* materials = nullptr;
  int32_t materialCount = 0;

 protected:
  // Set by SetMaterial; meshes keep their cached transparency here.
  virtual void MaterialChanged() {}
};

struct RVM_BoneInfo {
  String name;
  RVM_Matrix boneMatrix = RVM_Matrix::Identity();
  RVM_Matrix initialMatrix = RVM_Matrix::Identity();
  // initialMatrix x boneMatrix, never stored.
  RVM_Matrix offsetMatrix = RVM_Matrix::Identity();
  void UpdateOffset() { offsetMatrix = initialMatrix * boneMatrix; }
};

class RVM_MeshBase : public RVM_MeshMaterialBase, public RVM_ClipObject, public RVM_VertexListBase {
 public:
  RVM_MeshBase();
  ~RVM_MeshBase() override;
  int Animate(double time, int animateParent, int force) override;

  void Free();
  // The mesh record of a scene file, read under the reading switches in force.
  void ReadBinary(RVM_Gfx* graphics, File& file);

  int LockIndexBuffer(uint32_t flags);
  int LockVertexBuffer(uint32_t flags);
  int LockAttributeBuffer(uint32_t flags);
  int LockBuffers(uint32_t flags);
  void UnlockVertexBuffer();
  void UnlockIndexBuffer();
  void UnlockAttributeBuffer();
  void UnlockBuffers();

  // Element accessors into the locked data; they check nothing.
  uint8_t* Vertex(int n) { return vertexData + static_cast<size_t>(n) * vertexSize; }
  Vec3* Position(int n) { return reinterpret_cast<Vec3*>(Vertex(n)); }
  Vec3* Normal(int n) { return reinterpret_cast<Vec3*>(Vertex(n) + normalOffset); }
  float* TexCoords(int n) { return reinterpret_cast<float*>(Vertex(n) + textureOffset); }
  float* Weights(int n) { return reinterpret_cast<float*>(Vertex(n) + weightsOffset); }
  uint8_t* BoneNumbers(int n) { return Vertex(n) + boneIndexOffset; }
  uint32_t* Diffuse(int n) { return reinterpret_cast<uint32_t*>(Vertex(n) + diffuseOffset); }
  uint32_t* Specular(int n) { return reinterpret_cast<uint32_t*>(Vertex(n) + specularOffset); }
  uint16_t* Face(int n) { return indexData + static_cast<size_t>(n) * 3; }
  uint32_t* Attribute(int n) { return attributeData + n; }

  int Optimize();
  void ReadAttributeTable();
  void SetVisible(int v) { visible = v; }
  int IsDrawable() const { return visible && !disabled; }
  bool HasDeviceMesh() const { return deviceMesh != nullptr; }
  int CountFaces(int hardware, int software) const;

  void UpdateBlendMode();
  // The blend of bone matrices that takes vertex n to world space (vertex data locked).
  RVM_Matrix GetSkinMatrix(int n);

  void CalcBounds();
  void TransformVertices(const RVM_Matrix& m);
  float IntersectRay(const Vec3& origin, const Vec3& direction);
  int HitsSegment(const Vec3& start, const Vec3& end);
  int IsTransparent();

  static int CopyMesh(const RVM_MeshBase& source, RVM_MeshBase& destination, int keepTransform, int keepMaterials);
  static void MakeCloneOf(RVM_MeshBase& mesh, const RVM_MeshBase& source);

  // Creates the device mesh for the counts and format (the graphics object's CreateMesh
  // without a device): lays out the vertex, registers the mesh with the mesh manager and,
  // with freshRecords, allocates one material and texture per material.
  int CreateDeviceMesh(RVM_Gfx* graphics, int faces, int vertices, int materialsWanted, uint32_t vertexFormat,
                       bool systemMemory, int boneCount, bool freshRecords, bool reflectionMap);
  // Gives the device mesh back to the manager; released when this was its last holder.
  void ReleaseDeviceMesh();

  RVM_Gfx* graphics = nullptr;
  int32_t indexLocked = 0, vertexLocked = 0, attributeLocked = 0;
  ID3DXMesh* deviceMesh = nullptr;
  String cloneSource;
  int32_t transparency = -1;
  uint8_t effectsBound = 0;
  int32_t vertexCount = 0;
  int32_t faceCount = 0;
  int32_t mappingChannelCount = 1;
  uint16_t* indexData = nullptr;
  uint8_t* vertexData = nullptr;
  uint32_t* attributeData = nullptr;
  int32_t visible = 1;
  // Set by the reader when a texture has a reflection map.
  bool needsReflection = false;
  // A mirror shows the scene reflected about its plane (a x + b y + c z + d = 0 in object
  // space, the normal pointing to the side it reflects); set by the mesh's owner.
  uint8_t mirror = 0;
  float mirrorPlane[4] = {0, 0, 1, 0};
  // Set when a material effect of the mesh reads the screen copy.
  uint8_t usesScreenCopy = 0;

  // Mesh fields that RVM_Mesh adds (kept here so that the base's operations reach them).
  DynaMem<RVM_BoneInfo, 8, 1> bones;
  std::vector<RVM_3dObject*> boneObjects;
  int32_t blendMode = 0;
  std::vector<D3DXATTRIBUTERANGE> attributeTable;
  int32_t reflectionSet = -1;

 protected:
  void MaterialChanged() override { transparency = -1; }
  void ResetMeshFields();
  void ReadGeometry(File& file, int boneCount);
};

class RVM_Mesh : public RVM_MeshBase {
 public:
  RVM_Mesh();
  ~RVM_Mesh() override;
  int Write(File& file) override;
  int IsMesh() override { return 1; }

  int AddBone(const RVM_BoneInfo& bone);
  void AllocBoneObjects();
  int SetBoneObject(int bone, RVM_3dObject* object);
  RVM_3dObject* GetBoneObject(int bone);
  int GetBoneCount() const { return bones.GetCount(); }
  void ScaleBones(float x, float y, float z);
  void RotateBones(const Vec3& axis, float angle);
};

// The mesh manager used when no graphics object is given (the dedicated server, tools).
RVM_PlainResourceManager& RVM_SceneMeshManager();
