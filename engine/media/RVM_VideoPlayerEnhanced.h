#pragma once
// The game's one video player: the subtitled texture player that draws the current picture
// and its subtitle into a rectangle of the screen.

#include <cstdint>

#include "core/SmartPtr.h"
#include "engine/gfx/RVM_PrintfContainer.h"
#include "engine/media/RVM_VideoPlayerOverlayBase.h"

struct RVM_ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class RVM_VideoPlayerEnhanced : public RVM_VideoPlayerOverlayBase<RVM_TexVideoPlayer> {
 public:
  RVM_VideoPlayerEnhanced();
  ~RVM_VideoPlayerEnhanced() override;

  // Draws the current picture faded by the colour's alpha, and its subtitle: 1 drawn, 0 not
  // running (the end of the video), -1 no picture.
  int Draw(uint32_t colour);
  void CloseOverlay() override;
  void UpdateSubtitles() override;

  void SetVideoRect(int left, int top, int right, int bottom) { videoRect = {left, top, right, bottom}; }
  void SetSubtitleArea(int left, int top, int right, int bottom) { subtitleArea = {left, top, right, bottom}; }
  RVM_ScreenRect GetVideoRect() const { return videoRect; }
  RVM_ScreenRect GetSubtitleArea() const { return subtitleArea; }
  // The laid-out subtitle lines (none while no subtitle is due).
  int GetSubtitleLineCount() { return int(textContainer.GetBlock().lines.size()); }

 private:
  void DrawSubtitle(int alpha);
  void ClearSubtitleLines();

  RVM_ScreenRect videoRect;
  RVM_ScreenRect subtitleArea;
  RVM_PrintfContainer textContainer;
};

// The one video player of the client, created by the start-up.
extern SmartPtr<RVM_VideoPlayerEnhanced> g_VideoPlayer;
