// The engine's script functions that read properties of world elements: "GetUseState".

#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "world/objects/ItemObj.h"

namespace script_functions {

// "GetUseState" (id): 0 for an object that is open (or opening), 1 for one that is closed
// (or closing).
ScriptArgument GetUseState(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  if (count != 1) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  auto* item = dynamic_cast<ItemObj*>(call.Obj(0));
  if (!item || item->GetType() != kElemItem) {
    game.ScriptError("Can not GetUseState() on none-object");
    return ScriptArgument();
  }
  ScriptArgument result;
  result.SetInt(item->GetDirection());
  return result;
}

}  // namespace script_functions
