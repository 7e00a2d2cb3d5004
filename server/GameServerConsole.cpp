// The dedicated server's output channels and console keys.
#include <cstdarg>
#include <cstdio>

#include "core/Log.h"
#include "platform/win32/Console.h"
#include "server/ServerConsole.h"

namespace {

constexpr int kTextSize = 1024;

void FormatText(char (&text)[kTextSize], const char* format, va_list arguments) {
  std::vsnprintf(text, sizeof(text), format, arguments);
}

}  // namespace

void ServerPrint(const char* format, ...) {
  char text[kTextSize];
  va_list arguments;
  va_start(arguments, format);
  FormatText(text, format, arguments);
  va_end(arguments);
  std::printf("\n%s", text);
  std::fflush(stdout);
  WriteLog("%s", text);
}

void ServerPrintContinued(const char* format, ...) {
  char text[kTextSize];
  va_list arguments;
  va_start(arguments, format);
  FormatText(text, format, arguments);
  va_end(arguments);
  std::printf("%s", text);
  std::fflush(stdout);
  WriteLog("%s", text);
}

void ConsoleError(const char* format, ...) {
  char text[kTextSize];
  va_list arguments;
  va_start(arguments, format);
  FormatText(text, format, arguments);
  va_end(arguments);
  std::printf("%s\n", text);
  std::fflush(stdout);
}

int TakeConsoleKey() { return platform::ConsoleKeyWaiting() ? platform::ReadConsoleKey() : -1; }

void WaitForConsoleKey() { platform::ReadConsoleKey(); }
