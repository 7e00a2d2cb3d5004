/*
 * Keeps the requests made to a sound device in lists that a test reads afterwards. A play's id is
 * its place in the list of plays plus one, and later stops, pauses and volumes refer to it by that
 * id. Some lists are pure histories, while others also hold the state that the queries answer
 * from. The installer swaps the device into the shared sound manager and puts the previous one
 * back when it goes, so the device must outlive it.
 */
#pragma once
// A sound device that plays nothing but records what it is asked, for the tests of the
// world's sounds and the controller's music: loads, plays (ids count from 1), stops, pauses,
// volumes and pans. Install it with InstallRecordingSoundDevice for the life of a test.

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/media/SoundManager.h"

class RecordingSoundDevice : public NoSoundDevice {
 public:
  struct Play {
    std::string name;
    float volume, pitch;
    bool loop = false;
    float start = 0.0f;
  };
  bool load(const char* name, const char* file, int instances) override {
    // Recorded before failLoads is looked at, so a test sees the refused attempts too, while
    // loaded gets only the successful ones.
    loads.push_back(std::string(name) + "|" + file + "|" + std::to_string(instances));
    if (failLoads) return false;
    loaded.push_back(name);
    return true;
  }
  bool loadStream(const char* name, const char* file) override {
    loads.push_back(std::string(name) + "|" + file + "|stream");
    if (failLoads) return false;
    loaded.push_back(name);
    return true;
  }
  bool isLoaded(const char* name) override { return std::find(loaded.begin(), loaded.end(), name) != loaded.end(); }
  void unloadResource(const char* name) override {
    unloads.push_back(name);
    // A name loaded twice has two entries; both go here, so one unload is enough to make isLoaded
    // false.
    loaded.erase(std::remove(loaded.begin(), loaded.end(), std::string(name)), loaded.end());
  }
  void unload() override {
    unloads.push_back("*");
    loaded.clear();
  }
  int play(const char* name, bool loop, float start, float volume, float pitch, bool, bool) override {
    plays.push_back({name, volume, pitch, loop, start});
    // The size after the push is the new id. The name need not be loaded for a play to be
    // recorded.
    current[int(plays.size())] = volume;
    return int(plays.size());
  }
  bool isPlaying(const char*, int id) override {
    // No sound ends by itself: an id that was handed out counts as playing until it is stopped,
    // even while paused.
    if (std::find(stopped.begin(), stopped.end(), id) != stopped.end()) return false;
    return id > 0 && id <= int(plays.size());
  }
  bool isPaused(const char*, int id) override { return std::find(paused.begin(), paused.end(), id) != paused.end(); }
  void stop(const char*, int id) override { stopped.push_back(id); }
  void pause(const char*, int id) override { paused.push_back(id); }
  void unpause(const char*, int id) override {
    unpaused.push_back(id);
    paused.erase(std::remove(paused.begin(), paused.end(), id), paused.end());
  }
  void setVolume(const char* name, int id, float volume) override {
    // The volume is written with six decimals: 0.5 for id 2 of "wind" reads "wind#2=0.500000".
    volumes.push_back(std::string(name) + "#" + std::to_string(id) + "=" + std::to_string(volume));
    current[id] = volume;
  }
  void setPan(const char*, int id, float pan) override { pans.push_back({id, pan}); }
  double getLength(const char* name) override {
    auto it = lengths.find(name);
    return it == lengths.end() || !isLoaded(name) ? 0.0 : it->second;
  }
  // The last volume an instance got, -1 for none.
  float VolumeOf(int id) const {
    auto it = current.find(id);
    return it == current.end() ? -1.0f : it->second;
  }
  bool Stopped(int id) const { return std::find(stopped.begin(), stopped.end(), id) != stopped.end(); }

  std::vector<std::string> loads, loaded, unloads, volumes;
  std::vector<int> stopped, paused, unpaused;
  std::vector<std::pair<int, float>> pans;
  std::vector<Play> plays;
  std::map<int, float> current;
  // Filled by the test; getLength gives 0 for a name without an entry or one that is not loaded.
  std::map<std::string, double> lengths;
  bool failLoads = false;
};

// Puts the device into the sound manager and takes it out again.
class InstallRecordingSoundDevice {
 public:
  explicit InstallRecordingSoundDevice(RecordingSoundDevice& device)
      : manager(SoundManager::Instance()), previous(manager->device) {
    manager->device = &device;
  }
  ~InstallRecordingSoundDevice() { manager->device = previous; }
  InstallRecordingSoundDevice(const InstallRecordingSoundDevice&) = delete;
  InstallRecordingSoundDevice& operator=(const InstallRecordingSoundDevice&) = delete;

 private:
  // Must stay declared before previous: members are initialised in this order, and previous is
  // read through manager.
  SoundManager* manager;
  SoundDevice* previous;
};
