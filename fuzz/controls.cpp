// The controls files: every action's key names read from a file of the configuration
// syntax, the bindings' display names looked up in the same text as a key-names file, and
// the table written back into the file and read again.
#include <cstdint>

#include "core/KeyNames.h"
#include "engine/gui/Controls.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool keyNames = (InitializeKeyNames(), true);
  (void)keyNames;
  fuzz::StartInput();
  fuzz::WriteFile("controls.cfg", data, size);
  Controls controls;
  try {
    if (controls.LoadActionKeys("controls.cfg")) return 0;
    if (controls.GetKeyNames().Open("controls.cfg") == 0) {
      controls.SetKeyNamesUtf8(size > 0 && (data[0] & 1) != 0);
      for (int i = 0; i < kActionCount; ++i) {
        controls.GetKeyDisplayName(controls.GetAction(i).first);
        controls.GetKeyDisplayName(controls.GetAction(i).second);
      }
    }
    controls.SaveActionKeys();
    Controls again;
    again.LoadActionKeys("controls.cfg");
  } catch (const ErrorMsg&) {
  }
  return 0;
}
