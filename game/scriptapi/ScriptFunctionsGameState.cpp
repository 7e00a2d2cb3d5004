// The engine's script functions of the level and the game as a whole: the clocks, the level's
// name and size, the game's speed, mode and difficulty, monster levels, constants and story
// values, the language folder and the digit count; the automatic save, the program's end, the
// scripts' own errors and the freeing of what nothing uses.

#include <cstdio>
#include <ctime>
#include <string>

#include "core/Time.h"
#include "game/control/GameCtrl.h"
#include "game/control/StateManager.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/control/WorldCtrl.h"

namespace script_functions::game_state {

ScriptArgument Int(int value) {
  ScriptArgument result;
  result.SetInt(value);
  return result;
}
ScriptArgument Float(double value) {
  ScriptArgument result;
  result.SetFloat(float(value));
  return result;
}
ScriptArgument Text(const String& text) {
  ScriptArgument result;
  result.SetString(text.CStr());
  return result;
}
// The rows that take no argument at all report any.
bool NoArguments(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  if (count == 0) return true;
  ScriptCall(game, name, arguments, count).InvalidArguments();
  return false;
}

ScriptArgument GetTime(GameCtrl&, const char*, ScriptArgument*, int) { return Float(GetTimeSinceStart()); }
ScriptArgument GetGameTime(GameCtrl& game, const char*, ScriptArgument*, int) {
  return Float(game.GetWorld().GetGameTime());
}
ScriptArgument GetTimeElapsed(GameCtrl& game, const char*, ScriptArgument*, int) {
  return Float(game.GetWorld().frameTime);
}

// "GetLocalTimeString": the time of day as hours and minutes.
ScriptArgument GetLocalTimeString(GameCtrl&, const char*, ScriptArgument*, int) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[256] = {};
  if (const std::tm* t = std::localtime(&now)) {
    local = *t;
    std::strftime(text, sizeof text, "%H:%M", &local);
  }
  return Text(String(text));
}

// "GetCfgConstant" (name): the named constant; 0 after the report for a name it lacks.
ScriptArgument GetCfgConstant(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  if (count != 1) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  const String key = call.Str(0);
  double value = 0.0;
  if (!game.GetNamedConstants().Lookup(key.CStr(), value)) {
    game.ScriptError("Constant not found %s", key.CStr());
    return Float(0.0);
  }
  return Float(value);
}

// "GetStory" (name): the story's value; -1 after the report for a name that is no story.
ScriptArgument GetStory(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  if (count != 1 || !call.IsString(0)) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  const String story = call.Str(0);
  return Int(game.GetStoryValue(story.CStr()));
}

ScriptArgument GetNumPlayers(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  if (!NoArguments(game, name, arguments, count)) return ScriptArgument();
  return Int(game.GetMainCharacter() ? 1 : 0);
}

// The level: its name, id, progress id and its size in world units.
ScriptArgument GetLevelName(GameCtrl& game, const char*, ScriptArgument*, int) { return Text(game.GetLevelName()); }
ScriptArgument GetLevelID(GameCtrl& game, const char*, ScriptArgument*, int) { return Text(game.GetWorld().levelID); }
ScriptArgument GetLevelProgressID(GameCtrl& game, const char*, ScriptArgument*, int) {
  return Int(game.GetWorld().levelProgressID);
}
ScriptArgument GetLevelDimensionX(GameCtrl& game, const char*, ScriptArgument*, int) {
  return Int(int(game.GetWorld().W) * int(game.GetWorld().tileSizeX));
}
ScriptArgument GetLevelDimensionY(GameCtrl& game, const char*, ScriptArgument*, int) {
  return Int(int(game.GetWorld().H) * int(game.GetWorld().tileSizeY));
}

// The game's speed, mode and difficulty.
ScriptArgument GetGameSpeed(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  if (!NoArguments(game, name, arguments, count)) return ScriptArgument();
  return Float(game.GetGameSpeed());
}
ScriptArgument GetGameMode(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  if (!NoArguments(game, name, arguments, count)) return ScriptArgument();
  return Int(game.gameMode);
}
ScriptArgument GetGameDifficulty(GameCtrl& game, const char*, ScriptArgument*, int) {
  return Int(game.GetDifficulty());
}

// "GetMonsterLevel" ([fraction = 0.5]): the level of the area at that fraction of the level's
// monster-level range.
ScriptArgument GetMonsterLevel(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  return Int(game.GetAreaLevel(count >= 1 ? call.Float(0) : 0.5f));
}

// "GetMightFromMonsterLevel" ([level = 0]): the balance curve's might there.
ScriptArgument GetMightFromMonsterLevel(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  return Float(game.GetMightFromMonsterLevel(call.Float(0)));
}

// "GetLanguage" ([which = 0]): 0 the language folder as configured, any other value the folder
// that file paths use.
ScriptArgument GetLanguage(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  return Text(game.GetWorld().GetLangDir(call.Int(0) == 0 ? 0 : 1));
}

ScriptArgument GetNumberOfDigits(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  if (!NoArguments(game, name, arguments, count)) return ScriptArgument();
  return Int(g_ScriptNumberOfDigits);
}

// "AutoSave": an automatic save at the controller's next chance, unless one is under a minute
// old, the option is off or saving is blocked.
ScriptArgument AutoSave(GameCtrl& game, const char*, ScriptArgument*, int) {
  game.RequestAutoSave(false);
  return ScriptArgument();
}

// "ExitProgram": the program ends after the running frame.
ScriptArgument ExitProgram(GameCtrl& game, const char*, ScriptArgument*, int) {
  if (StateManager* manager = game.GetStateManager()) manager->RequestQuit();
  return ScriptArgument();
}

// "Error" (text, ...): the printed arguments reported as the script's own error; the text is
// never taken as a format.
ScriptArgument Error(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  if (count < 1) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  const std::string text = call.Text(0);
  game.ScriptError("%s", text.c_str());
  return ScriptArgument();
}

// "FreeUnusedSounds", "FreeUnusedFloorTex", "FreeUnused3dObjs", "FreeUnused3dCreatures",
// "FreeUnusedEffects": what nothing of the level uses goes; on the clients too.
ScriptArgument FreeUnused(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  const std::string what = name + 10;
  if (what == "Sounds")
    game.FreeUnusedSounds();
  else if (what == "FloorTex")
    game.FreeUnusedFloorTextures();
  else if (what == "3dObjs")
    game.FreeUnused3dObjs();
  else if (what == "3dCreatures")
    game.FreeUnused3dCreatures();
  else
    game.FreeUnusedEffects();
  game.RelayScriptCall(name, arguments, count, nullptr, 1, 1);
  return ScriptArgument();
}

const ScriptFunctionEntry kRows[] = {
    {"GetTime", GetTime},
    {"GetGameTime", GetGameTime},
    {"GetTimeElapsed", GetTimeElapsed},
    {"GetLocalTimeString", GetLocalTimeString},
    {"GetCfgConstant", GetCfgConstant},
    {"GetStory", GetStory},
    {"GetNumPlayers", GetNumPlayers},
    {"GetLevelName", GetLevelName},
    {"GetLevelID", GetLevelID},
    {"GetLevelProgressID", GetLevelProgressID},
    {"GetLevelDimensionX", GetLevelDimensionX},
    {"GetLevelDimensionY", GetLevelDimensionY},
    {"GetGameSpeed", GetGameSpeed},
    {"GetGameMode", GetGameMode},
    {"GetGameDifficulty", GetGameDifficulty},
    {"GetMonsterLevel", GetMonsterLevel},
    {"GetMightFromMonsterLevel", GetMightFromMonsterLevel},
    {"GetLanguage", GetLanguage},
    {"GetNumberOfDigits", GetNumberOfDigits},
    {"AutoSave", AutoSave},
    {"ExitProgram", ExitProgram},
    {"Error", Error},
    {"FreeUnusedSounds", FreeUnused},
    {"FreeUnusedFloorTex", FreeUnused},
    {"FreeUnused3dObjs", FreeUnused},
    {"FreeUnused3dCreatures", FreeUnused},
    {"FreeUnusedEffects", FreeUnused},
};

}  // namespace script_functions::game_state

std::span<const ScriptFunctionEntry> script_functions::GameStateFunctions() { return game_state::kRows; }
