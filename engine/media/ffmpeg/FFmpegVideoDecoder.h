#pragma once
// The video decoder on FFmpeg's libraries: any container and codec they read.

#include <memory>

#include "engine/media/VideoDecoder.h"

std::unique_ptr<VideoDecoder> CreateFFmpegVideoDecoder();
// Installs CreateFFmpegVideoDecoder as the player's decoder factory, linked into the program
// (the client itself takes it from its decoder module, UseVideoDecoderModule).
void UseFFmpegVideoDecoder();
