#include "net/WakeSignal.h"

#include <gtest/gtest.h>

#include "platform/win32/SystemInfo.h"

#include <atomic>
#include <chrono>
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

// A watch with its worth gone ends at once, after one call of done: the thread it waits for
// sleeps. One whose worth ends later stops there, without waiting out its time.
TEST(BriefWatch, AWatchWhileEndsWhenItsWorthEnds) {
  constexpr int32_t kLong = 60 * 1000 * 1000;
  int calls = 0;
  EXPECT_FALSE(WatchWhile([&] { return ++calls < 0; }, [] { return false; }, kLong));
  EXPECT_EQ(calls, 1);
  calls = 0;
  EXPECT_TRUE(WatchWhile([&] { return ++calls == 1; }, [] { return false; }, kLong));
  EXPECT_EQ(calls, 1);
  // Whether it watches at all depends on the machine's load; when it does, it ends as soon as
  // the worth is gone, and the long watch time is never waited out.
  calls = 0;
  int looks = 0;
  EXPECT_FALSE(WatchWhile([&] { return ++calls < 0; }, [&] { return ++looks < 5; }, kLong));
  EXPECT_LE(calls, 5);
}

// A waiter that goes to sleep clears its own awake flag while it sleeps and sets it again
// when it wakes: the setter here waits for the flag to drop before it sets, so the wait can
// only end by a sleep that cleared it (or by its long time-out, which fails the test).
TEST(WakeSignal, ASleepingWaiterIsNotAwake) {
  WakeSignal signal;
  std::atomic<bool> awake{true}, setterAwake{false};
  for (int round = 0; round < 3; ++round) {
    std::thread setter([&] {
      while (awake.load()) std::this_thread::yield();
      signal.Set();
    });
    EXPECT_TRUE(signal.Wait(60000, &setterAwake, &awake)) << round;
    setter.join();
    EXPECT_TRUE(awake.load()) << round;
  }
}

// The Set that wakes a sleeping waiter raises its awake flag itself: the thread that waits for
// the woken one may watch at once instead of going to sleep too while the woken thread is not
// running yet. The flag is looked at right after the Set, long before the woken thread runs.
TEST(WakeSignal, AWokenWaiterIsAwakeFromTheSetOn) {
  WakeSignal signal;
  std::atomic<bool> awake{true};
  for (int round = 0; round < 3; ++round) {
    std::atomic<bool> done{false};
    std::thread waiter([&] {
      EXPECT_TRUE(signal.Wait(60000, nullptr, &awake)) << round;
      done = true;
    });
    while (awake.load()) std::this_thread::yield();
    // The flag drops just before the waiter goes to sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    signal.Set();
    EXPECT_TRUE(awake.load()) << round;
    waiter.join();
    EXPECT_TRUE(done.load()) << round;
  }
}

// The processors this process may use have one to spare only while, between two readings,
// at least one of them was idle the whole while; readings that do not compare say nothing.
// A process held to one processor (a server pinned to its core) never watches: the thread it
// waits for could only run when the watcher gives the processor away.
TEST(BriefWatch, NoWatchWhereTheProcessMayRunOnOneProcessorOnly) {
  EXPECT_EQ(BriefWatchMicrosecondsOn(1), 0);
  EXPECT_EQ(BriefWatchMicrosecondsOn(0), 0);
  EXPECT_GT(BriefWatchMicrosecondsOn(2), 0);
  EXPECT_EQ(BriefWatchMicroseconds(), BriefWatchMicrosecondsOn(platform::CountUsableProcessors()));
}

// A receive thread reads its empty socket again only where a stream's three busy threads
// leave a processor for it.
TEST(BriefWatch, TheSocketIsWatchedOnlyOnThreeProcessorsOrMore) {
  for (int32_t processors : {0, 1, 2}) EXPECT_EQ(SocketWatchMicrosecondsOn(processors), 0) << processors;
  EXPECT_EQ(SocketWatchMicrosecondsOn(3), BriefWatchMicrosecondsOn(3));
  EXPECT_EQ(SocketWatchMicrosecondsOn(15), BriefWatchMicrosecondsOn(15));
  EXPECT_EQ(SocketWatchMicroseconds(), SocketWatchMicrosecondsOn(platform::CountUsableProcessors()));
}

TEST(MachineBusy, NoProcessorToSpareIsLessThanOneIdle) {
  struct Case {
    platform::ProcessorTimes before, after;
    bool busy;
  } cases[] = {
      {{0, 0, 6}, {0, 60, 6}, true},        // all six loaded
      {{0, 0, 6}, {9, 60, 6}, true},        // less than one idle
      {{0, 0, 6}, {10, 60, 6}, false},      // one idle: a watcher has its processor
      {{100, 600, 2}, {120, 620, 2}, false},  // both idle
      {{0, 0, 6}, {0, 60, 5}, false},       // the affinity changed
      {{0, 60, 6}, {0, 60, 6}, false},      // no time passed
  };
  for (const Case& c : cases) EXPECT_EQ(NoProcessorToSpare(c.before, c.after), c.busy);
}

// Busy is what other processes take: this process's own threads, watching for each other,
// may fill every processor it may use by themselves and still leave nobody waiting. Other
// processes count from half a processor on; what this process used beyond the processors'
// busy time (clock rounding) leaves the others none.
TEST(MachineBusy, OthersTakeTheProcessorsWhenTheyUseHalfOneOfThoseWithNoneToSpare) {
  struct Case {
    platform::ProcessorTimes before, after;
    uint64_t own;
    bool noneToSpare, busy;
  } cases[] = {
      {{0, 0, 2}, {0, 80, 2}, 80, true, false},    // both filled by this process's threads
      {{0, 0, 2}, {0, 80, 2}, 0, true, true},      // both filled by others
      {{0, 0, 2}, {5, 80, 2}, 55, true, true},     // others used half of one
      {{0, 0, 2}, {5, 80, 2}, 56, true, false},    // a little less
      {{0, 0, 2}, {5, 80, 2}, 90, true, false},    // this process's time rounded up beyond the busy time
      {{0, 0, 4}, {0, 160, 4}, 100, true, true},   // others used one and a half of four
      {{0, 0, 4}, {0, 160, 4}, 150, true, false},  // a quarter of one
      {{0, 0, 2}, {40, 80, 2}, 0, false, false},   // one idle
      {{0, 0, 2}, {0, 80, 3}, 0, false, false},    // the affinity changed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoProcessorToSpare(c.before, c.after), c.noneToSpare) << c.after.idle << " " << c.own;
    EXPECT_EQ(OthersTakeTheProcessors(c.before, c.after, c.own), c.busy) << c.after.idle << " " << c.own;
  }
}

}  // namespace
