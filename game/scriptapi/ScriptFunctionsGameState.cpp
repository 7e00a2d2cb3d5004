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

ScriptArgument GetTime(const ScriptCall&) { return Float(GetTimeSinceStart()); }
ScriptArgument GetGameTime(const ScriptCall& call) {
  return Float(call.game.GetWorld().GetGameTime());
}
ScriptArgument GetTimeElapsed(const ScriptCall& call) {
  return Float(call.game.GetWorld().frameTime);
}

// "GetLocalTimeString": the time of day as hours and minutes.
ScriptArgument GetLocalTimeString(const ScriptCall&) {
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
ScriptArgument GetCfgConstant(const ScriptCall& call) {
  const String key = call.Str(0);
  double value = 0.0;
  if (!call.game.GetNamedConstants().Lookup(key.CStr(), value)) {
    call.game.ScriptError("Constant not found %s", key.CStr());
    return Float(0.0);
  }
  return Float(value);
}

// "GetStory" (name): the story's value; -1 after the report for a name that is no story.
ScriptArgument GetStory(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0))) return ScriptArgument();
  const String story = call.Str(0);
  return Int(call.game.GetStoryValue(story.CStr()));
}

ScriptArgument GetNumPlayers(const ScriptCall& call) {
  return Int(call.game.GetMainCharacter() ? 1 : 0);
}

// The level: its name, id, progress id and its size in world units.
ScriptArgument GetLevelName(const ScriptCall& call) { return Text(call.game.GetLevelName()); }
ScriptArgument GetLevelID(const ScriptCall& call) { return Text(call.game.GetWorld().levelID); }
ScriptArgument GetLevelProgressID(const ScriptCall& call) {
  return Int(call.game.GetWorld().levelProgressID);
}
ScriptArgument GetLevelDimensionX(const ScriptCall& call) {
  return Int(int(call.game.GetWorld().W) * int(call.game.GetWorld().tileSizeX));
}
ScriptArgument GetLevelDimensionY(const ScriptCall& call) {
  return Int(int(call.game.GetWorld().H) * int(call.game.GetWorld().tileSizeY));
}

// The game's speed, mode and difficulty.
ScriptArgument GetGameSpeed(const ScriptCall& call) {
  return Float(call.game.GetGameSpeed());
}
ScriptArgument GetGameMode(const ScriptCall& call) {
  return Int(call.game.gameMode);
}
ScriptArgument GetGameDifficulty(const ScriptCall& call) {
  return Int(call.game.GetDifficulty());
}

// "GetMonsterLevel" ([fraction = 0.5]): the level of the area at that fraction of the level's
// monster-level range.
ScriptArgument GetMonsterLevel(const ScriptCall& call) {
  return Int(call.game.GetAreaLevel(call.Count() >= 1 ? call.Float(0) : 0.5f));
}

// "GetMightFromMonsterLevel" ([level = 0]): the balance curve's might there.
ScriptArgument GetMightFromMonsterLevel(const ScriptCall& call) {
  return Float(call.game.GetMightFromMonsterLevel(call.Float(0)));
}

// "GetLanguage" ([which = 0]): 0 the language folder as configured, any other value the folder
// that file paths use.
ScriptArgument GetLanguage(const ScriptCall& call) {
  return Text(call.game.GetWorld().GetLangDir(call.Int(0) == 0 ? 0 : 1));
}

ScriptArgument GetNumberOfDigits(const ScriptCall&) { return Int(g_ScriptNumberOfDigits); }

// "AutoSave": an automatic save at the controller's next chance, unless one is under a minute
// old, the option is off or saving is blocked.
ScriptArgument AutoSave(const ScriptCall& call) {
  call.game.RequestAutoSave(false);
  return ScriptArgument();
}

// "ExitProgram": the program ends after the running frame.
ScriptArgument ExitProgram(const ScriptCall& call) {
  if (StateManager* manager = call.game.GetStateManager()) manager->RequestQuit();
  return ScriptArgument();
}

// "Error" (text, ...): the printed arguments reported as the script's own error; the text is
// never taken as a format.
ScriptArgument Error(const ScriptCall& call) {
  const std::string text = call.Text(0);
  call.game.ScriptError("%s", text.c_str());
  return ScriptArgument();
}

// "FreeUnusedSounds", "FreeUnusedFloorTex", "FreeUnused3dObjs", "FreeUnused3dCreatures",
// "FreeUnusedEffects": what nothing of the level uses goes; on the clients too.
ScriptArgument FreeUnused(const ScriptCall& call) {
  const std::string what = call.Name() + 10;
  if (what == "Sounds")
    call.game.FreeUnusedSounds();
  else if (what == "FloorTex")
    call.game.FreeUnusedFloorTextures();
  else if (what == "3dObjs")
    call.game.FreeUnused3dObjs();
  else if (what == "3dCreatures")
    call.game.FreeUnused3dCreatures();
  else
    call.game.FreeUnusedEffects();
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

const ScriptFunctionEntry kRows[] = {
    {"GetTime", GetTime},
    {"GetGameTime", GetGameTime},
    {"GetTimeElapsed", GetTimeElapsed},
    {"GetLocalTimeString", GetLocalTimeString},
    {"GetCfgConstant", GetCfgConstant, 1, 1},
    {"GetStory", GetStory, 1, 1},
    {"GetNumPlayers", GetNumPlayers, 0, 0},
    {"GetLevelName", GetLevelName},
    {"GetLevelID", GetLevelID},
    {"GetLevelProgressID", GetLevelProgressID},
    {"GetLevelDimensionX", GetLevelDimensionX},
    {"GetLevelDimensionY", GetLevelDimensionY},
    {"GetGameSpeed", GetGameSpeed, 0, 0},
    {"GetGameMode", GetGameMode, 0, 0},
    {"GetGameDifficulty", GetGameDifficulty},
    {"GetMonsterLevel", GetMonsterLevel},
    {"GetMightFromMonsterLevel", GetMightFromMonsterLevel},
    {"GetLanguage", GetLanguage},
    {"GetNumberOfDigits", GetNumberOfDigits, 0, 0},
    {"AutoSave", AutoSave},
    {"ExitProgram", ExitProgram},
    {"Error", Error, 1, -1},
    {"FreeUnusedSounds", FreeUnused},
    {"FreeUnusedFloorTex", FreeUnused},
    {"FreeUnused3dObjs", FreeUnused},
    {"FreeUnused3dCreatures", FreeUnused},
    {"FreeUnusedEffects", FreeUnused},
};

}  // namespace script_functions::game_state

std::span<const ScriptFunctionEntry> script_functions::GameStateFunctions() { return game_state::kRows; }
