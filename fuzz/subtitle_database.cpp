// The subtitle databases beside videos: any bytes as the database file, opened read-only and
// looked up at a row of video times as the player looks them up. Each lookup leaves a window
// that holds its time (or starts at it) and a text only while a row's window holds the time.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/media/RVM_VideoPlayerOverlayBase.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// The player's subtitle part alone: its database opened directly, no video.
class SubtitleReader : public RVM_VideoPlayerOverlayBase<RVM_VideoPlayerBase> {
 public:
  bool OpenDatabase(const char* path) {
    subtitlesOpen = subtitleDatabase.Open(path);
    return subtitlesOpen;
  }
  using RVM_VideoPlayerOverlayBase<RVM_VideoPlayerBase>::subtitleText;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  fuzz::WriteFile("input.db", data, size);
  SubtitleReader reader;
  if (!reader.OpenDatabase("input.db")) return 0;
  for (double t : {0.0, 0.5, 1.2, 3.5, 5.0, 6.5, 1e9, -1.0}) {
    reader.LookUpSubtitle(t);
    const float start = reader.GetSubtitleStart(), end = reader.GetSubtitleEnd();
    Check(!std::isnan(start) && !std::isnan(end));
    // The window is kept in floats: their rounding is allowed for.
    const double slack = 1e-3 + std::fabs(t) * 1e-6;
    if (!reader.GetSubtitleText().IsEmpty()) Check(double(start) <= t + slack && t < double(end) + slack);
  }
  return 0;
}
