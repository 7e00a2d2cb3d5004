#pragma once
// The system's one error convention: Error logs "Error:<class>: <message>" and throws the
// ErrorMsg record, which unwinds to the program's top level; Warning logs with repeat
// counting and a cap, and never throws.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#define BRASK_PRINTF(f, a) __attribute__((format(printf, f, a)))

// The thrown record of Error.
struct ErrorMsg {
  char className[32];
  char message[1024];
};

// The record the thread primitives throw.
struct rkException {
  char message[1024];
  char sourceFile[256];
  int32_t line;
  char function[256];
};

// Base of every reporting object; it counts the live ones (the destructor is virtual so that
// owners may delete derived objects through it).
class ErrorClassSimple {
 public:
  ErrorClassSimple();
  ErrorClassSimple(const ErrorClassSimple&);
  ErrorClassSimple& operator=(const ErrorClassSimple&) = default;
  virtual ~ErrorClassSimple();

  // Logs and throws ErrorMsg with the class name "ErrorClassSimple"; always throws.
  virtual void Error(const char* format, ...) BRASK_PRINTF(2, 3);
  // Logs with repeat counting; never throws.
  virtual void Warning(const char* format, ...) BRASK_PRINTF(2, 3);
};

class ErrorClass : public ErrorClassSimple {
 public:
  ErrorClass();
  ErrorClass(const ErrorClass&) = default;
  ErrorClass& operator=(const ErrorClass&) = default;

  // Logs "Error:<class>: <message>", sets errorSet and throws unless throwOnError is clear.
  void Error(const char* format, ...) override BRASK_PRINTF(2, 3);
  void Warning(const char* format, ...) override BRASK_PRINTF(2, 3);

  // Copies at most 31 characters.
  void SetClassName(const char* name);
  const char* GetClassName() const { return className; }
  bool IsErrorSet() const { return errorSet; }
  void SetThrowOnError(bool enable) { throwOnError = enable; }
  bool GetThrowOnError() const { return throwOnError; }

 protected:
  // The finished-message forms, for subclasses that prefix the text (the file name, say)
  // before handing it on as a message rather than as a new format.
  void ReportError(const char* message);
  void ReportWarning(const char* message);

 private:
  char className[32];
  bool errorSet = false;
  bool secondFlag = false;
  bool throwOnError = true;
};

// Error without a reporting object: the class name "ErrorClassSimple"; always throws.
[[noreturn]] void RaiseError(const char* format, ...) BRASK_PRINTF(1, 2);
// Formats a message into out. A message too long for it is cut in the middle, with the count
// of characters cut in their place: what makes a message that long is a quoted argument (a
// script's string, a line of a file), and its start and its end say what is wrong.
void FormatMessageText(char* out, size_t size, const char* format, va_list args);
void FormatMessageInto(char* out, size_t size, const char* format, ...) BRASK_PRINTF(3, 4);
// In a printf-style function (const char* format, ...): formats the arguments after format into
// the char array buffer, as FormatMessageText does.
#define BRASK_FORMAT_MESSAGE(buffer, format)                           \
  do {                                                                 \
    va_list formatArguments;                                           \
    va_start(formatArguments, format);                                 \
    FormatMessageText(buffer, sizeof buffer, format, formatArguments); \
    va_end(formatArguments);                                           \
  } while (0)

// Builds and throws an rkException naming the failing source place.
[[noreturn]] void ThrowException(const char* message, const char* sourceFile, int line, const char* function);
#define BRASK_THROW_EXCEPTION(message) ThrowException((message), __FILE__, __LINE__, __PRETTY_FUNCTION__)

// Process-wide reporting state: the last error or warning formatted, the warnings logged,
// the pending repeats of the last one and the live reporting objects.
ErrorMsg GetLastError();
int32_t GetWarningCount();
int32_t GetWarningRepeatCount();
// The pending repeats of the last warning, reset to 0 (for the program's finish log).
int32_t TakeWarningRepeatCount();
int32_t GetLiveReporterCount();
// For tests: returns the last error, the last warning and the repeat count to their start
// state, with warningCount warnings counted as logged. The live-reporter count stays.
void ResetErrorState(int32_t warningCount = 0);
// For tests: sets the live-reporter count, so that a test's own reporter can be the last one
// while the program's global reporters live.
void SetLiveReporterCount(int32_t count);
