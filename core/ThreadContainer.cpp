#include "core/ThreadContainer.h"

#include <mutex>

#include "platform/win32/Timing.h"

ThreadContainer::ThreadContainer() { SetClassName("ThreadContainer"); }

ThreadContainer::~ThreadContainer() {
  // The reports were logged; a destructor must not throw them on.
  try {
    FinishAllThreads();
  } catch (const ErrorMsg&) {
  }
  // Entries of threads still running are released here, and the threads keep them alive.
  threads.Clear();
}

uint32_t ThreadContainer::ThreadRoutine(_ThreadInfo& entry) {
  while (!entry.stop) {
    entry.state = kRunning;
    if (entry.work) entry.work(entry.argument);
    if (entry.stop) break;
    entry.state = kAsleep;
    entry.isAsleepEvent.Set();
    entry.wakeUpEvent.Wait();
    entry.isAsleepEvent.Reset();
    entry.wakeUpEvent.Reset();
  }
  entry.state = kFinished;
  // A thread that saw stop before it ever slept still answers a waker waiting for its sleep.
  entry.isAsleepEvent.Set();
  return 0;
}

int32_t ThreadContainer::AddEntry(WorkRoutine work, void* argument, int32_t state, bool suspended,
                                  const char* failure) {
  Entry entry = std::make_shared<_ThreadInfo>();
  entry->work = work;
  entry->argument = argument;
  entry->state = state;
  entry->owner = this;
  entry->createdSuspended = suspended;
  int32_t index = threads.Add(entry);
  if (index < 0) return -1;
  entry->index = index;
  int errorCode = 0;
  // The thread holds its own reference to the entry, so the entry outlives the container's
  // hold on it for as long as the thread runs.
  entry->thread = platform::Thread::Create([entry] { return ThreadRoutine(*entry); }, suspended, &errorCode);
  if (!entry->thread) {
    threads.Delete(index);
    Error(failure, errorCode);
    return -1;
  }
  entry->threadId = entry->thread.GetId();
  return index;
}

void ThreadContainer::ReserveThreads() {
  std::lock_guard<rkThreadMutex> guard(lock);
  for (int i = 0; i < 2; ++i) AddEntry(nullptr, nullptr, kAsleep, true, "ReserveThreads: Can not create thread: %i");
}

int32_t ThreadContainer::StartThread(WorkRoutine work, void* argument) {
  std::lock_guard<rkThreadMutex> guard(lock);
  int32_t index = FindIdleThread();
  if (index >= 0) {
    _ThreadInfo& entry = **threads.GetSlot(index);
    entry.argument = argument;
    entry.work = work;
    _ResumeThread(entry);
    return index;
  }
  return AddEntry(work, argument, kAssigned, false, "Can not create thread: %i");
}

int32_t ThreadContainer::FindIdleThread() {
  for (int32_t i = 0; i < threads.GetCount(); ++i) {
    int32_t slot = threads.GetIdAt(i);
    _ThreadInfo& entry = **threads.GetSlot(slot);
    if (entry.state == kAsleep) {
      entry.state = kAssigned;
      return slot;
    }
  }
  return -1;
}

int32_t ThreadContainer::CountRunningThreads() {
  std::lock_guard<rkThreadMutex> guard(lock);
  int32_t running = 0;
  for (int32_t i = 0; i < threads.GetCount(); ++i)
    if ((*threads.GetAt(i))->state != kFinished) ++running;
  return running;
}

bool ThreadContainer::_ResumeThread(_ThreadInfo& entry) {
  if (!entry.createdSuspended) {
    int32_t state = entry.state;
    if (state == kAsleep || state == kAssigned) {
      // The thread may still be on its way to sleep after its last work.
      // Woken only from the state seen: a thread that has finished meanwhile stays finished.
      if (!entry.isAsleepEvent.Wait(1000)) Error("_ResumeThread: signalIsAsleep not set!");
      else entry.state.compare_exchange_strong(state, kWoken);
    }
    entry.wakeUpEvent.Set();
    return true;
  }
  int previous = entry.thread.Resume();
  if (previous == 0) {
    // Someone else resumed it: it runs, and later wake-ups go through its event.
    entry.createdSuspended = false;
    Error("_ResumeThread: thread was not suspended");
  } else if (previous == 1) {
    entry.createdSuspended = false;
  } else if (previous < 0) {
    Error("Can not resume thread: %i", previous);
  } else {
    Error("Suspend count still %i", previous);
  }
  return true;
}

void ThreadContainer::FinishAllThreads() {
  std::lock_guard<rkThreadMutex> guard(lock);
  if (threads.GetCount() == 0) return;
  // A report on one thread must not leave the others running: it is passed on at the end.
  bool reported = false;
  ErrorMsg firstReport{};
  for (int32_t i = 0; i < threads.GetCount(); ++i) {
    _ThreadInfo& entry = **threads.GetAt(i);
    if (entry.state == kFinished) continue;
    entry.stop = true;
    try {
      _ResumeThread(entry);
    } catch (const ErrorMsg& report) {
      if (!reported) firstReport = report;
      reported = true;
    }
  }
  int32_t running = 0;
  for (int sleeps = 1;; ++sleeps) {
    platform::Sleep(1);
    running = CountRunningThreads();
    if (sleeps > 500) {
      Warning("FinishAllThreads failed because %i threads are still running", running);
      break;
    }
    if (running == 0) break;
  }
  // A finished thread has only its return left, so it is joined rather than let go.
  threads.Fix();
  for (int32_t slot = 0; slot < threads.GetCapacity(); ++slot) {
    Entry* entry = threads.GetSlot(slot);
    if (!entry || (*entry)->state != kFinished) continue;
    (*entry)->thread.Wait();
    threads.Delete(slot);
  }
  threads.Unfix();
  if (reported) throw firstReport;
}

platform::Thread ThreadContainer::GetThreadHandle(int32_t index) const {
  const _ThreadInfo* entry = GetThreadInfo(index);
  return entry ? entry->thread : platform::Thread();
}

const ThreadContainer::_ThreadInfo* ThreadContainer::GetThreadInfo(int32_t index) const {
  const Entry* entry = threads.GetSlot(index);
  return entry ? entry->get() : nullptr;
}

ThreadContainer::_ThreadInfo* ThreadContainer::GetThreadInfo(int32_t index) {
  Entry* entry = threads.GetSlot(index);
  return entry ? entry->get() : nullptr;
}
