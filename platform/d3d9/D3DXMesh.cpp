#include "platform/d3d9/D3DXMesh.h"

#include <algorithm>
#include <numeric>

uint32_t D3DXGetFVFVertexSize(uint32_t fvf) {
  uint32_t size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    case D3DFVF_XYZB1: size = 16; break;
    case D3DFVF_XYZB2: size = 20; break;
    case D3DFVF_XYZB3: size = 24; break;
    case D3DFVF_XYZB4: size = 28; break;
    case D3DFVF_XYZB5: size = 32; break;
    case D3DFVF_XYZW: size = 16; break;
    default: break;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  uint32_t sets = (fvf >> 8) & 0xF;
  if (sets > 8) sets = 8;
  static const uint32_t kSetBytes[4] = {8, 12, 16, 4};
  for (uint32_t i = 0; i < sets; ++i) size += kSetBytes[(fvf >> (16 + 2 * i)) & 3];
  return size;
}

HRESULT D3DXCreateMeshFVF(uint32_t numFaces, uint32_t numVertices, uint32_t options, uint32_t fvf,
                          IDirect3DDevice9* device, ID3DXMesh** mesh) {
  if (!mesh) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  if ((options & D3DXMESH_32BIT) || numVertices > 65535 || numFaces > 0x7FFFFFF) return D3DERR_INVALIDCALL;
  uint32_t vertexSize = D3DXGetFVFVertexSize(fvf);
  if (vertexSize == 0) return D3DERR_INVALIDCALL;
  ID3DXMesh* created = new ID3DXMesh();
  created->faceCount = numFaces;
  created->vertexCount = numVertices;
  created->fvf = fvf;
  created->vertexSize = vertexSize;
  created->options = options;
  created->device = device;
  created->vertices.assign(static_cast<size_t>(numVertices) * vertexSize, 0);
  created->indices.assign(static_cast<size_t>(numFaces) * 3, 0);
  created->attributes.assign(numFaces, 0);
  *mesh = created;
  return D3D_OK;
}

HRESULT ID3DXMesh::LockVertexBuffer(uint32_t, void** data) {
  if (!data || vertexLocked) return D3DERR_INVALIDCALL;
  vertexLocked = true;
  *data = vertices.data();
  return D3D_OK;
}

HRESULT ID3DXMesh::UnlockVertexBuffer() {
  if (!vertexLocked) return D3DERR_INVALIDCALL;
  vertexLocked = false;
  return D3D_OK;
}

HRESULT ID3DXMesh::LockIndexBuffer(uint32_t, void** data) {
  if (!data || indexLocked) return D3DERR_INVALIDCALL;
  indexLocked = true;
  *data = indices.data();
  return D3D_OK;
}

HRESULT ID3DXMesh::UnlockIndexBuffer() {
  if (!indexLocked) return D3DERR_INVALIDCALL;
  indexLocked = false;
  return D3D_OK;
}

HRESULT ID3DXMesh::LockAttributeBuffer(uint32_t, uint32_t** data) {
  if (!data || attributeLocked) return D3DERR_INVALIDCALL;
  attributeLocked = true;
  *data = attributes.data();
  return D3D_OK;
}

HRESULT ID3DXMesh::UnlockAttributeBuffer() {
  if (!attributeLocked) return D3DERR_INVALIDCALL;
  attributeLocked = false;
  return D3D_OK;
}

HRESULT ID3DXMesh::OptimizeInplace(uint32_t flags, const uint32_t*, uint32_t*, uint32_t*, void**) {
  if (vertexLocked || indexLocked || attributeLocked) return D3DERR_INVALIDCALL;
  if (flags & D3DXMESHOPT_ATTRSORT) {
    std::vector<uint32_t> order(faceCount);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return attributes[a] < attributes[b]; });
    std::vector<uint16_t> sortedIndices(indices.size());
    std::vector<uint32_t> sortedAttributes(attributes.size());
    for (uint32_t i = 0; i < faceCount; ++i) {
      sortedAttributes[i] = attributes[order[i]];
      std::copy_n(&indices[order[i] * 3], 3, &sortedIndices[i * 3]);
    }
    indices.swap(sortedIndices);
    attributes.swap(sortedAttributes);
  }
  // One range per run of equal attribute ids, with the span of the vertices it uses.
  table.clear();
  for (uint32_t face = 0; face < faceCount; ++face) {
    if (table.empty() || table.back().AttribId != attributes[face])
      table.push_back({attributes[face], face, 0, 0xFFFFFFFFu, 0});
    D3DXATTRIBUTERANGE& range = table.back();
    ++range.FaceCount;
    uint32_t last = range.VertexStart == 0xFFFFFFFFu ? 0 : range.VertexStart + range.VertexCount;
    for (int corner = 0; corner < 3; ++corner) {
      uint32_t vertex = indices[face * 3 + corner];
      if (range.VertexStart == 0xFFFFFFFFu) {
        range.VertexStart = vertex;
        last = vertex + 1;
      } else {
        if (vertex < range.VertexStart) range.VertexStart = vertex;
        if (vertex + 1 > last) last = vertex + 1;
      }
    }
    range.VertexCount = last - range.VertexStart;
  }
  return D3D_OK;
}

HRESULT ID3DXMesh::GetAttributeTable(D3DXATTRIBUTERANGE* result, uint32_t* size) {
  if (!size) return D3DERR_INVALIDCALL;
  if (result) std::copy(table.begin(), table.end(), result);
  *size = static_cast<uint32_t>(table.size());
  return D3D_OK;
}
