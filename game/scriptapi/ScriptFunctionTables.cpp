// The engine's game-function tables, the last layer of the call road. A name that neither
// table knows is reported here and the call gives void; the script goes on.

#include <cstring>

#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/control/WorldEvent.h"

namespace {

ScriptArgument UnknownFunction(GameCtrl& game, const char* name, int count) {
  game.ScriptError("Unknown function '%s' accepting %i arguments", name, count);
  return ScriptArgument();
}

// "LoadLevel" (level, [start name or number]): queues the change to the level for the next
// world update; 0 in a network game, which changes levels for all its players.
ScriptArgument LoadLevel(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptArgument result;
  result.SetInt(0);
  if (game.IsMultiplayer()) return result;
  ScriptCall call(game, name, arguments, count);
  if (count < 1 || !call.IsString(0)) {
    call.InvalidArguments();
    return result;
  }
  LevelChangeRecord record = {};
  std::strncpy(record.file, call.Str(0).CStr(), sizeof record.file - 1);
  record.value = 0;
  if (count >= 2 && call.IsString(1)) {
    std::strncpy(record.entry, call.Str(1).CStr(), sizeof record.entry - 1);
    record.value = -1;
  } else if (count >= 2) {
    record.value = call.Int(1);
  }
  game.AddNetEvent(WorldEvent(WorldEvent::kLevelChange, &record, int32_t(sizeof record), 0.0));
  result.SetInt(1);
  return result;
}

}  // namespace

ScriptArgument RunGameScriptFunctionAtoG(GameCtrl& game, const char* name, ScriptArgument*, int count) {
  return UnknownFunction(game, name, count);
}

ScriptArgument RunGameScriptFunctionHtoZ(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  if (std::strcmp(name, "LoadLevel") == 0) return LoadLevel(game, name, arguments, count);
  return UnknownFunction(game, name, count);
}
