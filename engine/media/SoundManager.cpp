/*
 * Keeps one global manager and swaps the device behind it, and answers questions about output
 * devices and sound files without needing that manager. Each device change passes through
 * SetDevice, which deletes the old device, builds the new one and falls back to the silent device
 * when OpenAL does not start.
 */
#include "engine/media/SoundManager.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/media/OpenALSoundDevice.h"
#include "engine/media/OpenALSoundResource.h"
#include "platform/audio/AudioOutput.h"
#include "platform/fs/PathResolver.h"

namespace {

SoundManager* g_SoundManager = nullptr;

SoundDevice* CreateOpenALDevice(bool software) { return new OpenALSoundDevice(software); }

// Read only when SetDevice is asked for kind 1, so a change here leaves an installed device as it
// is.
SoundManager::DeviceFactory g_OpenALFactory = CreateOpenALDevice;

}  // namespace

SoundManager::SoundManager() {
  SetClassName("SoundManager");
  SetDevice(0, false);
}

SoundManager::~SoundManager() {
  delete device;
  device = nullptr;
}

SoundManager* SoundManager::Instance() {
  if (!g_SoundManager) g_SoundManager = new (std::nothrow) SoundManager;
  return g_SoundManager;
}

void SoundManager::DestroyInstance() {
  delete g_SoundManager;
  g_SoundManager = nullptr;
}

void SoundManager::SetDevice(int kind, bool software) {
  // The old device goes before the new one is built, so pointers to it, and the duplicate ids it
  // gave out, must not be used after this call.
  delete device;
  device = nullptr;
  if (kind == 1) {
    device = g_OpenALFactory(software);
    deviceKind = 1;
    // The nested call deletes the failed device and sets deviceKind back to 0. It goes one level
    // deep, as kind 0 never recurses.
    if (!device->isInitialized()) SetDevice(0, software);
    return;
  }
  device = new NoSoundDevice;
  deviceKind = 0;
}

void SoundManager::SetMasterVolume(float volume) { device->setMasterVolume(volume); }

void SoundManager::SetOpenALDeviceFactory(DeviceFactory factory) {
  g_OpenALFactory = factory ? factory : CreateOpenALDevice;
}

String GetSoundDeviceNames() {
  // The full list where the library offers it, else the basic one; both are a sequence of
  // texts ended by an empty one.
  platform::PrepareAudioOutput();
  const ALCchar* list = nullptr;
  if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE)
    list = alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
  else if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT") == ALC_TRUE)
    list = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
  if (!list) return String("error");
  String last("");
  while (*list) {
    // Steps over each text and its terminator: for "A", "B" and the closing empty text, last ends
    // as "B". An empty list gives an empty result, not "error".
    last = list;
    list += std::strlen(list) + 1;
  }
  return last;
}

int GetSoundFileType(const char* fileName) {
  size_t length = fileName ? std::strlen(fileName) : 0;
  // A null name counts as length 0 and ends here too. "wav" alone gives 2, while "a.WAV" gives 0.
  if (length < 4) return 2;
  char end[4];
  for (int i = 0; i < 3; ++i)
    end[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(fileName[length - 3 + i])));
  end[3] = 0;
  if (std::strcmp(end, "wav") == 0) return 0;
  if (std::strcmp(end, "ogg") == 0) return 1;
  return 2;
}

double GetSoundFileLength(const char* fileName) {
  // Null names have type 2, so they return here before the file is opened.
  if (GetSoundFileType(fileName) != 1) return 0.0;
  std::FILE* file = platform::OpenFile(fileName, "rb");
  if (!file) return 0.0;
  OggVorbis_File decoder;
  if (OpenOggDecoder(file, &decoder) != 0) {
    // A failed open leaves the file with the caller, so it is closed here; after a successful one
    // ov_clear does it.
    std::fclose(file);
    return 0.0;
  }
  // Link -1 asks for the total of the whole file; a negative result is an error code, reported as
  // 0.
  double length = ov_time_total(&decoder, -1);
  ov_clear(&decoder);  // closes the file
  return length < 0.0 ? 0.0 : length;
}
