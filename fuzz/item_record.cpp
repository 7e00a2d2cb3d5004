// The item record reader on any bytes: the input is what the equipment message carries, a
// 16-bit format version and one item record, read into an engine item and into a game item
// (whose record adds socket names, strategy names and the tier) under a controller with one
// visual effect and one strategy for the names to find.
#include <cstdint>

#include "core/File.h"
#include "core/Log.h"
#include "engine/effects/VisualEffectSystem.h"
#include "fuzz/FuzzSupport.h"
#include "game/control/GameCtrl.h"
#include "game/data/Item.h"
#include "game/rules/Item_KX.h"

namespace {

GameCtrl* g_Ctrl = nullptr;

template <class T>
void ReadRecord(const uint8_t* data, size_t size) {
  File file;
  fuzz::ToMemory(file, data, size);
  T item;
  try {
    if (file.ReadVersion()) item.Load(file, -1, 0);
  } catch (const ErrorMsg&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_Ctrl = fuzz::KeepController([] { return new GameCtrl(); });
  g_Ctrl->GetWorld().effectSystem.AddEffect("Glow");
  g_Ctrl->GetWorld().strategyEntries.Insert("Berserk")->name = "Berserk";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  if (size > 1 << 20) return 0;
  ReadRecord<ItemBase>(data, size);
  ReadRecord<Item_KX>(data, size);
  return 0;
}
