#pragma once
// The one sound manager: owns the one sound device, either the OpenAL device or the silent
// one. Callers reach the device through the public pointer of the instance.

#include "core/Error.h"
#include "core/String.h"
#include "engine/media/SoundDevice.h"

template <class T>
class Singleton {
 public:
  virtual ~Singleton() = default;
};

class SoundManager : public Singleton<SoundManager>, public ErrorClass {
 public:
  // Builds the manager with the silent device.
  SoundManager();
  ~SoundManager() override;
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  // The instance, constructed on first use.
  static SoundManager* Instance();
  // Deletes the instance and clears the global pointer (a later Instance makes a new one).
  static void DestroyInstance();

  // Kind 1: the OpenAL device (software flag), replaced by the silent device when it does not
  // initialise; any other kind: the silent device.
  void SetDevice(int kind, bool software);
  void SetMasterVolume(float volume);

  // 1 while the OpenAL device is installed, 0 for the silent device.
  int deviceKind = 0;
  // Never null after construction.
  SoundDevice* device = nullptr;

  // For tests: replaces the construction of the OpenAL device (null restores it).
  using DeviceFactory = SoundDevice* (*)(bool software);
  static void SetOpenALDeviceFactory(DeviceFactory factory);
};

// The name of the last output device the audio library lists, "error" when it cannot list them.
String GetSoundDeviceNames();
// 0 for a name ending in "wav", 1 for "ogg" (any case, no dot needed), 2 otherwise or for
// names shorter than 4 characters.
int GetSoundFileType(const char* fileName);
// The play time in seconds of an Ogg Vorbis file, 0 for other types or a file that does not open.
double GetSoundFileLength(const char* fileName);
