#include "core/Time.h"

#include <cstdint>

#include "platform/win32/Timing.h"

namespace {
struct Clock {
  int64_t start;
  double tickSeconds;
};
}  // namespace

double GetTimeSinceStart() {
  // The first call happens during start-up on the game thread; the function-local static
  // makes it safe from any thread all the same.
  bool first = false;
  static const Clock clock = [&first] {
    first = true;
    return Clock{platform::QueryPerformanceCounter(), 1.0 / double(platform::QueryPerformanceFrequency())};
  }();
  if (first) return 0.0;
  return double(platform::QueryPerformanceCounter() - clock.start) * clock.tickSeconds;
}
