// The creature model file (cfg\3dCreatures.cfg) and the creature entries of a level's
// world-object configuration on one input cut at a "\n#--\n" line: the model file is read as
// at the controller's start and every world-object entry (the first 16) is created through
// the factory, which builds each creature entry's prototype (model scene, cycle set, effect
// slots, variants, inventory, combat settings, bone weights) on first use; errors of bad
// entries end that entry only. The folder holds one small skinned model
// (graphics\models\creature.rtx), a cycle set "hero" on it and a bone weight table
// (bones.txt) for the entries to name.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "game/control/GameCtrl.h"

namespace {

constexpr int kMaxEntries = 16;

GameCtrl* g_Ctrl = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The model file has a fixed name below cfg/ of the folder the target runs in (its own, as
  // tools/fuzz.sh runs it); every input rewrites it.
  std::filesystem::create_directories("cfg");
  std::filesystem::create_directories("graphics/models");
  fuzz::WriteShared("graphics/models/creature.rtx", fuzz::kSmallModel);
  fuzz::WriteShared("cfg/anicycles.cfg",
                    "#hero\ndesc=\"hero\"\nacBored1=\"graphics\\models\\creature.rtx\"\nacBoredEnd1=10\n"
                    "acBored2=\"graphics\\models\\creature.rtx\"\n");
  fuzz::WriteShared("bones.txt", "\"creature_root\" 0.5\n\"creature_head\" 1 ; the head\n");
  // The controller reads the cycle sets just written.
  g_Ctrl = fuzz::KeepController([] { return new GameCtrl(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  fuzz::WriteParts(data, size, {"cfg/3dCreatures.cfg", "objects.cfg"});
  GameCtrl& ctrl = *g_Ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  fuzz::StartObjectLevel(world);
  try {
    ctrl.GetCreatureTable().Clear();
    ctrl.Load3dCreatures();
    ctrl.LoadLevelObjectCfg();
  } catch (const ErrorMsg&) {
    return 0;
  }
  fuzz::ForEachEntry(ctrl.GetWorldObjectReader().GetEntryCount(), kMaxEntries, [&](int entry) {
    const float pos[2] = {150.0f, 250.0f};
    ctrl.CreateWorldObject(entry, true, true, true, true, 1.0f, pos, 0.0f, nullptr, -1);
    ctrl.CreateWorldObject(entry, true, false, true, false, 0.0f, pos, 0.0f, nullptr, -1);
  });
  world.ResetElementGrid(4, 4);
  world.ClearLights();
  return 0;
}
