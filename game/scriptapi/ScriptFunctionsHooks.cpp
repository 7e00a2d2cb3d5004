// The engine's script functions that replace the script hooks of elements, creatures, events,
// walls and the level: the texts naming the script that runs when the holder is used,
// initialised, damaged, touched, updated, killed or left. A script file name is resolved
// against the calling script's folder; inline script text is stored as written.

#include "core/Utf8.h"
#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/EventObj.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/objects/WorldElem.h"

namespace hook_functions {
namespace {

using Result = ScriptArgument;

// The hook text of the argument: its text, a script file name resolved in place.
String HookText(const ScriptCall& call, int i) {
  String text = call.Str(i);
  GetCurrentScriptName(call.world, text);
  return text;
}

// The element hooks every world element carries.
String WorldElem::*const kElementHooks[] = {&WorldElem::onUse, &WorldElem::onInit, &WorldElem::onDamage};

// "SetOnUse", "SetOnInit", "SetOnDamage" (element, script).
template <int hook, bool relay>
Result SetElementHook(const ScriptCall& call) {
  if (!call.Accepts(2, 2)) return Result();
  WorldElem* element = call.Obj(0);
  element->*kElementHooks[hook] = HookText(call, 1);
  if (relay) call.Relay(element, 1, 1);
  return Result();
}

// "SetOnCollision" (element, script).
Result SetOnCollision(const ScriptCall& call) {
  call.Obj(0)->onCollision = HookText(call, 1);
  return Result();
}

// "SetOnUpdate" (element, String! script): stored as written.
Result SetOnUpdate(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(1))) return Result();
  call.Obj(0)->onUpdate = call.Str(1);
  return Result();
}

// "SetOnKill", "SetOnAction" (creature, script): other kinds are warned about.
template <String CreatureObj::*hook>
Result SetCreatureHook(const ScriptCall& call) {
  if (!call.Accepts(2, 2)) return Result();
  WorldElem* element = call.Obj(0);
  auto* creature = element->IsCreature() ? dynamic_cast<CreatureObj*>(element) : nullptr;
  if (!creature) {
    call.game.Warning("Object '%s' is no creature", WideToUtf8(element->name.CStr()).c_str());
    return Result();
  }
  creature->*hook = HookText(call, 1);
  return Result();
}

// "SetOnActivate" (event, script).
Result SetOnActivate(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  auto* event = element->GetType() == kElemEvent ? dynamic_cast<EventObj*>(element) : nullptr;
  if (!event) {
    call.game.Warning("No event object");
    return Result();
  }
  event->onActivate = HookText(call, 1);
  return Result();
}

// "SetOnHeroDie" (String! script): the level's script for the hero's death, until the next
// level reads its own.
Result SetOnHeroDie(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0))) return Result();
  call.world.onHeroDie = HookText(call, 0);
  return Result();
}

// The wall hooks.
String VSD_WallIntern::*const kWallHooks[] = {&VSD_WallIntern::onUse, &VSD_WallIntern::onFailedUse,
                                              &VSD_WallIntern::onLeave};

// "SetWallOnUse", "SetWallOnFailedUse", "SetWallOnLeave" (wall, script); a wall's use hook is
// also its carrier's when the carrier is a world element.
template <int hook, bool relay>
Result SetWallHook(const ScriptCall& call) {
  if (!call.Accepts(2, 2)) return Result();
  VSD_WallIntern* wall = call.Wall(0);
  const String text = HookText(call, 1);
  wall->*kWallHooks[hook] = text;
  if (hook == 0) {
    auto* carrier = dynamic_cast<WorldElem*>(wall->GetParent());
    if (carrier && carrier->IsWorldElem()) carrier->onUse = text;
  }
  // The relay names elements only; a wall's call goes out without one.
  if (relay) call.Relay(nullptr, 1, 1);
  return Result();
}

// "SetWallOnCollision" (wall, script).
Result SetWallOnCollision(const ScriptCall& call) {
  VSD_WallIntern* wall = call.Wall(0);
  wall->onCollision = HookText(call, 1);
  return Result();
}

const ScriptFunctionEntry kRows[] = {
    {"SetOnUse", SetElementHook<0, true>},
    {"SetOnInit", SetElementHook<1, false>},
    {"SetOnKill", SetCreatureHook<&CreatureObj::onKill>},
    {"SetOnAction", SetCreatureHook<&CreatureObj::onAction>},
    {"SetOnDamage", SetElementHook<2, false>},
    {"SetOnActivate", SetOnActivate, 2, 2},
    {"SetOnCollision", SetOnCollision, 2, 2},
    {"SetOnUpdate", SetOnUpdate, 2, 2},
    {"SetOnHeroDie", SetOnHeroDie, 1, 1},
    {"SetWallOnCollision", SetWallOnCollision, 2, 2},
    {"SetWallOnLeave", SetWallHook<2, false>},
    {"SetWallOnUse", SetWallHook<0, true>},
    {"SetWallOnFailedUse", SetWallHook<1, true>},
};

}  // namespace
}  // namespace hook_functions

std::span<const ScriptFunctionEntry> script_functions::EventHookRows() { return hook_functions::kRows; }
