#pragma once
// Stands in for WaitOnAddress and WakeByAddressSingle on a 32-bit value: a thread sleeps
// while the value holds what it expects, until another thread wakes it or the time is up.
// Over a futex: neither side takes a lock, and a wake costs one system call.

#include <atomic>
#include <cstdint>

namespace platform {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

// Sleeps while value == expected: true when woken or when the value differed already (a
// caller looks at the value again in either case; a wake may come without a change), false
// after the time.
bool WaitOnAddress(std::atomic<uint32_t>& value, uint32_t expected, uint32_t milliseconds);
// Wakes one thread sleeping on the value, when there is one.
void WakeByAddressSingle(std::atomic<uint32_t>& value);

}  // namespace platform
