#include "platform/win32/Timing.h"

#include <time.h>

namespace platform {

int64_t QueryPerformanceCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t QueryPerformanceFrequency() { return 1000000000; }

namespace {
// Sleeps the whole span, again for what is left after a signal interrupted it.
void SleepFor(timespec ts) {
  while (nanosleep(&ts, &ts) != 0) {
  }
}
}  // namespace

void Sleep(uint32_t milliseconds) { SleepFor({time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L}); }

void SleepMicroseconds(uint32_t microseconds) {
  SleepFor({time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000L});
}

}  // namespace platform
