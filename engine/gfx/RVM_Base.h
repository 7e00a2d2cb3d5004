#pragma once
// Root of every RVM_ engine object: a short name, the result of its last device call, an
// error flag, and the engine's own error and warning reporting. Error logs and throws the
// RVM_Error record; Warning logs with repeat counting and falls silent after 65,536 warnings.
// Its counters and last-warning text are kept apart from the core framework's reporters.

#include <cstdint>

#include "core/Error.h"

// The record Error throws (by value).
struct RVM_Error {
  char name[32];
  char text[1024];
};

class RVM_Base {
 public:
  RVM_Base();
  RVM_Base(const RVM_Base& other);
  RVM_Base& operator=(const RVM_Base&) = default;
  // Virtual, so that owners may delete engine objects through a base pointer.
  virtual ~RVM_Base();

  // Copies at most 31 characters; returns the number of characters copied.
  int SetName(const char* newName);
  const char* GetName() const { return name; }

  // Logs "Error:<name>: <text>", sets errorSet and throws RVM_Error.
  [[noreturn]] virtual void Error(const char* format, ...) BRASK_PRINTF(2, 3);
  // Logs "Warning:<name>: <text>" unless it repeats the last one; never throws.
  virtual void Warning(const char* format, ...) BRASK_PRINTF(2, 3);

  int32_t lastResult;
  int32_t errorSet;
  char name[32];
};

// Process-wide engine reporting state (tests and the program's finish log read it).
int32_t RVM_GetLiveObjectCount();
int32_t RVM_GetWarningCount();
int32_t RVM_GetWarningRepeatCount();
RVM_Error RVM_GetLastErrorRecord();
// For tests: returns the warning state to the start of a run, with warningCount warnings
// counted as logged, and sets the live-object count.
void RVM_ResetReportState(int32_t warningCount = 0);
void RVM_SetLiveObjectCount(int32_t count);
// For tests: sets the count of swallowed repeats.
void RVM_SetWarningRepeatCount(int32_t count);
