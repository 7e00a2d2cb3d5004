#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/ThreadSync.h"
#include "platform/win32/Thread.h"

// Waits that must succeed are given seconds, so a slow machine does not fail the suite;
// waits that must time out are short, since nothing can set what they wait for.
namespace {
constexpr uint32_t kLong = 10000;
}

TEST(EventTest, AutoResetReleasesOneWaitAndClearsItself) {
  rkEvent e(false, false);
  EXPECT_FALSE(e.Wait(0));
  e.Set();
  EXPECT_TRUE(e.Wait(0));
  EXPECT_FALSE(e.Wait(0));
  rkEvent initiallySet(false, true);
  EXPECT_TRUE(initiallySet.Wait(0));
  EXPECT_FALSE(initiallySet.Wait(0));
}

TEST(EventTest, ManualResetStaysSetUntilReset) {
  rkEvent e(true, false);
  e.Set();
  EXPECT_TRUE(e.Wait(0));
  EXPECT_TRUE(e.Wait(0));
  e.Reset();
  EXPECT_FALSE(e.Wait(0));
  rkEvent initiallySet(true, true);
  EXPECT_TRUE(initiallySet.Wait(0));
  EXPECT_TRUE(initiallySet.Wait(0));
}

TEST(EventTest, TimedWaitTimesOutWhenNothingSetsIt) {
  rkEvent e(false, false);
  EXPECT_FALSE(e.Wait(20));
}

TEST(EventTest, SetReleasesWaitersOnOtherThreads) {
  // Auto-reset: each Set lets exactly one waiter through; a Set made before any waiter has
  // arrived stays until one comes.
  rkEvent autoEvent(false, false);
  rkEvent passed(false, false);
  std::atomic<int> through{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) waiters.emplace_back([&] {
      if (autoEvent.Wait(kLong)) ++through;
      passed.Set();
    });
  for (int i = 0; i < 3; ++i) {
    autoEvent.Set();
    EXPECT_TRUE(passed.Wait(kLong));
  }
  for (auto& t : waiters) t.join();
  EXPECT_EQ(through.load(), 3);

  // Manual reset: one Set releases every waiter.
  rkEvent manualEvent(true, false);
  rkEvent ready(true, false);
  std::atomic<int> waiting{0};
  waiters.clear();
  for (int i = 0; i < 4; ++i) waiters.emplace_back([&] {
      ++waiting;
      EXPECT_TRUE(manualEvent.Wait(kLong));
    });
  manualEvent.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(waiting.load(), 4);
}

TEST(ThreadMutexTest, OwnerMayTakeItAgainOthersMayNot) {
  rkThreadMutex m(4000);
  m.Lock();
  m.Lock();
  bool otherGot = true;
  std::thread([&] { otherGot = m.TryLock(); }).join();
  EXPECT_FALSE(otherGot);
  m.Unlock();
  std::thread([&] { otherGot = m.TryLock(); }).join();
  EXPECT_FALSE(otherGot);
  m.Unlock();
  std::thread([&] {
    otherGot = m.TryLock();
    if (otherGot) m.Unlock();
  }).join();
  EXPECT_TRUE(otherGot);
}

TEST(NamedMutexTest, HandlesOfOneNameShareOneMutex) {
  rkNamedMutex first("__SoundDevice_OpenAL__");
  rkNamedMutex second("__SoundDevice_OpenAL__");
  rkNamedMutex other("__other__");
  first.Lock();
  second.Lock();  // the owner may take it again, through any handle
  bool got = true, gotOther = false;
  std::thread([&] {
    got = second.TryLock();
    gotOther = other.TryLock();
    if (gotOther) other.Unlock();
  }).join();
  EXPECT_FALSE(got);
  EXPECT_TRUE(gotOther);
  second.Unlock();
  first.Unlock();
  std::thread([&] {
    got = second.TryLock();
    if (got) second.Unlock();
  }).join();
  EXPECT_TRUE(got);
}

TEST(PlatformThreadTest, SuspendedThreadWaitsForResume) {
  std::atomic<bool> ran{false};
  int error = -1;
  platform::Thread t = platform::Thread::Create(
      [&] {
        ran = true;
        return 7u;
      },
      true, &error);
  ASSERT_TRUE(t);
  EXPECT_EQ(error, 0);
  EXPECT_NE(t.GetId(), 0u);
  EXPECT_FALSE(t.Wait(20));
  EXPECT_FALSE(ran);
  EXPECT_EQ(t.GetExitCode(), 259u);
  EXPECT_EQ(t.Resume(), 1);
  EXPECT_TRUE(t.Wait(kLong));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(t.HasEnded());
  EXPECT_EQ(t.GetExitCode(), 7u);
  EXPECT_EQ(t.Resume(), 0);
  EXPECT_EQ(platform::Thread().Resume(), -1);
}

TEST(PlatformThreadTest, ThreadRunsOnAfterItsLastHandleIsGone) {
  rkEvent release(true, false);
  rkEvent done(true, false);
  platform::Thread t = platform::Thread::Create(
      [&] {
        release.Wait();
        done.Set();
        return 0u;
      },
      false);
  ASSERT_TRUE(t);
  platform::Thread copy = t;
  EXPECT_TRUE(copy == t);
  t.Close();
  copy.Close();
  release.Set();
  EXPECT_TRUE(done.Wait(kLong));
}
