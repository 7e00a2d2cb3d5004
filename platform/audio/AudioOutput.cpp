#include "platform/audio/AudioOutput.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace platform {

bool HasAudioOutput() {
  namespace fs = std::filesystem;
  std::error_code error;
  // A sound card: an ALSA playback device ("pcmC0D0p").
  for (fs::directory_iterator it("/dev/snd", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("pcm", 0) == 0 && !name.empty() && name.back() == 'p') return true;
  }
  // A sound server: PulseAudio (or PipeWire's PulseAudio socket).
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    if (fs::exists(fs::path(runtime) / "pulse" / "native", error)) return true;
    if (fs::exists(fs::path(runtime) / "pipewire-0", error)) return true;
  }
  return false;
}

void PrepareAudioOutput() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (const char* drivers = std::getenv("ALSOFT_DRIVERS"); drivers && *drivers) return;
    if (!HasAudioOutput()) setenv("ALSOFT_DRIVERS", "null", 0);
  });
}

}  // namespace platform
