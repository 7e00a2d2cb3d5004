// The client's video decoder module: FFmpeg's decoder behind the one export the client's
// video player looks up when its first video opens (see UseVideoDecoderModule).
#include "engine/media/ffmpeg/FFmpegVideoDecoder.h"

extern "C" __attribute__((visibility("default"))) VideoDecoder* BraskCreateVideoDecoder() {
  return CreateFFmpegVideoDecoder().release();
}
