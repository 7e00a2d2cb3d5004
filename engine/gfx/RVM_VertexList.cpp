/*
 * Works out vertex sizes from flexible vertex formats and manages the device buffer of a vertex
 * list. SetFormat has to come before RVM_Gfx::CreateVertexList, which takes the buffer size, the
 * format and the processing mode from what it stored. The primitive type should be set by then
 * too, or UpdatePrimitiveCount called again afterwards. Lock and Unlock then give access to the
 * vertices, and ReleaseBuffer gives the buffer back.
 */
#include "engine/gfx/RVM_VertexList.h"

#include "engine/gfx/RVM_Gfx.h"

uint32_t RVM_FvfVertexSize(uint32_t fvf, int* blendWeights) {
  uint32_t size = 0;
  int weights = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    case D3DFVF_XYZW: size = 16; break;
    case D3DFVF_XYZB1: weights = 1; break;
    case D3DFVF_XYZB2: weights = 2; break;
    case D3DFVF_XYZB3: weights = 3; break;
    case D3DFVF_XYZB4: weights = 4; break;
    case D3DFVF_XYZB5: weights = 5; break;
    default: break;
  }
  // Position plus all betas, counted before the next step lowers the weights, since packed indices
  // take four bytes as well. XYZB4 with LASTBETA_UBYTE4 gives 28 bytes and 3 weights.
  if (weights) size = 12 + 4 * uint32_t(weights);
  // The last beta of an indexed format holds the packed matrix indices, not a weight.
  if (weights && (fvf & D3DFVF_LASTBETA_UBYTE4)) --weights;
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  uint32_t textures = (fvf >> 8) & 0xF;
  for (uint32_t i = 0; i < textures; ++i) {
    // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
    static const uint32_t kFloats[4] = {2, 3, 4, 1};
    // For RVM_TLVertex, 0x1C4, the sum is 16 + 4 + 4 + 8 = 32 bytes.
    size += 4 * kFloats[(fvf >> (16 + 2 * i)) & 3];
  }
  if (blendWeights) *blendWeights = weights;
  return size;
}

RVM_VertexList::RVM_VertexList() {
  SetName("RVM_ListBase");
  Reset();
}

RVM_VertexList::~RVM_VertexList() { ReleaseBuffer(); }

void RVM_VertexList::SetFormat(uint32_t format) {
  fvf = format;
  vertexSize = RVM_FvfVertexSize(format, &blendWeights);
}

void RVM_VertexList::ReleaseBuffer() {
  if (buffer) buffer->Release();
  // Format and primitive type are kept, so CreateVertexList can call this first and build a new
  // buffer from them.
  buffer = nullptr;
  locked = false;
  vertexCount = 0;
}

void RVM_VertexList::Reset() {
  primitiveType = D3DPT_POINTLIST;
  // The pointer is only cleared, not released, so a list that holds a buffer needs ReleaseBuffer
  // first.
  buffer = nullptr;
  vertexCount = primitiveCount = 0;
  locked = false;
  fvf = vertexSize = 0;
  blendWeights = 0;
}

void* RVM_VertexList::Lock(int count) {
  void* data = nullptr;
  // Ten vertices of 20 bytes lock 200 bytes. A count of 0 makes Direct3D lock the whole buffer.
  lastResult = buffer ? buffer->Lock(0, uint32_t(count) * vertexSize, &data, 0) : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) Error("Lock failed: %s", DXGetErrorString9(lastResult));
  lockPointer = data;
  locked = true;
  return data;
}

void RVM_VertexList::Unlock() {
  lastResult = buffer ? buffer->Unlock() : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) Error("Unlock failed: %s", DXGetErrorString9(lastResult));
  locked = false;
  lockPointer = nullptr;
}

void RVM_VertexList::UpdatePrimitiveCount() {
  switch (primitiveType) {
    case D3DPT_POINTLIST: primitiveCount = vertexCount; break;
    case D3DPT_LINELIST: primitiveCount = vertexCount / 2; break;
    case D3DPT_LINESTRIP: primitiveCount = vertexCount > 0 ? vertexCount - 1 : 0; break;
    // Vertices left over are not drawn: 10 give 3 triangles as a list, but 8 as a strip or fan.
    case D3DPT_TRIANGLELIST: primitiveCount = vertexCount / 3; break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: primitiveCount = vertexCount > 2 ? vertexCount - 2 : 0; break;
    default: Error("Invalid PointList mode selected! (%i)", primitiveType);
  }
}

int RVM_Gfx::CreateVertexList(RVM_VertexList* list, int count, int usage, bool systemMemory) {
  if (!list) Error("VertexList is NULL pointer");
  list->ReleaseBuffer();
  list->gfx = this;
  uint32_t flags = usage == -1 ? (list->points ? D3DUSAGE_POINTS : 0u) : static_cast<uint32_t>(usage);
  // Direct3D 9 refuses dynamic buffers in the managed pool, so they go to the default pool, whose
  // resources must be released before a device reset.
  D3DPOOL pool = systemMemory ? D3DPOOL_SYSTEMMEM : (flags & D3DUSAGE_DYNAMIC) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
  int mode = 1;
  if (list->fvf & D3DFVF_LASTBETA_UBYTE4) {
    // No fixed-function emulation effect exists yet: indexed blending runs in hardware
    // only where the device has blend matrix indices.
    if (!hwskinning || caps.MaxVertexBlendMatrixIndex == 0) mode = 0;
  } else if (list->blendWeights > static_cast<int>(caps.MaxVertexBlendMatrices)) {
    mode = 0;
  }
  // A largest point size of 1 means the device cannot scale points, so sizes per vertex need
  // software processing.
  if (mode != 0 && (list->fvf & D3DFVF_PSIZE) && caps.MaxPointSize <= 1.0f) mode = 0;
  if (!hardwareVertexProcessing || mode == 0) {
    flags |= D3DUSAGE_SOFTWAREPROCESSING;
    mode = 0;
  }
  list->processingMode = mode;
  uint32_t bytes = static_cast<uint32_t>(count < 0 ? 0 : count) * list->vertexSize;
  lastResult = device->CreateVertexBuffer(bytes, flags, list->fvf, pool, &list->buffer, nullptr);
  if (FAILED(lastResult)) Error("CreateVertexBuffer in CreateVertexList failed: %s", DXGetErrorString9(lastResult));
  list->vertexCount = count;
  // Needs the count stored just above and the list's current primitive type.
  list->UpdatePrimitiveCount();
  return 1;
}
