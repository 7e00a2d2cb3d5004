// The stored inventory on any bytes: a format version, then the inventory's load values,
// slot count, kind, item count and item records, as savegames and inventory storages hold
// them. Whatever it restores is freed before the next input.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/File.h"
#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "game/control/GameCtrl.h"
#include "game/data/Inventory.h"

namespace {

std::unique_ptr<GameCtrl> g_Ctrl;

void CleanUp() { g_Ctrl.reset(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_LogTimeSuffix = false;
  // The controller reads the animation cycle sets when it is made: an empty file.
  std::filesystem::create_directories("cfg");
  if (!std::filesystem::exists("cfg/anicycles.cfg")) fuzz::WriteShared("cfg/anicycles.cfg", "");
  g_Ctrl = std::make_unique<GameCtrl>();
  std::atexit(CleanUp);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  ResetErrorState(0);
  File file;
  file.CreateInMemory(static_cast<int32_t>(size));
  file.Write(data, static_cast<int32_t>(size));
  file.Seek(0);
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
