#include "platform/win32/SystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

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

// Only the numbered processors the caller takes in count (not the summary line), idle being
// idle and iowait; the process's own reading covers its usable processors.
TEST(SystemInfo, TheProcessorTimesSumTheUsableProcessors) {
  const char* text =
      "cpu  100 0 50 900 10 0 0 0 0 0\n"
      "cpu0 10 0 5 80 5 0 0 0 0 0\n"
      "cpu1 40 0 10 40 0 0 0 10 0 0\n"
      "cpu12 1 2 3 4 5 6 7 8 9 10\n"
      "intr 12345 1 2 3\n"
      "ctxt 999\n";
  struct Case {
    std::vector<int32_t> usable;
    bool found;
    uint64_t idle, total;
    int32_t processors;
  } cases[] = {
      {{0, 1, 12}, true, 85 + 40 + 9, 100 + 100 + 36, 3},
      {{1}, true, 40, 100, 1},
      {{0, 12}, true, 85 + 9, 100 + 36, 2},
      {{5}, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    platform::ProcessorTimes times;
    const bool found = platform::ParseProcessorTimes(
        text, [&](int32_t n) { return std::find(c.usable.begin(), c.usable.end(), n) != c.usable.end(); }, times);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(times.idle, c.idle);
    EXPECT_EQ(times.total, c.total);
    EXPECT_EQ(times.processors, c.processors);
  }
  platform::ProcessorTimes own;
  ASSERT_TRUE(platform::ReadUsableProcessorTimes(own));
  EXPECT_EQ(own.processors, platform::CountUsableProcessors());
  EXPECT_LE(own.idle, own.total);
}

}  // namespace
