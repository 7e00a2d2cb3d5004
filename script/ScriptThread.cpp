// Running a program on a script thread of its own, with the hand-over between the host
// thread and the script thread: only one of the two works at any time.
#include <chrono>
#include <exception>
#include <system_error>

#include "core/ThreadContainer.h"
#include "script/ScriptReader.h"

// The entry of a script thread, also run by the worker pool for the readers it is given.
uint32_t ScriptThreadRoutine(void* reader) {
  return static_cast<uint32_t>(ScriptReader::ThreadBody(static_cast<ScriptReader*>(reader)));
}

namespace {
constexpr auto kHostPoll = std::chrono::milliseconds(10);
constexpr auto kYieldPoll = std::chrono::milliseconds(1);
constexpr auto kStopWait = std::chrono::milliseconds(2000);
}  // namespace

void ScriptReader::SetCallbacks(ScriptGetVariableFunction get, ScriptCallFunctionFunction call,
                                ScriptSetVariableFunction set) {
  getVariable = std::move(get);
  callFunction = std::move(call);
  setVariable = std::move(set);
}

void ScriptReader::SignalRunEvent() {
  {
    std::lock_guard<std::mutex> lock(runMutex);
    runEventSet = true;
  }
  runEvent.notify_all();
}

void ScriptReader::JoinThread() {
  if (thread.joinable()) thread.join();
  for (std::thread& t : parkedThreads)
    if (t.joinable()) t.join();
  parkedThreads.clear();
  // A pool thread is not joined: it is waited for until it has left the reader.
  while (bodyActive.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ScriptArgument ScriptReader::Run() {
  if (!threaded) {
    yieldMode.store(0);
    suspended.store(0);
    finished.store(0);
    try {
      RunLoop();
    } catch (const ScriptAbort&) {
      finished.store(1);
    }
    return result;
  }

  {
    std::lock_guard<std::mutex> lock(runMutex);
    runEventSet = false;
  }
  yieldMode.store(0);
  if (suspended.load()) {
    {
      std::lock_guard<std::mutex> lock(runMutex);
      suspended.store(0);
    }
    resumeEvent.notify_all();
  } else {
    JoinThread();
    finished.store(0);
    suspended.store(0);
    errorFlag.store(0);
    bodyActive.store(1);
    try {
      if (workerPool) workerPool->StartThread(ScriptThreadRoutine, this);
      else thread = std::thread([this] { ThreadBody(this); });
    } catch (const std::system_error& e) {
      bodyActive.store(0);
      Fail("Can not create thread: %i", e.code().value());
    } catch (...) {
      bodyActive.store(0);
      throw;
    }
  }

  if (!finished.load()) {
    std::unique_lock<std::mutex> lock(runMutex);
    for (;;) {
      runEvent.wait_for(lock, kHostPoll, [this] { return runEventSet; });
      runEventSet = false;
      if (suspended.load() && !stop.load()) break;
      if (finished.load()) break;
    }
  }
  if (finished.load()) {
    JoinThread();
    if (errorFlag.load()) OnScriptError(String(lastError.message));
  }
  return result;
}

int ScriptReader::ThreadBody(ScriptReader* reader) {
  reader->scriptThreadId = std::this_thread::get_id();
  auto fail = [reader](const char* className, const char* message) {
    StrCopy(reader->lastError.className, sizeof reader->lastError.className, className);
    StrCopy(reader->lastError.message, sizeof reader->lastError.message, message);
    reader->errorFlag.store(1);
    reader->finished.store(1);
    reader->SignalRunEvent();
  };
  int code;
  try {
    code = reader->RunLoop();
  } catch (const ErrorMsg& e) {
    fail(e.className, e.message);
    code = -10;
  } catch (const ScriptAbort&) {
    reader->finished.store(1);
    reader->SignalRunEvent();
    code = -10;
  } catch (const std::exception& e) {
    // Anything else a host function throws ends the run as a script error too.
    fail("ScriptReader", e.what());
    code = -11;
  }
  // The last touch of the reader: after it the host may destroy it.
  reader->bodyActive.store(0);
  return code;
}

void ScriptReader::YieldValue(const ScriptArgument& value) {
  result = value;
  std::unique_lock<std::mutex> lock(runMutex);
  suspended.store(1);
  runEventSet = true;
  runEvent.notify_all();
  while (suspended.load() && !stop.load()) resumeEvent.wait_for(lock, kYieldPoll);
}

void ScriptReader::StopThread() {
  stop.store(1);
  if (!HasScriptThread()) return;
  if (!threaded || finished.load()) {
    JoinThread();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(runMutex);
    if (suspended.load()) suspended.store(0);
  }
  resumeEvent.notify_all();
  {
    std::unique_lock<std::mutex> lock(runMutex);
    runEvent.wait_for(lock, kStopWait, [this] { return finished.load() != 0; });
  }
  if (!finished.load()) {
    // The thread is held in a host function; it is never killed. It ends when that
    // function returns (it sees stop), and is joined before the reader's state is touched.
    ErrorClass::Warning("Safe termination failed - script thread left parked");
    if (thread.joinable()) parkedThreads.push_back(std::move(thread));
    return;
  }
  JoinThread();
}
