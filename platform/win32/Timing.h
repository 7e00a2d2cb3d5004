#pragma once
// Stands in for QueryPerformanceCounter, QueryPerformanceFrequency and Sleep.

#include <cstdint>

namespace platform {

// A monotonic high-resolution tick count.
int64_t QueryPerformanceCounter();
// Ticks per second of QueryPerformanceCounter.
int64_t QueryPerformanceFrequency();
// Sleeps the calling thread for the given number of milliseconds.
void Sleep(uint32_t milliseconds);
void SleepMicroseconds(uint32_t microseconds);

}  // namespace platform
