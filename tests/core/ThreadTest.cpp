#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "core/ThreadContainer.h"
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

// Whether another thread can take the mutex now; it lets go of it again when it could.
template <class Mutex>
bool AnotherThreadTakes(Mutex& m) {
  bool got = false;
  std::thread([&] {
    got = m.TryLock();
    if (got) m.Unlock();
  }).join();
  return got;
}

TEST(ThreadMutexTest, OwnerMayTakeItAgainOthersMayNot) {
  rkThreadMutex m(4000);
  m.Lock();
  m.Lock();
  EXPECT_FALSE(AnotherThreadTakes(m));
  m.Unlock();
  EXPECT_FALSE(AnotherThreadTakes(m));
  m.Unlock();
  EXPECT_TRUE(AnotherThreadTakes(m));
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
  EXPECT_TRUE(AnotherThreadTakes(second));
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

namespace {

// One job for a pooled thread: it records where it ran and in which state its entry was,
// then waits until the test lets it end.
struct Job {
  ThreadContainer* pool = nullptr;
  int32_t index = -1;
  rkEvent started{true, false};
  rkEvent release{true, false};
  std::atomic<int> runs{0};
  std::atomic<int32_t> stateSeen{0};
  std::thread::id ranOn;
};

uint32_t RunJob(void* argument) {
  Job& job = *static_cast<Job*>(argument);
  job.ranOn = std::this_thread::get_id();
  if (job.pool && job.index >= 0) job.stateSeen = job.pool->GetThreadInfo(job.index)->state.load();
  ++job.runs;
  job.started.Set();
  job.release.Wait();
  return 0;
}

// A pooled thread goes back to sleep shortly after its work returns; the test waits for
// that state, which the pool's protocol guarantees to reach.
bool WaitForState(const ThreadContainer& pool, int32_t index, int32_t state) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLong);
  while (std::chrono::steady_clock::now() < deadline) {
    const ThreadContainer::_ThreadInfo* entry = pool.GetThreadInfo(index);
    if (entry && entry->state == state) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

TEST(ThreadContainerTest, ReservedThreadsServeTheFirstStartsThenNewOnesAreMade) {
  Job jobs[3];  // outlives the pool, like a script reader its worker
  ThreadContainer pool;
  EXPECT_STREQ(pool.GetClassName(), "ThreadContainer");
  pool.ReserveThreads();
  ASSERT_EQ(pool.GetThreadCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    const ThreadContainer::_ThreadInfo* entry = pool.GetThreadInfo(i);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->index, i);
    EXPECT_EQ(entry->state, ThreadContainer::kAsleep);
    EXPECT_TRUE(entry->createdSuspended);
    EXPECT_EQ(entry->owner, &pool);
    EXPECT_NE(entry->threadId, 0u);
  }
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pool.StartThread(RunJob, &jobs[i]), i);
    EXPECT_TRUE(jobs[i].started.Wait(kLong));
  }
  EXPECT_EQ(pool.GetThreadCount(), 3);
  EXPECT_FALSE(pool.GetThreadInfo(0)->createdSuspended);
  EXPECT_TRUE(pool.GetThreadHandle(2));
  EXPECT_FALSE(pool.GetThreadHandle(3));
  EXPECT_EQ(pool.CountRunningThreads(), 3);
  std::thread::id where[3] = {jobs[0].ranOn, jobs[1].ranOn, jobs[2].ranOn};
  EXPECT_NE(where[0], where[1]);
  EXPECT_NE(where[1], where[2]);
  for (Job& job : jobs) job.release.Set();
  pool.FinishAllThreads();
  EXPECT_EQ(pool.GetThreadCount(), 0);
  EXPECT_EQ(pool.CountRunningThreads(), 0);
}

TEST(ThreadContainerTest, NextJobRunsOnTheSameSleepingThread) {
  Job first, second;
  ThreadContainer pool;
  first.pool = &pool;
  first.index = 0;
  first.release.Set();
  ASSERT_EQ(pool.StartThread(RunJob, &first), 0);
  EXPECT_TRUE(first.started.Wait(kLong));
  ASSERT_TRUE(WaitForState(pool, 0, ThreadContainer::kAsleep));
  uint32_t threadId = pool.GetThreadInfo(0)->threadId;

  second.pool = &pool;
  second.index = 0;
  EXPECT_EQ(pool.StartThread(RunJob, &second), 0);
  EXPECT_TRUE(second.started.Wait(kLong));
  EXPECT_EQ(second.ranOn, first.ranOn);
  EXPECT_EQ(second.stateSeen.load(), ThreadContainer::kRunning);
  EXPECT_EQ(pool.GetThreadCount(), 1);
  EXPECT_EQ(pool.GetThreadInfo(0)->threadId, threadId);
  second.release.Set();
  ASSERT_TRUE(WaitForState(pool, 0, ThreadContainer::kAsleep));
  pool.FinishAllThreads();
  EXPECT_EQ(pool.GetThreadCount(), 0);
  EXPECT_EQ(first.runs.load(), 1);
  EXPECT_EQ(second.runs.load(), 1);
}

TEST(ThreadContainerTest, ReservedThreadsThatNeverRanEndWithoutWork) {
  platform::Thread handles[2];
  Job job;
  {
    ThreadContainer pool;
    pool.ReserveThreads();
    handles[0] = pool.GetThreadHandle(0);
    handles[1] = pool.GetThreadHandle(1);
    pool.FinishAllThreads();
    EXPECT_EQ(pool.GetThreadCount(), 0);
    for (platform::Thread& t : handles) EXPECT_TRUE(t.Wait(kLong));
    // A finished pool takes new work again.
    job.release.Set();
    EXPECT_EQ(pool.StartThread(RunJob, &job), 0);
    EXPECT_TRUE(job.started.Wait(kLong));
  }
  for (platform::Thread& t : handles) EXPECT_EQ(t.GetExitCode(), 0u);
}

TEST(ThreadContainerTest, ThreadsOutlivingTheLimitKeepTheirEntriesAndAreNotKilled) {
  Job stuck;
  platform::Thread handle;
  {
    ThreadContainer pool;
    pool.ReserveThreads();
    ASSERT_EQ(pool.StartThread(RunJob, &stuck), 0);
    ASSERT_TRUE(stuck.started.Wait(kLong));
    handle = pool.GetThreadHandle(0);

    pool.FinishAllThreads();
    // The reserved thread that never worked ended; the stuck one keeps its entry.
    EXPECT_EQ(pool.GetThreadCount(), 1);
    ASSERT_NE(pool.GetThreadInfo(0), nullptr);
    EXPECT_EQ(pool.GetThreadInfo(1), nullptr);
    EXPECT_TRUE(pool.GetThreadInfo(0)->stop);
    EXPECT_FALSE(handle.HasEnded());
    std::string log = ReadWholeFile("logfile.txt");
    EXPECT_NE(log.find("Warning:ThreadContainer: FinishAllThreads failed because 1 threads are still running"),
              std::string::npos)
        << log;
    // Destroying the pool while the thread still runs gives up its entry; the thread keeps
    // it until it ends.
  }
  EXPECT_FALSE(handle.HasEnded());
  stuck.release.Set();
  EXPECT_TRUE(handle.Wait(kLong));
  EXPECT_EQ(handle.GetExitCode(), 0u);
  EXPECT_EQ(stuck.runs.load(), 1);
}

TEST(ThreadContainerTest, ResumingAThreadNoLongerSuspendedIsReported) {
  ThreadContainer pool;
  pool.ReserveThreads();
  ASSERT_EQ(pool.GetThreadHandle(0).Resume(), 1);
  try {
    pool._ResumeThread(*pool.GetThreadInfo(0));
    FAIL() << "no report";
  } catch (const ErrorMsg& e) {
    EXPECT_STREQ(e.className, "ThreadContainer");
    EXPECT_STREQ(e.message, "_ResumeThread: thread was not suspended");
  }
  EXPECT_FALSE(pool.GetThreadInfo(0)->createdSuspended);
  pool.FinishAllThreads();
  EXPECT_EQ(pool.GetThreadCount(), 0);
}
