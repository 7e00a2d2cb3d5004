#pragma once
// Internal to the transport (net/).
//
// The auto-reset event that wakes a transport thread, or the game thread waiting on a
// connection; one thread waits on it at a time. A futex word rather than the framework's
// event: setting it takes no lock and makes a system call only while its thread sleeps, and
// the woken thread does not run into a lock again.
//
// In a busy stream the next record or the next room comes within microseconds, far sooner
// than a thread that went to sleep is running again (tens of microseconds on a loaded or
// virtual machine, each hand-over of a record paying it). So a waiter whose last wait was
// short first watches for a short while (BriefWatch) and sleeps only when nothing came: a
// busy stream hands its records on without sleeps, while a connection that gets a record now
// and then (a frame's worth, or none at all) only sleeps.

#include <atomic>
#include <chrono>
#include <cstdint>

// How long a waiter watches before it sleeps; none on a machine with one processor, where
// the thread it waits for cannot run meanwhile.
int32_t BriefWatchMicroseconds();
// A wait that ends within this long is one of a busy stream: the next wait watches first.
constexpr int64_t kBusyGapMicroseconds = 1000;

// Tells the processor that this thread waits for another one in a loop.
inline void PauseProcessor() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

// Calls done again and again, pausing the processor in between, until it gives true (then
// true) or the watch time is over (then false, after at least one call).
template <class F>
bool BriefWatch(F&& done, int32_t microseconds = BriefWatchMicroseconds()) {
  if (done()) return true;
  if (microseconds <= 0) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
  for (;;) {
    for (int i = 0; i < 16; ++i) PauseProcessor();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
  }
}

class WakeSignal {
 public:
  void Set();
  // True when set within the time (it is then cleared again), false after the time-out.
  bool Wait(uint32_t milliseconds);
  // The next wait watches before it sleeps: the last one was set while it watched, before it
  // slept, or within the busy gap of its sleep.
  bool Watches() const { return watch.load(std::memory_order_relaxed); }

 private:
  bool TakeSet();
  bool Sleep(uint32_t milliseconds, bool& slept);
  static constexpr uint32_t kClear = 0, kSet = 1, kSleeping = 2;
  std::atomic<uint32_t> state{kClear};
  // Only the waiting thread uses it (atomic because that may be another thread next time).
  std::atomic<bool> watch{false};
};
