#pragma once
// The OpenAL sound device: opens the default output device and a context, keeps up to 32
// sources in a general and a reserved pool, holds the loaded sounds by name and their playing
// duplicates, and refills streamed sounds on an update thread every 100 ms. Every operation
// that touches the tables runs under one recursive lock shared by the whole process.

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/OpenALSoundResource.h"
#include "engine/media/SoundDevice.h"

// One loaded sound.
struct SoundBufferInfo {
  SoundBufferInfo() = default;
  virtual ~SoundBufferInfo() { delete stream; }
  SoundBufferInfo(const SoundBufferInfo&) = delete;
  SoundBufferInfo& operator=(const SoundBufferInfo&) = delete;
  std::vector<unsigned int> buffers;  // one for a whole sound, two for a stream
  int size = 0;
  OggInfo* stream = nullptr;  // owned; set for a streamed sound
  bool autoUnload = false;
  double length = 0.0;
  int duplicateLimit = 0;
  int duplicateCount = 0;
};

class OpenALSoundDevice : public SoundDevice {
 public:
  // Takes the device lock for one operation; with logging set, logs its taking and release.
  class LockObject {
   public:
    LockObject(const char* operation, bool log);
    ~LockObject();
    LockObject(const LockObject&) = delete;
    LockObject& operator=(const LockObject&) = delete;

   private:
    const char* operation;
    bool log;
  };

  explicit OpenALSoundDevice(bool software);
  ~OpenALSoundDevice() override;

  bool isInitialized() override { return device != nullptr; }
  bool load(const char* name, const char* fileName, int maxDuplicates) override;
  bool loadStream(const char* name, const char* fileName) override;
  bool loadSoundTrack(const char* name, std::unique_ptr<VideoDecoder> track) override;
  void unloadResource(const char* name) override;
  void unload() override;
  int play(const char* name, bool loop, float start, float volume, float pitch, bool autoUnload,
           bool reservedPool) override;
  void stop(const char* name, int duplicate) override;
  void pause(const char* name, int duplicate) override;
  void unpause(const char* name, int duplicate) override;
  void setVolume(const char* name, int duplicate, float volume) override;
  void setPitch(const char* name, int duplicate, float pitch) override;
  void setPan(const char* name, int duplicate, float pan) override;
  void setPosition(const char* name, int duplicate, float position) override;
  float getPosition(const char* name, int duplicate) override;
  bool isPlaying(const char* name, int duplicate) override;
  bool isPaused(const char* name, int duplicate) override;
  bool isLoaded(const char* name) override;
  double getLength(const char* name) override;
  int getSize(const char* name) override;
  int getTotalMemoryUsage() override;
  void setMasterVolume(float volume) override;
  float getMasterVolume() override;
  int createSoundResource(const char* name, bool autoUnload, bool reservedPool) override;

  int GetSourceCount() const { return sourceCount; }
  int GetGeneralPoolSize() const { return static_cast<int>(generalPool.size()); }
  int GetReservedPoolSize() const { return static_cast<int>(reservedPool.size()); }

 private:
  using DuplicateMap = std::map<int, SoundResource*>;

  bool LogLock() const { return logging >= 2; }
  // Deletes the duplicates that no longer play and unloads the sounds marked for it.
  void AutoUnloadPass();
  // The duplicate of steps common to the per-duplicate operations; null after the warning.
  SoundResource* FindDuplicate(const char* operation, const char* name, int duplicate);
  unsigned int FindFreeSource(bool reserved);
  void UpdateThread();
  // Loads a file through read (a buffer id or true on success); a file that failed is warned
  // about once: the sound's later plays try again and fail quietly, instead of repeating the
  // same lines until the log's warning cap silences every other warning.
  template <class Read>
  auto LoadOnce(std::set<std::string>& refused, const char* fileName, Read read) -> decltype(read());

  // The files that failed to load whole and as streams (unload forgets them).
  std::set<std::string> refusedFiles;
  std::set<std::string> refusedStreams;

  void* device = nullptr;   // ALCdevice
  void* context = nullptr;  // ALCcontext
  std::vector<unsigned int> generalPool;
  std::vector<unsigned int> reservedPool;
  SoundNameMap<SoundBufferInfo*> sounds;
  SoundNameMap<DuplicateMap> duplicates;
  int duplicateCounter = 0;
  int sourceCount = 0;

  std::thread updateThread;
  std::mutex runningMutex;
  std::condition_variable runningChanged;
  bool running = false;
};
