// The meshes of the level's walls: per wall its mesh slot, segment count and light sample
// arrays. The strip and file meshes themselves are built with the level's rendering.
#include <cstdlib>

#include "world/view/VSD_Viewer.h"

void VSD_Viewer::CreateWalls(bool keepSlots) {
  (void)keepSlots;
  for (int i = 0; i < walls.GetCount(); ++i) {
    VSD_WallIntern& wall = *walls.GetAt(i);
    if (!wall.hasMesh) continue;
    wall.meshSlot = wall.configId;
    const int dx = std::abs(wall.tileX1 - wall.tileX2), dy = std::abs(wall.tileY1 - wall.tileY2);
    int n = dy >= dx ? dy : dx;
    if (n == 0) {
      Warning("Invalid wall in VSD file at pos %i,%i (too small)", int(wall.start.x), int(wall.start.y));
      n = 1;
    }
    wall.segmentCount = int16_t(n);
    wall.lightSamples.assign(size_t(n) + 1, WallLightSample{});
    wall.lightCorners.assign(size_t(n) + 1, 0);
  }
}
