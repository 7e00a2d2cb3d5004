/*
 * Builds locks and events on the standard library's mutexes and condition variables. An event is a
 * flag guarded by a mutex, so a Set that comes before the Wait is remembered. Named mutexes are
 * shared within the process through a registry that refers to them weakly and so does not keep
 * them alive.
 */
#include "core/ThreadSync.h"

#include <chrono>
#include <map>
#include <new>
#include <string>
#include <system_error>

rkThreadMutex::rkThreadMutex(uint32_t) {
  try {
    // Recursive, so a thread that holds the lock may take it again, as FinishAllThreads does
    // through CountRunningThreads.
    mutex = std::make_unique<std::recursive_mutex>();
  } catch (const std::system_error&) {
    BRASK_THROW_EXCEPTION("Cannot initialize critical section");
  } catch (const std::bad_alloc&) {
    BRASK_THROW_EXCEPTION("Cannot initialize critical section");
  }
}

rkEvent::rkEvent(bool manualReset, bool initialState) {
  try {
    state = std::make_unique<State>();
  } catch (const std::system_error&) {
    BRASK_THROW_EXCEPTION("Cannot initialize event");
  } catch (const std::bad_alloc&) {
    BRASK_THROW_EXCEPTION("Cannot initialize event");
  }
  state->manualReset = manualReset;
  state->signalled = initialState;
}

void rkEvent::Set() {
  // Notified under the lock: a waiter released by this Set may destroy the event as soon as
  // it returns, as with a system event.
  std::lock_guard<std::mutex> guard(state->mutex);
  state->signalled = true;
  if (state->manualReset) state->signal.notify_all();
  else state->signal.notify_one();
}

void rkEvent::Reset() {
  std::lock_guard<std::mutex> guard(state->mutex);
  state->signalled = false;
}

bool rkEvent::Wait(uint32_t milliseconds) {
  std::unique_lock<std::mutex> guard(state->mutex);
  // The flag is tested again after each wake-up, since a condition variable can wake without a
  // notification.
  auto isSet = [this] { return state->signalled; };
  if (milliseconds == kInfinite) state->signal.wait(guard, isSet);
  else if (!state->signal.wait_for(guard, std::chrono::milliseconds(milliseconds), isSet)) return false;
  // An automatic event is used up by the one waiter that returns, still under the lock; two Sets
  // before a Wait therefore release only one.
  if (!state->manualReset) state->signalled = false;
  return true;
}

namespace {

struct NamedMutexRegistry {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<std::recursive_mutex>> byName;
};

NamedMutexRegistry& Registry() {
  // Built on first use, so named mutexes also work during static initialisation.
  static NamedMutexRegistry registry;
  return registry;
}

}  // namespace

rkNamedMutex::rkNamedMutex(const char* name) {
  NamedMutexRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  // Drop names whose mutex has gone, so the registry does not grow without bound.
  for (auto it = registry.byName.begin(); it != registry.byName.end();) {
    if (it->second.expired()) it = registry.byName.erase(it);
    else ++it;
  }
  std::weak_ptr<std::recursive_mutex>& slot = registry.byName[name ? name : ""];
  // Taking ownership and creating both happen under the registry lock, so two threads asking for
  // one name get the same mutex.
  mutex = slot.lock();
  if (!mutex) {
    mutex = std::make_shared<std::recursive_mutex>();
    slot = mutex;
  }
}
