#include "core/Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/Log.h"
#include "core/String.h"

namespace {

constexpr int32_t kMaxWarnings = 65536;
constexpr int32_t kMaxRepeatCount = 0x0FFFFFFF;

// Errors and warnings are raised by the game thread and by threads that run while it
// waits, but the sound and network threads warn too: one lock keeps the shared records whole.
std::recursive_mutex& ReportMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

struct ReportState {
  ErrorMsg lastError{"*undefined*", "*noerror*"};
  int32_t liveReporters = 0;
  int32_t warningCount = 0;
  int32_t warningRepeatCount = 0;
  char lastWarning[255] = {};
};

ReportState& State() {
  static ReportState state;
  return state;
}

void FormatInto(char* out, size_t size, const char* format, va_list args) {
  int n = std::vsnprintf(out, size, format, args);
  if (n < 0) out[0] = 0;
}

[[noreturn]] void LogAndThrow(const char* className, const char* message) {
  ErrorMsg copy;
  {
    std::lock_guard<std::recursive_mutex> lock(ReportMutex());
    ReportState& s = State();
    StrCopy(s.lastError.className, sizeof s.lastError.className, className);
    StrCopy(s.lastError.message, sizeof s.lastError.message, message);
    WriteLog("%s", (std::string("Error:") + className + ": " + message).c_str());
    copy = s.lastError;
  }
  throw copy;
}

void WarningFlow(const char* className, const char* message) {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  ReportState& s = State();
  if (s.warningCount >= kMaxWarnings) return;
  StrCopy(s.lastError.className, sizeof s.lastError.className, className);
  StrCopy(s.lastError.message, sizeof s.lastError.message, message);
  char line[2048];
  std::snprintf(line, sizeof line, "Warning:%s: %s", className, message);
  if (std::strcmp(line, s.lastWarning) == 0) {
    if (s.warningRepeatCount != kMaxRepeatCount) ++s.warningRepeatCount;
    return;
  }
  StrCopy(s.lastWarning, sizeof s.lastWarning, line);
  // The first warning of a run never serves as the model for repeats.
  if (s.warningCount == 0) s.lastWarning[0] = 0;
  if (s.warningRepeatCount != 0) {
    if (s.warningRepeatCount == kMaxRepeatCount) WriteLog("Warning Repeat: >%i", s.warningRepeatCount);
    else WriteLog("Warning Repeat: %i", s.warningRepeatCount);
  }
  ++s.warningCount;
  s.warningRepeatCount = 0;
  WriteLog("%s", line);
  if (s.warningCount == kMaxWarnings) WriteLog("ErrorClass: Maximum number of warnings reached!");
}

}  // namespace

// --- ErrorClassSimple ----------------------------------------------------------------------

ErrorClassSimple::ErrorClassSimple() {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  ++State().liveReporters;
}

ErrorClassSimple::ErrorClassSimple(const ErrorClassSimple&) : ErrorClassSimple() {}

ErrorClassSimple::~ErrorClassSimple() {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  ReportState& s = State();
  --s.liveReporters;
  if (s.liveReporters <= 0 && s.warningRepeatCount != 0) {
    WriteLog("Warning Repeat: %i", s.warningRepeatCount);
    s.warningRepeatCount = 0;
  }
}

void ErrorClassSimple::Error(const char* format, ...) {
  char message[1023];
  va_list args;
  va_start(args, format);
  FormatInto(message, sizeof message, format, args);
  va_end(args);
  LogAndThrow("ErrorClassSimple", message);
}

void ErrorClassSimple::Warning(const char* format, ...) {
  {
    std::lock_guard<std::recursive_mutex> lock(ReportMutex());
    if (State().warningCount >= kMaxWarnings) return;
  }
  char message[1023];
  va_list args;
  va_start(args, format);
  FormatInto(message, sizeof message, format, args);
  va_end(args);
  WarningFlow("ErrorClassSimple", message);
}

// --- ErrorClass ----------------------------------------------------------------------------

ErrorClass::ErrorClass() { SetClassName("Undefined"); }

void ErrorClass::SetClassName(const char* name) { StrCopy(className, sizeof className, name ? name : ""); }

void ErrorClass::Error(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  FormatInto(message, sizeof message, format, args);
  va_end(args);
  ReportError(message);
}

void ErrorClass::Warning(const char* format, ...) {
  {
    std::lock_guard<std::recursive_mutex> lock(ReportMutex());
    if (State().warningCount >= kMaxWarnings) return;
  }
  char message[1024];
  va_list args;
  va_start(args, format);
  FormatInto(message, sizeof message, format, args);
  va_end(args);
  ReportWarning(message);
}

void ErrorClass::ReportError(const char* message) {
  errorSet = true;
  if (throwOnError) LogAndThrow(className, message);
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  ReportState& s = State();
  StrCopy(s.lastError.className, sizeof s.lastError.className, className);
  StrCopy(s.lastError.message, sizeof s.lastError.message, message);
  WriteLog("%s", (std::string("Error:") + className + ": " + message).c_str());
}

void ErrorClass::ReportWarning(const char* message) { WarningFlow(className, message); }

// --- free functions ------------------------------------------------------------------------

void RaiseError(const char* format, ...) {
  char message[1023];
  va_list args;
  va_start(args, format);
  FormatInto(message, sizeof message, format, args);
  va_end(args);
  LogAndThrow("ErrorClassSimple", message);
}

void ThrowException(const char* message, const char* sourceFile, int line, const char* function) {
  rkException e;
  StrCopy(e.message, sizeof e.message, message);
  StrCopy(e.sourceFile, sizeof e.sourceFile, sourceFile);
  e.line = line;
  StrCopy(e.function, sizeof e.function, function);
  throw e;
}

ErrorMsg GetLastError() {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  return State().lastError;
}

int32_t GetWarningCount() {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  return State().warningCount;
}

int32_t GetWarningRepeatCount() {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  return State().warningRepeatCount;
}

int32_t GetLiveReporterCount() {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  return State().liveReporters;
}

void ResetErrorState() {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  ReportState& s = State();
  int32_t live = s.liveReporters;
  s = ReportState();
  s.liveReporters = live;
}
