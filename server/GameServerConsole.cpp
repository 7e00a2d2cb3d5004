// The dedicated server's output channels and console keys.
#include <cstdarg>
#include <cstdio>

#include "core/Log.h"
#include "platform/win32/Console.h"
#include "server/ServerConsole.h"

namespace {

constexpr int kTextSize = 1024;

// Formats the text (cut to 1023 characters) and writes it to the console between the two
// affixes, and as a line to the log when asked.
void Print(const char* before, const char* after, bool toLog, const char* format, va_list arguments) {
  char text[kTextSize];
  std::vsnprintf(text, sizeof(text), format, arguments);
  std::printf("%s%s%s", before, text, after);
  std::fflush(stdout);
  if (toLog) WriteLog("%s", text);
}

}  // namespace

void ServerPrint(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Print("\n", "", true, format, arguments);
  va_end(arguments);
}

void ServerPrintRaw(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Print("", "", true, format, arguments);
  va_end(arguments);
}

void ConsoleError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Print("", "\n", false, format, arguments);
  va_end(arguments);
}

int TakeConsoleKey() { return platform::ConsoleKeyWaiting() ? platform::ReadConsoleKey() : -1; }

void WaitForConsoleKey() { platform::ReadConsoleKey(); }
