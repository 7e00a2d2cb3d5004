#pragma once
// The particles of the particle effect elements of all running effects, drawn in batches as
// camera-facing textured quads that the particle shader builds on the graphics card. The
// effect system adds one record per visible particle (its current position, colour, angle
// and size, nothing is simulated here) and draws the batch whenever its drawing state
// changes or it is full. Each record becomes six vertices whose corner fields are written
// once, at creation; a draw rewrites only the per-particle part.

#include <cstdint>
#include <memory>

#include "core/Error.h"
#include "engine/gfx/RVM_Matrix.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "engine/gfx/RVM_VertexList.h"

class RVM_Gfx;
class RVM_Texture;

// One particle as the caller writes it.
struct EffectParticle {
  float x, y, z;     // world position of the centre
  uint32_t colour;   // D3DCOLOR
  float angle;       // rotation in the screen plane, radians
  float width, height;
};
static_assert(sizeof(EffectParticle) == 28, "EffectParticle");

// A corner of a particle quad: the particle's fields (written every draw), then the corner's
// texture coordinates and offset (written once).
struct EffectParticleVertex {
  float x, y, z;
  uint32_t colour;
  float cosAngle, sinAngle;
  float width, height;
  float u, v;
  float offsetX, offsetY, offsetZ;
  // Four texture-coordinate sets, the last of three numbers.
  static constexpr uint32_t kFvf =
      D3DFVF_XYZ | D3DFVF_DIFFUSE | (4u << D3DFVF_TEXCOUNT_SHIFT) | D3DFVF_TEXCOORDSIZE3(3);
};
static_assert(sizeof(EffectParticleVertex) == 52 && EffectParticleVertex::kFvf == 0x400442, "EffectParticleVertex");

class EffectParticleSystem : public ErrorClass {
 public:
  static constexpr int kCapacity = 1024;
  // The particle shader, in the effect syntax.
  static constexpr const char* kShaderFile = "shaders\\EffectParticle.fx";

  EffectParticleSystem();
  ~EffectParticleSystem() override;
  EffectParticleSystem(const EffectParticleSystem&) = delete;
  EffectParticleSystem& operator=(const EffectParticleSystem&) = delete;

  // Creates the batch, loads the shader and makes the vertex buffer: vertexBufferType 1 a
  // managed buffer, 2 a dynamic one in the default pool, any other value one in system memory.
  void Create(RVM_Gfx* gfx, int vertexBufferType);
  // (Re)loads the particle shader and its two parameters; also on a shader reload.
  void Init();
  // Appends a copy; a full batch drops it ("Stack full", warned once per process).
  void AddParticle(const EffectParticle& particle);
  // Draws the batch with the billboard mode, texture and matrices set; the caller empties it.
  void Draw();
  void Release();

  // How the quads face the camera: 0 the world's x-y plane, 1 upright along the world's z
  // axis, 2 facing the camera, 3 and 4 fixed on the screen at distance 100 (centres not
  // used), 11 positions given relative to the camera; other values as 2.
  void SetBillboardMode(int mode) { billboardMode = mode; }
  int GetBillboardMode() const { return billboardMode; }
  void SetTexture(RVM_Texture* batchTexture) { texture = batchTexture; }
  RVM_Texture* GetTexture() const { return texture; }
  void SetMatrices(const RVM_Matrix& view, const RVM_Matrix& inverseView) {
    viewMatrix = view;
    inverseViewMatrix = inverseView;
  }
  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }
  void Clear() { count = 0; }
  const EffectParticle* GetParticles() const { return particles.get(); }
  bool HasHardwareVertexShaders() const { return !noVertexShader11; }
  RVM_ShaderEffect& GetEffect() { return effect; }
  RVM_VertexList& GetList() { return list; }

 private:
  // The billboard matrix of a mode and whether that mode draws from the particles' positions
  // (-1: the parameter is left as it is) with which technique.
  RVM_Matrix BillboardMatrix(int mode, int& useParticlePos, int& technique) const;

  RVM_Gfx* gfx = nullptr;
  std::unique_ptr<EffectParticle[]> particles;
  int capacity = 0;
  int count = 0;
  RVM_ShaderEffect effect;
  int billboardMatrixHandle = 0;
  int useParticlePosHandle = 0;
  RVM_VertexList list;
  bool noVertexShader11 = false;
  RVM_Texture* texture = nullptr;
  int billboardMode = 2;
  RVM_Matrix viewMatrix = RVM_Matrix::Identity();
  RVM_Matrix inverseViewMatrix = RVM_Matrix::Identity();
};
