#include "net/WakeSignal.h"

#include <thread>

#include "platform/win32/AddressWait.h"

namespace {

constexpr int32_t kBriefWatchMicroseconds = 50;

}  // namespace

int32_t BriefWatchMicroseconds() {
  static const int32_t microseconds = std::thread::hardware_concurrency() > 1 ? kBriefWatchMicroseconds : 0;
  return microseconds;
}

void WakeSignal::Set() {
  if (state.exchange(kSet) == kSleeping) platform::WakeByAddressSingle(state);
}

// Clears the signal when it is set: true then.
bool WakeSignal::TakeSet() {
  uint32_t seen = kSet;
  return state.load(std::memory_order_relaxed) == kSet && state.compare_exchange_strong(seen, kClear);
}

bool WakeSignal::Wait(uint32_t milliseconds) {
  // While the waiter watches, the state stays clear: a Set meanwhile makes no system call.
  if (watch.load(std::memory_order_relaxed) && BriefWatch([this] { return TakeSet(); })) return true;
  const auto start = std::chrono::steady_clock::now();
  bool slept = false;
  const bool set = Sleep(milliseconds, slept);
  watch.store(set && (!slept || std::chrono::steady_clock::now() - start < std::chrono::microseconds(kBusyGapMicroseconds)),
              std::memory_order_relaxed);
  return set;
}

// Takes the signal, sleeping until it is set or the time is over; slept tells whether the
// thread went to sleep at all.
bool WakeSignal::Sleep(uint32_t milliseconds, bool& slept) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    uint32_t seen = state.load();
    if (seen == kSet) {
      if (state.compare_exchange_strong(seen, kClear)) return true;
      continue;
    }
    if (seen == kClear && !state.compare_exchange_strong(seen, kSleeping)) continue;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    slept = slept || left > 0;
    if (left <= 0 || !platform::WaitOnAddress(state, kSleeping, uint32_t(left))) {
      seen = kSleeping;
      if (state.compare_exchange_strong(seen, kClear)) return false;
    }
  }
}
