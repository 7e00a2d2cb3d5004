// The script variables that savegames and level states store: a variable scope read back
// from a file in memory, then written out and read again to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "core/File.h"
#include "fuzz/FuzzSupport.h"
#include "script/VariableStack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  File file;
  fuzz::ToMemory(file, data, size);
  VariableStack scope;
  bool loaded = false;
  try {
    loaded = scope.Load(file);
  } catch (const ErrorMsg&) {
  }
  file.Close();
  if (!loaded) return 0;
  File once, twice;
  once.CreateInMemory(64);
  twice.CreateInMemory(64);
  VariableStack again;
  if (!scope.Save(once) || !once.Seek(0) || !again.Load(once) || !again.Save(twice) || !fuzz::SameBytes(once, twice))
    std::abort();
  return 0;
}
