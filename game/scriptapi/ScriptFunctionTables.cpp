// The engine's game-function tables, the last layer of the call road. A name that neither
// table knows is reported here and the call gives void; the script goes on.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/control/WorldEvent.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"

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

// "Speak" (sound file, [number]): the line plays on the world's speech channel, stopping the
// line before; the number only has to be one.
ScriptArgument Speak(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  if (count < 1 || !call.IsString(0)) {
    game.ScriptError("First argument must be 'String' in function '%s'", name);
    return ScriptArgument();
  }
  if (count >= 2 && !call.IsNum(1)) {
    game.ScriptError("Second argument must be numerical in function '%s'", name);
    return ScriptArgument();
  }
  call.world.PlaySpeech(call.Str(0).CStr());
  return ScriptArgument();
}


// "SetUseState" (id, state): a scene object opens (0) or closes (1) by playing its use
// animation that way; a creature is reported first and then set all the same; any other kind
// keeps its state.
ScriptArgument SetUseState(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  if (count != 2) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  WorldElem* element = call.Obj(0);
  const int type = element->GetType();
  if (type != kElemItem) game.ScriptError("Can not SetUseState() on none-object");
  if (type != kElemItem && type != kElemCreature) return ScriptArgument();
  element->SetUseState(call.Int(1), false);
  game.RelayScriptCall(name, arguments, count, element, 1, 1);
  return ScriptArgument();
}

// "SaveGame" (type, ...): saves the game into the savegame folder of the type (-3 the profile
// folder itself, -1 the working folder, 0 the quick save, 1 to 99 the numbered saves); 1 when
// it saved, 0 when the save was refused or failed.
ScriptArgument SaveGame(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptArgument result;
  result.SetInt(0);
  ScriptCall call(game, name, arguments, count);
  if (count < 1 || !call.IsNum(0) || call.Int(0) < -3 || call.Int(0) == -2 || call.Int(0) > 99) {
    call.InvalidArguments();
    return result;
  }
  result.SetInt(game.SaveGame(call.Int(0), nullptr, -1, nullptr, 0, wString(), 0) ? 1 : 0);
  game.RelayScriptCall(name, arguments, count, nullptr, 1, 1);
  return result;
}

}  // namespace

namespace {

// The rows that live in this file.
const ScriptFunctionEntry kHtoZCore[] = {
    {"Use", script_functions::Use},
    {"LogToFile", script_functions::LogToFile},
    {"SetNumberOfDigits", script_functions::SetNumberOfDigits},
    {"LoadLevel", LoadLevel},
    {"SaveGame", SaveGame},
    {"SetUseState", SetUseState},
    {"Speak", Speak},
};
std::span<const ScriptFunctionEntry> HtoZCore() { return kHtoZCore; }

// The families of each table; a family file adds its list function here, one line each.
const ScriptFunctionFamily kAtoGFamilies[] = {
    script_functions::ObjectLookupRows,
    script_functions::ObjectPropertyRows,
    script_functions::CreatureCombatRows,
    script_functions::CreationFunctions,
    script_functions::ViewFunctions,
    script_functions::GameStateFunctions,
};
const ScriptFunctionFamily kHtoZFamilies[] = {
    HtoZCore,
    script_functions::ObjectLinkFunctions,
    script_functions::PlacementFunctions,
    script_functions::PathFunctions,
    script_functions::AppearanceFunctions,
    script_functions::CreatureLifeFunctions,
};

// One table: its rows in family order, and a map from name to handler built once. A name that
// two families register answers with the first (the later one is a fault the table test shows).
class FunctionTable {
 public:
  explicit FunctionTable(std::span<const ScriptFunctionFamily> families) {
    for (ScriptFunctionFamily family : families)
      for (const ScriptFunctionEntry& entry : family()) {
        rows.push_back(entry);
        byName.emplace(std::string_view(entry.name), entry.handler);
      }
  }
  ScriptArgument Run(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) const {
    const auto found = byName.find(std::string_view(name));
    if (found == byName.end()) return UnknownFunction(game, name, count);
    return found->second(game, name, arguments, count);
  }
  std::vector<ScriptFunctionEntry> rows;

 private:
  std::unordered_map<std::string_view, ScriptFunctionHandler> byName;
};

const FunctionTable& Table(bool atoG) {
  static const FunctionTable atoGTable(kAtoGFamilies);
  static const FunctionTable htoZTable(kHtoZFamilies);
  return atoG ? atoGTable : htoZTable;
}

}  // namespace

std::span<const ScriptFunctionEntry> GameScriptFunctionRows(bool atoG) { return Table(atoG).rows; }

ScriptArgument RunGameScriptFunctionAtoG(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  return Table(true).Run(game, name, arguments, count);
}

ScriptArgument RunGameScriptFunctionHtoZ(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  return Table(false).Run(game, name, arguments, count);
}
