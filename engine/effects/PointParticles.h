#pragma once
// The procedural point-sprite shapes of special effect elements (flame, helix, snake, wave,
// jelly, firework, splash, smoke). No particle state is kept: each draw computes every
// particle afresh from the element's local time, the particle's index, a table of 256 random
// numbers drawn once from the program's generator, and an offset that differs between effect
// instances; writes them into the one vertex buffer of 256 points and draws them at once. So
// a given element at a given time always gives the same picture.
//
// Common inputs of the draw operations: P the effect object's world position; X and Z its
// local x and z axes in world space; time the element's local time in seconds; count the
// element's particle count (at most 256 are drawn); c1 the element's colour at that time
// with the object's alpha, c2 its second colour (D3DCOLOR); size the element's particle
// size; k the instance offset into the random table; sx, sy, sz the object's scale.

#include <cstdint>
#include <memory>

#include "core/Vector.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gfx/RVM_VertexList.h"

class RVM_Gfx;

class PointParticles {
 public:
  static constexpr int kCapacity = 256;
  // The generated radial fall-off texture's size.
  static constexpr int kFalloffSize = 32;

  PointParticles();
  ~PointParticles();
  PointParticles(const PointParticles&) = delete;
  PointParticles& operator=(const PointParticles&) = delete;

  // Creates the point buffer and the fall-off texture on the device and fills the random
  // table from the program's generator (256 draws, in index order).
  void Init(RVM_Gfx* gfx);
  void CreateFalloffTexture();
  // The texture of the next draws; null selects the fall-off texture.
  void SetTexture(RVM_Texture* texture) { this->texture = texture; }
  void Release();

  // Binds the texture and turns lighting and depth writes off; EndDraw turns them back on.
  void BeginDraw();
  void EndDraw();

  void DrawFlame(const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count, uint32_t c1, uint32_t c2,
                 float size, int k, float sx, float sz);
  void DrawHelix(const Vec3& P, const Vec3& Z, float time, int count, uint32_t c1, uint32_t c2, float size, float sx,
                 float sz);
  void DrawSnake(const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count, uint32_t c1, uint32_t c2,
                 float size, float sx, float sz);
  void DrawWave(const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count, uint32_t c1, uint32_t c2,
                float size, float sx, float sy, float sz);
  void DrawJelly(const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count, uint32_t c1, uint32_t c2,
                 float size, float sx, float sy, float sz);
  void DrawFirework(const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count, uint32_t c1, uint32_t c2,
                    float size, int k, float sx, float sz);
  void DrawSplash(const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count, uint32_t c1, float size, int k,
                  float sx);
  void DrawSmoke(const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count, uint32_t c1, uint32_t c2,
                 float size, int k, float sx, float sz);

  // Entry m modulo 256 of the random table (0 before Init).
  float Random(int64_t m) const { return randomTable ? randomTable[size_t(m & (kCapacity - 1))] : 0.0f; }
  RVM_VertexList& GetList() { return list; }
  RVM_Texture& GetFalloffTexture() { return falloffTexture; }
  RVM_Texture* GetTexture() const { return texture; }
  // The particles the last draw wrote (vertices 0 on of the list).
  int GetLastCount() const { return lastCount; }

 private:
  // Locks the first count vertices (null for none), or unlocks, sets the point size and
  // draws them between BeginDraw and EndDraw.
  RVM_PointVertex* LockVertices(int count);
  void Finish(int count, float pointSize);
  // The repeating life of particle i at time t (a period of 0.5 to 0.7): its age in [0, 1)
  // and its count of completed lives.
  void Cycle(int i, float t, float& age, int64_t& lives) const;
  // The sideways drift of a flame or smoke particle in one of its two directions (0, 1) at
  // age a, before its amplitude.
  float Drift(int64_t J, int direction, float a) const;
  // Flames and smoke: particles rising over their lives, drifting sideways and fading.
  void DrawRising(bool smoke, const Vec3& P, const Vec3& X, const Vec3& Z, float time, int count, uint32_t c1,
                  uint32_t c2, float size, int k, float sx, float sz);

  RVM_VertexList list;
  int capacity = 0;
  std::unique_ptr<float[]> randomTable;
  RVM_Texture falloffTexture;
  RVM_Texture* texture = nullptr;
  RVM_Gfx* gfx = nullptr;
  int lastCount = 0;
};
