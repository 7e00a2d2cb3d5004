#include "net/WakeSignal.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The watch times are far longer than the calls take, or none, so that a busy machine that
// holds the thread back cannot change the outcome.
TEST(BriefWatch, EndsAtTheFirstTrueOrAfterItsTime) {
  constexpr int32_t kLong = 60 * 1000 * 1000;
  int calls = 0;
  EXPECT_TRUE(BriefWatch([&] { return ++calls == 1; }, kLong));
  EXPECT_EQ(calls, 1);
  calls = 0;
  EXPECT_TRUE(BriefWatch([&] { return ++calls == 3; }, kLong));
  EXPECT_EQ(calls, 3);
  calls = 0;
  EXPECT_FALSE(BriefWatch([&] { return ++calls < 0; }, 100));
  EXPECT_GE(calls, 1);
  calls = 0;
  // Without a watch time (one processor) the first call alone decides.
  EXPECT_FALSE(BriefWatch([&] { return ++calls == 2; }, 0));
  EXPECT_EQ(calls, 1);
}

// A signal set before the wait is taken and cleared: the next wait has nothing to take.
// Setting twice leaves one signal. A wait that was set at once watches the next time, and
// takes a set it sees while watching as it takes one while asleep; a time-out ends that.
TEST(WakeSignal, ASetIsTakenOnceWhetherTheWaiterWatchesOrSleeps) {
  WakeSignal signal;
  EXPECT_FALSE(signal.Watches());
  EXPECT_FALSE(signal.Wait(1));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    signal.Set();
    EXPECT_TRUE(signal.Wait(1000));
    EXPECT_TRUE(signal.Watches());
    signal.Set();
    signal.Set();
    EXPECT_TRUE(signal.Wait(1000));  // seen while watching
    EXPECT_TRUE(signal.Watches());
    EXPECT_FALSE(signal.Wait(1));
    EXPECT_FALSE(signal.Watches());
  }
}

// A waiter that has gone to sleep is woken by a set from another thread, and the signal is
// cleared after it.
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
