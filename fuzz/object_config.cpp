// The object configuration readers of the game controller on one input cut into three files
// at "\n#--\n" lines: the 3D object file (cfg\3dobjs.cfg), a level's world-object
// configuration and its wall configuration. Every world-object entry (the first 16) is then
// created through the factory, with its children, lights, events and effects; errors of bad
// entries end that entry only. The folder holds one small model (graphics\models\object.rtx).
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
  // The model that the seeds' 3D objects name. The 3D object file has a fixed name below cfg/
  // of the folder the target runs in (its own, as tools/fuzz.sh runs it); every input rewrites it.
  std::filesystem::create_directories("graphics/models");
  fuzz::WriteShared("graphics/models/object.rtx", fuzz::kSmallModel);
  g_Ctrl = fuzz::KeepController([] { return new GameCtrl(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  fuzz::WriteParts(data, size, {"cfg/3dobjs.cfg", "objects.cfg", "walls.cfg"});
  GameCtrl& ctrl = *g_Ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  fuzz::StartObjectLevel(world);
  world.tileW = world.tileH = 100.0f;
  world.wallCfgFiles.Clear();
  world.wallCfgFiles.Add("walls.cfg");
  try {
    ctrl.GetObjectTable().Clear();
    ctrl.Load3dObjects();
    ctrl.LoadLevelObjectCfg();
    ctrl.LoadLevelWallCfg();
  } catch (const ErrorMsg&) {
    return 0;
  }
  fuzz::ForEachEntry(ctrl.GetWorldObjectReader().GetEntryCount(), kMaxEntries, [&](int entry) {
    const float pos[2] = {150.0f, 250.0f};
    ctrl.CreateWorldObject(entry, true, true, true, true, 0.25f, pos, 5.0f, nullptr, -1);
    ctrl.CreateWorldObject(entry, true, false, true, false, 0.0f, nullptr, 0.0f, nullptr, -1);
  });
  fuzz::ForEachEntry(ctrl.GetObjectTable().GetEntryCount(), kMaxEntries,
                     [&](int entry) { ctrl.Read3dObjectEntry(entry, false); });
  world.ResetElementGrid(4, 4);
  world.ClearLights();
  // The walls that items put up (wall boxes, wall children) stay in the level's wall list when
  // the items go; the next input starts without them.
  world.walls.Clear();
  return 0;
}
