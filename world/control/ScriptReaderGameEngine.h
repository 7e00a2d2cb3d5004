#pragma once
// The game's script reader: one per loaded level or element script. It keeps the script
// object array of a waiting script, the call flags it was started with and whether it came
// from a file; its script errors end the script and are reported with the level and the
// hero's position instead of a message box.

#include <cstdint>

#include "core/String.h"
#include "script/ScriptReader.h"

class WorldCtrl;

class ScriptReaderGameEngine : public ScriptReader {
 public:
  static constexpr int kSavedObjectCount = 256;

  ScriptReaderGameEngine() {
    for (int32_t& v : savedObj) v = -1;
  }
  void OnScriptError(const String& message) override;
  // The reenter mark: set while the script waits in a reenter function.
  bool IsReenterMarked() const { return reenterMark; }

  int32_t savedObj[kSavedObjectCount];
  uint8_t callFlags = 255;
  uint8_t fromFile = 0;
  uint8_t raiseErrors = 1;
  bool reenterMark = false;
  // The last run ended by a raised error on the calling thread.
  bool runFailed = false;
  WorldCtrl* world = nullptr;
  // The label the reader was called with (names inline scripts in messages).
  String label;
};
