#pragma once
// The framework's locks and events: rkThreadMutex in place of a critical section, rkEvent in
// place of an event object, rkNamedMutex in place of a named system mutex. Their
// constructors throw rkException when the object cannot be made.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/Error.h"

// The calls of the two recursive locks below on the mutex they hold (Holder: the owning
// pointer to it, its own or shared).
template <class Holder>
class rkRecursiveLock {
 public:
  rkRecursiveLock() = default;
  rkRecursiveLock(const rkRecursiveLock&) = delete;
  rkRecursiveLock& operator=(const rkRecursiveLock&) = delete;

  void Lock() { mutex->lock(); }
  bool TryLock() { return mutex->try_lock(); }
  void Unlock() { mutex->unlock(); }
  // For std::lock_guard and std::unique_lock.
  void lock() { Lock(); }
  void unlock() { Unlock(); }

 protected:
  Holder mutex;
};

// A lock the owning thread may take again, as a critical section allows.
class rkThreadMutex : public rkRecursiveLock<std::unique_ptr<std::recursive_mutex>> {
 public:
  // The spin count is accepted for the callers' sake; the standard mutex spins on its own.
  explicit rkThreadMutex(uint32_t spinCount = 0);
};

// An event: set, it releases one waiter and clears itself (auto-reset) or stays set until
// Reset releasing every waiter (manual reset).
class rkEvent {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFF;

  rkEvent(bool manualReset, bool initialState);
  rkEvent(const rkEvent&) = delete;
  rkEvent& operator=(const rkEvent&) = delete;

  void Set();
  void Reset();
  // True when the event was set within the time (an auto-reset event is then cleared again),
  // false after the time-out.
  bool Wait(uint32_t milliseconds = kInfinite);

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable signal;
    bool manualReset = false;
    bool signalled = false;
  };
  std::unique_ptr<State> state;
};

// A mutex shared by every holder of its name in this process; the owning thread may take it
// again. The mutex lives while some handle to its name exists.
class rkNamedMutex : public rkRecursiveLock<std::shared_ptr<std::recursive_mutex>> {
 public:
  explicit rkNamedMutex(const char* name);
};
