// The floor texture records of a level: one per floor configuration entry with an image.
// The images themselves are loaded with the level's rendering.
#include "world/view/VSD_Viewer.h"

void VSD_Viewer::ReloadChangedFloorTex() {}

void VSD_Viewer::InitFloorTexData() {
  floorTexData.clear();
  int32_t serial = 0;
  for (size_t n = 0; n < floorCfg.size(); ++n) {
    VSD_FloorCfg& entry = floorCfg[n];
    entry.texDataIndex = -1;
    if (entry.file.IsEmpty()) continue;
    entry.texDataIndex = int32_t(floorTexData.size());
    floorTexData.push_back(VSD_FloorTexData{++serial, int32_t(n)});
  }
}
