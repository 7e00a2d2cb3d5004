// The level state files: the state of a level the player left or saved, one ".ld" file per
// level in a savegame folder.
#include "game/control/GameCtrl.h"

String GameCtrl::GetLevelStatePath(const String& folder) const {
  const char* path = currentLevelName.CStr();
  const char* name = path;
  for (const char* c = path; *c; ++c)
    if (*c == '\\' || *c == '/') name = c + 1;
  return folder + String(name) + String(".ld");
}
void GameCtrl::SaveLevel(int) {}
WorldElemGridBase* GameCtrl::RestoreDoNotSaveObject(const char*) { return nullptr; }
bool GameCtrl::ReadLevelState(File&) { return true; }
