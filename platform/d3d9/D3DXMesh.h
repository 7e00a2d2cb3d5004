#pragma once
// Stands in for D3DX 9's mesh (ID3DXMesh, d3dx9mesh.h): a triangle list with 16-bit indices,
// one 32-bit attribute id per face, the attribute table and the in-place attribute sort.
// The vertex, index and attribute data are kept in memory whether or not a device is given
// (the dedicated server has none); a drawing device reads them from there.

#include <cstdint>
#include <vector>

#include "platform/d3d9/D3D9.h"

// Draws a triangle list in place of the device (an effect's pass); null: the device draws.
using D3DXMeshDrawer = HRESULT (*)(void* context, D3DPRIMITIVETYPE type, uint32_t count, const void* vertices,
                                   uint32_t stride);

#define D3DXMESH_32BIT 0x001u
#define D3DXMESH_SYSTEMMEM 0x110u
#define D3DXMESH_MANAGED 0x220u
#define D3DXMESHOPT_ATTRSORT 0x02000000u

struct D3DXATTRIBUTERANGE {
  uint32_t AttribId;
  uint32_t FaceStart;
  uint32_t FaceCount;
  uint32_t VertexStart;
  uint32_t VertexCount;
};

class ID3DXMesh : public D3DUnknown {
 public:
  HRESULT LockVertexBuffer(uint32_t flags, void** data);
  HRESULT UnlockVertexBuffer();
  HRESULT LockIndexBuffer(uint32_t flags, void** data);
  HRESULT UnlockIndexBuffer();
  HRESULT LockAttributeBuffer(uint32_t flags, uint32_t** data);
  HRESULT UnlockAttributeBuffer();
  // Only the attribute sort is done: faces are ordered by attribute id (stably), vertices
  // stay where they are; the attribute table is rebuilt. Adjacency and remap outputs are
  // not produced.
  HRESULT OptimizeInplace(uint32_t flags, const uint32_t* adjacencyIn, uint32_t* adjacencyOut, uint32_t* faceRemap,
                          void** vertexRemap);
  // With a null table only the number of ranges is returned through size.
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, uint32_t* size);
  // Draws the faces of one attribute id (DrawSubset) or a face range as a triangle list on
  // the mesh's device, or through the drawer when one is given. With indexed
  // vertex blending enabled on the device, a mesh whose format carries bone indices is
  // blended here on the processor with the device's world matrices (software vertex
  // processing) and drawn with the blended positions and normals.
  // The device is the given one (a mesh made without one can still be drawn).
  HRESULT DrawSubset(IDirect3DDevice9* target, uint32_t attributeId, D3DXMeshDrawer drawer = nullptr, void* context = nullptr);
  HRESULT DrawFaces(IDirect3DDevice9* target, uint32_t firstFace, uint32_t count, D3DXMeshDrawer drawer = nullptr, void* context = nullptr);
  uint32_t GetNumFaces() const { return faceCount; }
  uint32_t GetNumVertices() const { return vertexCount; }
  uint32_t GetFVF() const { return fvf; }
  uint32_t GetNumBytesPerVertex() const { return vertexSize; }
  uint32_t GetOptions() const { return options; }
  IDirect3DDevice9* GetDevice() const { return device; }

 private:
  friend HRESULT D3DXCreateMeshFVF(uint32_t, uint32_t, uint32_t, uint32_t, IDirect3DDevice9*, ID3DXMesh**);
  ID3DXMesh() = default;
  ~ID3DXMesh() override = default;
  uint32_t faceCount = 0, vertexCount = 0, fvf = 0, vertexSize = 0, options = 0;
  IDirect3DDevice9* device = nullptr;
  std::vector<uint8_t> vertices;
  std::vector<uint16_t> indices;
  std::vector<uint32_t> attributes;
  std::vector<D3DXATTRIBUTERANGE> table;
  std::vector<uint8_t> drawScratch;
  bool vertexLocked = false, indexLocked = false, attributeLocked = false;
};

// The vertex size in bytes of a flexible vertex format.
uint32_t D3DXGetFVFVertexSize(uint32_t fvf);
// A mesh of zeroed vertices, indices and attributes. D3DXMESH_32BIT is refused (16-bit
// indices only); the device may be null.
HRESULT D3DXCreateMeshFVF(uint32_t numFaces, uint32_t numVertices, uint32_t options, uint32_t fvf,
                          IDirect3DDevice9* device, ID3DXMesh** mesh);
