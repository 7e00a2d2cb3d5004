// The script reader: the tokeniser, #include (of the other files the input holds), the
// checks at load, and the run of statements and expressions against a small host. A run
// that has not ended within its time is stopped with the reader's own stop request, so an
// endless loop in the input ends the run like a stopped script.
//
// The input holds up to three files, cut at "\n#--\n" lines: main.scr, a.scr and b.scr.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "fuzz/FuzzSupport.h"
#include "script/ScriptReader.h"

namespace {

// The budget of one run.
constexpr auto kRunTime = std::chrono::milliseconds(25);

// Stops the reader of the run in progress once the budget is spent.
class Watchdog {
 public:
  Watchdog() : thread([this] { Body(); }) { thread.detach(); }
  void Arm(ScriptReader* reader) {
    std::lock_guard<std::mutex> lock(mutex);
    running = reader;
    deadline = std::chrono::steady_clock::now() + kRunTime;
    wake.notify_one();
  }
  void Disarm() {
    std::lock_guard<std::mutex> lock(mutex);
    running = nullptr;
  }

 private:
  void Body() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      if (!running) {
        wake.wait(lock);
        continue;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        running->RequestStop();
        running = nullptr;
        continue;
      }
      wake.wait_until(lock, deadline);
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  ScriptReader* running = nullptr;
  std::chrono::steady_clock::time_point deadline;
  std::thread thread;
};

// No dialogs: a script error is answered with "continue" and only logged.
class QuietReader : public ScriptReader {
 protected:
  bool AskContinueAfterScriptError(const String&) override { return true; }
  void ShowScriptErrorBox(const String&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Watchdog* watchdog = new Watchdog;  // lives as long as the process
  fuzz::StartInput();
  std::vector<std::string> parts = fuzz::SplitParts(data, size, 3);
  static const char* const kNames[] = {"main.scr", "a.scr", "b.scr"};
  for (size_t k = 0; k < 3; ++k) {
    const std::string& part = k < parts.size() ? parts[k] : std::string();
    fuzz::WriteFile(kNames[k], reinterpret_cast<const uint8_t*>(part.data()), part.size());
  }

  QuietReader reader;
  reader.SetThreaded(false);
  reader.SetErrorsThrow(true);
  reader.SetCallbacks(
      [](ScriptArgument& out, const char*, int index) -> ScriptArgument& {
        out.SetInt(index);
        return out;
      },
      [](ScriptArgument& out, const char* name, ScriptArgument* arguments, int count) -> ScriptArgument& {
        if (count > 0) out = arguments[0];
        else out.SetString(name);
        return out;
      },
      [](const char*, int, const ScriptArgument&) { return 0; });
  try {
    if (!reader.LoadFile("main.scr")) return 0;
  } catch (const ErrorMsg&) {
    return 0;
  }
  watchdog->Arm(&reader);
  try {
    reader.Run();
  } catch (const ErrorMsg&) {
  }
  watchdog->Disarm();
  return 0;
}
