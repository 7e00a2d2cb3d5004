/*
 * Gives the sound name order, the error reporting shared by the sound classes, and the base
 * behaviour of one playing duplicate. A SoundResource here is plain bookkeeping: its calls change
 * or read fields and touch no audio library, so a subclass has to override them to produce sound.
 * The two library checks turn a pending error into a warning and hand the code back, leaving the
 * reaction to the caller.
 */
#include "engine/media/SoundDevice.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>

bool StringComparer::operator()(const std::string& a, const std::string& b) const {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // The cast keeps bytes above 127 positive; toupper is undefined for negative values other than
    // EOF.
    int ca = static_cast<unsigned char>(a[i]);
    int cb = static_cast<unsigned char>(b[i]);
    if (noCase) {
      ca = std::toupper(ca);
      cb = std::toupper(cb);
    }
    // The first difference decides: with noCase set, "Ab" and "aC" tie on A, then B sorts before
    // C, giving true.
    if (ca != cb) return ca < cb;
  }
  // Equal names give false in both directions, which is how std::map recognises one key, so "Door"
  // and "DOOR" share an entry by default.
  return a.size() < b.size();
}

namespace {

const char* ALErrorName(ALenum code) {
  switch (code) {
    case AL_INVALID_NAME: return "AL_INVALID_NAME";
    case AL_INVALID_ENUM: return "AL_INVALID_ENUM";
    case AL_INVALID_VALUE: return "AL_INVALID_VALUE";
    case AL_INVALID_OPERATION: return "AL_INVALID_OPERATION";
    case AL_OUT_OF_MEMORY: return "AL_OUT_OF_MEMORY";
    default: return "error unknown";
  }
}

}  // namespace

int SoundErrorClass::CheckALError(const char* operation, const char* call) {
  // Reading the error also clears it, so the code is kept in a local; a second read could not
  // recover it.
  ALenum code = alGetError();
  if (code == AL_NO_ERROR) return 0;
  Warning("%s - %s: %s", operation, call, ALErrorName(code));
  return code;
}

int SoundErrorClass::CheckALUTError(const char* operation, const char* call) {
  ALenum code = alutGetError();
  if (code == ALUT_ERROR_NO_ERROR) return 0;
  const char* text = alutGetErrorString(code);
  // A null text must not reach the %s conversion.
  Warning("%s - %s: %s", operation, call, text ? text : "error unknown");
  return code;
}

// --- SoundResource -------------------------------------------------------------------------

SoundResource::SoundResource(const char* resourceName) : name(resourceName ? resourceName : "") {
  SetClassName("SoundResource");
}

void SoundResource::Error(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 1023 characters plus the terminator; a formatting failure leaves an
  // empty text.
  if (std::vsnprintf(message, sizeof message, format, args) < 0) message[0] = 0;
  va_end(args);
  // The qualified call reaches the base version instead of recursing into this override. The
  // finished text goes in as an argument, so a percent sign in it is not formatted again.
  ErrorClass::Error("%s: %s", name.c_str(), message);
}

void SoundResource::Warning(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  if (std::vsnprintf(message, sizeof message, format, args) < 0) message[0] = 0;
  va_end(args);
  ErrorClass::Warning("%s: %s", name.c_str(), message);
}

void SoundResource::play(float newVolume, float newPitch) {
  volume = newVolume;
  pitch = newPitch;
  state = kPlaying;
}
void SoundResource::stop() { state = kStopped; }
void SoundResource::pause() { state = kPaused; }
void SoundResource::unpause() { state = kPlaying; }
// True for a duplicate that was created but not yet played, and for a paused one; only kStopped
// ends the use.
bool SoundResource::isUsed() { return state != kStopped; }
bool SoundResource::isPaused() { return state == kPaused; }
void SoundResource::setLoop(bool newLoop) { loop = newLoop; }
bool SoundResource::getLoop() { return loop; }
void SoundResource::setStartPosition(float position) { startPosition = position; }
float SoundResource::getStartPosition() { return startPosition; }
void SoundResource::setVolume(float newVolume) { volume = newVolume; }
float SoundResource::getVolume() { return volume; }
void SoundResource::setPitch(float newPitch) { pitch = newPitch; }
float SoundResource::getPitch() { return pitch; }
void SoundResource::setPan(float newPan) { pan = newPan; }
float SoundResource::getPan() { return pan; }
// The base has no playback position: setting one is ignored and reading gives -1.
void SoundResource::setPosition(float) {}
float SoundResource::getPosition() { return -1.0f; }

// --- SoundDevice ---------------------------------------------------------------------------

SoundDevice::SoundDevice() : nilResource(new NilSoundResource) { SetClassName("SoundDevice"); }

// The device is the owner of its placeholder, and since copying is deleted in the class, no second
// device can delete the same one.
SoundDevice::~SoundDevice() { delete nilResource; }

NoSoundDevice::NoSoundDevice() { SetClassName("NoSoundDevice"); }
