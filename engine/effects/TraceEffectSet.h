#pragma once
// Weapon trails: textured ribbons that follow moving points, such as the blade of a swung
// weapon. A set holds the trails of one owner, addressed by a small trail id; each live trail
// is a block of points in the order they were added, each point holding up to four positions
// (the ribbon's edges, one per column). The owner ages the set every frame, which fades the
// points out and deletes finished blocks, and draws it as one triangle list per block.

#include <cstdint>
#include <vector>

#include "core/DynaMem.h"
#include "core/Error.h"
#include "core/Vector.h"

class RVM_Gfx;
class RVM_ShaderEffect;
class RVM_Texture;
class RVM_VertexList;

// A trail's settings, copied into a block when its first point is added.
struct TraceEffectParams {
  uint8_t stretch = 0;          // 1: the texture is stretched once over the drawn ribbon
  float texScale = 1.0f;        // repeat length factor of the texture along the ribbon
  float fadeIn = 1.0f;          // fade-in length of the first points (0: none)
  float fadeOut = 1.0f;         // fraction of a point's span over which it fades out
  float totalLife = 0.0f;       // life of the whole block in seconds (0: unlimited)
  float totalFadeOut = 0.0f;    // fade-out of the whole block before its life ends
  float totalFadeIn[2] = {0.0f, 0.0f};  // delay and duration of the whole block's fade-in
  RVM_ShaderEffect* shader = nullptr;   // not owned; null draws with the fixed-function stages
  int blendMode = 3;
  uint8_t depthTest = 1;        // 0: no depth test while the block is drawn
};

// One point of a ribbon.
struct TraceEffectLineData {
  int columns = 0;              // one more than the highest column written
  float remaining = 0.0f;       // seconds of life left; stops at -kTraceGrace
  float span = 0.0f;            // the life span the fade-out refers to
  uint8_t columnSet[4] = {0, 0, 0, 0};
  Vec3 positions[4];
};

// One trail: its points, the texture and the settings it was created with.
class TraceEffectData {
 public:
  // Ages the block; true when it is finished (its total life is over, or its newest point
  // has been dead for the grace time).
  bool Update(float dt);
  // Draws the block as a triangle list through the shared trail vertex list.
  void Draw(RVM_Gfx* gfx, RVM_VertexList* vertices);
  // Writes position p into column c of the next point of that column (appending the point
  // when the column is the first to reach it).
  void AddPosition(int column, const Vec3& p, float span, float remaining);
  // The alpha of the whole block at its age (0 draws nothing).
  float GetBlockAlpha() const;
  // The alpha of one point by its remaining life, before the block alpha and the fade-in.
  float GetPointAlpha(const TraceEffectLineData& point) const;
  // The index of the point that column c's next position goes into.
  int GetNextPoint(int column) const { return nextPoint[column]; }
  int GetPointCount() const { return int(points.size()); }
  const TraceEffectLineData* GetPoint(int index) const {
    return index >= 0 && index < int(points.size()) ? &points[size_t(index)] : nullptr;
  }
  // Points ever added before the first one kept: a trail fed for long drops its dead points
  // (kept indices then count from this base, so the fade-in and texture stay the same).
  int GetPointBase() const { return pointBase; }

  // The ribbon's points in the order they were created, addressed by index.
  std::vector<TraceEffectLineData> points;
  int nextPoint[4] = {0, 0, 0, 0};
  RVM_Texture* texture = nullptr;  // not owned: the texture catalogue's
  int firstLive = 0;
  float age = 0.0f;
  TraceEffectParams params;
  int traceId = -1;

 private:
  // Drops the dead points before first live once there are many of them.
  void DropDeadPoints();
  int pointBase = 0;
};

class TraceEffectSet : public ErrorClass {
 public:
  // Dead points a block keeps before it drops them.
  static constexpr int kDeadPointLimit = 256;
  // Seconds a dead point stays before it counts as expired.
  static constexpr float kTraceGrace = 0.2f;
  // The shared vertex list of trail drawing holds this many lit vertices.
  static constexpr int kTraceVertexLimit = 8192;

  explicit TraceEffectSet(int idCount);
  ~TraceEffectSet() override;
  TraceEffectSet(const TraceEffectSet&) = delete;
  TraceEffectSet& operator=(const TraceEffectSet&) = delete;

  // Adds position p in column (0 to 3) of the trail of that id; an id outside the set is the
  // warning "Too many Trace Effect blocks: %i" and adds nothing.
  void AddTracePoint(const char* texture, int id, int column, const Vec3& p, float span, float remaining,
                     const TraceEffectParams* params);
  // Adds a pair of positions in columns c and c + 1 (c from 0 to 2), half width w either side
  // of the centre p across the direction of travel, d being the ribbon's normal direction.
  void AddTracePointEx(const char* texture, int id, int column, const Vec3& p, const Vec3& d, float w, float span,
                       float remaining, const TraceEffectParams* params);
  // Ages every block and deletes the finished ones, unmapping their ids.
  void Update(float dt);
  // Ends every trail: the blocks fade out, the next point of any id starts a new block.
  void EndAll();
  // Deletes every block and unmaps every id.
  void Clear();
  // Draws every block, culling, lighting and depth writes off.
  void Draw();

  int GetIdCount() const { return idCount; }
  int GetBlockCount() const { return blocks.GetCount(); }
  // The n-th live block in list order.
  const TraceEffectData* GetBlockAt(int n) const { return blocks.GetAt(n); }
  // The block an id feeds, null when the id is unmapped or outside the set.
  const TraceEffectData* GetBlockOfId(int id) const;
  int GetPointCount() const;

  // Where every trail set draws: the graphics device and the shared vertex list of lit
  // vertices (kTraceVertexLimit of them), given by the effect system that owns them.
  static void SetDrawTarget(RVM_Gfx* gfx, RVM_VertexList* vertices);
  static RVM_Gfx* GetDrawGfx();
  static RVM_VertexList* GetDrawVertices();

 private:
  // The block of the id, created with the texture and settings when the id is unmapped;
  // null for an id outside the set (after the warning).
  TraceEffectData* BlockFor(const char* texture, int id, const TraceEffectParams* params);

  DynaMem<TraceEffectData, 16, 1> blocks;
  int* idMap = nullptr;
  int idCount = 0;
};
