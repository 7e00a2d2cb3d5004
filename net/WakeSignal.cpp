#include "net/WakeSignal.h"

#include <thread>

#include "platform/win32/AddressWait.h"
#include "platform/win32/SystemInfo.h"

namespace {

constexpr int32_t kBriefWatchMicroseconds = 50;
// How often the machine's runnable threads are counted, and how long a held-back watch keeps
// everyone from watching.
constexpr int64_t kBusyLookMicroseconds = 20000;
constexpr int64_t kHeldBackQuietMicroseconds = 100000;

std::atomic<int64_t> nextBusyLook{0};
std::atomic<int64_t> heldBackUntil{0};
std::atomic<bool> machineBusy{false};

int64_t NowMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int32_t BriefWatchMicroseconds() {
  static const int32_t microseconds = std::thread::hardware_concurrency() > 1 ? kBriefWatchMicroseconds : 0;
  return microseconds;
}

bool NoProcessorToSpare(const platform::ProcessorTimes& before, const platform::ProcessorTimes& after) {
  if (after.processors != before.processors || after.total <= before.total || after.idle < before.idle) return false;
  // The idle share of all their time, in processors: less than one idle the whole while.
  return (after.idle - before.idle) * uint64_t(after.processors) < after.total - before.total;
}

bool MachineBusy() {
  const int64_t now = NowMicroseconds();
  if (now < heldBackUntil.load(std::memory_order_relaxed)) return true;
  int64_t next = nextBusyLook.load(std::memory_order_relaxed);
  // One of the waiters looks; the others go on with the last answer. The processors this
  // process may run on are what counts: a machine loaded elsewhere may leave them idle (a
  // process held to some of them), and one idle elsewhere does not help on them. Where the
  // system does not tell their times, the machine's runnable threads against its processors.
  if (now >= next && nextBusyLook.compare_exchange_strong(next, now + kBusyLookMicroseconds, std::memory_order_relaxed)) {
    static platform::ProcessorTimes last;
    platform::ProcessorTimes times;
    if (platform::ReadUsableProcessorTimes(times)) {
      // Ticks come every 10 ms: a look too soon after the last one keeps the last answer.
      if (times.total - last.total >= uint64_t(2 * times.processors) || times.processors != last.processors) {
        machineBusy.store(NoProcessorToSpare(last, times), std::memory_order_relaxed);
        last = times;
      }
    } else {
      static const int32_t processors = int32_t(std::max(1u, std::thread::hardware_concurrency()));
      const int32_t runnable = platform::CountRunnableThreads();
      machineBusy.store(runnable >= processors, std::memory_order_relaxed);
    }
  }
  return machineBusy.load(std::memory_order_relaxed);
}

void NoteWatchHeldBack() { heldBackUntil.store(NowMicroseconds() + kHeldBackQuietMicroseconds, std::memory_order_relaxed); }

// A sleeper that is woken counts as awake from here on: it is about to run, and whoever waits
// for it may watch meanwhile instead of going to sleep too (on a virtual machine a woken
// thread runs only tens of microseconds later, and two sleeps in turn cost two of those).
void WakeSignal::Set() {
  if (state.exchange(kSet) == kSleeping) {
    if (std::atomic<bool>* awake = sleeperAwake.load(std::memory_order_acquire)) awake->store(true, std::memory_order_relaxed);
    platform::WakeByAddressSingle(state);
  }
}

// Clears the signal when it is set: true then.
bool WakeSignal::TakeSet() {
  uint32_t seen = kSet;
  return state.load(std::memory_order_relaxed) == kSet && state.compare_exchange_strong(seen, kClear);
}

bool WakeSignal::Wait(uint32_t milliseconds, const std::atomic<bool>* setterAwake, std::atomic<bool>* ownAwake) {
  // While the waiter watches, the state stays clear: a Set meanwhile makes no system call.
  if (watch.load(std::memory_order_relaxed) &&
      WatchWhile([this] { return TakeSet(); },
                 [setterAwake] { return !setterAwake || setterAwake->load(std::memory_order_relaxed); }))
    return true;
  const auto start = std::chrono::steady_clock::now();
  bool slept = false;
  const bool set = Sleep(milliseconds, slept, ownAwake);
  watch.store(set && (!slept || std::chrono::steady_clock::now() - start < std::chrono::microseconds(kBusyGapMicroseconds)),
              std::memory_order_relaxed);
  return set;
}

// Takes the signal, sleeping until it is set or the time is over; slept tells whether the
// thread went to sleep at all.
bool WakeSignal::Sleep(uint32_t milliseconds, bool& slept, std::atomic<bool>* ownAwake) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  // Known before the state says that a thread sleeps here, and the flag cleared before it, so
  // that the Set that wakes this thread raises the flag after the clearing, never before.
  sleeperAwake.store(ownAwake, std::memory_order_release);
  for (;;) {
    uint32_t seen = state.load();
    if (seen == kSet) {
      if (state.compare_exchange_strong(seen, kClear)) return true;
      continue;
    }
    if (ownAwake) ownAwake->store(false, std::memory_order_relaxed);
    if (seen == kClear && !state.compare_exchange_strong(seen, kSleeping)) {
      if (ownAwake) ownAwake->store(true, std::memory_order_relaxed);
      continue;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    slept = slept || left > 0;
    const bool woken = left > 0 && platform::WaitOnAddress(state, kSleeping, uint32_t(left));
    if (ownAwake) ownAwake->store(true, std::memory_order_relaxed);
    if (!woken) {
      seen = kSleeping;
      if (state.compare_exchange_strong(seen, kClear)) return false;
    }
  }
}
