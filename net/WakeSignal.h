#pragma once
// The auto-reset event that wakes a transport thread, or the game thread waiting on a
// connection; one thread waits on it at a time. A futex word rather than the framework's
// event: setting it takes no lock and makes a system call only while its thread sleeps, and
// the woken thread does not run into a lock again.
//
// In a busy stream the next record or the next room comes within microseconds, far sooner
// than a thread that went to sleep is running again (tens of microseconds on a loaded or
// virtual machine, each hand-over of a record paying it). So a waiter first watches for a
// short while (BriefWatch) and sleeps only when nothing came: a stream hands its records on
// without sleeps, an idle connection sleeps after one short watch.

#include <atomic>
#include <chrono>
#include <cstdint>

// How long a waiter watches before it sleeps; none on a machine with one processor, where
// the thread it waits for cannot run meanwhile.
int32_t BriefWatchMicroseconds();

// Calls done again and again, pausing the processor in between, until it gives true (then
// true) or the watch time is over (then false, after at least one call).
template <class F>
bool BriefWatch(F&& done) {
  const int32_t microseconds = BriefWatchMicroseconds();
  if (done()) return true;
  if (microseconds <= 0) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
  for (;;) {
    for (int i = 0; i < 16; ++i) __builtin_ia32_pause();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
  }
}

class WakeSignal {
 public:
  void Set();
  // True when set within the time (it is then cleared again), false after the time-out.
  bool Wait(uint32_t milliseconds);

 private:
  bool TakeSet();
  static constexpr uint32_t kClear = 0, kSet = 1, kSleeping = 2;
  std::atomic<uint32_t> state{kClear};
};
