#include "engine/media/OpenALSoundResource.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs/PathResolver.h"

namespace {

// The decoder's stdio callbacks (those of the library's header, which are file-local there).
size_t ReadFile(void* buffer, size_t size, size_t count, void* file) {
  return std::fread(buffer, size, count, static_cast<std::FILE*>(file));
}
int SeekFile(void* file, ogg_int64_t offset, int whence) {
  return std::fseek(static_cast<std::FILE*>(file), static_cast<long>(offset), whence);
}
int CloseFile(void* file) { return std::fclose(static_cast<std::FILE*>(file)); }
long TellFile(void* file) { return std::ftell(static_cast<std::FILE*>(file)); }

// The decode unit of a sound loaded whole.
constexpr int kLoadChunkBytes = 32768;
// A sound loaded whole keeps its samples in one buffer; a file that decodes to more than this
// (a quarter of an hour of 44.1 kHz stereo) is refused rather than filling the memory.
constexpr size_t kMaxLoadedBytes = size_t(160) << 20;

// Mono and stereo play; a stream of more channels would be garbled as stereo.
int FormatOf(const vorbis_info* info) {
  if (!info) return 0;
  if (info->channels == 1) return AL_FORMAT_MONO16;
  if (info->channels == 2) return AL_FORMAT_STEREO16;
  return 0;
}

uint32_t LittleEndian32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Bytes a WAV file may hold past the end its RIFF header gives (a writer's padding), and the
// chunks it may have: a sound has a handful, and the walk over them stays short.
constexpr uint64_t kRiffTrailingBytes = uint64_t(1) << 20;
constexpr int kMaxRiffChunks = 1024;

// What ALUT's WAV loader is given: a regular file of RIFF chunks that all end within the file.
// The loader allocates what a chunk's header claims before it reads, so a few bytes claiming
// gigabytes would otherwise take that memory. Returns the reason a file is refused, null when
// it may be loaded; opened tells whether the file opened at all.
const char* CheckRiffChunks(const char* fileName, bool& opened) {
  std::FILE* file = platform::OpenFile(fileName, "rb");
  opened = file != nullptr;
  if (!file) return "could not open file";
  const char* refused = nullptr;
  unsigned char header[12];
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size < 12 || std::fseek(file, 0, SEEK_SET) != 0 || std::fread(header, 1, 12, file) != 12 ||
      std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
    refused = "not a RIFF WAVE file";
  } else if (uint64_t(size) > 8 + uint64_t(LittleEndian32(header + 4)) + kRiffTrailingBytes) {
    refused = "the file is far larger than its RIFF size";
  } else {
    bool dataSeen = false;
    int chunks = 0;
    for (long at = 12; at + 8 <= size;) {
      unsigned char chunk[8];
      if (++chunks > kMaxRiffChunks) {
        refused = "too many chunks";
        break;
      }
      if (std::fseek(file, at, SEEK_SET) != 0 || std::fread(chunk, 1, 8, file) != 8) {
        refused = "the file could not be read";
        break;
      }
      const uint32_t length = LittleEndian32(chunk + 4);
      if (length > uint32_t(size - at - 8)) {
        refused = "a chunk runs past the end of the file";
        break;
      }
      // Zeros after the samples read as empty chunks, eight bytes at a time.
      if (length == 0 && dataSeen) {
        refused = "an empty chunk follows the data chunk";
        break;
      }
      if (std::memcmp(chunk, "data", 4) == 0) dataSeen = true;
      at += 8 + long(length) + long(length & 1);
    }
  }
  std::fclose(file);
  return refused;
}

}  // namespace

int OpenOggDecoder(std::FILE* file, OggVorbis_File* decoder) {
  ov_callbacks callbacks = {ReadFile, SeekFile, CloseFile, TellFile};
  return ov_open_callbacks(file, decoder, nullptr, 0, callbacks);
}

const char* OggErrorText(int code) {
  switch (code) {
    case OV_EREAD: return "read error";
    case OV_ENOTVORBIS: return "not an Ogg Vorbis stream";
    case OV_EVERSION: return "Vorbis version mismatch";
    case OV_EBADHEADER: return "invalid Vorbis header";
    case OV_EFAULT: return "decoder fault";
    case OV_HOLE: return "interruption in the data";
    case OV_EBADLINK: return "invalid stream section";
    case OV_EINVAL: return "invalid argument";
    default: return "error unknown";
  }
}

OggInfo::~OggInfo() {
  if (decoderOpen) ov_clear(&decoder);  // closes the file
  else if (file) std::fclose(file);
  file = nullptr;
}

long OggInfo::Read(char* data, int bytes) {
  int section = 0;
  return ov_read(&decoder, data, bytes, 0, 2, 1, &section);
}
void OggInfo::Rewind() { ov_pcm_seek(&decoder, startPosition); }
double OggInfo::Tell() { return ov_time_tell(&decoder); }
void OggInfo::SeekTime(double seconds) { ov_time_seek(&decoder, seconds); }
int OggInfo::Rate() { return info ? int(info->rate) : 0; }

VideoSoundTrackInfo::VideoSoundTrackInfo(std::unique_ptr<VideoDecoder> soundTrack) : track(std::move(soundTrack)) {
  format = track->GetSoundChannels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}
long VideoSoundTrackInfo::Read(char* data, int bytes) { return track->ReadSound(data, bytes); }
void VideoSoundTrackInfo::Rewind() { track->SeekSound(0.0); }
double VideoSoundTrackInfo::Tell() { return track->TellSound(); }
void VideoSoundTrackInfo::SeekTime(double seconds) { track->SeekSound(seconds < 0.0 ? 0.0 : seconds); }
int VideoSoundTrackInfo::Rate() { return track->GetSoundRate(); }

// --- loaders -------------------------------------------------------------------------------

unsigned int loadWav(SoundDevice& device, const char* fileName) {
  const std::string operation = std::string("loadWav(") + fileName + ")";
  bool opened = false;
  if (const char* refused = CheckRiffChunks(fileName, opened)) {
    if (!opened) device.Warning("could not open file %s", fileName);
    else device.Warning("%s - %s: %s", operation.c_str(), "RIFF", refused);
    return 0;
  }
  std::string path = platform::ResolvePath(fileName);
  ALenum format = 0;
  void* data = nullptr;
  ALsizei size = 0, frequency = 0;
  ALboolean loop = AL_FALSE;
  alutGetError();  // an earlier caller's error is not this file's
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  alutLoadWAVFile(reinterpret_cast<ALbyte*>(path.data()), &format, &data, &size, &frequency, &loop);
#pragma GCC diagnostic pop
  if (device.CheckALUTError(operation.c_str(), "alutLoadWAVFile") != 0 || !data) {
    std::free(data);
    return 0;
  }
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  unsigned int result = 0;
  if (device.CheckALError(operation.c_str(), "alGenBuffers") == 0) {
    alBufferData(buffer, format, data, size, frequency);
    if (device.CheckALError(operation.c_str(), "alBufferData") == 0) {
      result = buffer;
    } else {
      alDeleteBuffers(1, &buffer);
      alGetError();
    }
  }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  alutUnloadWAV(format, data, size, frequency);
#pragma GCC diagnostic pop
  device.CheckALUTError(operation.c_str(), "alutUnloadWAV");
  return result;
}

unsigned int loadOgg(SoundDevice& device, const char* fileName) {
  const std::string operation = std::string("loadOgg(") + fileName + ")";
  std::FILE* file = platform::OpenFile(fileName, "rb");
  if (!file) {
    device.Warning("could not open file %s", fileName);
    return 0;
  }
  OggVorbis_File decoder;
  if (int code = OpenOggDecoder(file, &decoder); code != 0) {
    std::fclose(file);
    device.Warning("%s - %s: %s", operation.c_str(), "ov_open_callbacks", OggErrorText(code));
    return 0;
  }
  vorbis_info* info = ov_info(&decoder, -1);
  const int format = FormatOf(info);
  if (format == 0) {
    device.Warning("%s - %s: %s", operation.c_str(), "ov_info", "only mono and stereo sounds play");
    ov_clear(&decoder);
    return 0;
  }
  const long rate = info->rate;
  std::vector<char> samples;
  char chunk[kLoadChunkBytes];
  int section = 0;
  for (;;) {
    const long n = ov_read(&decoder, chunk, kLoadChunkBytes, 0, 2, 1, &section);
    if (n < 1) break;  // the end, or a decoder error: what was read stays
    if (samples.size() + size_t(n) > kMaxLoadedBytes) {
      device.Warning("%s - %s: %s", operation.c_str(), "ov_read", "too long to be loaded whole");
      ov_clear(&decoder);
      return 0;
    }
    samples.insert(samples.end(), chunk, chunk + n);
  }
  ov_clear(&decoder);  // closes the file
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  if (device.CheckALError(operation.c_str(), "alGenBuffers") != 0) return 0;
  alBufferData(buffer, format, samples.data(), ALsizei(samples.size()), ALsizei(rate));
  if (device.CheckALError(operation.c_str(), "alBufferData") != 0) {
    alDeleteBuffers(1, &buffer);
    alGetError();
    return 0;
  }
  return buffer;
}

bool loadOggStreamed(SoundDevice& device, OggInfo& stream, const char* fileName, unsigned int buffers[2]) {
  stream.file = platform::OpenFile(fileName, "rb");
  if (!stream.file) {
    device.Warning("could not open file %s", fileName);
    return false;
  }
  if (int code = OpenOggDecoder(stream.file, &stream.decoder); code != 0) {
    std::fclose(stream.file);
    stream.file = nullptr;
    device.Warning("%s - %s: %s", "loadOggStreamed", "ov_open_callbacks", OggErrorText(code));
    return false;
  }
  stream.decoderOpen = true;
  stream.info = ov_info(&stream.decoder, -1);
  stream.format = FormatOf(stream.info);
  if (stream.format == 0) {
    device.Warning("%s - %s: %s", "loadOggStreamed", "ov_info", "only mono and stereo sounds play");
    return false;
  }
  ALuint names[2] = {0, 0};
  alGenBuffers(2, names);
  if (device.CheckALError("loadOggStreamed", "alGenBuffers") != 0) return false;
  buffers[0] = names[0];
  buffers[1] = names[1];
  stream.startPosition = ov_pcm_tell(&stream.decoder);
  return true;
}

// --- OpenALSoundResource -------------------------------------------------------------------

namespace {

constexpr float kHalfPi = 1.5707964f;

const ALfloat kZero[3] = {0.0f, 0.0f, 0.0f};

ALint SourceState(SoundErrorClass& reporter, ALuint source, const char* operation) {
  ALint state = AL_STOPPED;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  reporter.CheckALError(operation, "alGetSourcei(AL_SOURCE_STATE)");
  return state;
}

// Pauses or resumes the source by alSwitch, only when it is in fromState: a sound that has
// ended is not started again.
void SwitchSource(SoundErrorClass& reporter, ALuint source, const char* operation, ALint fromState,
                  void (*alSwitch)(ALuint), const char* call) {
  if (SourceState(reporter, source, operation) != fromState) return;
  alSwitch(source);
  reporter.CheckALError(operation, call);
}

// On the circle of radius 1 around the listener, who looks down -z: -1 hard left, 0 straight
// ahead, 1 hard right.
void PanSource(ALuint source, float pan) {
  alSource3f(source, AL_POSITION, std::sin(pan * kHalfPi), 0.0f, -std::cos(pan * kHalfPi));
}

}  // namespace

template <class Base>
void OpenALSourceResource<Base>::StartSource(unsigned int buffer) {
  alSourcei(source, AL_BUFFER, 0);
  if (buffer) alSourcei(source, AL_BUFFER, ALint(buffer));
  this->CheckALError("ctor", "alSourcei(AL_BUFFER)");
  alSourcefv(source, AL_POSITION, kZero);
  this->CheckALError("ctor", "alSourcefv(AL_POSITION)");
  alSourcefv(source, AL_VELOCITY, kZero);
  this->CheckALError("ctor", "alSourcefv(AL_VELOCITY)");
  // A stream's looping rewinds the decoder; its source itself never loops.
  alSourcei(source, AL_LOOPING, AL_FALSE);
  this->CheckALError("ctor", "alSourcei(AL_LOOPING)");
}

template <class Base>
void OpenALSourceResource<Base>::pause() {
  this->state = SoundResource::kPaused;
  SwitchSource(*this, source, "pause", AL_PLAYING, alSourcePause, "alSourcePause");
}

template <class Base>
void OpenALSourceResource<Base>::unpause() {
  this->state = SoundResource::kPlaying;
  SwitchSource(*this, source, "unpause", AL_PAUSED, alSourcePlay, "alSourcePlay");
}

template <class Base>
void OpenALSourceResource<Base>::setVolume(float newVolume) {
  this->volume = newVolume;
  alSourcef(source, AL_GAIN, newVolume);
  this->CheckALError("setVolume", "alSourcef(AL_GAIN)");
}

template <class Base>
void OpenALSourceResource<Base>::setPitch(float newPitch) {
  this->pitch = newPitch;
  alSourcef(source, AL_PITCH, newPitch);
  this->CheckALError("setPitch", "alSourcef(AL_PITCH)");
}

template class OpenALSourceResource<SoundResource>;
template class OpenALSourceResource<SoundStreamResource>;

OpenALSoundResource::OpenALSoundResource(unsigned int soundBuffer, unsigned int soundSource, const char* resourceName)
    : OpenALSourceResource(soundSource, resourceName), buffer(soundBuffer) {
  SetClassName("OpenALSoundResource");
  StartSource(buffer);
}

OpenALSoundResource::~OpenALSoundResource() {
  state = kStopped;
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, 0);
  CheckALError("dtor", "alSourcei(AL_BUFFER)");
}

void OpenALSoundResource::play(float newVolume, float newPitch) {
  state = kPlaying;
  volume = newVolume;
  pitch = newPitch;
  setVolume(newVolume);
  setPitch(newPitch);
  alSourcePlay(source);
  CheckALError("play", "alSourcePlay");
}

void OpenALSoundResource::stop() {
  state = kStopped;
  alSourceStop(source);
  CheckALError("stop", "alSourceStop");
}

bool OpenALSoundResource::isUsed() { return SourceState(*this, source, "isUsed") != AL_STOPPED; }

void OpenALSoundResource::setLoop(bool newLoop) {
  loop = newLoop;
  alSourcei(source, AL_LOOPING, newLoop ? 1 : 0);
  CheckALError("setLoop", "alSourcei(AL_LOOPING)");
}

void OpenALSoundResource::setStartPosition(float position) {
  startPosition = position;
  alSourcef(source, AL_SEC_OFFSET, position);
  CheckALError("setStartPosition", "alSourcef(AL_SEC_OFFSET)");
}

void OpenALSoundResource::setPan(float newPan) {
  pan = newPan;
  PanSource(source, newPan);
  CheckALError("setPan", "alSourcef(AL_POSITION)");
}

void OpenALSoundResource::setPosition(float position) {
  alSourcef(source, AL_SEC_OFFSET, position);
  CheckALError("setPosition", "alSourcef(AL_SEC_OFFSET)");
}

float OpenALSoundResource::getPosition() {
  ALfloat position = 0.0f;
  alGetSourcef(source, AL_SEC_OFFSET, &position);
  CheckALError("getPosition", "alGetSourcef(AL_SEC_OFFSET)");
  return position;
}

// --- OpenALSoundStreamResource -------------------------------------------------------------

OpenALSoundStreamResource::OpenALSoundStreamResource(OggInfo* oggInfo, unsigned int buffer0, unsigned int buffer1,
                                                     unsigned int soundSource, const char* resourceName)
    : OpenALSourceResource(soundSource, resourceName), oggStream(oggInfo), buffers{buffer0, buffer1} {
  SetClassName("OpenALSoundStreamResource");
  StartSource(0);
}

OpenALSoundStreamResource::~OpenALSoundStreamResource() {
  state = kStopped;
  alSourceStop(source);
  empty();
  alSourcei(source, AL_BUFFER, 0);
  CheckALError("dtor", "alSourcei(AL_BUFFER)");
}

int OpenALSoundStreamResource::ReadChunk(char* data) {
  int size = 0;
  while (size < kChunkBytes) {
    const long n = oggStream->Read(data + size, kChunkBytes - size);
    if (n > 0) size += int(n);
    else if (n == 0) break;
    else Error("error while streaming file");
  }
  return size;
}

bool OpenALSoundStreamResource::stream(unsigned int buffer) {
  int size = ReadChunk(chunk);
  if (size == 0) {
    if (!getLoop()) {
      state = kStopped;
      return false;
    }
    oggStream->Rewind();
    size = ReadChunk(chunk);
    if (size == 0) {
      state = kStopped;
      return false;
    }
  }
  alBufferData(buffer, oggStream->format, chunk, size, ALsizei(oggStream->Rate()));
  CheckALError("stream", "alBufferData");
  return true;
}

void OpenALSoundStreamResource::play(float newVolume, float newPitch) {
  volume = newVolume;
  pitch = newPitch;
  state = kPlaying;
  empty();
  alSourcei(source, AL_BUFFER, 0);
  CheckALError("play", "alSourcei(AL_BUFFER)");
  // Only filled buffers are queued: an empty one has no format and the source refuses it.
  int filled = 0;
  try {
    if (stream(buffers[0])) {
      filled = 1;
      if (stream(buffers[1])) filled = 2;
    }
  } catch (const ErrorMsg&) {
    // A decoder error in the first buffers has been reported (logged) by the stream; it
    // stops there, as one the update thread meets does, and the caller goes on.
    state = kStopped;
    return;
  }
  setVolume(newVolume);
  setPitch(newPitch);
  playStart = float(oggStream->Tell());
  if (filled == 0) return;
  alSourceQueueBuffers(source, filled, buffers);
  CheckALError("play", "alSourceQueueBuffers");
  alSourcePlay(source);
  CheckALError("play", "alSourcePlay");
}

bool OpenALSoundStreamResource::update() {
  if (state == kPaused) return true;
  if (state == kStopped) return false;
  ALint processed = 0;
  alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
  CheckALError("update", "alGetSourcei(AL_BUFFERS_PROCESSED)");
  bool active = true;
  while (processed-- > 0) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source, 1, &buffer);
    CheckALError("update", "alSourceUnqueueBuffers");
    active = stream(buffer);
    if (active) {
      alSourceQueueBuffers(source, 1, &buffer);
      CheckALError("update", "alSourceQueueBuffers");
    }
  }
  if (!active) return false;  // the queued rest plays out and the source stops by itself
  ALint sourceState = AL_STOPPED;
  alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
  CheckALError("update", "alGetSourcei(AL_SOURCE_STATE)");
  if (sourceState != AL_PLAYING) {
    // It ran dry before the refill came.
    state = kPlaying;
    alSourcePlay(source);
    CheckALError("update", "alSourcePlay");
  }
  return true;
}

void OpenALSoundStreamResource::empty() {
  ALint queued = 0;
  alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
  CheckALError("empty", "alGetSourcei");
  while (queued-- > 0) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source, 1, &buffer);
    CheckALError("empty", "alSourceUnqueueBuffers");
  }
}

void OpenALSoundStreamResource::stop() {
  state = kStopped;
  alSourceStop(source);
  CheckALError("stop", "alSourceStop");
  empty();
}

// A stream that has decoded its end still plays the buffers queued before; it is in use until
// they have played out, so that the next play of another sound does not cut its end off.
bool OpenALSoundStreamResource::isUsed() {
  if (state != kStopped) return true;
  ALint sourceState = AL_STOPPED;
  alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
  alGetError();
  return sourceState == AL_PLAYING;
}

void OpenALSoundStreamResource::setLoop(bool newLoop) { loop = newLoop; }

void OpenALSoundStreamResource::setStartPosition(float position) {
  startPosition = position;
  oggStream->SeekTime(double(position));
}

void OpenALSoundStreamResource::setPan(float newPan) {
  pan = newPan;
  PanSource(source, newPan);
  CheckALError("setPan", "alSource3f(AL_POSITION)");
}

float OpenALSoundStreamResource::getPosition() {
  ALfloat offset = 0.0f;
  alGetSourcef(source, AL_SEC_OFFSET, &offset);
  CheckALError("getPosition", "alGetSourcef(AL_SEC_OFFSET)");
  return float(oggStream->Tell()) - playStart + offset + startPosition;
}

void OpenALSoundStreamResource::setPosition(float position) {
  ALfloat offset = 0.0f;
  alGetSourcef(source, AL_SEC_OFFSET, &offset);
  CheckALError("getPosition", "alGetSourcef(AL_SEC_OFFSET)");
  oggStream->SeekTime(double(position + playStart - offset));
}
