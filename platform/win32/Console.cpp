#include "platform/win32/Console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

bool g_prepared = false;
bool g_ended = false;
bool g_restoreTerminal = false;
termios g_savedTerminal{};

void RestoreTerminal() {
  if (g_restoreTerminal) tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
}

// A terminal gives each key at once and without echo, as the console does.
void Prepare() {
  if (g_prepared) return;
  g_prepared = true;
  if (!isatty(STDIN_FILENO)) return;
  // A program started in the background of a shell would be stopped by reading its terminal:
  // it has no console then.
  if (tcgetpgrp(STDIN_FILENO) != getpgrp() || tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0) {
    g_ended = true;
    return;
  }
  termios raw = g_savedTerminal;
  raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
    g_restoreTerminal = true;
    std::atexit(RestoreTerminal);
  }
}

}  // namespace

bool ConsoleKeyWaiting() {
  Prepare();
  if (g_ended) return false;
  pollfd entry{STDIN_FILENO, POLLIN, 0};
  if (poll(&entry, 1, 0) <= 0) return false;
  if (entry.revents & (POLLERR | POLLNVAL)) {
    g_ended = true;
    return false;
  }
  // A hang-up with no byte left reads as the end, found by the read.
  return (entry.revents & (POLLIN | POLLHUP)) != 0;
}

int ReadConsoleKey() {
  Prepare();
  while (!g_ended) {
    unsigned char key = 0;
    ssize_t got = read(STDIN_FILENO, &key, 1);
    if (got == 1) return key;
    if (got < 0 && errno == EINTR) continue;
    g_ended = true;
  }
  return -1;
}

}  // namespace platform
