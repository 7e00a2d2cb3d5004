#pragma once
// The pool of worker threads that script readers borrow for their script threads. A pooled
// thread sleeps on its wake-up event between jobs, so a script costs a hand-over instead of
// a thread start. Entries are shared with their threads: an entry the container gives up
// while its thread still runs stays alive until that thread ends, and no thread is killed.

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/DynaMem.h"
#include "core/Error.h"
#include "core/ThreadSync.h"
#include "platform/win32/Thread.h"

class ThreadContainer : public ErrorClass {
 public:
  // What a pooled thread runs: the script thread routine and its reader, as a rule.
  using WorkRoutine = uint32_t (*)(void* argument);

  enum ThreadState : int32_t { kAsleep = 1, kAssigned = 2, kWoken = 3, kRunning = 4, kFinished = 5 };

  struct _ThreadInfo {
    WorkRoutine work = nullptr;
    void* argument = nullptr;
    std::atomic<int32_t> state{0};
    int32_t index = -1;
    std::atomic<bool> stop{false};
    ThreadContainer* owner = nullptr;
    bool createdSuspended = false;
    platform::Thread thread;
    uint32_t threadId = 0;
    rkEvent wakeUpEvent{false, false};
    rkEvent isAsleepEvent{false, false};
  };

  ThreadContainer();
  ThreadContainer(const ThreadContainer&) = delete;
  ThreadContainer& operator=(const ThreadContainer&) = delete;
  ~ThreadContainer() override;

  // Adds two idle threads, created suspended, for the first scripts to take.
  void ReserveThreads();
  // Hands work(argument) to an idle thread, or to a new one when none is idle; returns the
  // pool index of the thread.
  int32_t StartThread(WorkRoutine work, void* argument);
  // Marks the first idle entry assigned and returns its index, or -1.
  int32_t FindIdleThread();
  // Entries whose thread has not finished.
  int32_t CountRunningThreads();
  // Stops every thread and waits about half a second for them; entries of threads still
  // running then are kept, with a warning.
  void FinishAllThreads();
  // Wakes the entry's sleeping thread, or resumes it when it was created suspended.
  bool _ResumeThread(_ThreadInfo& entry);

  // The handle of the thread with that pool index (empty for an unused index).
  platform::Thread GetThreadHandle(int32_t index) const;
  // The entry with that pool index, or null.
  const _ThreadInfo* GetThreadInfo(int32_t index) const;
  _ThreadInfo* GetThreadInfo(int32_t index);
  // Entries in the pool.
  int32_t GetThreadCount() const { return threads.GetCount(); }

 private:
  using Entry = std::shared_ptr<_ThreadInfo>;

  // Adds an entry for work(argument) in the given state and creates its thread.
  int32_t AddEntry(WorkRoutine work, void* argument, int32_t state, bool suspended, const char* failure);
  static uint32_t ThreadRoutine(_ThreadInfo& entry);

  uint32_t stackSize = 0;  // 0: the system's default; the standard thread takes no other
  DynaMem<Entry, 16, 1> threads;
  rkThreadMutex lock{0};
};
