// The level state files: the state of a level the player left or saved, one ".ld" file per
// level in a savegame folder: the format version, the level variables, the world part.
#include "core/Log.h"
#include "game/control/GameCtrl.h"

namespace {
// The compressed-file container's mode of level state files.
constexpr int32_t kLevelStateCompression = 3;
}  // namespace

String GameCtrl::GetLevelStatePath(const String& folder) const {
  const char* path = currentLevelName.CStr();
  const char* name = path;
  for (const char* c = path; *c; ++c)
    if (*c == '\\' || *c == '/') name = c + 1;
  return folder + String(name) + String(".ld");
}

void GameCtrl::SaveLevel(int type) { SaveLevelInto(GetSaveGameDir(type), type); }

bool GameCtrl::SaveLevelInto(const String& folder, int type) {
  WriteLog("Save level");
  const String path = GetLevelStatePath(folder);
  // The state replaces the old file only once it is complete.
  File file;
  if (!file.CreateReplacing(path)) {
    Warning("Level state not saved: '%s'", path.CStr());
    return false;
  }
  try {
    file.WriteVersion(kRecordVersion);
    levelVariables.Save(file);
    world.SaveLevelToSaveGame(file, type != -1, type != -1);
    if (compressSavegames) file.SetCompression(kLevelStateCompression);
    if (!file.Close()) {
      Warning("Level state not saved: '%s'", path.CStr());
      return false;
    }
  } catch (const ErrorMsg& error) {
    // The file was dropped with the old state left in place; the game goes on.
    Warning("Level state not saved: '%s' (%s)", path.CStr(), error.message);
    return false;
  }
  return true;
}

bool GameCtrl::ReadLevelState(File& file) {
  try {
    const uint16_t version = file.GetVersion();
    if (version > kRecordVersion) Error("Unknown level state version %i: '%s'", int(version), file.GetName().CStr());
    if (!levelVariables.Load(file)) Error("Invalid level variables: '%s'", file.GetName().CStr());
    world.LoadLevelFromSaveGame(file, false, true);
    const int32_t left = file.GetCurrentSize() - file.GetPosition();
    if (left != 0) Error("Invalid savegame: %i bytes after the level state (%s)", left, file.GetName().CStr());
    return true;
  } catch (const ErrorMsg& error) {
    Warning("Corrupt file: %s (%s)", file.GetName().CStr(), error.message);
    // The error is logged. Nothing half-read stays: the world holds no element, light or wall
    // of the file and the level variables are empty, so the level can be loaded fresh.
    levelVariables.Clear();
    world.DeleteAllObjects();
    world.ClearLights();
    for (int i = world.walls.GetCount() - 1; i >= 0; --i) world.DelWall(world.walls.GetIdAt(i));
    world.ClearWorldEvents();
    return false;
  }
}

WorldElemGridBase* GameCtrl::RestoreDoNotSaveObject(const char* worldId) {
  const String wanted(worldId ? worldId : "");
  WorldElem* element = nullptr;
  int index = -1;
  for (int i = 0; i < keptDoNotSave.GetCount(); ++i) {
    auto* kept = dynamic_cast<WorldElem*>(keptDoNotSave.GetAt(i));
    if (!kept) continue;
    const bool matches = kept->worldID.IsEmpty() ? wanted.IsEmpty() : kept->worldID.EqualsNoCase(wanted.CStr());
    if (matches) {
      element = kept;
      index = keptDoNotSave.GetIdAt(i);
      break;
    }
  }
  if (!element) {
    Warning("'DoNotSave=1'-object with worldID %s not found", wanted.CStr());
    return nullptr;
  }
  keptDoNotSave.Remove(index);
  element->parentHandle = element->creatorHandle = element->experienceHandle = -1;
  // Registered as a new element: new id, creation time, random tag and clock values, no init.
  world.AddObj(element, 1, false);
  return element;
}
