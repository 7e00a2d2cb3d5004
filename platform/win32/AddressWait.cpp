/*
 * Lets threads sleep in the kernel on a 32-bit word, with no bookkeeping besides the word itself.
 */
#include "platform/win32/AddressWait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

uint32_t* Word(std::atomic<uint32_t>& value) { return reinterpret_cast<uint32_t*>(&value); }

}  // namespace

bool WaitOnAddress(std::atomic<uint32_t>& value, uint32_t expected, uint32_t milliseconds) {
  timespec limit;
  // 2500 ms becomes 2 s and 500000000 ns; the nanoseconds must stay below one second.
  limit.tv_sec = time_t(milliseconds / 1000);
  limit.tv_nsec = long(milliseconds % 1000) * 1000000L;
  // The kernel compares the word with expected as it queues the thread, so a change made just
  // before is not slept through.
  long r = ::syscall(SYS_futex, Word(value), FUTEX_WAIT_PRIVATE, expected, &limit, nullptr, 0);
  return r == 0 || errno != ETIMEDOUT;
}

void WakeByAddressSingle(std::atomic<uint32_t>& value) { ::syscall(SYS_futex, Word(value), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

}  // namespace platform
