#pragma once
// The sound device interface: every sound of the program is loaded under a name and played
// as numbered duplicates (independent playing instances); later operations take the name and
// the duplicate id that play returned. Names compare without regard to letter case.
// NoSoundDevice is the silent device: it accepts everything and plays nothing.

#include <map>
#include <memory>
#include <string>

#include "core/Error.h"
#include "core/SmartPtr.h"
#include "engine/media/VideoDecoder.h"

// Orders sound names: with the flag set (the default) character by character after toupper,
// a shorter name that is a prefix of a longer one first; with it clear, bytewise.
struct StringComparer {
  int noCase = 1;
  bool operator()(const std::string& a, const std::string& b) const;
};

template <class T>
using SoundNameMap = std::map<std::string, T, StringComparer>;

// Base of every sound class: the error convention plus the two audio-library error checks.
class SoundErrorClass : public ErrorClass {
 public:
  SoundErrorClass() { SetThrowOnError(true); }

  // Reads the OpenAL error state once; warns "%s - %s: %s" (operation, call, error name) when
  // it is set. Returns the error code, 0 for none.
  int CheckALError(const char* operation, const char* call);
  // The same for the ALUT error state, with ALUT's own error text.
  int CheckALUTError(const char* operation, const char* call);
};

// One duplicate: a playing instance of a loaded sound. The base only keeps the state; the
// OpenAL classes drive a source with it.
class SoundResource : public SoundErrorClass, public virtual SmartClass {
 public:
  enum State { kCreated = 0, kPlaying = 1, kPaused = 2, kStopped = 3 };

  explicit SoundResource(const char* name);
  ~SoundResource() override = default;

  // Both report the message with "<name>: " in front.
  void Error(const char* format, ...) override BRASK_PRINTF(2, 3);
  void Warning(const char* format, ...) override BRASK_PRINTF(2, 3);

  virtual void play(float volume, float pitch);
  virtual void stop();
  virtual void pause();
  virtual void unpause();
  virtual bool isUsed();
  virtual bool isPaused();
  virtual void setLoop(bool loop);
  virtual bool getLoop();
  virtual void setStartPosition(float position);
  virtual float getStartPosition();
  virtual void setVolume(float volume);
  virtual float getVolume();
  virtual void setPitch(float pitch);
  virtual float getPitch();
  virtual void setPan(float pan);
  virtual float getPan();
  virtual void setPosition(float position);
  virtual float getPosition();

  const std::string& GetName() const { return name; }
  int GetState() const { return state; }

 protected:
  std::string name;
  int state = kCreated;
  bool loop = false;
  float startPosition = 0.0f;
  float volume = 1.0f;
  float pitch = 1.0f;
  float pan = 0.0f;
};

// A duplicate that refills its buffers from a decoder (the device's update thread calls update).
class SoundStreamResource : public SoundResource {
 public:
  using SoundResource::SoundResource;
  virtual bool update() = 0;
};

// The placeholder duplicate every device owns.
class NilSoundResource : public SoundResource {
 public:
  NilSoundResource() : SoundResource("NilSoundResource") {}
};

class SoundDevice : public SoundErrorClass {
 public:
  SoundDevice();
  ~SoundDevice() override;
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  // Level 1 logs loads, unloads, plays, stops, pauses and automatic deletions; level 2 also
  // every take and release of the device lock.
  virtual void setLogging(int level) { logging = level; }
  virtual bool isInitialized() = 0;
  virtual bool load(const char* name, const char* fileName, int maxDuplicates) = 0;
  virtual bool loadStream(const char* name, const char* fileName) = 0;
  // Loads a video's own sound track as a stream under the name: the decoder, opened on the
  // track (VideoDecoder::OpenSoundTrack), is the stream's from then on. False when this device
  // plays no such stream.
  virtual bool loadSoundTrack(const char* /*name*/, std::unique_ptr<VideoDecoder> /*track*/) { return false; }
  virtual void unloadResource(const char* name) = 0;
  virtual void unload() = 0;
  // Returns the new duplicate's id, -1 when nothing plays.
  virtual int play(const char* name, bool loop, float start, float volume, float pitch, bool autoUnload,
                   bool reservedPool) = 0;
  virtual void stop(const char* name, int duplicate) = 0;
  virtual void pause(const char* name, int duplicate) = 0;
  virtual void unpause(const char* name, int duplicate) = 0;
  virtual void setVolume(const char* name, int duplicate, float volume) = 0;
  virtual void setPitch(const char* name, int duplicate, float pitch) = 0;
  virtual void setPan(const char* name, int duplicate, float pan) = 0;
  virtual void setPosition(const char* name, int duplicate, float position) = 0;
  // -1.0 when the name or the duplicate is not found.
  virtual float getPosition(const char* name, int duplicate) = 0;
  // duplicate -1: whether any duplicate of the name exists.
  virtual bool isPlaying(const char* name, int duplicate) = 0;
  virtual bool isPaused(const char* name, int duplicate) = 0;
  virtual bool isLoaded(const char* name) = 0;
  virtual double getLength(const char* name) = 0;
  virtual int getSize(const char* name) = 0;
  virtual int getTotalMemoryUsage() = 0;
  virtual void setMasterVolume(float volume) = 0;
  virtual float getMasterVolume() = 0;
  virtual int createSoundResource(const char* name, bool autoUnload, bool reservedPool) = 0;

  int GetLogging() const { return logging; }

 protected:
  NilSoundResource* nilResource;
  int logging = 0;
};

class NoSoundDevice : public SoundDevice {
 public:
  NoSoundDevice();

  bool isInitialized() override { return true; }
  bool load(const char*, const char*, int) override { return true; }
  bool loadStream(const char*, const char*) override { return true; }
  void unloadResource(const char*) override {}
  void unload() override {}
  int play(const char*, bool, float, float, float, bool, bool) override { return -1; }
  void stop(const char*, int) override {}
  void pause(const char*, int) override {}
  void unpause(const char*, int) override {}
  void setVolume(const char*, int, float) override {}
  void setPitch(const char*, int, float) override {}
  void setPan(const char*, int, float) override {}
  void setPosition(const char*, int, float) override {}
  float getPosition(const char*, int) override { return -1.0f; }
  bool isPlaying(const char*, int) override { return false; }
  bool isPaused(const char*, int) override { return false; }
  bool isLoaded(const char*) override { return false; }
  double getLength(const char*) override { return 0.0; }
  int getSize(const char*) override { return 0; }
  int getTotalMemoryUsage() override { return 0; }
  void setMasterVolume(float) override {}
  float getMasterVolume() override { return 0.0f; }
  int createSoundResource(const char*, bool, bool) override { return -1; }
};
