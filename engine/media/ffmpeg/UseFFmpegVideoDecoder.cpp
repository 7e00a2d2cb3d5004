/*
 * Registers the creating function itself, so no decoder is made here.
 */
#include "engine/media/ffmpeg/FFmpegVideoDecoder.h"

void UseFFmpegVideoDecoder() { SetVideoDecoderFactory(CreateFFmpegVideoDecoder); }
