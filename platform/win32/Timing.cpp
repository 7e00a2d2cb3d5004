#include "platform/win32/Timing.h"

#include <time.h>

namespace platform {

int64_t QueryPerformanceCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t QueryPerformanceFrequency() { return 1000000000; }

void Sleep(uint32_t milliseconds) {
  timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void SleepMicroseconds(uint32_t microseconds) {
  timespec ts{time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace platform
