/*
 * Keeps a triangle-list mesh in ordinary memory and draws it by expanding its indices into a flat
 * vertex list. D3DXCreateMeshFVF sizes the buffers, callers fill them through the lock pairs, and
 * OptimizeInplace groups the faces by attribute id and builds the table that DrawSubset looks in
 * first. DrawSubset hands its face ranges to DrawFaces, which blends the vertices on the processor
 * when the device asks for indexed blending. The buffers must be unlocked before optimising, and
 * the vertex and index buffers before drawing.
 */
#include "platform/d3d9/D3DXMesh.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// Adds up the parts a format code names; a position code not listed contributes 0 bytes. For
// example, XYZ with a normal and one two-float texture set gives 12 + 12 + 8 = 32.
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
  // Bits 8 to 11 hold the number of texture sets, capped at the eight that Direct3D 9 allows.
  uint32_t sets = (fvf >> 8) & 0xF;
  if (sets > 8) sets = 8;
  // Each set has a two-bit code from bit 16 up. The codes do not follow the size: 0 is two floats,
  // 1 three, 2 four and 3 a single float.
  static const uint32_t kSetBytes[4] = {8, 12, 16, 4};
  for (uint32_t i = 0; i < sets; ++i) size += kSetBytes[(fvf >> (16 + 2 * i)) & 3];
  return size;
}

HRESULT D3DXCreateMeshFVF(uint32_t numFaces, uint32_t numVertices, uint32_t options, uint32_t fvf,
                          IDirect3DDevice9* device, ID3DXMesh** mesh) {
  if (!mesh) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  // Up to 65535 vertices the highest index is 65534, which fits 16 bits. The face limit keeps
  // three times the face count within 32 bits, which the uint32_t index arithmetic below relies
  // on.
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

namespace {

// The locks of the mesh's three buffers: a buffer locked already is refused.
template <class T, class Data>
HRESULT LockBuffer(bool& locked, std::vector<T>& buffer, Data** data) {
  // The pointer handed out is the vector's own storage, so nothing may resize or swap the vector
  // while its flag is set.
  if (!data || locked) return D3DERR_INVALIDCALL;
  locked = true;
  *data = buffer.data();
  return D3D_OK;
}

HRESULT UnlockBuffer(bool& locked) {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return D3D_OK;
}

}  // namespace

// The lock flags are ignored: a lock always gives the whole buffer, for reading and writing.
HRESULT ID3DXMesh::LockVertexBuffer(uint32_t, void** data) { return LockBuffer(vertexLocked, vertices, data); }
HRESULT ID3DXMesh::UnlockVertexBuffer() { return UnlockBuffer(vertexLocked); }
HRESULT ID3DXMesh::LockIndexBuffer(uint32_t, void** data) { return LockBuffer(indexLocked, indices, data); }
HRESULT ID3DXMesh::UnlockIndexBuffer() { return UnlockBuffer(indexLocked); }
HRESULT ID3DXMesh::LockAttributeBuffer(uint32_t, uint32_t** data) {
  return LockBuffer(attributeLocked, attributes, data);
}
HRESULT ID3DXMesh::UnlockAttributeBuffer() { return UnlockBuffer(attributeLocked); }

HRESULT ID3DXMesh::OptimizeInplace(uint32_t flags, const uint32_t*, uint32_t*, uint32_t*, void**) {
  // The sort swaps in new index and attribute vectors, which would leave a pointer from an open
  // lock aimed at discarded storage.
  if (vertexLocked || indexLocked || attributeLocked) return D3DERR_INVALIDCALL;
  if (flags & D3DXMESHOPT_ATTRSORT) {
    // Face numbers are sorted rather than the faces themselves, so that one order can then be
    // applied to both indices and attributes. Ids 2, 0, 2, 1 give the order 1, 3, 0, 2.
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
  // The table is built from the faces as they now stand, with or without the sort. Later edits
  // through the attribute lock do not reach it until this method runs again.
  for (uint32_t face = 0; face < faceCount; ++face) {
    if (table.empty() || table.back().AttribId != attributes[face])
      table.push_back({attributes[face], face, 0, 0xFFFFFFFFu, 0});
    D3DXATTRIBUTERANGE& range = table.back();
    ++range.FaceCount;
    // One past the highest vertex so far, taken before VertexStart can drop. A range over vertices
    // 5 to 7 has start 5 and count 3, so last is 8; a face 2, 6, 9 then gives start 2, last 10 and
    // count 8.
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
  // The incoming value of size is not read, so the array must have room for the whole table; a
  // first call with a null array tells how much.
  if (!size) return D3DERR_INVALIDCALL;
  if (result) std::copy(table.begin(), table.end(), result);
  *size = static_cast<uint32_t>(table.size());
  return D3D_OK;
}

namespace {
// The blend of the device's world matrices for one vertex: weights from the vertex, the last
// as 1 minus the others, the matrix numbers from the packed index bytes.
void BlendVertex(IDirect3DDevice9* device, const float* position, const float* weights, int weightCount,
                 const uint8_t* numbers, int matrices, const float* normal, float* outPosition, float* outNormal) {
  float sum = 0;
  for (int k = 0; k < 3; ++k) outPosition[k] = 0, outNormal[k] = 0;
  for (int i = 0; i < matrices; ++i) {
    // The last matrix takes what the others leave: weights 0.5 and 0.3 with three matrices give it
    // 0.2. With one matrix no stored weight is read and it gets 1.
    float weight = i < weightCount && i < matrices - 1 ? weights[i] : 1 - sum;
    if (i < matrices - 1) sum += weight;
    if (weight == 0) continue;
    D3DMATRIX m;
    if (FAILED(device->GetTransform(D3DTS_WORLDMATRIX(numbers[i]), &m))) continue;
    for (int c = 0; c < 3; ++c) {
      // Row vector times matrix, with row 3 as the translation. The normal below leaves that row
      // out, because a direction must not move with the bone.
      outPosition[c] += weight * (position[0] * m.m[0][c] + position[1] * m.m[1][c] + position[2] * m.m[2][c] + m.m[3][c]);
      if (normal) outNormal[c] += weight * (normal[0] * m.m[0][c] + normal[1] * m.m[1][c] + normal[2] * m.m[2][c]);
    }
  }
}
}  // namespace

HRESULT ID3DXMesh::DrawSubset(IDirect3DDevice9* target, uint32_t attributeId, D3DXMeshDrawer drawer, void* context) {
  for (const D3DXATTRIBUTERANGE& range : table)
    if (range.AttribId == attributeId) return DrawFaces(target, range.FaceStart, range.FaceCount, drawer, context);
  // Without a table (never optimised) the faces of that id are drawn in runs.
  if (!table.empty()) return D3D_OK;
  uint32_t face = 0;
  while (face < faceCount) {
    if (attributes[face] != attributeId) {
      ++face;
      continue;
    }
    uint32_t end = face;
    while (end < faceCount && attributes[end] == attributeId) ++end;
    // The first failing run ends the drawing, and its error is returned.
    if (HRESULT failure = DrawFaces(target, face, end - face, drawer, context); FAILED(failure)) return failure;
    face = end;
  }
  return D3D_OK;
}

// The device parameter hides the member of the same name, so drawing goes to the device passed in
// and not to the one stored at creation.
HRESULT ID3DXMesh::DrawFaces(IDirect3DDevice9* device, uint32_t firstFace, uint32_t count, D3DXMeshDrawer drawer, void* context) {
  if (!device || vertexLocked || indexLocked) return D3DERR_INVALIDCALL;
  if (count == 0) return D3D_OK;
  // Written as a subtraction so that firstFace + count cannot wrap. With 10 faces, a start of 8
  // and a count of 3 is refused because 3 > 2.
  if (firstFace > faceCount || count > faceCount - firstFace) return D3DERR_INVALIDCALL;
  uint32_t blendState = 0, indexed = 0;
  device->GetRenderState(D3DRS_VERTEXBLEND, &blendState);
  device->GetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, &indexed);
  uint32_t position = fvf & D3DFVF_POSITION_MASK;
  bool skinned = indexed && (fvf & D3DFVF_LASTBETA_UBYTE4) && position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5 &&
                 blendState != D3DVBF_DISABLE;
  uint32_t drawFvf = fvf, drawSize = vertexSize;
  int slots = 0;
  if (skinned) {
    slots = static_cast<int>((position - D3DFVF_XYZRHW) / 2);  // weights plus the index dword
    drawFvf = (fvf & ~(D3DFVF_POSITION_MASK | D3DFVF_LASTBETA_UBYTE4)) | D3DFVF_XYZ;
    // The blend floats are dropped from the drawn format. XYZB4 with a normal and one two-float
    // set has 48 bytes and 4 slots, so 32 bytes are drawn per vertex.
    drawSize = vertexSize - 4u * static_cast<uint32_t>(slots);
  }
  drawScratch.resize(static_cast<size_t>(count) * 3 * drawSize);
  // The state counts stored weights, one fewer than the matrices, except that D3DVBF_0WEIGHTS has
  // its own value and means one matrix. The call below caps the number at 4, as there are only
  // four index bytes.
  int matrices = blendState == D3DVBF_0WEIGHTS ? 1 : static_cast<int>(blendState) + 1;
  bool hasNormal = (fvf & D3DFVF_NORMAL) != 0;
  for (uint32_t i = 0; i < count * 3; ++i) {
    uint16_t index = indices[static_cast<size_t>(firstFace) * 3 + i];
    // A bad index ends the call here, before any device state has been changed, so there is
    // nothing to restore.
    if (index >= vertexCount) return D3DERR_INVALIDCALL;
    const uint8_t* source = vertices.data() + static_cast<size_t>(index) * vertexSize;
    uint8_t* target = drawScratch.data() + static_cast<size_t>(i) * drawSize;
    if (!skinned) {
      std::copy(source, source + vertexSize, target);
      continue;
    }
    const float* p = reinterpret_cast<const float*>(source);
    // The index bytes fill the last slot. With 4 slots the weights lie at offsets 12, 16 and 20,
    // the matrix numbers at 24 and the remaining data at 28.
    const uint8_t* numbers = source + 12 + 4 * (slots - 1);
    const uint8_t* rest = source + 12 + 4 * slots;
    const float* normal = hasNormal ? reinterpret_cast<const float*>(rest) : nullptr;
    float blended[3], blendedNormal[3];
    BlendVertex(device, p, p + 3, slots - 1, numbers, std::min(matrices, 4), normal, blended, blendedNormal);
    std::copy(reinterpret_cast<const uint8_t*>(blended), reinterpret_cast<const uint8_t*>(blended) + 12, target);
    std::copy(rest, source + vertexSize, target + 12);
    if (normal) {
      // Weighted sums of normals are seldom of unit length, so they are scaled back. A zero sum is
      // left as it is to avoid dividing by zero.
      float length = std::sqrt(blendedNormal[0] * blendedNormal[0] + blendedNormal[1] * blendedNormal[1] +
                               blendedNormal[2] * blendedNormal[2]);
      if (length > 0)
        for (float& c : blendedNormal) c /= length;
      std::copy(reinterpret_cast<const uint8_t*>(blendedNormal), reinterpret_cast<const uint8_t*>(blendedNormal) + 12,
                target + 12);
    }
  }
  // The blended vertices are in world space: drawn with an identity world and no blending.
  D3DMATRIX world = {};
  uint32_t savedFvf = 0;
  device->GetFVF(&savedFvf);
  if (skinned) {
    device->GetTransform(D3DTS_WORLD, &world);
    D3DMATRIX identity = {};
    for (int k = 0; k < 4; ++k) identity.m[k][k] = 1;
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  }
  device->SetFVF(drawFvf);
  // The drawer runs with the format and transforms already set. Its vertices lie in the mesh's
  // scratch buffer, which the next DrawFaces overwrites.
  HRESULT result = drawer ? drawer(context, D3DPT_TRIANGLELIST, count, drawScratch.data(), drawSize)
                          : device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, count, drawScratch.data(), drawSize);
  device->SetFVF(savedFvf);
  if (skinned) {
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_VERTEXBLEND, blendState);
  }
  return result;
}
