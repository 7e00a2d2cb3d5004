// The item files of the game controller on one input cut into two files at "\n#--\n" lines:
// an item file, whose entries (the first 32) are read as item definitions with the item-entry
// reader, and a level's item-list file, read into the numbered lists against those
// definitions and then drawn from. Errors of bad entries end that file only.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "game/control/GameCtrl.h"

namespace {

constexpr int kMaxEntries = 32;

std::unique_ptr<GameCtrl> g_Ctrl;

void DeleteController() { g_Ctrl.reset(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_LogTimeSuffix = false;
  // The controller reads the animation cycles when it is made.
  std::filesystem::create_directories("cfg");
  if (!std::filesystem::exists("cfg/anicycles.cfg")) fuzz::WriteShared("cfg/anicycles.cfg", "");
  g_Ctrl = std::make_unique<GameCtrl>();
  g_Ctrl->GetNamedConstants().Set("Rare", 0.25);
  g_Ctrl->GetNamedConstants().Set("Big", 1e300);
  std::atexit(DeleteController);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  ResetErrorState(0);
  const auto parts = fuzz::SplitParts(data, size, 2);
  auto write = [](const char* name, const std::string& text) {
    fuzz::WriteFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  };
  write("items.cfg", parts[0]);
  write("lists.cfg", parts.size() > 1 ? parts[1] : "");
  GameCtrl& ctrl = *g_Ctrl;
  ctrl.ClearItemDefs();
  ConfigFileReader& items = ctrl.GetItemEntries();
  ctrl.LinkToConstants(items);
  if (ctrl.OpenConfigFile(items, "items.cfg")) {
    const int count = items.GetEntryCount() < kMaxEntries ? items.GetEntryCount() : kMaxEntries;
    for (int i = 0; i < count; ++i) ctrl.itemDefs.emplace_back(ctrl.NewItem());
    for (int i = 0; i < count; ++i) {
      try {
        ctrl.ReadItemEntry(&items, ctrl.GetItemDefAt(i), i, true);
      } catch (const ErrorMsg&) {
      }
    }
  }
  try {
    ctrl.LoadItemList("lists.cfg");
  } catch (const ErrorMsg&) {
  }
  for (int n = 0; n < ctrl.GetItemListCount(); ++n)
    for (float draw : {0.0f, 0.5f, 0.999f}) ctrl.GetItemList(n)->PickWeighted(draw);
  return 0;
}
