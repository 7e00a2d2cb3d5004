#pragma once
// The engine's vertex container on the device: a flexible vertex format, a vertex buffer,
// the vertex count and primitive type, the point-sprite settings, and whether the list is
// processed in hardware (1), in hardware through the fixed-function emulation effect (2) or
// in software (0). RVM_Gfx::CreateVertexList creates the buffer.

#include <cstdint>

#include "engine/gfx/RVM_ResourceManager.h"
#include "platform/d3d9/D3D9.h"

class RVM_Gfx;
struct RVM_PointSpriteBlock;

// The vertex records of the layer, laid out as their flexible vertex formats ask.
// Pre-transformed: screen x, y, depth and reciprocal w; diffuse; specular; one texture pair.
struct RVM_TLVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
  static constexpr uint32_t kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
};
// Lit in the world: position; diffuse; specular; one texture pair.
struct RVM_LVertex {
  float x, y, z;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
  static constexpr uint32_t kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
};
// Position and one texture pair.
struct RVM_VertexPosTex {
  float x, y, z;
  float u, v;
  static constexpr uint32_t kFvf = D3DFVF_XYZ | D3DFVF_TEX1;
};
// Position and diffuse colour (points and lines).
struct RVM_PointVertex {
  float x, y, z;
  uint32_t diffuse;
  static constexpr uint32_t kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
};
static_assert(sizeof(RVM_TLVertex) == 32 && RVM_TLVertex::kFvf == 0x1C4, "RVM_TLVertex");
static_assert(sizeof(RVM_LVertex) == 28 && RVM_LVertex::kFvf == 0x1C2, "RVM_LVertex");
static_assert(sizeof(RVM_VertexPosTex) == 20 && RVM_VertexPosTex::kFvf == 0x102, "RVM_VertexPosTex");
static_assert(sizeof(RVM_PointVertex) == 16 && RVM_PointVertex::kFvf == 0x42, "RVM_PointVertex");

// The vertex size of a flexible vertex format, with the number of blend weights.
uint32_t RVM_FvfVertexSize(uint32_t fvf, int* blendWeights = nullptr);

class RVM_VertexList : public RVM_ResourceBase {
 public:
  RVM_VertexList();
  RVM_VertexList(const RVM_VertexList&) = delete;
  RVM_VertexList& operator=(const RVM_VertexList&) = delete;
  ~RVM_VertexList() override;

  // Sets the format and derives the vertex size and blend weights.
  void SetFormat(uint32_t format);
  void ReleaseBuffer();
  // Point list, no buffer, no format.
  void Reset();
  // Locks the first count vertices; the pointer stays until Unlock.
  void* Lock(int count);
  void Unlock();
  // From the vertex count by the primitive type; another type is an Error.
  void UpdatePrimitiveCount();
  void SetPrimitiveType(int type) { primitiveType = type; }

  int GetProcessingMode() const { return processingMode; }
  uint32_t GetFvf() const { return fvf; }
  uint32_t GetVertexSize() const { return vertexSize; }
  int GetBlendWeights() const { return blendWeights; }
  int GetVertexCount() const { return vertexCount; }
  int GetPrimitiveCount() const { return primitiveCount; }
  int GetPrimitiveType() const { return primitiveType; }
  bool IsLocked() const { return locked; }
  IDirect3DVertexBuffer9* GetBuffer() const { return buffer; }

  bool points = false;
  float pointScaleA = 1.0f, pointScaleB = 0.0f, pointScaleC = 0.0f;
  float pointMaxSize = 64.0f, pointMinSize = 1.0f, pointSize = 4.0f;
  uint32_t pointSpriteEnable = 0, pointScaleEnable = 0;

 private:
  friend class RVM_Gfx;
  int processingMode = 1;
  uint32_t fvf = 0;
  uint32_t vertexSize = 0;
  int blendWeights = 0;
  RVM_Gfx* gfx = nullptr;
  IDirect3DVertexBuffer9* buffer = nullptr;
  void* lockPointer = nullptr;
  int primitiveType = D3DPT_POINTLIST;
  bool locked = false;
  int vertexCount = 0;
  int primitiveCount = 0;
};
