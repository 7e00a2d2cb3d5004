// The game's damage and protection records on any bytes, as savegames carry them: a 16-bit
// format version (below 239 the damage kinds come without function names), then a damage
// record, its plain-number form and a protection record. Each is read twice, once with the
// reads throwing (the savegame loaders) and once going on past failed reads; a record read
// whole must store and read back to the same record.
#include <cstdint>
#include <cstdlib>

#include "core/File.h"
#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "world/creatures/DamageValues_KX.h"

namespace {

template <class Record>
void Read(File& file, int32_t start, bool throwing) {
  file.Seek(start);
  file.SetThrowOnError(throwing);
  Record record;
  bool whole = false;
  try {
    whole = record.Load(file);
  } catch (const ErrorMsg&) {
    return;
  }
  if (!whole) return;
  // Stored (always in the current form), the record reads back as itself.
  fuzz::CheckStoresAlike(
      record, kDamageFunctionNamesVersion, [](const Record& stored, File& to) { return stored.Save(to); },
      [](Record& read, File& from) { return read.Load(from); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_LogTimeSuffix = false;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  File file;
  if (!fuzz::OpenVersionedInput(file, data, size)) return 0;
  const int32_t start = file.GetPosition();
  for (bool throwing : {true, false}) {
    Read<DamageValues_KX>(file, start, throwing);
    Read<DamageValues_KX_Clean>(file, start, throwing);
    Read<ProtectionValues_KX>(file, start, throwing);
  }
  return 0;
}
