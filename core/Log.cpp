#include "core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/Time.h"
#include "platform/fs/PathResolver.h"
#include "platform/win32/SystemInfo.h"

char g_LogFileName[128] = "logfile.txt";
std::atomic<bool> g_LogTimeSuffix{true};
std::atomic<LogHookFunction> g_LogHook{nullptr};

namespace {

constexpr int kMaxLogEntries = 500000;
constexpr size_t kLineBufferSize = 1024;
const char kMaxEntriesText[] = "Maximum number of log entries reached!\n";

struct LogState {
  // The game, script, sound and network threads all log: one lock keeps each line whole
  // and the count exact. Recursive so that a hook may log on the same thread.
  std::recursive_mutex mutex;
  std::string directory;
  int entryCount = 0;
  double startTime = 0;
  int comCount = 0;
  // Lines made while the system information block's place is held, in order.
  bool holding = false;
  std::vector<std::string> held;
};

// Never destroyed: reporting objects destroyed at exit still log.
LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

}  // namespace

void WriteLog(const char* format, ...) {
  LogState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (s.entryCount >= kMaxLogEntries) return;
  bool first = s.entryCount == 0;
  if (first) s.startTime = GetTimeSinceStart();
  bool suffix = g_LogTimeSuffix;
  platform::MemoryStatus memory;
  if (suffix) memory = platform::GetMemoryStatus();
  // The folder is fixed at the first line and the file opened by its full path, so every
  // line lands in the same log whatever the rest of the program does.
  if (s.directory.empty()) s.directory = platform::GetStartDirectory();

  char line[kLineBufferSize];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) line[0] = 0;

  std::FILE* file = nullptr;
  if (!s.holding) {
    file = platform::OpenFile(s.directory + "/" + g_LogFileName, first ? "w+" : "a+");
    if (!file) return;
  }
  ++s.entryCount;

  char tail[128];
  if (suffix) {
    int freeMiB = int((memory.availablePhysical / 1024 + 512) / 1024);
    std::snprintf(tail, sizeof tail, "(Time:%.2f, free sysmem:%i)\n", GetTimeSinceStart() - s.startTime, freeMiB);
  } else {
    std::strcpy(tail, "\n");
  }
  if (s.entryCount == kMaxLogEntries) std::strcat(tail, kMaxEntriesText);
  // The finished line must fit the line buffer: the text gives way to the tail.
  size_t tailLength = std::strlen(tail);
  size_t room = sizeof line - 1 - tailLength;
  if (std::strlen(line) > room) line[room] = 0;
  std::strcat(line, tail);

  if (file) {
    std::fputs(line, file);
    std::fclose(file);
  } else {
    s.held.emplace_back(line);
  }

  if (LogHookFunction hook = g_LogHook) hook(line);
}

bool HoldLinesForSystemInfo() {
  LogState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (s.entryCount == 0) return false;
  s.holding = true;
  return true;
}

void LogCpuLine(const std::string& brand, int mhz) {
  if (mhz > 999) WriteLog("CPU: %s (%.2f GHz)", brand.c_str(), mhz / 1000.0);
  else WriteLog("CPU: %s (%d MHz)", brand.c_str(), mhz);
}

void LogSystemInfo() { LogSystemInfo(platform::MeasureCpuClock()); }

void LogSystemInfo(int mhz) {
  // The block is written under the log's lock so that other threads' lines neither split it
  // nor lose their suffix meanwhile.
  std::string brand = platform::ReadCpuBrand();
  LogState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  bool suffix = g_LogTimeSuffix.exchange(false);
  // The block goes into the file ahead of the lines held for it.
  const bool held = s.holding;
  s.holding = false;
  WriteLog("=== SystemInfo ===");
  WriteLog("Local Time: %s Date: %s", platform::FormatLocalTime().c_str(), platform::FormatLocalDate().c_str());
  LogCpuLine(brand, mhz);
  platform::MemoryStatus memory = platform::GetMemoryStatus();
  WriteLog("RAM: %d/%d MB", int((memory.availablePhysical + 524288) / 1048576),
           int((memory.totalPhysical + 524288) / 1048576));
  WriteLog("OS: %s%s", platform::GetOsVersionText().c_str(), platform::GetOsWordSize().c_str());
  WriteLog("Current directory: '%s'", platform::GetStartDirectory().c_str());
  WriteLog("==================");
  g_LogTimeSuffix = suffix;
  if (!held) return;
  if (std::FILE* file = platform::OpenFile(s.directory + "/" + g_LogFileName, "a+")) {
    for (const std::string& line : s.held) std::fputs(line.c_str(), file);
    std::fclose(file);
  }
  s.held.clear();
}

bool ComInitialize() {
  LogState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  ++s.comCount;
  return true;
}

void ComUninitialize() {
  LogState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (s.comCount > 0) --s.comCount;
}

int GetLogEntryCount() {
  LogState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.entryCount;
}

void ResetLog(int entryCount) {
  LogState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.entryCount = entryCount;
  s.directory.clear();
  s.holding = false;
  s.held.clear();
}
