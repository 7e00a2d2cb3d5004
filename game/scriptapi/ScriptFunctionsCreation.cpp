// The engine's script functions that put new things into the level and move items and gold:
// "AddObject", "AddEffect", "AddWall", the inventory functions, "AddGold", "GetGold",
// "ActivateEvent" and "Event".

#include <algorithm>

#include "core/ConfigFileReader.h"
#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"

namespace script_functions::creation {

// "AddObject" (cfgID, x, y, [angle in degrees], [parent], [extra], [configuration lines]): a
// new element of the world-object definition; its id, -1 when the definition made none (an
// effect, a wall).
ScriptArgument AddObject(const ScriptCall& call) {
  if (call.Count() < 3 || !call.IsString(0) || !call.IsNum(1) || !call.IsNum(2) ||
      (call.Count() >= 4 && !call.IsNum(3))) {
    call.game.ScriptError("Invalid arguments for function AddObject(Int id, Float posX, Float posY, Float angle=0)");
    return ScriptArgument();
  }
  WorldElem* parent = call.Count() >= 5 && call.Int(4) >= 0 ? call.Obj(4) : nullptr;
  const float position[2] = {call.Float(1), call.Float(2)};
  const float angle = call.Float(3) * 0.0174533f;
  const String cfgId = call.Str(0);
  // The script's own lines override the definition's keys while the element is made.
  const LinkedConfigLines own(call.game.GetWorldObjectReader(), call.Str(6), "*script*");
  call.game.BeginReplication();
  WorldElemGridBase* made = call.game.GetWorldObjectDef(cfgId.CStr(), nullptr, true, true, true, true, angle, position,
                                                   call.Float(5), parent, -1);
  call.game.EndReplication();
  auto* element = dynamic_cast<WorldElem*>(made);
  if (!element || !element->IsWorldElem()) return ScriptCall::IntResult(-1);
  return ScriptCall::IntResult(element->objectId);
}

// "AddEffect" (effect, x, y, z, [parent = -1], [angle], [extra]): the visual effect at the
// point, attached to the parent; relayed to the clients, which draw it.
ScriptArgument AddEffect(const ScriptCall& call) {
  if (call.Count() < 4) {
    call.game.ScriptError(
        "Invalid arguments for function AddEffect(String id, Float posX, Float posY, Floar posZ, int parentID=-1, "
        "float angle=0)");
    return ScriptArgument();
  }
  WorldElem* parent = nullptr;
  const int parentId = call.Count() >= 5 ? call.Int(4) : -1;
  if (parentId >= 0) {
    // In a network game an element the client does not know (yet) is no error.
    parent = call.world.GetScriptObj(parentId, !call.game.IsMultiplayer());
    if (!parent) return ScriptArgument();
  }
  call.Relay(parent, 0, 0);
  const String effect = call.Str(0);
  call.world.SpawnEffect(effect.CStr(), call.Float(1), call.Float(2), call.Float(3), call.Float(5), parent, 0.0,
                         true);
  return ScriptArgument();
}

// "AddWall" (wall entry, x1, y1, x2, y2, [u1 = 0], [u2 = 1], [own lines], [flags], [parent]):
// a new wall of the wall configuration entry; its id.
ScriptArgument AddWall(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0))) return ScriptArgument();
  const String wallCfg = call.Str(0);
  VSD_WallRecord record;
  record.index = -1;
  const int entry = call.game.FindWallEntryIndex(wallCfg.CStr());
  if (entry < 0)
    call.game.ScriptError("AddWall(): Wall '%s' not found", wallCfg.CStr());
  else
    record.index = int16_t(entry);
  auto coordinate = [&](int i) { return int16_t(std::clamp(call.Float(i), -32768.0f, 32767.0f)); };
  record.x1 = coordinate(1);
  record.y1 = coordinate(2);
  record.x2 = coordinate(3);
  record.y2 = coordinate(4);
  record.u1 = call.Count() >= 6 ? call.Float(5) : 0.0f;
  record.u2 = call.Count() >= 7 ? call.Float(6) : 1.0f;
  record.cfgText = call.Str(7);
  const bool withParent = call.Count() >= 10 && call.Int(9) >= 0;
  const int id = withParent ? call.world.CreateWall(record, 0, 0, 0) : call.world.CreateWall(record, call.Int(8), 1, 1);
  if (withParent) {
    WorldElem* parent = call.Obj(9);
    auto* item = dynamic_cast<ItemObj*>(parent);
    if (!item || parent->GetType() != kElemItem)
      call.game.ScriptError("Walls are only addable to meshobjects %s", call.Name());
    else
      item->AddWallChild(call.world.GetWallChecked(id), call.Float(1), call.Float(2), call.Float(3), call.Float(4));
  }
  if (call.world.GetWallChecked(id)) call.world.CreateWallMesh(id);
  return ScriptCall::IntResult(id);
}

}  // namespace script_functions::creation

namespace script_functions {

bool AddItemsToInventory(GameCtrl& game, const ScriptCall& call, bool keepObjectReferences) {
  const int count = call.Count();
  if (count < 2 || !call.IsInt(0) || !call.IsString(1)) {
    call.InvalidArguments();
    return false;
  }
  WorldElem* element = call.Obj(0);
  const String itemName = call.Str(1);
  int pieces = count >= 3 ? call.Int(2) : 1;
  const int position = call.Int(3);
  auto* creature = dynamic_cast<CreatureObj*>(element);
  const bool player = creature && creature->IsPlayer();
  while (pieces > 0) {
    ItemBase* item = game.GetItemDef(itemName.CStr(), false) ? game.CreateItemByName(itemName, false) : nullptr;
    if (!item) {
      game.ScriptError("Item to add to inventory not found '%s'", itemName.CStr());
      return false;
    }
    if (count >= 6) item->riddleSlot = uint8_t(call.Index(5));
    const int n = std::min(pieces, std::max(item->maxStack, 1));
    item->count = n;
    if (!element->GetInventory()) element->CreateInventory(-1);
    bool added;
    if (keepObjectReferences) {
      // Adding an item may run item scripts, which use the object references of this script.
      game.SaveObjScriptVariables();
      struct Restore {
        GameCtrl& game;
        ~Restore() { game.RestoreObjScriptVariables(); }
      } restore{game};
      added = element->AddToInventory(item, position) >= 0;
    } else {
      added = element->AddToInventory(item, position) >= 0;
    }
    if (!added) {
      // The drop runs the transfer scripts, which keep the references themselves.
      game.DropItem(item, element->GetInventory(), element, 0.0f, 0.0f, 0.5f);
      DeleteItem(item);
      if (player) call.world.ShowMessage(1.5f, u"InvFull");
    }
    pieces -= n;
  }
  return true;
}

}  // namespace script_functions

namespace script_functions::creation {

// "AddToInventory" (id, item, [count = 1], [position], [new mark = 1], [riddle], [-], [notify]).
ScriptArgument AddToInventory(const ScriptCall& call) {
  AddItemsToInventory(call.game, call, true);
  return ScriptArgument();
}

// "DropFromInventory" (source, target, item or "all"): the item leaves the source's inventory
// and lies on the ground at the target; the drop's answer, -1 when there is nothing to drop.
ScriptArgument DropFromInventory(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0) || !call.IsInt(1) || !call.IsString(2))) return ScriptArgument();
  WorldElem* source = call.Obj(0);
  WorldElem* target = call.Obj(1);
  Inventory* inventory = source->GetInventory();
  if (!inventory) return ScriptCall::IntResult(-1);
  const String wanted = call.Str(2);
  const bool all = wanted.EqualsNoCase("all");
  int dropped = -1;
  // Each round takes one entry away, so the inventory's size bounds the rounds.
  for (int round = inventory->GetCount(); round >= 0; --round) {
    const int at = all ? (inventory->GetCount() > 0 ? 0 : -1) : inventory->FindItemByName(wanted.CStr());
    ItemBase* item = at >= 0 ? inventory->GetItem(at) : nullptr;
    if (!item) return ScriptCall::IntResult(all ? dropped : -1);
    ItemBase* copy = call.game.NewItem();
    item->CopyTo(*copy);
    if (!all) copy->count = 1;
    source->RemoveItemAt(at, all ? -1 : 1, true);
    dropped = call.game.DropItem(copy, inventory, target, 0.0f, 0.0f, 0.5f);
    DeleteItem(copy);
    if (!all || dropped == 0) break;
  }
  return ScriptCall::IntResult(dropped);
}

// "EmptyInventory" (id, [all = 0]): the element's inventory is emptied; with all a creature's
// equipment too.
ScriptArgument EmptyInventory(const ScriptCall& call) {
  if (call.Count() < 1) {
    call.game.ScriptError("Invalid number of arguments in function '%s'", call.Name());
    return ScriptArgument();
  }
  WorldElem* element = call.Obj(0);
  if (Inventory* inventory = element->GetInventory()) inventory->Clear(true);
  auto* creature = dynamic_cast<CreatureObj*>(element);
  if (creature && creature->GetType() == kElemCreature && call.Int(1) != 0)
    for (int slot = 0; slot < CreatureObj::kEquipmentSlotCount; ++slot)
      if (Inventory* equipment = creature->GetEquipmentInventory(slot)) equipment->Clear(true);
  element->OnInventoryChanged();
  return ScriptArgument();
}

// "DropInventory" (id, [radius = 20], [start angle]): every item on the ground around it.
ScriptArgument DropInventory(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  element->DropInventory(call.Count() >= 2 ? call.Float(1) : 20.0f, call.Float(2));
  return ScriptArgument();
}

// "GetNumberOfItemsInInventory" (id): the entries of its inventory, 0 without one.
ScriptArgument GetNumberOfItemsInInventory(const ScriptCall& call) {
  const Inventory* inventory = call.Obj(0)->GetInventory();
  return ScriptCall::IntResult(inventory ? inventory->GetCount() : 0);
}

// "GetAllItemsInInventory" (id): the names of what it carries into sTmp; their count.
ScriptArgument GetAllItemsInInventory(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0))) return ScriptArgument();
  return ScriptCall::IntResult(call.game.CollectInventoryItemNames(call.Obj(0)));
}

// "AddGold" (id, amount): gold coins in (a negative amount takes them out).
ScriptArgument AddGold(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  const int amount = call.Int(1);
  element->AddGold(amount);
  if (element->IsPlayer()) call.game.OnScriptAddGold(element->objectId, amount);
  return ScriptArgument();
}

// "GetGold" (id): the gold it carries.
ScriptArgument GetGold(const ScriptCall& call) {
  return ScriptCall::IntResult(call.Obj(0)->GetGold());
}

// "ActivateEvent" (event, [activator]): the event element fires as when it is entered.
ScriptArgument ActivateEvent(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  WorldElem* activator = call.Count() >= 2 && call.Int(1) >= 0 ? call.Obj(1) : nullptr;
  auto* event = dynamic_cast<EventObj*>(element);
  if (!event || element->GetType() != kElemEvent) {
    call.game.Warning("No event object specified in function %s", call.Name());
    return ScriptArgument();
  }
  event->Activate(activator, -1, call.world.GetGameTime());
  return ScriptArgument();
}

// "Event" ("CallScript", delay, script): the script text runs as an inline script once the
// delay has passed. Another kind is no function of this table.
ScriptArgument Event(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0))) return ScriptArgument();
  if (!call.Str(0).EqualsNoCase("CallScript")) {
    call.game.ScriptError("Unknown function '%s' accepting %i arguments", call.Name(), call.Count());
    return ScriptArgument();
  }
  if (call.Count() < 3 || !call.IsString(2)) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  String script = call.Str(2);
  String label = GetCurrentScriptName(call.world, script);
  const float delay = call.Float(1);
  // The caller's identifier is left empty: the script runs as the level's.
  call.world.RunInlineScript(script.CStr(), nullptr, delay, 0, label.CStr(), 255, -2);
  return ScriptArgument();
}

const ScriptFunctionEntry kRows[] = {
    {"AddObject", AddObject},
    {"AddEffect", AddEffect},
    {"AddWall", AddWall, 5, -1},
    {"AddToInventory", AddToInventory},
    {"DropFromInventory", DropFromInventory, 3, 3},
    {"EmptyInventory", EmptyInventory},
    {"DropInventory", DropInventory, 1, -1},
    {"GetNumberOfItemsInInventory", GetNumberOfItemsInInventory, 1, -1},
    {"GetAllItemsInInventory", GetAllItemsInInventory, 1, 1},
    {"AddGold", AddGold, 2, 2},
    {"GetGold", GetGold, 1, 1},
    {"ActivateEvent", ActivateEvent, 1, -1},
    {"Event", Event, 2, -1},
};

}  // namespace script_functions::creation

std::span<const ScriptFunctionEntry> script_functions::CreationFunctions() { return creation::kRows; }
