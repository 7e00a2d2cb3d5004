// The weapon trails of a scene object: points per trail block that age and vanish.
#include "engine/effects/TraceEffectSet.h"

#include <algorithm>

TraceEffectSet::TraceEffectSet(int blockCount) : blocks(size_t(std::max(blockCount, 0))) {
  SetClassName("TraceEffectSet");
}

void TraceEffectSet::AddTracePoint(const char* texture, int block, Vec3 point, float height, float remaining,
                                   float life, bool flag, float texScale) {
  if (block < 0 || block >= int(blocks.size())) {
    Warning("Too many Trace Effect blocks: %i", block);
    return;
  }
  TraceBlock& b = blocks[size_t(block)];
  b.texture = texture ? texture : "";
  b.flag = flag ? 1 : 0;
  b.texScale = texScale;
  b.points.push_back(TracePoint{Vec3{point.x, point.y, point.z + height}, remaining, life});
}

void TraceEffectSet::Update(float dt) {
  for (TraceBlock& b : blocks) {
    for (TracePoint& p : b.points) p.remaining -= dt;
    b.points.erase(std::remove_if(b.points.begin(), b.points.end(),
                                  [](const TracePoint& p) { return p.remaining <= 0.0f; }),
                   b.points.end());
  }
}

void TraceEffectSet::EndAll() {
  for (TraceBlock& b : blocks) b.points.clear();
}

int TraceEffectSet::GetPointCount() const {
  int n = 0;
  for (const TraceBlock& b : blocks) n += int(b.points.size());
  return n;
}
