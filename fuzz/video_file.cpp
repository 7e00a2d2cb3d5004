// The video files the player opens: any bytes, opened through the client's FFmpeg decoder,
// decoded for at most a hundred pictures, then sought into the middle and decoded a few more.
// Every picture must have the size the file announced, and the times must be numbers. The
// file's sound track likewise: opened on a decoder of its own, read in chunks (whole sample
// frames, never more than asked), sought into the middle and read again.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/media/ffmpeg/FFmpegVideoDecoder.h"
#include "fuzz/FuzzSupport.h"

namespace {
void Check(bool holds) {
  if (!holds) std::abort();
}
}  // namespace

void ReadSoundTrack() {
  std::unique_ptr<VideoDecoder> track = CreateFFmpegVideoDecoder();
  std::string error;
  if (!track->OpenSoundTrack("input.wmv", error)) return;
  const int channels = track->GetSoundChannels();
  Check(error.empty() && (channels == 1 || channels == 2) && track->GetSoundRate() > 0);
  Check(std::isfinite(track->GetSoundLength()) && track->GetSoundLength() >= 0.0);
  std::vector<char> chunk(4099);
  for (int i = 0; i < 200; ++i) {
    const int n = track->ReadSound(chunk.data(), int(chunk.size()));
    Check(n >= 0 && n <= int(chunk.size()) && n % (2 * channels) == 0);
    Check(std::isfinite(track->TellSound()));
    if (n == 0) break;
  }
  if (track->SeekSound(track->GetSoundLength() * 0.5))
    for (int i = 0; i < 5; ++i) Check(track->ReadSound(chunk.data(), int(chunk.size())) >= 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  fuzz::WriteFile("input.wmv", data, size);
  ReadSoundTrack();
  std::unique_ptr<VideoDecoder> decoder = CreateFFmpegVideoDecoder();
  std::string error;
  if (!decoder->Open("input.wmv", error)) {
    Check(!error.empty());
    return 0;
  }
  const size_t pixels = size_t(decoder->GetWidth()) * size_t(decoder->GetHeight());
  Check(pixels > 0);
  Check(std::isfinite(decoder->GetDuration()) && decoder->GetDuration() >= 0.0);
  std::vector<uint32_t> picture;
  double time = 0.0;
  for (int i = 0; i < 100 && decoder->NextFrame(picture, time); ++i) {
    Check(picture.size() == pixels);
    Check(std::isfinite(time) && time >= 0.0);
  }
  if (decoder->Seek(decoder->GetDuration() * 0.5))
    for (int i = 0; i < 5 && decoder->NextFrame(picture, time); ++i) Check(picture.size() == pixels);
  return 0;
}
