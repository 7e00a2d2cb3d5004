// The item record reader on any bytes: the input is what the equipment message carries, a
// 16-bit format version and one item record, read into an engine item and into a game item
// (whose record adds socket names, strategy names and the tier) under a controller with one
// visual effect and one strategy for the names to find.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/File.h"
#include "core/Log.h"
#include "engine/effects/VisualEffectSystem.h"
#include "fuzz/FuzzSupport.h"
#include "game/control/GameCtrl.h"
#include "game/data/Item.h"
#include "game/rules/Item_KX.h"

namespace {

std::unique_ptr<GameCtrl> g_Ctrl;

void CleanUp() { g_Ctrl.reset(); }

template <class T>
void ReadRecord(const uint8_t* data, size_t size) {
  File file;
  file.CreateInMemory(int32_t(size));
  file.Write(data, int32_t(size));
  file.Seek(0);
  T item;
  try {
    if (file.ReadVersion()) item.Load(file, -1, 0);
  } catch (const ErrorMsg&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_LogTimeSuffix = false;
  // The controller reads the animation cycle sets when it is made and cannot do without the
  // file: an empty one.
  std::filesystem::create_directories("cfg");
  if (!std::filesystem::exists("cfg/anicycles.cfg")) fuzz::WriteShared("cfg/anicycles.cfg", "");
  g_Ctrl = std::make_unique<GameCtrl>();
  g_Ctrl->GetWorld().effectSystem.AddEffect("Glow");
  g_Ctrl->GetWorld().strategyEntries.Insert("Berserk")->name = "Berserk";
  std::atexit(CleanUp);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  ResetErrorState(0);
  if (size > 1 << 20) return 0;
  ReadRecord<ItemBase>(data, size);
  ReadRecord<Item_KX>(data, size);
  return 0;
}
