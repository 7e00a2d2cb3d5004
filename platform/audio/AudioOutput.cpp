#include "platform/audio/AudioOutput.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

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

namespace {

// Whether one OpenAL Soft configuration file gives "drivers" a value in its general part (the
// lines before any section, or the section "[general]").
bool ConfigFileNamesDrivers(const std::filesystem::path& file) {
  std::ifstream in(file);
  bool general = true;
  std::string line;
  while (std::getline(in, line)) {
    if (const size_t comment = line.find('#'); comment != std::string::npos) line.erase(comment);
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const size_t last = line.find_last_not_of(" \t\r");
    const std::string text = line.substr(first, last - first + 1);
    if (text.front() == '[') {
      general = text == "[general]";
      continue;
    }
    const size_t equals = text.find('=');
    if (!general || equals == std::string::npos) continue;
    std::string key = text.substr(0, equals);
    key.erase(key.find_last_not_of(" \t") + 1);
    std::string value = text.substr(equals + 1);
    value.erase(0, value.find_first_not_of(" \t\""));
    value.erase(value.find_last_not_of(" \t\"") + 1);
    if (key == "drivers" && !value.empty()) return true;
  }
  return false;
}

}  // namespace

bool AudioConfigNamesDrivers() {
  namespace fs = std::filesystem;
  // The files OpenAL Soft reads: the system's, the XDG system folders', the user's and the
  // XDG user folder's, and the one the environment names.
  std::vector<fs::path> files = {"/etc/openal/alsoft.conf"};
  const char* systemDirs = std::getenv("XDG_CONFIG_DIRS");
  std::string dirs = systemDirs && *systemDirs ? systemDirs : "/etc/xdg";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    if (end > start) files.push_back(fs::path(dirs.substr(start, end - start)) / "alsoft.conf");
    start = end + 1;
  }
  const char* home = std::getenv("HOME");
  if (home && *home) files.push_back(fs::path(home) / ".alsoftrc");
  if (const char* configHome = std::getenv("XDG_CONFIG_HOME"); configHome && *configHome)
    files.push_back(fs::path(configHome) / "alsoft.conf");
  else if (home && *home)
    files.push_back(fs::path(home) / ".config" / "alsoft.conf");
  if (const char* named = std::getenv("ALSOFT_CONF"); named && *named) files.push_back(named);
  for (const fs::path& file : files)
    if (ConfigFileNamesDrivers(file)) return true;
  return false;
}

void PrepareAudioOutput() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (const char* drivers = std::getenv("ALSOFT_DRIVERS"); drivers && *drivers) return;
    if (AudioConfigNamesDrivers()) return;  // the user's choice of output stands
    if (!HasAudioOutput()) setenv("ALSOFT_DRIVERS", "null", 0);
  });
}

}  // namespace platform
