// The item files of the game controller on one input cut into two files at "\n#--\n" lines:
// an item file, whose entries (the first 32) are read as item definitions with the item-entry
// reader, and a level's item-list file, read into the numbered lists against those
// definitions and then drawn from. Errors of bad entries end that file only.
#include <cstdint>
#include <string>

#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "game/control/GameCtrl.h"

namespace {

constexpr int kMaxEntries = 32;

GameCtrl* g_Ctrl = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_Ctrl = fuzz::KeepController([] { return new GameCtrl(); });
  g_Ctrl->GetNamedConstants().Set("Rare", 0.25);
  g_Ctrl->GetNamedConstants().Set("Big", 1e300);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  fuzz::WriteParts(data, size, {"items.cfg", "lists.cfg"});
  GameCtrl& ctrl = *g_Ctrl;
  ctrl.ClearItemDefs();
  ConfigFileReader& items = ctrl.GetItemEntries();
  ctrl.LinkToConstants(items);
  if (ctrl.OpenConfigFile(items, "items.cfg")) {
    const int count = items.GetEntryCount() < kMaxEntries ? items.GetEntryCount() : kMaxEntries;
    for (int i = 0; i < count; ++i) ctrl.itemDefs.emplace_back(ctrl.NewItem());
    fuzz::ForEachEntry(count, count, [&](int i) { ctrl.ReadItemEntry(&items, ctrl.GetItemDefAt(i), i, true); });
  }
  try {
    ctrl.LoadItemList("lists.cfg");
  } catch (const ErrorMsg&) {
  }
  for (int n = 0; n < ctrl.GetItemListCount(); ++n)
    for (float draw : {0.0f, 0.5f, 0.999f}) ctrl.GetItemList(n)->PickWeighted(draw);
  return 0;
}
