// The game-data loaders of the engine settings, the language list and the game constants,
// and the named constants that every configuration reader of the controller may use.

#include "game/control/GameConfig.h"
#include "game/control/GameCtrl.h"
#include "platform/fs/PathResolver.h"

bool GameCtrl::OpenConfigFile(ConfigFileReader& reader, const char* fileName, int flags) {
  if ((flags & kOptional) && !platform::PathExists(fileName)) {
    reader.Clear();
    return false;
  }
  if (!(flags & kKeepIndexKey)) reader.SetIndexKey("desc");
  if (reader.Open(fileName) == 0) return true;
  Warning("Can not load file '%s': %s", fileName, reader.GetErrorText());
  return false;
}

void GameCtrl::LoadConstantsFile() {}
void GameCtrl::LoadConstants(ConfigFileReader*) {}
void GameCtrl::SetupProjection() {}

// The settings of the game configuration that the controller keeps.
void GameCtrl::LoadSettings() {
  int value = 0;
  if (g_GameConfig.GetInt("TestChar", value) == 0) testChar = value;
  double number = 0.0;
  if (g_GameConfig.GetDouble("XFire", number) == 0) xfire = number != 0.0;
  float seconds = 0.0f;
  if (g_GameConfig.GetFloat("GuiInactiveTime", seconds) == 0) guiInactiveTime = seconds;
}

