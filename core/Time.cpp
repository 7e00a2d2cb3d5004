#include "core/Time.h"

#include <cstdint>

#include "platform/win32/Timing.h"

double GetTimeSinceStart() {
  // The first call happens during start-up on the game thread; function-local statics
  // make it safe from any thread all the same.
  static const int64_t start = platform::QueryPerformanceCounter();
  static const double tickSeconds = 1.0 / double(platform::QueryPerformanceFrequency());
  return double(platform::QueryPerformanceCounter() - start) * tickSeconds;
}
