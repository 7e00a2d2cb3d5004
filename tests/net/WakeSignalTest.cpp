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
