#include "net/WakeSignal.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(BriefWatch, EndsAtTheFirstTrueOrAfterItsTime) {
  int calls = 0;
  EXPECT_TRUE(BriefWatch([&] { return ++calls == 1; }));
  EXPECT_EQ(calls, 1);
  calls = 0;
  EXPECT_TRUE(BriefWatch([&] { return ++calls == 3; }));
  EXPECT_EQ(calls, 3);
  calls = 0;
  EXPECT_FALSE(BriefWatch([&] { return ++calls < 0; }));
  EXPECT_GE(calls, 1);
}

// A signal set before the wait is taken by the waiter's watch and cleared: the next wait has
// nothing to take. Setting twice leaves one signal.
TEST(WakeSignal, ASetIsTakenOnce) {
  WakeSignal signal;
  EXPECT_FALSE(signal.Wait(1));
  signal.Set();
  EXPECT_TRUE(signal.Wait(0));
  EXPECT_FALSE(signal.Wait(1));
  signal.Set();
  signal.Set();
  EXPECT_TRUE(signal.Wait(1000));
  EXPECT_FALSE(signal.Wait(1));
}

// A waiter that has gone to sleep is woken by a set from another thread, and the signal is
// cleared after it as after a set it saw while watching.
TEST(WakeSignal, WakesASleepingWaiter) {
  WakeSignal signal;
  for (int round = 0; round < 3; ++round) {
    std::thread setter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      signal.Set();
    });
    EXPECT_TRUE(signal.Wait(10000)) << round;
    setter.join();
    EXPECT_FALSE(signal.Wait(1)) << round;
  }
}

}  // namespace
