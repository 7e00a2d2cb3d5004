#pragma once
// What the OpenAL device keeps below its tables: the loaders that turn a ".wav" or ".ogg" file
// into OpenAL buffers, the open decoder of a streamed sound, and the two kinds of playing
// duplicate: one that plays a whole buffer on its own source, and one that plays an Ogg Vorbis
// file through two buffers it refills while they play.

#ifndef OV_EXCLUDE_STATIC_CALLBACKS
#define OV_EXCLUDE_STATIC_CALLBACKS
#endif
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <memory>

#include "engine/media/SoundDevice.h"
#include "engine/media/VideoDecoder.h"

// Opens the Ogg Vorbis decoder on an open stdio file with stdio callbacks; on success the
// decoder owns the file (ov_clear closes it), on failure the caller still does. Returns the
// decoder's result, 0 on success.
int OpenOggDecoder(std::FILE* file, OggVorbis_File* decoder);
// The text of a decoder result ("not an Ogg Vorbis stream", ...).
const char* OggErrorText(int code);

// The open decoder of one streamed sound, shared by its duplicates.
class OggInfo {
 public:
  OggInfo() = default;
  virtual ~OggInfo();
  OggInfo(const OggInfo&) = delete;
  OggInfo& operator=(const OggInfo&) = delete;

  // What the stream reads through: up to bytes of 16-bit samples (0 at the end, below 0 on a
  // decoder error), back to the start, the time of the next sample, a seek, the sample rate.
  virtual long Read(char* data, int bytes);
  virtual void Rewind();
  virtual double Tell();
  virtual void SeekTime(double seconds);
  virtual int Rate();

  std::FILE* file = nullptr;  // null while closed
  OggVorbis_File decoder{};
  bool decoderOpen = false;
  vorbis_info* info = nullptr;  // channels and rate of the current logical stream
  int format = 0;               // AL_FORMAT_MONO16 or AL_FORMAT_STEREO16
  ogg_int64_t startPosition = 0;  // PCM position right after opening; looping rewinds here
};

// A video's own sound track, read through the video decoder opened on its sound.
class VideoSoundTrackInfo : public OggInfo {
 public:
  explicit VideoSoundTrackInfo(std::unique_ptr<VideoDecoder> track);
  long Read(char* data, int bytes) override;
  void Rewind() override;
  double Tell() override;
  void SeekTime(double seconds) override;
  int Rate() override;

 private:
  std::unique_ptr<VideoDecoder> track;
};

// The loaders report through the device's Warning and error checks. Each returns the buffer
// name, 0 on failure.
unsigned int loadWav(SoundDevice& device, const char* fileName);
unsigned int loadOgg(SoundDevice& device, const char* fileName);
// Opens the file into the record and creates its two buffers; false on failure.
bool loadOggStreamed(SoundDevice& device, OggInfo& stream, const char* fileName, unsigned int buffers[2]);

// What both kinds of duplicate do alike on the OpenAL source they play on (Base is the
// duplicate's base: SoundResource or SoundStreamResource): pausing, gain and pitch.
template <class Base>
class OpenALSourceResource : public Base {
 public:
  OpenALSourceResource(unsigned int source, const char* name) : Base(name), source(source) {}

  void pause() override;
  void unpause() override;
  void setVolume(float volume) override;
  void setPitch(float pitch) override;

 protected:
  // Puts the buffer (none for 0) on the source, at the listener, not moving and not looping;
  // errors are reported as the constructor's.
  void StartSource(unsigned int buffer);

  unsigned int source;
};

// A duplicate of a sound loaded whole: the sound's buffer on a source of its own.
class OpenALSoundResource : public OpenALSourceResource<SoundResource> {
 public:
  OpenALSoundResource(unsigned int buffer, unsigned int source, const char* name);
  ~OpenALSoundResource() override;

  void play(float volume, float pitch) override;
  void stop() override;
  bool isUsed() override;
  void setLoop(bool loop) override;
  void setStartPosition(float position) override;
  void setPan(float pan) override;
  void setPosition(float position) override;
  float getPosition() override;

 private:
  unsigned int buffer;
};

// A duplicate of a streamed sound: the decoder of the sound fills two buffers in turn.
class OpenALSoundStreamResource : public OpenALSourceResource<SoundStreamResource> {
 public:
  // The refill unit of a stream.
  static constexpr int kChunkBytes = 0x40000;

  OpenALSoundStreamResource(OggInfo* stream, unsigned int buffer0, unsigned int buffer1, unsigned int source,
                            const char* name);
  ~OpenALSoundStreamResource() override;

  void play(float volume, float pitch) override;
  void stop() override;
  bool isUsed() override;
  void setLoop(bool loop) override;
  void setStartPosition(float position) override;
  void setPan(float pan) override;
  void setPosition(float position) override;
  float getPosition() override;
  // Refills the buffers the source has played; false once the stream has ended.
  bool update() override;
  // Unqueues every buffer of the source.
  virtual void empty();

 private:
  // Decodes up to one chunk; the number of bytes decoded.
  int ReadChunk(char* chunk);
  // Fills one buffer from the decoder; false at the end of a stream that does not loop.
  bool stream(unsigned int buffer);

  OggInfo* oggStream;
  float playStart = 0.0f;
  unsigned int buffers[2];
  char chunk[kChunkBytes];
};
