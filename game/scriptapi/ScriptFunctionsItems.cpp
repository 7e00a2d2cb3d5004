// The engine's script functions for using objects: "Use".

#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "world/control/WorldEvent.h"
#include "world/objects/WorldElem.h"

namespace script_functions {

// "Use" (user, target): the user uses an object, wall or event in the next world update, as
// the player's use does; a dead creature or one hostile to the user is not used, other
// kinds are not usable at all.
ScriptArgument Use(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  if (count != 2) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  WorldElem* user = call.Obj(0);
  WorldElem* target = call.Obj(1);
  if (target->IsCreature() && (target->IsDead() || target->IsHostileTo(user, true))) return ScriptArgument();
  const int16_t kind = target->GetType();
  if (kind != kElemItem && kind != kElemWall && kind != kElemEvent) return ScriptArgument();
  UseEventRecord record = {};
  record.id = target->objectId;
  record.kind = kind;
  record.userId = user->objectId;
  game.AddNetEvent(WorldEvent(WorldEvent::kUse, &record, int32_t(sizeof record), 0.0));
  return ScriptArgument();
}

}  // namespace script_functions
