#include "platform/win32/SystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// The count takes in the calling thread, which runs while it asks, and is no wild number.
TEST(SystemInfo, TheRunnableThreadsCountTheCaller) {
  for (int i = 0; i < 3; ++i) {
    int32_t runnable = platform::CountRunnableThreads();
    EXPECT_GE(runnable, 1);
    EXPECT_LT(runnable, 1000000);
  }
}

// The process may run on at least one processor and on no more than the machine has.
TEST(SystemInfo, TheUsableProcessorsAreAmongTheMachines) {
  int32_t usable = platform::CountUsableProcessors();
  EXPECT_GE(usable, 1);
  EXPECT_LE(unsigned(usable), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
