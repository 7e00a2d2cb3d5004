#pragma once
// How often the loading screen presents a frame. A progress report that comes sooner than
// the gap after the last presented frame, with the same text, only updates the stored
// progress: drawing the screen would cost more than the loading step it reports (a level
// change reports a dozen steps within a tenth of a second). Program clock, seconds.

struct LoadingScreenPacing {
  double gap = 0.2;
  // When the last frame was presented; negative: never.
  double shownAt = -1.0;
};

// The program's one loading screen's pacing.
LoadingScreenPacing& LoadingFramePacing();
