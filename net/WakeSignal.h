#pragma once
// Internal to the transport (net/).
//
// The auto-reset event that wakes a transport thread, or the game thread waiting on a
// connection; one thread waits on it at a time. A futex word rather than the framework's
// event: setting it takes no lock and makes a system call only while its thread sleeps, and
// the woken thread does not run into a lock again.
//
// In a busy stream the next record or the next room comes within microseconds, far sooner
// than a thread that went to sleep is running again (tens of microseconds on a virtual
// machine, each hand-over of a record paying it). So a waiter whose last wait was short first
// watches for a short while (BriefWatch) and sleeps only when nothing came: a busy stream
// hands its records on without sleeps, while a connection that gets a record now and then (a
// frame's worth, or none at all) only sleeps.
//
// A watch is worth its processor only while the thread it waits for runs on another one. So
// a waiter watches only while that thread is awake (its awake flag, which it clears while it
// sleeps), and nobody watches while the machine is busy: when other processes leave it no
// idle processor, or when a watch of late was held back by the scheduler. There a watching
// thread would take processor time from the thread it waits for, or from other work, and a
// sleeper is what the scheduler runs first when it is woken. The process's own threads may
// keep every processor busy by themselves while they watch (a stream between three threads
// on two processors): a watch hands its processor over every few microseconds, so that a
// thread of the process that is ready to run gets it at once.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

// How long a waiter watches before it sleeps; none where the process may run on one processor
// only (a machine with one, or a process held to one), where the thread it waits for cannot
// run meanwhile.
int32_t BriefWatchMicroseconds();
int32_t BriefWatchMicrosecondsOn(int32_t usableProcessors);
// How long a receive thread reads its socket again before it waits on it: the brief watch
// where the process may run on three processors or more, none on two. A stream keeps three
// threads busy (the game thread, the send thread and the receive thread, or the peer's); on
// two processors a receive thread reading an empty socket takes the processor from one of
// the other two, which is what the bytes it waits for need, and the thread it waits for is
// not one it can see awake.
int32_t SocketWatchMicroseconds();
int32_t SocketWatchMicrosecondsOn(int32_t usableProcessors);
// A wait that ends within this long is one of a busy stream: the next wait watches first.
constexpr int64_t kBusyGapMicroseconds = 1000;
// A watch whose looks lie further apart than this was held back by the scheduler.
constexpr int64_t kHeldBackMicroseconds = 20;
// How often a watch offers its processor to a thread that is ready to run.
constexpr int64_t kWatchYieldMicroseconds = 2;

// True while other processes leave the processors this process may run on none to spare
// (OthersTakeTheProcessors since the last look, looked at every few tens of milliseconds), or
// for a while after a watch was held back (NoteWatchHeldBack).
bool MachineBusy();
void NoteWatchHeldBack();

namespace platform {
struct ProcessorTimes;
}
// Between two readings of the usable processors' times: less than one of them was idle the
// whole while (false when the readings do not compare).
bool NoProcessorToSpare(const platform::ProcessorTimes& before, const platform::ProcessorTimes& after);
// Between two readings, with ownTicks the time this process's threads used meanwhile: no
// processor to spare, and other processes used at least half of one. Threads of this process
// that watch keep the processors busy without taking them from anybody else.
bool OthersTakeTheProcessors(const platform::ProcessorTimes& before, const platform::ProcessorTimes& after,
                             uint64_t ownTicks);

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

// A watch of the transport's threads: as BriefWatch, but none at all while the machine is
// busy, and it ends (false) as soon as worth() turns false (the thread waited for went to
// sleep) or a look comes late (this thread was held back: the machine is busy). Every few
// microseconds it yields its processor to a thread that is ready to run there (one of this
// process's, which the watcher may be waiting for); a look late after such a yield was not
// held back, the processor was given away.
template <class F, class W>
bool WatchWhile(F&& done, W&& worth, int32_t microseconds = BriefWatchMicroseconds()) {
  if (done()) return true;
  if (microseconds <= 0 || !worth() || MachineBusy()) return false;
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  const auto until = last + std::chrono::microseconds(microseconds);
  auto nextYield = last + std::chrono::microseconds(kWatchYieldMicroseconds);
  bool yielded = false;
  for (;;) {
    for (int i = 0; i < 16; ++i) PauseProcessor();
    if (done()) return true;
    const auto now = Clock::now();
    if (!yielded && now - last > std::chrono::microseconds(kHeldBackMicroseconds)) {
      NoteWatchHeldBack();
      return false;
    }
    if (now >= until || !worth()) return false;
    yielded = now >= nextYield;
    if (yielded) {
      std::this_thread::yield();
      nextYield = now + std::chrono::microseconds(kWatchYieldMicroseconds);
    }
    last = now;
  }
}

class WakeSignal {
 public:
  void Set();
  // True when set within the time (it is then cleared again), false after the time-out.
  // setterAwake: the flag of the thread that sets this signal; the wait watches only while it
  // is set. ownAwake: the waiter's own flag, cleared while it sleeps here and raised again by
  // the Set that wakes it, before the woken thread runs.
  bool Wait(uint32_t milliseconds, const std::atomic<bool>* setterAwake = nullptr, std::atomic<bool>* ownAwake = nullptr);
  // The next wait watches before it sleeps: the last one was set while it watched, before it
  // slept, or within the busy gap of its sleep.
  bool Watches() const { return watch.load(std::memory_order_relaxed); }

 private:
  bool TakeSet();
  bool Sleep(uint32_t milliseconds, bool& slept, std::atomic<bool>* ownAwake);
  static constexpr uint32_t kClear = 0, kSet = 1, kSleeping = 2;
  std::atomic<uint32_t> state{kClear};
  // Only the waiting thread uses it (atomic because that may be another thread next time).
  std::atomic<bool> watch{false};
  // The awake flag of the thread that sleeps here (the last one), raised by the Set that wakes it.
  std::atomic<std::atomic<bool>*> sleeperAwake{nullptr};
};
