#include "platform/win32/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {
constexpr uint32_t kStillActive = 259;
std::atomic<uint32_t> g_nextThreadId{1};
}  // namespace

// Shared by the handle and the running thread.
struct Thread::Control {
  std::mutex mutex;
  std::condition_variable changed;
  int suspendCount = 0;
  bool ended = false;
  uint32_t exitCode = kStillActive;
  uint32_t id = 0;
};

// Owned by the handles only; joins an ended thread and lets a running one go on alone.
struct Thread::Inner {
  std::shared_ptr<Control> control;
  std::thread thread;

  ~Inner() {
    if (!thread.joinable()) return;
    bool ended;
    {
      std::lock_guard<std::mutex> guard(control->mutex);
      ended = control->ended;
    }
    if (ended && thread.get_id() != std::this_thread::get_id()) thread.join();
    else thread.detach();
  }
};

Thread Thread::Create(std::function<uint32_t()> body, bool suspended, int* errorCode) {
  Thread handle;
  auto inner = std::make_shared<Inner>();
  auto control = std::make_shared<Control>();
  control->suspendCount = suspended ? 1 : 0;
  control->id = g_nextThreadId.fetch_add(1);
  if (control->id == 0) control->id = g_nextThreadId.fetch_add(1);
  inner->control = control;
  try {
    inner->thread = std::thread([control, body = std::move(body)]() mutable {
      {
        std::unique_lock<std::mutex> guard(control->mutex);
        control->changed.wait(guard, [&] { return control->suspendCount == 0; });
      }
      uint32_t code = body();
      // Whatever body holds goes before the thread counts as ended.
      body = nullptr;
      {
        std::lock_guard<std::mutex> guard(control->mutex);
        control->exitCode = code;
        control->ended = true;
      }
      control->changed.notify_all();
    });
  } catch (const std::system_error& e) {
    if (errorCode) *errorCode = e.code().value();
    return handle;
  }
  if (errorCode) *errorCode = 0;
  handle.inner = std::move(inner);
  return handle;
}

int Thread::Resume() {
  if (!inner) return -1;
  Control& c = *inner->control;
  int previous;
  {
    std::lock_guard<std::mutex> guard(c.mutex);
    previous = c.suspendCount;
    if (c.suspendCount > 0) --c.suspendCount;
  }
  if (previous == 1) c.changed.notify_all();
  return previous;
}

bool Thread::Wait(uint32_t milliseconds) {
  if (!inner) return true;
  Control& c = *inner->control;
  std::unique_lock<std::mutex> guard(c.mutex);
  auto ended = [&] { return c.ended; };
  if (milliseconds == kInfinite) {
    c.changed.wait(guard, ended);
    return true;
  }
  return c.changed.wait_for(guard, std::chrono::milliseconds(milliseconds), ended);
}

bool Thread::HasEnded() const {
  if (!inner) return true;
  std::lock_guard<std::mutex> guard(inner->control->mutex);
  return inner->control->ended;
}

uint32_t Thread::GetExitCode() const {
  if (!inner) return kStillActive;
  std::lock_guard<std::mutex> guard(inner->control->mutex);
  return inner->control->exitCode;
}

uint32_t Thread::GetId() const { return inner ? inner->control->id : 0; }

}  // namespace platform
