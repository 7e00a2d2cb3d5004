#include "core/Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core/Log.h"
#include "core/String.h"

namespace {

constexpr int32_t kMaxWarnings = 65536;
constexpr int32_t kMaxRepeatCount = 0x0FFFFFFF;

// The process-wide reporting records, constant-initialised so they are valid before any
// other initialiser runs.
ErrorMsg g_LastError = {"*undefined*", "*noerror*"};
int32_t g_LiveReporterCount = 0;
int32_t g_WarningCount = 0;
int32_t g_WarningRepeatCount = 0;
char g_LastWarning[255] = {};

// Errors and warnings come from the game thread, from script threads and from the sound and
// network threads: one lock keeps the shared records whole. It is recursive so that a log
// hook may report on the same thread, and never destroyed, so reporters destroyed at exit
// still find it.
std::recursive_mutex& ReportMutex() {
  static std::recursive_mutex* mutex = new std::recursive_mutex;
  return *mutex;
}


// A report's log line fits the log's line beside the time suffix, so that a message cut in
// its middle keeps its end there too.
constexpr size_t kLogLineRoom = 960;

// Records the error in g_LastError and logs "Error:<class>: <message>"; returns the record.
ErrorMsg RecordError(const char* className, const char* message) {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  StrCopy(g_LastError.message, sizeof g_LastError.message, message);
  StrCopy(g_LastError.className, sizeof g_LastError.className, className);
  char line[kLogLineRoom];
  FormatMessageInto(line, sizeof line, "Error:%s: %s", className, message);
  WriteLog("%s", line);
  return g_LastError;
}

void WarningFlow(const char* className, const char* message) {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  if (g_WarningCount >= kMaxWarnings) return;
  StrCopy(g_LastError.message, sizeof g_LastError.message, message);
  StrCopy(g_LastError.className, sizeof g_LastError.className, className);
  char line[kLogLineRoom];
  FormatMessageInto(line, sizeof line, "Warning:%s: %s", className, message);
  if (std::strcmp(line, g_LastWarning) == 0) {
    if (g_WarningRepeatCount != kMaxRepeatCount) ++g_WarningRepeatCount;
    return;
  }
  StrCopy(g_LastWarning, sizeof g_LastWarning, line);
  // The first warning of a run never serves as the model for repeats.
  if (g_WarningCount == 0) g_LastWarning[0] = 0;
  if (g_WarningRepeatCount != 0) {
    if (g_WarningRepeatCount == kMaxRepeatCount) WriteLog("Warning Repeat: >%i", g_WarningRepeatCount);
    else WriteLog("Warning Repeat: %i", g_WarningRepeatCount);
  }
  ++g_WarningCount;
  g_WarningRepeatCount = 0;
  WriteLog("%s", line);
  if (g_WarningCount == kMaxWarnings) WriteLog("ErrorClass: Maximum number of warnings reached!");
}

bool WarningsCapped() {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  return g_WarningCount >= kMaxWarnings;
}

}  // namespace

// --- ErrorClassSimple ----------------------------------------------------------------------

ErrorClassSimple::ErrorClassSimple() {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  ++g_LiveReporterCount;
}

ErrorClassSimple::ErrorClassSimple(const ErrorClassSimple&) : ErrorClassSimple() {}

ErrorClassSimple::~ErrorClassSimple() {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  --g_LiveReporterCount;
  // The last reporting object logs the repeats still pending (the cap's ">" form is not used).
  if (g_LiveReporterCount <= 0 && g_WarningRepeatCount != 0) {
    WriteLog("Warning Repeat: %i", g_WarningRepeatCount);
    g_WarningRepeatCount = 0;
  }
}

void ErrorClassSimple::Error(const char* format, ...) {
  char message[1023];
  BRASK_FORMAT_MESSAGE(message, format);
  throw RecordError("ErrorClassSimple", message);
}

void ErrorClassSimple::Warning(const char* format, ...) {
  if (WarningsCapped()) return;
  char message[1023];
  BRASK_FORMAT_MESSAGE(message, format);
  WarningFlow("ErrorClassSimple", message);
}

// --- ErrorClass ----------------------------------------------------------------------------

ErrorClass::ErrorClass() { SetClassName("Undefined"); }

void ErrorClass::SetClassName(const char* name) { StrCopy(className, sizeof className, name ? name : ""); }

void ErrorClass::Error(const char* format, ...) {
  char message[1024];
  BRASK_FORMAT_MESSAGE(message, format);
  ReportError(message);
}

void ErrorClass::Warning(const char* format, ...) {
  if (WarningsCapped()) return;
  char message[1024];
  BRASK_FORMAT_MESSAGE(message, format);
  ReportWarning(message);
}

void ErrorClass::ReportError(const char* message) {
  errorSet = true;
  ErrorMsg record = RecordError(className, message);
  if (throwOnError) throw record;
}

void ErrorClass::ReportWarning(const char* message) { WarningFlow(className, message); }

// --- free functions ------------------------------------------------------------------------

void RaiseError(const char* format, ...) {
  char message[1023];
  BRASK_FORMAT_MESSAGE(message, format);
  throw RecordError("ErrorClassSimple", message);
}

void ThrowException(const char* message, const char* sourceFile, int line, const char* function) {
  rkException e;
  StrCopy(e.message, sizeof e.message, message);
  StrCopy(e.sourceFile, sizeof e.sourceFile, sourceFile);
  e.line = line;
  StrCopy(e.function, sizeof e.function, function);
  throw e;
}

namespace {

// A copy of one of the report state's values, taken under its lock.
template <class T>
T ReadLocked(const T& value) {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  return value;
}

}  // namespace

ErrorMsg GetLastError() { return ReadLocked(g_LastError); }

int32_t GetWarningCount() { return ReadLocked(g_WarningCount); }

int32_t GetWarningRepeatCount() { return ReadLocked(g_WarningRepeatCount); }

int32_t TakeWarningRepeatCount() {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  int32_t count = g_WarningRepeatCount;
  g_WarningRepeatCount = 0;
  return count;
}

int32_t GetLiveReporterCount() { return ReadLocked(g_LiveReporterCount); }

void ResetErrorState(int32_t warningCount) {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  g_LastError = ErrorMsg{"*undefined*", "*noerror*"};
  g_WarningCount = warningCount;
  g_WarningRepeatCount = 0;
  g_LastWarning[0] = 0;
}

void SetLiveReporterCount(int32_t count) {
  std::lock_guard<std::recursive_mutex> lock(ReportMutex());
  g_LiveReporterCount = count;
}

void FormatMessageText(char* out, size_t size, const char* format, va_list args) {
  if (!out || size == 0) return;
  va_list again;
  va_copy(again, args);
  const int needed = std::vsnprintf(out, size, format, args);
  if (needed < 0) out[0] = 0;
  if (needed < 0 || size_t(needed) < size) {
    va_end(again);
    return;
  }
  std::string whole(size_t(needed) + 1, '\0');
  std::vsnprintf(whole.data(), whole.size(), format, again);
  va_end(again);
  whole.resize(size_t(needed));
  const size_t room = size - 1;
  // The marker holds the count of characters left out, which depends on its own length.
  std::string marker;
  size_t kept = room;
  for (int pass = 0; pass < 3; ++pass) {
    marker = "[... " + std::to_string(whole.size() - kept) + " characters cut ...]";
    if (marker.size() + 2 > room) break;
    kept = room - marker.size();
  }
  if (marker.size() + 2 > room) {
    std::memcpy(out, whole.data(), room);
    out[room] = 0;
    return;
  }
  const size_t head = kept / 2, tail = kept - head;
  std::string cut = whole.substr(0, head) + marker + whole.substr(whole.size() - tail);
  if (cut.size() > room) cut.resize(room);
  std::memcpy(out, cut.data(), cut.size());
  out[cut.size()] = 0;
}

void FormatMessageInto(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatMessageText(out, size, format, args);
  va_end(args);
}
