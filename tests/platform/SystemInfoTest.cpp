#include "platform/win32/SystemInfo.h"

#include <gtest/gtest.h>

namespace {

// The count takes in the calling thread, which runs while it asks, and is no wild number.
TEST(SystemInfo, TheRunnableThreadsCountTheCaller) {
  for (int i = 0; i < 3; ++i) {
    int32_t runnable = platform::CountRunnableThreads();
    EXPECT_GE(runnable, 1);
    EXPECT_LT(runnable, 1000000);
  }
}

}  // namespace
