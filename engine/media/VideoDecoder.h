#pragma once
// The decoder behind the video player: reads one video file's pictures in order as 32-bit
// pixels (0xAARRGGBB, opaque), each with its time in seconds. The player asks the decoder
// factory that the client installs at start-up; without one (the dedicated server) no video
// opens.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  // Opens the file (an operating system path); false with the reason in error.
  virtual bool Open(const char* path, std::string& error) = 0;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  // Seconds; 0 when the file does not tell.
  virtual double GetDuration() const = 0;
  // The next picture: true with its pixels (width x height, row by row) and its time; false
  // at the end of the video or when it cannot be decoded further.
  virtual bool NextFrame(std::vector<uint32_t>& pixels, double& time) = 0;
  // The next picture is the one shown at the time (the first at or after it); false when
  // the file cannot seek.
  virtual bool Seek(double seconds) = 0;

  // The video's own sound track: a decoder opens either for the pictures (Open) or for the
  // sound (OpenSoundTrack), each on a file of its own, so the sound device reads the track at
  // its own pace. The sound comes as interleaved 16-bit samples, one or two channels.
  // False without a track (error empty) or when the track cannot be decoded (error says why).
  virtual bool OpenSoundTrack(const char* /*path*/, std::string& error) {
    error.clear();
    return false;
  }
  virtual int GetSoundChannels() const { return 0; }
  virtual int GetSoundRate() const { return 0; }
  // Seconds; 0 when the file does not tell.
  virtual double GetSoundLength() const { return 0.0; }
  // Up to bytes of samples (whole sample frames) into data; 0 at the end of the track.
  virtual int ReadSound(char* /*data*/, int /*bytes*/) { return 0; }
  // The next sample read is the one at the time; false when the file cannot seek.
  virtual bool SeekSound(double /*seconds*/) { return false; }
  // The time of the next sample read.
  virtual double TellSound() const { return 0.0; }
};

using VideoDecoderFactory = std::unique_ptr<VideoDecoder> (*)();
// The client installs its decoder once at start-up (null removes it).
void SetVideoDecoderFactory(VideoDecoderFactory factory);
// A new decoder, null without a factory.
std::unique_ptr<VideoDecoder> CreateVideoDecoder();

// The name of the decoder module's one export: a function without arguments that returns a
// new decoder (owned by the caller), null when it has none.
inline constexpr char kVideoDecoderModuleEntry[] = "BraskCreateVideoDecoder";
// Installs a factory that takes its decoders from a shared module beside the program's file
// (or at an absolute path), loaded with the first video that opens and unloaded when its last
// decoder is gone: the decoding libraries, which are large, are then neither loaded nor
// resident in a run that plays no video, nor after the video. A module that cannot be loaded
// is logged once with the reason, and no video opens.
void UseVideoDecoderModule(const char* moduleFileName);
