// The engine's game-function tables, the last layer of the call road. A name that neither
// table knows is reported here and the call gives void; the script goes on.

#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "game/scriptapi/ScriptHostBinding.h"

namespace {

ScriptArgument UnknownFunction(GameCtrl& game, const char* name, int count) {
  game.ScriptError("Unknown function '%s' accepting %i arguments", name, count);
  return ScriptArgument();
}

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
    script_functions::ObjectLinkFunctions,
    script_functions::PlacementFunctions,
    script_functions::PathFunctions,
    script_functions::AppearanceFunctions,
    script_functions::CreatureLifeFunctions,
    script_functions::CreatureAIRows,
    script_functions::EventHookRows,
    script_functions::ScriptControlRows,
    script_functions::GameStateRows,
    script_functions::CameraSoundRows,
    script_functions::ItemUseRows,
};

// One table: its rows in family order, and a map from name to row built once. A name that two
// families register answers with the first (the later one is a fault the table test shows).
class FunctionTable {
 public:
  explicit FunctionTable(std::span<const ScriptFunctionFamily> families) {
    for (ScriptFunctionFamily family : families)
      for (const ScriptFunctionEntry& entry : family()) {
        rows.push_back(entry);
        byName.emplace(std::string_view(entry.name), entry);
      }
  }
  ScriptArgument Run(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) const {
    const auto found = byName.find(std::string_view(name));
    if (found == byName.end()) return UnknownFunction(game, name, count);
    const ScriptFunctionEntry& entry = found->second;
    ScriptCall call(game, name, arguments, count);
    if (!call.Accepts(entry.least, entry.most)) return ScriptArgument();
    return entry.handler(call);
  }
  std::vector<ScriptFunctionEntry> rows;

 private:
  std::unordered_map<std::string_view, ScriptFunctionEntry> byName;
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
