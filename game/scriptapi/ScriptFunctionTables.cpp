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

// "EnablePostRenderEffect", "DisablePostRenderEffect" (name): adds or drops a reference to the
// level's post-render effect of that shader entry; relayed to the clients.
ScriptArgument SwitchPostRenderEffect(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  if (count != 1 || !call.IsString(0)) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  const String shader = call.Str(0);
  if (name[0] == 'E')
    call.world.EnablePostRenderEffect(shader.CStr());
  else
    call.world.DisablePostRenderEffect(shader.CStr());
  game.RelayScriptCall(name, arguments, count, nullptr, 1, 1);
  return ScriptArgument();
}

// "SetPos" (id, x, y, [put on ground = 1]): moves the element; unless told not to, its ground
// height is found again at the new place.
ScriptArgument SetPos(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  if (count < 3 || count > 4 || !call.IsNum(0) || !call.IsNum(1) || !call.IsNum(2) || (count == 4 && !call.IsNum(3))) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  WorldElem* element = call.Obj(0);
  if (count < 4 || call.Int(3) != 0) element->InvalidateGround();
  element->SetPos(call.Float(1), call.Float(2));
  return ScriptArgument();
}

// "RemoveObject" (id): deletes the element with its children.
ScriptArgument RemoveObject(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  if (count != 1 || !call.IsNum(0)) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  call.world.DelObj(call.Obj(0)->objectId, true);
  return ScriptArgument();
}

// "SetObjectAni" (id, [from, to, [time = 0]]): the mesh animation's range and its current time,
// measured from the range start; with only the id nothing changes, but the call is relayed.
ScriptArgument SetObjectAni(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  if (count != 1 && count != 3 && count != 4) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  WorldElem* element = call.Obj(0);
  if (element->GetType() != kElemItem) game.ScriptError("Can not SetObjectAnimation() on none-object");
  auto* item = dynamic_cast<ItemObj*>(element);
  if (count >= 3 && item) {
    const float from = call.Float(1), to = call.Float(2);
    item->SetObjectAni(from, to, std::min(from, to) + call.Float(3));
  }
  game.RelayScriptCall(name, arguments, count, element, 0, 1);
  return ScriptArgument();
}

// "SetDieCycle" (creature id, die cycle 1 to 4): which of its death cycles the creature plays.
ScriptArgument SetDieCycle(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  if (count != 2) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  if (auto* creature = dynamic_cast<CreatureObj*>(call.Obj(0)))
    creature->dieCycleIndex = uint8_t(std::clamp(call.Int(1) - 1, 0, 3));
  return ScriptArgument();
}

// "Shoot" (shooter id, action, target x, target y, ...): the shooter fires the action's first
// shot at the point as a creature's action fires its shots (the controller's shot notice and
// the shot's "CallScript" included); 1 after a shot, 0 when the action has none.
ScriptArgument Shoot(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptArgument result;
  result.SetInt(0);
  ScriptCall call(game, name, arguments, count);
  if (count < 4 || !call.IsNum(0) || !call.IsString(1) || !call.IsNum(2) || !call.IsNum(3)) {
    call.InvalidArguments();
    return result;
  }
  const String action = call.Str(1);
  ActionEntry* entry = call.world.GetActionEntry(action, false);
  if (!entry) {
    game.ScriptError("Action entry '%s' not found", action.CStr());
    return result;
  }
  if (entry->shots.GetCount() == 0) return result;
  WorldElem* shooter = call.Obj(0);
  if (!shooter) return result;
  const Vec2 target{call.Float(2), call.Float(3)};
  CreatureObj::Shoot(*entry->shots.GetAt(0), shooter, nullptr, &target);
  game.RelayScriptCall(name, arguments, count, shooter, 0, 0);
  result.SetInt(1);
  return result;
}


}  // namespace

namespace {

// The rows that live in this file.
const ScriptFunctionEntry kAtoGCore[] = {
    {"DisablePostRenderEffect", SwitchPostRenderEffect},
    {"EnablePostRenderEffect", SwitchPostRenderEffect},
};
const ScriptFunctionEntry kHtoZCore[] = {
    {"SetMovePath", script_functions::SetMovePath},
    {"SetPathMoveSpd", script_functions::SetPathMoveSpd},
    {"SetPathLoop", script_functions::SetPathLoop},
    {"SetPathOrigin", script_functions::SetPathOrigin},
    {"SetPathGotoTime", script_functions::SetPathGotoTime},
    {"SetPathTime", script_functions::SetPathTime},
    {"SetPathInterpolation", script_functions::SetPathInterpolation},
    {"SetRotateWithPath", script_functions::SetRotateWithPath},
    {"RemoveObject", RemoveObject},
    {"SetPos", SetPos},
    {"SetObjectAni", SetObjectAni},
    {"SetDieCycle", SetDieCycle},
    {"Shoot", Shoot},
};
std::span<const ScriptFunctionEntry> AtoGCore() { return kAtoGCore; }
std::span<const ScriptFunctionEntry> HtoZCore() { return kHtoZCore; }

// The families of each table; a family file adds its list function here, one line each.
const ScriptFunctionFamily kAtoGFamilies[] = {
    AtoGCore,
    script_functions::ObjectLookupRows,
    script_functions::ObjectPropertyRows,
    script_functions::CreatureCombatRows,
};
const ScriptFunctionFamily kHtoZFamilies[] = {
    HtoZCore,
    script_functions::CreatureAIRows,
    script_functions::EventHookRows,
    script_functions::ScriptControlRows,
    script_functions::GameStateRows,
    script_functions::CameraSoundRows,
    script_functions::ItemUseRows,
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
