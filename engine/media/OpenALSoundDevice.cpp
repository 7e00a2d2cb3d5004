/*
 * Plays named sounds through OpenAL. Loading files a record under a name, play makes a numbered
 * duplicate of it on a free source, and later calls address that duplicate by name and number. Two
 * tables carry the state, one from name to record and one from name to duplicates. Ended
 * duplicates stay in their table until AutoUnloadPass, run at the start of load and play, sweeps
 * them out and frees their place under the sound's duplicate limit. Meanwhile the update thread
 * refills streamed sounds under the same device lock.
 */
#include "engine/media/OpenALSoundDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <memory>

#include "core/Log.h"
#include "engine/media/SoundManager.h"
#include "platform/audio/AudioOutput.h"

namespace {

constexpr int kMaxSources = 32;
constexpr int kReservedSources = 5;

// The one lock of the sound device. Recursive, as play takes it and then calls
// createSoundResource, which takes it again.
std::recursive_mutex& DeviceLock() {
  // Built on first use and shared by every device object in the process, so it is not tied to the
  // lifetime of one device.
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

// Keeps only the pointer to the operation's name, which must outlive the object; the callers here
// pass string literals.
OpenALSoundDevice::LockObject::LockObject(const char* operationName, bool logLines)
    : operation(operationName), log(logLines) {
  DeviceLock().lock();
  if (log) WriteLog("%s got ownership of the mutex.", operation);
}

OpenALSoundDevice::LockObject::~LockObject() {
  DeviceLock().unlock();
  if (log) WriteLog("%s relased the mutex.", operation);
}

// Without a device or context the constructor still completes: the pools stay empty, so
// createSoundResource finds no source, and isInitialized tells the caller whether a device opened.
OpenALSoundDevice::OpenALSoundDevice(bool /*software*/) {
  SetClassName("OpenALSoundDevice");
  platform::PrepareAudioOutput();
  // OpenAL Soft has no separate software device: both choices open the default device.
  ALCdevice* alDevice = alcOpenDevice(nullptr);
  if (alDevice) {
    device = alDevice;
    ALCcontext* alContext = alcCreateContext(alDevice, nullptr);
    context = alContext;
    alcMakeContextCurrent(alContext);
    CheckALError("ctor", "alcMakeContextCurrent");
  }
  if (context) {
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, 1.0f);
    // Drops any error left by the listener calls, so that the check after the first alGenSources
    // sees only its own.
    alGetError();
    // Sources are made one at a time, so that an implementation offering fewer than 32 still
    // leaves the ones it gave.
    for (int i = 0; i < kMaxSources; ++i) {
      ALuint source = 0;
      alGenSources(1, &source);
      if (alGetError() != AL_NO_ERROR) break;
      generalPool.push_back(source);
      ++sourceCount;
    }
    // The reserved pool is served first: 32 sources split into 5 reserved and 27 general, while 3
    // would all be reserved and leave the general pool empty.
    for (int i = 0; i < kReservedSources && !generalPool.empty(); ++i) {
      reservedPool.push_back(generalPool.front());
      generalPool.erase(generalPool.begin());
    }
  }
  // Must be set before the thread starts, or its loop could find false and end at once.
  running = true;
  updateThread = std::thread([this] { UpdateThread(); });
}

// Tears down in order of dependence: the thread, then the sounds, whose duplicates still use their
// sources, then the sources, the context and the device.
OpenALSoundDevice::~OpenALSoundDevice() {
  {
    LockObject lock("dtor", LogLock());
    // The device lock is taken before runningMutex here, so no other path may wait for the device
    // lock while holding runningMutex.
    std::lock_guard<std::mutex> guard(runningMutex);
    running = false;
  }
  runningChanged.notify_all();
  // Joined only after the device lock is released: the thread may be waiting for that lock to
  // finish its pass, and joining while holding it would deadlock.
  if (updateThread.joinable()) updateThread.join();
  unload();
  for (unsigned int source : generalPool) alDeleteSources(1, &source);
  for (unsigned int source : reservedPool) alDeleteSources(1, &source);
  if (context) {
    // The context is detached first, as a current context must not be destroyed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context));
  }
  if (device) alcCloseDevice(static_cast<ALCdevice*>(device));
  generalPool.clear();
  reservedPool.clear();
  sounds.clear();
  duplicates.clear();
}

void OpenALSoundDevice::UpdateThread() {
  // Held whenever running is tested, and given up by wait_for only while asleep, so the
  // destructor's change cannot slip in between the test and the wait. An early wake-up merely
  // refills sooner.
  std::unique_lock<std::mutex> wait(runningMutex);
  while (running) {
    runningChanged.wait_for(wait, std::chrono::milliseconds(100));
    if (!running) break;
    // Released before the device lock is taken, because the destructor takes the two in the
    // opposite order.
    wait.unlock();
    {
      // Held over all the refills, so that no duplicate or decoder is deleted while its stream is
      // being updated.
      LockObject lock("updateThread", LogLock());
      for (auto& [name, record] : sounds) {
        if (!record->stream) continue;
        auto found = duplicates.find(name);
        if (found == duplicates.end()) continue;
        for (auto& [id, resource] : found->second) {
          auto* stream = dynamic_cast<SoundStreamResource*>(resource);
          if (!stream) {
            Warning("updateThread(): Encountered invalid streamResource");
            continue;
          }
          // A decoder error has been reported (logged) by the stream; it stops there rather
          // than failing on every later refill.
          try {
            stream->update();
          } catch (const ErrorMsg&) {
            // Stopping makes isUsed false once the source is silent, so the next AutoUnloadPass
            // deletes the duplicate.
            stream->stop();
          }
        }
      }
    }
    wait.lock();
  }
}

// Sweeps in two steps: first it deletes the duplicates no longer in use, then it unloads the
// sounds that lost their last duplicate here and are marked autoUnload. A sound loaded but not yet
// played has no entry in duplicates and is left alone.
void OpenALSoundDevice::AutoUnloadPass() {
  LockObject lock("autoUnload", false);
  std::vector<std::string> emptied;
  for (auto outer = duplicates.begin(); outer != duplicates.end();) {
    DuplicateMap& inner = outer->second;
    for (auto it = inner.begin(); it != inner.end();) {
      if (it->second->isUsed()) {
        ++it;
        continue;
      }
      if (logging >= 1)
        WriteLog("delete unused resource '%s', duplicate %i", outer->first.c_str(), it->first);
      delete it->second;
      it = inner.erase(it);
      // Gives the place back, so that a sound at its limit can be played again.
      auto record = sounds.find(outer->first);
      if (record != sounds.end() && record->second->duplicateCount > 0) --record->second->duplicateCount;
    }
    if (inner.empty()) {
      emptied.push_back(outer->first);
      outer = duplicates.erase(outer);
    } else {
      ++outer;
    }
  }
  // Unloading waits until the walk is over, since unloadResource erases from duplicates too.
  for (const std::string& name : emptied) {
    auto record = sounds.find(name);
    if (record == sounds.end() || !record->second->autoUnload) continue;
    if (logging >= 1) WriteLog("auto unload '%s'", name.c_str());
    unloadResource(name.c_str());
  }
}

// Runs read unless the file is in the refused set, and adds it there when read yields 0 or false.
// A refused file is not opened again, even if it has changed on disk, until unload clears the
// sets; the caller gets the same 0 or false without a warning.
template <class Read>
auto OpenALSoundDevice::LoadOnce(std::set<std::string>& refused, const char* fileName, Read read)
    -> decltype(read()) {
  const std::string key = fileName ? fileName : "";
  if (refused.count(key)) return {};
  // A failure's warnings are written by read; later ones of the same file are not.
  auto result = read();
  if (!result) refused.insert(key);
  return result;
}

bool OpenALSoundDevice::load(const char* name, const char* fileName, int maxDuplicates) {
  // Comes before the isLoaded test because it may drop this very name: an ended autoUnload sound
  // would otherwise be reported as loaded and then vanish in the pass that play runs.
  AutoUnloadPass();
  if (isLoaded(name)) {
    Warning("load: '%s' was already loaded.", name);
    return true;
  }
  const unsigned int buffer = LoadOnce(refusedFiles, fileName, [&]() -> unsigned int {
    unsigned int read = 0;
    switch (GetSoundFileType(fileName)) {
      case 0: read = loadWav(*this, fileName); break;
      case 1: read = loadOgg(*this, fileName); break;
      // Returns from the lambda directly, so an unsupported format gets this one warning and not
      // the general one below as well.
      default: Warning("the sound file has an unsupported format %s", fileName); return 0;
    }
    if (read == 0) Warning("error while loading the file %s", fileName);
    return read;
  });
  if (buffer == 0) return false;
  // Taken only after the file is decoded, so a long load does not hold up the update thread's
  // refills.
  LockObject lock("load", LogLock());
  // The size and length come from the finished buffer, not the file. For example, 176400 bytes of
  // 16-bit stereo at 44100 Hz give 176400 * 8 / (2 * 16) / 44100 = 1 second.
  ALint size = 0, bits = 0, channels = 0, frequency = 0;
  alGetBufferi(buffer, AL_SIZE, &size);
  CheckALError("load", " alGetBufferi(AL_SIZE)");
  alGetBufferi(buffer, AL_BITS, &bits);
  CheckALError("load", " alGetBufferi(AL_BITS)");
  alGetBufferi(buffer, AL_CHANNELS, &channels);
  CheckALError("load", " alGetBufferi(AL_CHANNELS)");
  alGetBufferi(buffer, AL_FREQUENCY, &frequency);
  CheckALError("load", " alGetBufferi(AL_FREQUENCY)");
  auto record = std::make_unique<SoundBufferInfo>();
  record->buffers.push_back(buffer);
  record->size = size;
  // A buffer whose attributes did not read has no length rather than an infinite one.
  if (size > 0 && bits > 0 && channels > 0 && frequency > 0)
    record->length = double(size) * 8.0 / (double(channels) * double(bits)) / double(frequency);
  record->duplicateLimit = maxDuplicates;
  // The table takes ownership of the raw pointer; unloadResource deletes it.
  sounds[name] = record.release();
  if (logging >= 1) WriteLog("loaded '%s', %s", name, fileName);
  return true;
}

// Opens the decoder and creates two buffers, but decodes no samples yet; play fills them. The
// record's size stays 0, so streams do not count in getSize or getTotalMemoryUsage.
bool OpenALSoundDevice::loadStream(const char* name, const char* fileName) {
  if (isLoaded(name)) {
    Warning("loadStream: '%s' was already loaded.", name);
    return true;
  }
  auto stream = std::make_unique<OggInfo>();
  unsigned int buffers[2] = {0, 0};
  const bool read = LoadOnce(refusedStreams, fileName, [&] {
    if (GetSoundFileType(fileName) != 1) {
      Warning("the sound file has an unsupported format %s", fileName);
      return false;
    }
    if (loadOggStreamed(*this, *stream, fileName, buffers)) return true;
    Warning("error while loading the file %s", fileName);
    return false;
  });
  if (!read) return false;
  LockObject lock("loadStream", LogLock());
  auto record = std::make_unique<SoundBufferInfo>();
  record->buffers = {buffers[0], buffers[1]};
  // The library returns a negative code when it cannot tell the length, for instance of an
  // unseekable stream. That becomes 0, which also keeps play from folding a looped start position.
  const double length = ov_time_total(&stream->decoder, -1);
  record->length = length > 0.0 ? length : 0.0;
  record->stream = stream.release();
  // One duplicate at most, as the record has a single decoder and a single pair of buffers; a
  // second player would move the first one's position.
  record->duplicateLimit = 1;
  sounds[name] = record.release();
  if (logging >= 1) WriteLog("loaded stream '%s', %s", name, fileName);
  return true;
}

// Takes the track over in every case: if the name is already loaded or the buffers cannot be made,
// it is destroyed on return. Failures are not remembered as they are for files.
bool OpenALSoundDevice::loadSoundTrack(const char* name, std::unique_ptr<VideoDecoder> track) {
  if (!track) return false;
  if (isLoaded(name)) {
    Warning("loadStream: '%s' was already loaded.", name);
    return true;
  }
  // Read before the track is moved into the stream object.
  const double length = track->GetSoundLength();
  auto stream = std::make_unique<VideoSoundTrackInfo>(std::move(track));
  unsigned int buffers[2] = {0, 0};
  alGenBuffers(2, buffers);
  if (CheckALError("loadSoundTrack", "alGenBuffers") != 0) return false;
  LockObject lock("loadStream", LogLock());
  auto record = std::make_unique<SoundBufferInfo>();
  record->buffers = {buffers[0], buffers[1]};
  record->length = length > 0.0 ? length : 0.0;
  record->stream = stream.release();
  record->duplicateLimit = 1;
  sounds[name] = record.release();
  if (logging >= 1) WriteLog("loaded stream '%s', the video's sound track", name);
  return true;
}

// Removes the duplicates before the record. Their destructors detach the buffers from the sources,
// without which OpenAL refuses to delete a buffer, and a streamed duplicate still points to the
// decoder that the record owns.
void OpenALSoundDevice::unloadResource(const char* name) {
  LockObject lock("inload", LogLock());
  auto found = duplicates.find(name);
  if (found != duplicates.end()) {
    for (auto& [id, resource] : found->second) {
      if (resource->isUsed()) resource->stop();
      delete resource;
    }
    duplicates.erase(found);
  }
  auto record = sounds.find(name);
  if (record != sounds.end()) {
    for (unsigned int buffer : record->second->buffers) {
      alDeleteBuffers(1, &buffer);
      CheckALError("unload", " alDeleteBuffers");
    }
    delete record->second;
    sounds.erase(record);
    if (logging >= 1) WriteLog("resource '%s' unloaded", name);
  }
}

void OpenALSoundDevice::unload() {
  LockObject lock("unload", LogLock());
  // Lets files that failed before be tried, and warned about, once more.
  refusedFiles.clear();
  refusedStreams.clear();
  std::vector<std::string> names;
  // The names are copied because unloadResource erases from sounds and still logs the name after
  // the erase, so it must not be handed a key of that table.
  for (auto& entry : sounds) names.push_back(entry.first);
  for (const std::string& name : names) unloadResource(name.c_str());
}

// Returns the new duplicate's number, or -1 if none could be made. An ended autoUnload sound is
// dropped by the pass below, so it must be loaded again before it can be replayed.
int OpenALSoundDevice::play(const char* name, bool loop, float start, float volume, float pitch, bool autoUnload,
                            bool reserved) {
  LockObject lock("play", LogLock());
  // Must precede the search for a source: an ended duplicate left in the table would still hold
  // its stopped source, and deleting it later would silence the new sound given that source.
  AutoUnloadPass();
  int id = createSoundResource(name, autoUnload, reserved);
  if (id < 0) return id;
  // Neither lookup can miss, as createSoundResource has just added the entry and the lock is still
  // held.
  SoundResource* resource = duplicates.find(name)->second.find(id)->second;
  // Set before play, because a short stream can reach its end while its first buffers are filled
  // and then needs to know whether to rewind.
  resource->setLoop(loop);
  double length = sounds.find(name)->second->length;
  if (loop && length > 0.0) {
    // Folds a looped start into the sound's length. With a length of 4, a start of 10 gives n = 2
    // and 10 - 8 = 2; a start of -5 gives n = -1 and 2 * 4 - 5 = 3, counted back from the end.
    double n = static_cast<double>(static_cast<long long>(start / length));
    start = static_cast<float>(start < 0.0f ? (1.0 - n) * length + start : start - n * length);
  }
  // Done before play, since a stream fills its first buffers from wherever the decoder then
  // stands.
  if (start != 0.0f) resource->setStartPosition(start);
  resource->play(volume, pitch);
  if (logging >= 1)
    WriteLog("play resource '%s', dupl:%i, start:%.2f, volume:%.2f, pitch:%.2f", name, id, start, volume, pitch);
  return id;
}

int OpenALSoundDevice::createSoundResource(const char* name, bool autoUnload, bool reserved) {
  LockObject lock("createSoundResource", LogLock());
  auto record = sounds.find(name);
  if (record == sounds.end()) {
    Warning("resource '%s' not found", name);
    return -1;
  }
  // The flag belongs to the sound, not the duplicate: the latest call decides, even one refused by
  // the limit below.
  record->second->autoUnload = autoUnload;
  if (record->second->duplicateCount >= record->second->duplicateLimit) {
    if (logging >= 1) WriteLog("maximum of duplicates reached for resource '%s'", name);
    return -1;
  }
  SoundBufferInfo& info = *record->second;
  if (info.buffers.empty()) return -1;
  const unsigned int source = FindFreeSource(reserved);
  if (source == 0) {
    Warning("there is no source available.");
    return -1;
  }
  // One counter serves all sounds. Numbers start at 1 and go back to 0 after 2147483645, so they
  // never turn negative and -1 stays free to mean failure.
  duplicateCounter = duplicateCounter + 1 >= 2147483646 ? 0 : duplicateCounter + 1;
  const int id = duplicateCounter;
  SoundResource* resource;
  if (info.buffers.size() >= 2 && info.stream)
    resource = new OpenALSoundStreamResource(info.stream, info.buffers[0], info.buffers[1], source, name);
  else
    resource = new OpenALSoundResource(info.buffers[0], source, name);
  DuplicateMap& inner = duplicates[name];
  // Indexing adds a null entry when the number is new, so usually there is nothing to delete.
  if (SoundResource* old = inner[id]) delete old;  // only after the ids have gone round
  inner[id] = resource;
  ++info.duplicateCount;
  return id;
}

// A paused source counts as taken. 0 means none is free, as OpenAL gives no source that name; the
// pools do not borrow from each other.
unsigned int OpenALSoundDevice::FindFreeSource(bool reserved) {
  for (unsigned int source : reserved ? reservedPool : generalPool) {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED || state == AL_INITIAL) return source;
  }
  return 0;
}

// The first warning also comes for a sound that is loaded but has no duplicates. The caller must
// hold the device lock for as long as it uses the result.
SoundResource* OpenALSoundDevice::FindDuplicate(const char* operation, const char* name, int duplicate) {
  auto found = duplicates.find(name);
  if (found == duplicates.end()) {
    Warning("%s: resource '%s' not found", operation, name);
    return nullptr;
  }
  // Quiet, so that a caller may pass on the -1 of a failed play.
  if (duplicate < 0) return nullptr;
  auto it = found->second.find(duplicate);
  if (it == found->second.end()) {
    Warning("%s: resource '%s' invalid resourceDupl ID", operation, name);
    return nullptr;
  }
  return it->second;
}

// The duplicate stays in the table, and its number stays valid, until the next AutoUnloadPass
// deletes it.
void OpenALSoundDevice::stop(const char* name, int duplicate) {
  LockObject lock("stop", LogLock());
  if (SoundResource* resource = FindDuplicate("stop", name, duplicate)) {
    resource->stop();
    if (logging >= 1) WriteLog("stop resource '%s', duplicate %i", name, duplicate);
  }
}

void OpenALSoundDevice::pause(const char* name, int duplicate) {
  LockObject lock("pause", LogLock());
  if (SoundResource* resource = FindDuplicate("pause", name, duplicate)) {
    resource->pause();
    if (logging >= 1) WriteLog("pause resource '%s', duplicate %i", name, duplicate);
  }
}

void OpenALSoundDevice::unpause(const char* name, int duplicate) {
  LockObject lock("unpause", LogLock());
  if (SoundResource* resource = FindDuplicate("unpause", name, duplicate)) {
    resource->unpause();
    if (logging >= 1) WriteLog("unpause resource '%s', duplicate %i", name, duplicate);
  }
}

void OpenALSoundDevice::setVolume(const char* name, int duplicate, float volume) {
  LockObject lock("setVolume", false);
  if (SoundResource* resource = FindDuplicate("setVolume", name, duplicate)) resource->setVolume(volume);
}

void OpenALSoundDevice::setPitch(const char* name, int duplicate, float pitch) {
  LockObject lock("setPitch", false);
  if (SoundResource* resource = FindDuplicate("setPitch", name, duplicate)) resource->setPitch(pitch);
}

void OpenALSoundDevice::setPan(const char* name, int duplicate, float pan) {
  LockObject lock("setPan", false);
  if (SoundResource* resource = FindDuplicate("setPan", name, duplicate)) resource->setPan(pan);
}

void OpenALSoundDevice::setPosition(const char* name, int duplicate, float position) {
  LockObject lock("setPosition", false);
  if (SoundResource* resource = FindDuplicate("setPosition", name, duplicate)) resource->setPosition(position);
}

// An unknown duplicate gives -1, which a caller can tell from a position at the start.
float OpenALSoundDevice::getPosition(const char* name, int duplicate) {
  LockObject lock("getPosition", false);
  SoundResource* resource = FindDuplicate("getPosition", name, duplicate);
  return resource ? resource->getPosition() : -1.0f;
}

// Answers from the table, not from the source's state: paused duplicates count, and so do ended
// ones not yet swept out. A duplicate of -1 asks whether the sound has any at all.
bool OpenALSoundDevice::isPlaying(const char* name, int duplicate) {
  LockObject lock("isPlaying", LogLock());
  auto found = duplicates.find(name);
  if (found == duplicates.end()) return false;
  if (duplicate == -1) return !found->second.empty();
  return found->second.count(duplicate) > 0;
}

bool OpenALSoundDevice::isPaused(const char* name, int duplicate) {
  auto found = duplicates.find(name);
  if (found != duplicates.end()) {
    auto it = found->second.find(duplicate);
    if (it != found->second.end()) return it->second->isPaused();
  }
  Warning("isPlaying: resource '%s' invalid resourceDupl ID", name);
  return false;
}

bool OpenALSoundDevice::isLoaded(const char* name) { return sounds.count(name) > 0; }

// 0 stands both for an unknown name and for a sound whose length could not be determined.
double OpenALSoundDevice::getLength(const char* name) {
  auto found = sounds.find(name);
  return found == sounds.end() ? 0.0 : found->second->length;
}

int OpenALSoundDevice::getSize(const char* name) {
  auto found = sounds.find(name);
  return found == sounds.end() ? 0 : found->second->size;
}

int OpenALSoundDevice::getTotalMemoryUsage() {
  LockObject lock("getTotalMemoryUsage", LogLock());
  int total = 0;
  for (auto& entry : sounds) total += entry.second->size;
  return total;
}

// Sets the listener's gain, which scales every source on top of its own volume. Without a context
// the call does nothing, and getMasterVolume returns 0.
void OpenALSoundDevice::setMasterVolume(float volume) {
  if (context) alListenerf(AL_GAIN, volume);
}

float OpenALSoundDevice::getMasterVolume() {
  ALfloat gain = 0.0f;
  if (context) alGetListenerf(AL_GAIN, &gain);
  return gain;
}
