// The light texture: the floor light map of the window around the camera. Its image is made
// and filled with the level's rendering; the level load fixes its size and format.
#include "world/view/VSD_Viewer.h"

void VSD_Viewer::CreateLightTexture(int format) {
  lightTextureFormat = format;
  lightTextureSize[0] = lightTextureSize[1] = kLightTextureWindow;
}
