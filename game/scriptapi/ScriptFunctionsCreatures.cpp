// The engine's script functions that read and steer creatures: "GetHealth".

#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "world/creatures/CreatureObj.h"

namespace script_functions {

// "GetHealth" (id): the creature's health points.
ScriptArgument GetHealth(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  if (count != 1) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  auto* creature = dynamic_cast<CreatureObj*>(call.Obj(0));
  if (!creature || !creature->IsCreature()) {
    game.Warning("Can not get health points of none creature");
    return ScriptArgument();
  }
  ScriptArgument result;
  result.SetFloat(creature->GetHealth());
  return result;
}

}  // namespace script_functions
