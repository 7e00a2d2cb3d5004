// The level state reader on any bytes: the input is a ".ld" file (plain or in the compressed
// container), read over a small level of an 8 x 8 cell element grid without a floor, as the
// level change reads it: the version, the level variables, the world part. Whatever it
// restores is cleared again before the next input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/File.h"
#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "game/control/GameCtrl.h"

namespace {

GameCtrl* g_Ctrl = nullptr;
std::string g_InputName;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_Ctrl = fuzz::KeepController([] { return new GameCtrl(); });
  g_InputName = fuzz::OwnFileName("input", ".ld");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  fuzz::WriteFile(g_InputName, data, size);
  GameCtrl& ctrl = *g_Ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  world.ResetElementGrid(8, 8);
  try {
    File file;
    if (file.Open(g_InputName.c_str(), true, File::kDiskAccess, false) && file.ReadVersion()) ctrl.ReadLevelState(file);
  } catch (const ErrorMsg&) {
  }
  // The next input starts from the same empty level.
  world.DeleteAllObjects();
  world.ClearLights();
  for (int i = world.walls.GetCount() - 1; i >= 0; --i) world.DelWall(world.walls.GetIdAt(i));
  world.ClearWorldEvents();
  ctrl.levelVariables.Clear();
  ctrl.SetMainCharacter(nullptr);
  return 0;
}
