// The sound loaders: the input as a ".wav" file loaded whole through the WAV loader, and as an
// ".ogg" file loaded whole and streamed (played, which decodes its first two refills, and
// stopped) by the OpenAL device on OpenAL Soft's silent output.
#include <cstdint>
#include <cstdlib>

#include "core/Error.h"
#include "engine/media/OpenALSoundDevice.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

OpenALSoundDevice& Device() {
  static OpenALSoundDevice* device = [] {
    setenv("ALSOFT_DRIVERS", "null", 1);
    return new OpenALSoundDevice(false);
  }();
  return *device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  OpenALSoundDevice& device = Device();
  if (!device.isInitialized()) return 0;
  fuzz::WriteFile("input.wav", data, size);
  fuzz::WriteFile("input.ogg", data, size);
  if (device.load("wav", "input.wav", 2)) {
    Check(device.getSize("wav") >= 0 && device.getLength("wav") >= 0.0);
    device.play("wav", true, 7.5f, 1.0f, 1.0f, false, false);
  }
  if (device.load("ogg", "input.ogg", 2)) Check(device.getLength("ogg") >= 0.0);
  if (device.loadStream("stream", "input.ogg")) {
    Check(device.getSize("stream") == 0);
    try {
      const int id = device.play("stream", true, 0.5f, 1.0f, 1.0f, false, true);
      if (id >= 0) {
        device.getPosition("stream", id);
        device.stop("stream", id);
      }
    } catch (const ErrorMsg&) {
      // A decoder error while filling the buffers: reported, and the input is done.
    }
  }
  device.unload();
  Check(device.getTotalMemoryUsage() == 0);
  return 0;
}
