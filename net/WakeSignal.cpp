#include "net/WakeSignal.h"

#include <thread>

#include "platform/win32/AddressWait.h"
#include "platform/win32/SystemInfo.h"

namespace {

constexpr int32_t kBriefWatchMicroseconds = 100;
// How often the machine's runnable threads are counted, and how long a held-back watch keeps
// everyone from watching.
constexpr int64_t kBusyLookMicroseconds = 20000;
// The processors' times are counted in ticks of 10 ms, as the scheduler's tick finds them,
// and the other processes' share is what is left of their busy time beside this process's
// own (measured exactly): an answer compares at least this many ticks a processor, so that a
// few ticks more or less do not turn it.
constexpr uint64_t kBusyLookTicks = 10;
constexpr int64_t kHeldBackQuietMicroseconds = 100000;

std::atomic<int64_t> nextBusyLook{0};
std::atomic<int64_t> heldBackUntil{0};
std::atomic<bool> machineBusy{false};
// The last look found other processes using half a processor or more (or could not tell).
std::atomic<bool> othersActive{true};

bool Compare(const platform::ProcessorTimes& before, const platform::ProcessorTimes& after) {
  return after.processors == before.processors && after.total > before.total && after.idle >= before.idle;
}

// Between two readings that compare: other processes used at least 1/part of one processor
// (the busy time of the processors beside this process's own).
bool OthersUse(const platform::ProcessorTimes& before, const platform::ProcessorTimes& after, uint64_t ownTicks,
               uint64_t part) {
  const uint64_t total = after.total - before.total, idle = after.idle - before.idle;
  const uint64_t used = total > idle ? total - idle : 0;
  const uint64_t others = used > ownTicks ? used - ownTicks : 0;
  return part * others * uint64_t(after.processors) >= total;
}

int64_t NowMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int32_t BriefWatchMicrosecondsOn(int32_t usableProcessors) {
  return usableProcessors > 1 ? kBriefWatchMicroseconds : 0;
}

int32_t BriefWatchMicroseconds() {
  static const int32_t microseconds = BriefWatchMicrosecondsOn(platform::CountUsableProcessors());
  return microseconds;
}

int32_t SocketWatchMicrosecondsOn(int32_t usableProcessors) {
  return usableProcessors > 2 ? kBriefWatchMicroseconds : 0;
}

int32_t SocketWatchMicroseconds() {
  static const int32_t microseconds = SocketWatchMicrosecondsOn(platform::CountUsableProcessors());
  return microseconds;
}

bool NoProcessorToSpare(const platform::ProcessorTimes& before, const platform::ProcessorTimes& after) {
  if (!Compare(before, after)) return false;
  // The idle share of all their time, in processors: less than one idle the whole while.
  return (after.idle - before.idle) * uint64_t(after.processors) < after.total - before.total;
}

bool OthersTakeTheProcessors(const platform::ProcessorTimes& before, const platform::ProcessorTimes& after,
                             uint64_t ownTicks) {
  return NoProcessorToSpare(before, after) && OthersUse(before, after, ownTicks, 2);
}

bool MachineBusy() {
  const int64_t now = NowMicroseconds();
  if (now < heldBackUntil.load(std::memory_order_relaxed)) return true;
  int64_t next = nextBusyLook.load(std::memory_order_relaxed);
  // One of the waiters looks; the others go on with the last answer. The processors this
  // process may run on are what counts: a machine loaded elsewhere may leave them idle (a
  // process held to some of them), and one idle elsewhere does not help on them; and what
  // other processes take of them, not what this one's watching threads fill. Where the
  // system does not tell their times, the machine's runnable threads against its processors.
  if (now >= next && nextBusyLook.compare_exchange_strong(next, now + kBusyLookMicroseconds, std::memory_order_relaxed)) {
    static platform::ProcessorTimes last;
    static uint64_t lastOwn = 0;
    platform::ProcessorTimes times;
    if (platform::ReadUsableProcessorTimes(times)) {
      const uint64_t own = platform::ReadProcessTicks();
      // A look too soon after the last answer keeps it.
      if (times.total - last.total >= kBusyLookTicks * uint64_t(times.processors) || times.processors != last.processors) {
        const uint64_t ownTicks = own >= lastOwn ? own - lastOwn : 0;
        machineBusy.store(OthersTakeTheProcessors(last, times, ownTicks), std::memory_order_relaxed);
        othersActive.store(!Compare(last, times) || OthersUse(last, times, ownTicks, 2), std::memory_order_relaxed);
        last = times;
        lastOwn = own;
      }
    } else {
      static const int32_t processors = int32_t(std::max(1u, std::thread::hardware_concurrency()));
      const int32_t runnable = platform::CountRunnableThreads();
      machineBusy.store(runnable >= processors, std::memory_order_relaxed);
    }
  }
  return machineBusy.load(std::memory_order_relaxed);
}

// Held back by another thread of this process (other processes used less than half a
// processor at the last look), the watch only ends: that thread is likely the one it waits
// for, and it runs now.
void NoteWatchHeldBack() {
  if (othersActive.load(std::memory_order_relaxed))
    heldBackUntil.store(NowMicroseconds() + kHeldBackQuietMicroseconds, std::memory_order_relaxed);
}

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
