// The level map (one pixel per tile, with the explored flags) and the fog texture. Their
// images are made and drawn with the level's rendering; the level load fixes their sizes and
// formats and clears the explored flags.
#include "world/view/VSD_Viewer.h"

int VSD_Viewer::ChooseTextureFormat(int wanted, int fallback) {
  // Without a device the format checks are skipped and the fallback holds.
  (void)wanted;
  return fallback;
}

void VSD_Viewer::CreateMapTexture(int format) {
  mapTextureFormat = format;
  mapTextureSize[0] = W;
  mapTextureSize[1] = H;
  exploredFlags.assign(size_t(W) * size_t(H), 0);
}

void VSD_Viewer::CreateFogTexture(int format) {
  fogTextureFormat = format;
  fogTextureSize[0] = W;
  fogTextureSize[1] = H;
  fogTexels.assign(size_t(W) * size_t(H), 0);
}
