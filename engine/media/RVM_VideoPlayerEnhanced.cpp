#include "engine/media/RVM_VideoPlayerEnhanced.h"

SmartPtr<RVM_VideoPlayerEnhanced> g_VideoPlayer;

RVM_VideoPlayerEnhanced::RVM_VideoPlayerEnhanced() = default;

int RVM_VideoPlayerEnhanced::Draw(uint32_t) {
  if (!running) return 0;
  int frame = WaitForFrame();
  if (frame <= 0) return frame;
  return 1;
}

void RVM_VideoPlayerEnhanced::CloseOverlay() { RVM_VideoPlayerOverlayBase<RVM_TexVideoPlayer>::CloseOverlay(); }
