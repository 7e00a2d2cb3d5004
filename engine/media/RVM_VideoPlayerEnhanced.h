#pragma once
// The game's one video player: the subtitled texture player that draws the current frame and
// its subtitle into a rectangle of the screen.

#include <cstdint>

#include "core/SmartPtr.h"
#include "engine/media/RVM_VideoPlayerOverlayBase.h"

struct RVM_ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class RVM_VideoPlayerEnhanced : public RVM_VideoPlayerOverlayBase<RVM_TexVideoPlayer> {
 public:
  RVM_VideoPlayerEnhanced();

  // Draws the current frame faded by the colour's alpha: 1 drawn, 0 not running, -1 no frame.
  int Draw(uint32_t colour);
  void CloseOverlay() override;

  void SetVideoRect(int left, int top, int right, int bottom) { videoRect = {left, top, right, bottom}; }
  void SetSubtitleArea(int left, int top, int right, int bottom) { subtitleArea = {left, top, right, bottom}; }
  RVM_ScreenRect GetVideoRect() const { return videoRect; }
  RVM_ScreenRect GetSubtitleArea() const { return subtitleArea; }

 private:
  RVM_ScreenRect videoRect;
  RVM_ScreenRect subtitleArea;
};

// The one video player of the client, created by the start-up.
extern SmartPtr<RVM_VideoPlayerEnhanced> g_VideoPlayer;
