#pragma once
// Stands in for CreateThread, ResumeThread, WaitForSingleObject and GetExitCodeThread on a
// thread, and CloseHandle. A Thread is a shared handle: copies refer to the same thread, and
// the thread's own state lives until both the thread has ended and the last handle is gone.
// A thread is never killed: when the last handle goes while it still runs, it runs on,
// detached, to its end.

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class Thread {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFF;

  // An empty handle, referring to no thread.
  Thread() = default;

  // Starts body on a new thread. A suspended thread waits before body until Resume brings
  // its suspend count to 0. On failure the handle is empty and errorCode (when given) holds
  // the system's error number.
  static Thread Create(std::function<uint32_t()> body, bool suspended, int* errorCode = nullptr);

  explicit operator bool() const { return inner != nullptr; }
  bool operator==(const Thread& other) const { return inner == other.inner; }

  // Lowers the suspend count and returns its previous value (0: the thread was not
  // suspended); -1 for an empty handle.
  int Resume();
  // True once the thread has ended (at once for an empty handle), false after the time-out.
  bool Wait(uint32_t milliseconds = kInfinite);
  bool HasEnded() const;
  // body's result once the thread has ended, 259 (still active) before.
  uint32_t GetExitCode() const;
  // A number naming the thread within the process, never 0.
  uint32_t GetId() const;
  // Gives up this handle (the thread is not affected).
  void Close() { inner.reset(); }

 private:
  struct Control;
  struct Inner;
  std::shared_ptr<Inner> inner;
};

}  // namespace platform
