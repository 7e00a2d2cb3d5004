// The stored inventory on any bytes: a format version, then the inventory's load values,
// slot count, kind, item count and item records, as savegames and inventory storages hold
// them. Whatever it restores is freed before the next input.
#include <cstdint>

#include "core/File.h"
#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "game/control/GameCtrl.h"
#include "game/data/Inventory.h"

namespace {

GameCtrl* g_Ctrl = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_Ctrl = fuzz::KeepController([] { return new GameCtrl(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  File file;
  fuzz::ToMemory(file, data, size);
  Inventory inventory;
  try {
    if (file.ReadVersion()) inventory.Load(file, 0);
  } catch (const ErrorMsg&) {
  }
  // What was restored must answer the inventory's own questions.
  try {
    inventory.CountExemptItems();
    inventory.GetTotalOfAttribute20();
    File out;
    out.CreateInMemory(64);
    inventory.Save(out, 0);
  } catch (const ErrorMsg&) {
  }
  file.Close();
  return 0;
}
