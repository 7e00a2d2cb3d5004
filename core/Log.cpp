#include "core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core/Time.h"
#include "platform/fs/PathResolver.h"
#include "platform/win32/SystemInfo.h"

char g_LogFileName[128] = "logfile.txt";
std::atomic<bool> g_LogTimeSuffix{true};
std::atomic<LogHookFunction> g_LogHook{nullptr};

namespace {

constexpr int kMaxLogEntries = 500000;

struct LogState {
  std::recursive_mutex mutex;
  std::string directory;
  int entryCount = 0;
  double startTime = 0;
  int comCount = 0;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

void WriteLog(const char* format, ...) {
  LogState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (s.entryCount >= kMaxLogEntries) return;
  if (s.entryCount == 0) s.startTime = GetTimeSinceStart();
  bool suffix = g_LogTimeSuffix;
  platform::MemoryStatus memory;
  if (suffix) memory = platform::GetMemoryStatus();
  // The folder is fixed at the first line and the file opened by its full path, so a line
  // lands in the same log whatever folder the rest of the program works in.
  if (s.directory.empty()) s.directory = platform::GetStartDirectory();

  char line[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) line[0] = 0;

  std::string path = s.directory + "/" + g_LogFileName;
  std::FILE* file = platform::OpenFile(path, s.entryCount == 0 ? "w+" : "a+");
  if (!file) return;
  ++s.entryCount;

  std::string finished(line);
  if (suffix) {
    char tail[96];
    int freeMiB = int((memory.availablePhysical / 1024 + 512) / 1024);
    std::snprintf(tail, sizeof tail, "(Time:%.2f, free sysmem:%i)\n", GetTimeSinceStart() - s.startTime, freeMiB);
    finished += tail;
  } else {
    finished += "\n";
  }
  if (s.entryCount == kMaxLogEntries) finished += "Maximum number of log entries reached!\n";
  std::fputs(finished.c_str(), file);
  std::fclose(file);

  if (LogHookFunction hook = g_LogHook) hook(finished.c_str());
}

void LogSystemInfo() {
  bool suffix = g_LogTimeSuffix.exchange(false);
  WriteLog("=== SystemInfo ===");
  WriteLog("Local Time: %s Date: %s", platform::FormatLocalTime().c_str(), platform::FormatLocalDate().c_str());
  int mhz = platform::MeasureCpuClock();
  std::string brand = platform::ReadCpuBrand();
  if (mhz > 999) WriteLog("CPU: %s (%.2f GHz)", brand.c_str(), mhz / 1000.0);
  else WriteLog("CPU: %s (%d MHz)", brand.c_str(), mhz);
  platform::MemoryStatus memory = platform::GetMemoryStatus();
  WriteLog("RAM: %d/%d MB", int((memory.availablePhysical + 524288) / 1048576),
           int((memory.totalPhysical + 524288) / 1048576));
  WriteLog("OS: %s%s", platform::GetOsVersionText().c_str(), platform::GetOsWordSize().c_str());
  WriteLog("Current directory: '%s'", platform::GetStartDirectory().c_str());
  WriteLog("==================");
  g_LogTimeSuffix = suffix;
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

void ResetLog() {
  LogState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.entryCount = 0;
  s.directory.clear();
}
