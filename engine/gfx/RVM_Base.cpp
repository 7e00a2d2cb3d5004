/*
 * Keeps one process-wide count of live engine objects and one process-wide report state, shared by
 * the members of RVM_Base and the free functions at the end. Error and Warning format into the
 * same record, so RVM_GetLastErrorRecord returns the last report of either kind. Warning compares
 * its finished line with the stored one and counts matches; that count is logged when a different
 * line arrives or the last object is destroyed. Nothing here locks, so calls must stay on one
 * thread.
 */
#include "engine/gfx/RVM_Base.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "core/String.h"

namespace {

constexpr int32_t kMaxWarnings = 65536;
constexpr int32_t kMaxRepeatCount = 0x0FFFFFFF;

// Shared by every engine object; reported from the game thread only.
int32_t g_LiveObjectCount = 0;
int32_t g_WarningCount = 0;
int32_t g_RepeatCount = 0;
char g_LastWarningLine[1024] = {};
RVM_Error g_ErrorRecord = {};

void FormatInto(char* out, size_t size, const char* format, va_list args) {
  if (std::vsnprintf(out, size, format, args) < 0) out[0] = 0;
}

// Builds prefix + name + ": " + text, cut at 1,023 characters.
void BuildLine(char (&line)[1024], const char* prefix, const char* objectName, const char* text) {
  std::snprintf(line, sizeof line, "%s%s: %s", prefix, objectName, text);
}

}  // namespace

RVM_Base::RVM_Base() : errorSet(0) {
  ++g_LiveObjectCount;
  SetName("Undefined");
}

// A copy counts as a live object of its own, because its destructor lowers the count too.
RVM_Base::RVM_Base(const RVM_Base& other) : lastResult(other.lastResult), errorSet(other.errorSet) {
  ++g_LiveObjectCount;
  SetName(other.name);
}

RVM_Base::~RVM_Base() {
  --g_LiveObjectCount;
  // The last engine object flushes the repeats still pending.
  if (g_LiveObjectCount <= 0 && g_RepeatCount > 0) {
    WriteLog("Warning Repeat: %i", g_RepeatCount);
    g_RepeatCount = 0;
  }
}

int RVM_Base::SetName(const char* newName) {
  int copied = 0;
  if (newName)
    while (copied < 32 && newName[copied]) {
      name[copied] = newName[copied];
      ++copied;
    }
  if (copied < 32) name[copied] = 0;
  name[31] = 0;
  return copied;
}

void RVM_Base::Error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatInto(g_ErrorRecord.text, sizeof g_ErrorRecord.text, format, args);
  va_end(args);
  errorSet = 1;
  StrCopy(g_ErrorRecord.name, sizeof g_ErrorRecord.name, name);
  char line[1024];
  BuildLine(line, "Error:", name, g_ErrorRecord.text);
  WriteLog("%s", line);
  // Throws a copy, so a later report that overwrites the shared record cannot change what the
  // catcher holds.
  throw RVM_Error(g_ErrorRecord);
}

void RVM_Base::Warning(const char* format, ...) {
  // At the limit the call ends before formatting, so the shared record keeps the earlier report
  // and repeats are no longer counted.
  if (g_WarningCount >= kMaxWarnings) return;
  va_list args;
  va_start(args, format);
  FormatInto(g_ErrorRecord.text, sizeof g_ErrorRecord.text, format, args);
  va_end(args);
  StrCopy(g_ErrorRecord.name, sizeof g_ErrorRecord.name, name);
  char line[1024];
  BuildLine(line, "Warning:", name, g_ErrorRecord.text);
  if (std::strcmp(line, g_LastWarningLine) == 0) {
    if (g_RepeatCount < kMaxRepeatCount) ++g_RepeatCount;
    return;
  }
  StrCopy(g_LastWarningLine, sizeof g_LastWarningLine, line);
  // The first warning of a run never serves as the model for repeats.
  if (g_WarningCount == 0) g_LastWarningLine[0] = 0;
  // The pending count belongs to the previous line, so it goes out before the new one: A, B, B, B,
  // C logs A, B, "Warning Repeat: 2", C.
  if (g_RepeatCount > 0) {
    if (g_RepeatCount == kMaxRepeatCount) WriteLog("Warning Repeat: >%i", g_RepeatCount);
    else WriteLog("Warning Repeat: %i", g_RepeatCount);
  }
  ++g_WarningCount;
  g_RepeatCount = 0;
  WriteLog("%s", line);
  if (g_WarningCount == kMaxWarnings) WriteLog("RVM_Base: Maximum number of warnings reached!");
}

int32_t RVM_GetLiveObjectCount() { return g_LiveObjectCount; }
int32_t RVM_GetWarningCount() { return g_WarningCount; }
int32_t RVM_GetWarningRepeatCount() { return g_RepeatCount; }
RVM_Error RVM_GetLastErrorRecord() { return g_ErrorRecord; }

void RVM_ResetReportState(int32_t warningCount) {
  g_WarningCount = warningCount;
  g_RepeatCount = 0;
  g_LastWarningLine[0] = 0;
  g_ErrorRecord = RVM_Error{};
}

void RVM_SetLiveObjectCount(int32_t count) { g_LiveObjectCount = count; }
void RVM_SetWarningRepeatCount(int32_t count) { g_RepeatCount = count; }
