#pragma once
// The entries of the level view's render lists, and the records with which the wall
// collection finds walls that continue each other at a floor vertex.

#include <cstdint>

// One entry of a render list. The wall code uses the fields below; the world's render pass
// keeps its other kinds of entries in the same record.
class WorldElemGridBase;

struct DrawListData {
  // Elements and effects: the grid part of the element or the effect object, not owned.
  WorldElemGridBase* object = nullptr;
  float depthKey = 0.0f;  // view-space depth by which the entry is sorted
  float groundHeight = 0.0f;  // elements and effects: the ground height under them
  uint8_t translucent = 0;    // drawn back to front after the opaque entries of its group
  uint8_t isEffect = 0;
  int16_t drawGroup = 0;      // SortClass: which pass and in which order of groups
  float sortDepth = 0.0f;     // effects: the depth with the definition's depth bias
  int32_t wallId = -1;
  float alpha = 0.0f;  // fog-of-war visibility x element fade
  uint8_t kind = 0;    // 1 a wall
  uint8_t blended = 0;
  uint8_t obstructFade = 0;  // fades because it hides the followed point
  uint8_t obstructs = 0;     // stands between the camera and the followed point
  uint8_t targetInside = 0;  // the followed point lies inside the wall's model box
  float frontAlpha = 0.0f;
  float backAlpha = 0.0f;
  int16_t linkCount = 0;
  DrawListData* links[2] = {nullptr, nullptr};  // walls that continue this one at its ends
  uint8_t groupFade = 0;
  uint8_t inWall = 0;
  int32_t mark = 0;
  int32_t groupKey = 0;  // batch key: wall configuration id + 20000, an element's configuration entry

  // The sorted list orders by depth key.
  bool operator<(const DrawListData& other) const { return depthKey < other.depthKey; }
};

// An end vertex of a collected wall in one block of 4 x 4 view-window tiles.
struct WallTreeData {
  DrawListData* entry = nullptr;
  int32_t x = 0, y = 0;
};
