#include "engine/media/VideoDecoder.h"

namespace {
VideoDecoderFactory g_VideoDecoderFactory = nullptr;
}

void SetVideoDecoderFactory(VideoDecoderFactory factory) { g_VideoDecoderFactory = factory; }

std::unique_ptr<VideoDecoder> CreateVideoDecoder() {
  return g_VideoDecoderFactory ? g_VideoDecoderFactory() : nullptr;
}
