#pragma once
// A set of weapon trails: trail blocks addressed through a table of trail indices, each block
// the line points of one trail with their remaining and total life times. Scene objects own
// one for the trails their emitters leave; the points age with the frame and vanish when
// their life is over.

#include <cstdint>
#include <vector>

#include "core/Error.h"
#include "core/String.h"
#include "core/Vector.h"

class TraceEffectSet : public ErrorClass {
 public:
  struct TracePoint {
    Vec3 position;
    float remaining = 0.0f;  // seconds left
    float life = 0.0f;       // the point's whole life time
  };
  struct TraceBlock {
    String texture;
    uint8_t flag = 0;
    float texScale = 1.0f;
    std::vector<TracePoint> points;
  };

  explicit TraceEffectSet(int blockCount);

  // Adds a point height units above (x, y) to the trail of that block; a block outside the
  // table is the warning "Too many Trace Effect blocks: %i" and adds nothing.
  void AddTracePoint(const char* texture, int block, Vec3 point, float height, float remaining, float life,
                     bool flag, float texScale);
  // Ages every point by dt and drops the points whose life is over.
  void Update(float dt);
  // Ends every trail of the set at once.
  void EndAll();
  int GetBlockCount() const { return int(blocks.size()); }
  const TraceBlock& GetBlock(int block) const { return blocks[size_t(block)]; }
  int GetPointCount() const;

 private:
  std::vector<TraceBlock> blocks;
};
