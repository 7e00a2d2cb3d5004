// The engine's script functions for using objects and walls, inventories, keys and the
// use-related values of objects, items, walls and events.

#include <algorithm>
#include <cstdio>

#include "core/Utf8.h"
#include "game/control/GameCtrl.h"
#include "game/data/Inventory.h"
#include "game/data/Item.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/control/WorldCtrl.h"
#include "world/control/WorldEvent.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/objects/WorldElem.h"

namespace script_functions {

// "Use" (user, target): the user uses an object, wall or event in the next world update, as
// the player's use does; a dead creature or one hostile to the user is not used, other
// kinds are not usable at all.
ScriptArgument Use(const ScriptCall& call) {
  WorldElem* user = call.Obj(0);
  WorldElem* target = call.Obj(1);
  if (target->IsCreature() && (target->IsDead() || target->IsHostileTo(user, true))) return ScriptArgument();
  const int16_t kind = target->GetType();
  if (kind != kElemItem && kind != kElemWall && kind != kElemEvent) return ScriptArgument();
  UseEventRecord record = {};
  record.id = target->objectId;
  record.kind = kind;
  record.userId = user->objectId;
  call.game.AddNetEvent(WorldEvent(WorldEvent::kUse, &record, int32_t(sizeof record), 0.0));
  return ScriptArgument();
}

}  // namespace script_functions

namespace item_functions {
namespace {

using Result = ScriptArgument;
constexpr int kMany = ScriptCall::kAnyCount;

void QueueUse(GameCtrl& game, int id, int16_t kind, int userId) {
  UseEventRecord record = {};
  record.id = id;
  record.kind = kind;
  record.userId = userId;
  game.AddNetEvent(WorldEvent(WorldEvent::kUse, &record, int32_t(sizeof record), 0.0));
}

// "UseWall" (user or below 0 for none, wall): an id that names no wall does nothing; a wall
// that is no door passes the use on to the object it belongs to.
Result UseWall(const ScriptCall& call) {
  const int userId = call.Int(0) < 0 ? -1 : call.Obj(0)->objectId;
  const int wallId = call.Int(1);
  VSD_WallIntern* wall = wallId >= 0 ? call.world.GetWallChecked(wallId) : nullptr;
  if (!wall) return Result();
  QueueUse(call.game, wallId, kElemWall, userId);
  auto* carrier = dynamic_cast<WorldElem*>(wall->GetParent());
  if (wall->door == 0 && carrier) QueueUse(call.game, carrier->objectId, int16_t(carrier->GetType()), userId);
  return Result();
}

// "HasKey" (Int! element, key id): 1 when the element carries a key of that id.
Result HasKey(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0))) return Result();
  WorldElem* element = call.Obj(0);
  return ScriptCall::IntResult(element->GetInventory() && element->FindItemByAttribute(call.Int(1)) ? 1 : 0);
}

// "IsInInventory" (Int! element, String! item).
Result IsInInventory(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0) || !call.IsString(1))) return Result();
  Inventory* holder = nullptr;
  return ScriptCall::IntResult(call.Obj(0)->FindInventoryItem(call.Str(1).CStr(), &holder) ? 1 : 0);
}

// "RemoveFromInventory" (Int! element, String! item, [count = 1]): relayed first; the units
// removed (-1 every unit, 0 none and the answer 1).
Result RemoveFromInventory(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0) || !call.IsString(1))) return Result();
  WorldElem* element = call.Obj(0);
  call.Relay(nullptr, 1, 1);
  const int wanted = call.Count() >= 3 ? call.Int(2) : 1;
  if (wanted == 0) return ScriptCall::IntResult(1);
  const String item = call.Str(1);
  int removed = 0;
  Inventory* holder = nullptr;
  // Stack by stack through every inventory the element searches (a creature's equipment too).
  while ((wanted < 0 || removed < wanted) && element->FindInventoryItem(item.CStr(), &holder) && holder) {
    const int n = holder->RemoveItemsByName(item.CStr(), wanted < 0 ? -1 : wanted - removed);
    if (n <= 0) break;
    removed += n;
    element->OnInventoryChanged();
  }
  return ScriptCall::IntResult(removed);
}

// "RemoveQuestItems" (element): the quest units removed; an element without inventory 0.
Result RemoveQuestItems(const ScriptCall& call) {
  Inventory* inventory = call.Obj(0)->GetInventory();
  if (!inventory) return ScriptCall::IntResult(0);
  call.Relay(nullptr, 1, 1);
  return ScriptCall::IntResult(inventory->RemoveQuestItems());
}

// "TransferFromInventory" (Int! source, Int! destination, String! item or "all", [count = 1],
// ...): moves units stack by stack; 0 when at least one unit moved or none was found, 1 when
// every move was refused.
Result TransferFromInventory(const ScriptCall& call) {
  if (!call.Accepts(3, kMany) || call.Refuse(!call.IsInt(0) || !call.IsInt(1) || !call.IsString(2)))
    return Result();
  WorldElem* source = call.Obj(0);
  WorldElem* destination = call.Obj(1);
  if (!destination->GetInventory()) destination->CreateInventory(6);
  const String item = call.Str(2);
  const bool all = item.EqualsNoCase("all");
  if (all && !source->GetInventory()) return ScriptCall::IntResult(0);
  int position = 0, moved = 0;
  // Each pass takes the next stack of the source; a failed move skips it.
  for (int guard = 0; guard < 100000; ++guard) {
    Inventory* holder = nullptr;
    ItemBase* stack = nullptr;
    int units = -1;
    if (all) {
      if (position >= source->GetInventory()->GetCount()) break;
      holder = source->GetInventory();
      stack = holder->GetItem(position);
    } else {
      stack = source->FindInventoryItem(item.CStr(), &holder);
      units = call.Count() >= 4 ? call.Int(3) : 1;
    }
    if (!stack || !holder) return ScriptCall::IntResult(0);
    if (units == 0) break;
    bool failed = false;
    while (stack) {
      const int n = units < 0 ? stack->count : std::min(units, stack->count);
      if (!call.game.TakeItem(stack, holder, destination->GetInventory(), n, false, false)) {
        ++position;
        failed = true;
        break;
      }
      moved += n;
      if (units > 0) units -= n;
      if (units == 0 || all) break;
      stack = source->FindInventoryItem(item.CStr(), &holder);
    }
    if (!all) break;
    (void)failed;
  }
  return ScriptCall::IntResult(moved <= 0 ? 1 : 0);
}

// "ShowInventory" (element): the controller shows nothing for it in this game; relayed.
Result ShowInventory(const ScriptCall& call) {
  if (call.Count() != 1) {
    call.game.ScriptError("Invalid number of arguments in function '%s'", call.Name());
    return Result();
  }
  call.Obj(0);
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "ShowRiddleInventory" (element, String! script, String! text, ...): the element's inventory
// becomes a riddle inventory; relayed.
Result ShowRiddleInventory(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(1) || !call.IsString(2))) return Result();
  WorldElem* element = call.Obj(0);
  if (Inventory* inventory = element->GetInventory()) inventory->SetKind(10);
  String script = call.Str(1);
  GetCurrentScriptName(call.world, script);
  call.Relay(nullptr, 1, 1);
  return Result();
}

// The inventory kinds by name; 0 for any other text.
int InventoryKind(const String& type) {
  static const char* const kNames[] = {"Character", "Monster", "BigChest", "SmallChest", nullptr,
                                       "MainChar",  "Trade",   "Lever",    "none",       "riddle"};
  for (int i = 0; i < 10; ++i)
    if (kNames[i] && type.EqualsNoCase(kNames[i])) return i + 1;
  return 0;
}

// "SetInventoryType" (element, String! type, ...).
Result SetInventoryType(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(1))) return Result();
  if (Inventory* inventory = call.Obj(0)->GetInventory()) inventory->SetKind(InventoryKind(call.Str(1)));
  return Result();
}

// "SaveInventory", "LoadInventory" (element, store 0 to 7, ...): the store takes a copy of the
// inventory (emptied for an element without one), or the inventory a copy of the store.
template <bool save>
Result InventoryStore(const ScriptCall& call) {
  if (!call.Accepts(2, kMany)) return Result();
  Inventory* inventory = call.Obj(0)->GetInventory();
  if (save)
    call.game.SaveInventoryStorage(call.Int(1), inventory);
  else
    call.game.LoadInventoryStorage(call.Int(1), inventory);
  return Result();
}

// "PickUp" (picker, item element): 1 when the picker took the item.
Result PickUp(const ScriptCall& call) {
  WorldElem* picker = call.Obj(0);
  WorldElem* element = call.Obj(1);
  auto* creature = dynamic_cast<CreatureObj*>(picker);
  if (!element->itemRecord || !creature) return ScriptCall::IntResult(0);
  return ScriptCall::IntResult(call.game.PickUpItem(creature, element) ? 1 : 0);
}

// "SetPickUp" (element, flag).
Result SetPickUp(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  element->pickUp = call.Int(1) != 0 ? 1 : 0;
  call.Relay(element, 1, 1);
  return Result();
}

// "SetUseState" (id, state): a scene object opens (0) or closes (1) by playing its use
// animation that way; a creature is reported first and then set all the same; any other kind
// keeps its state.
Result SetUseState(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  const int type = element->GetType();
  if (type != kElemItem) call.game.ScriptError("Can not SetUseState() on none-object");
  if (type != kElemItem && type != kElemCreature) return Result();
  element->SetUseState(call.Int(1), false);
  call.Relay(element, 1, 1);
  return Result();
}

// "SetWallUseState" (Int! wall, [state = 0]): the use state of the object the wall belongs to.
Result SetWallUseState(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0))) return Result();
  auto* carrier = dynamic_cast<WorldElem*>(call.Wall(0)->GetParent());
  if (!carrier) {
    call.game.ScriptError("No item attached to wall in order to get UseState");
    return Result();
  }
  carrier->SetUseState(call.Int(1), false);
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "SetUses" (element, uses).
Result SetUses(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  element->uses = int16_t(call.Int(1));
  call.Relay(element, 1, 1);
  return Result();
}

// "SetAutoAction" (element, String! action, [count], ...).
Result SetAutoAction(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(1))) return Result();
  WorldElem* element = call.Obj(0);
  element->autoAction = call.Str(1);
  if (call.Count() >= 3) element->autoActionCount = call.Int(2);
  return Result();
}

// "SetAcStart" (element, offset): the animation time offset of a scene object.
Result SetAcStart(const ScriptCall& call) {
  if (auto* object = dynamic_cast<ItemObj*>(call.Obj(0))) object->timeOffset = call.Float(1);
  return Result();
}

// The item an item check passes: "Can not %s on none-item-object" for an element that is no
// object, and again when it holds no item (null then).
ItemBase* CheckedItem(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  if (element->GetType() != kElemItem) call.game.ScriptError("Can not %s on none-item-object", call.Name());
  if (!element->itemRecord) call.game.ScriptError("Can not %s on none-item-object", call.Name());
  return element->itemRecord;
}

// "SetItemUses" (element, uses).
Result SetItemUses(const ScriptCall& call) {
  if (ItemBase* item = CheckedItem(call)) item->uses = call.Int(1);
  return Result();
}

// "SetItemOnUse", "SetItemName", "SetItemOnTransfer" (element, String! text); the scripts are
// resolved as script names.
template <String ItemBase::*field, bool script>
Result SetItemText(const ScriptCall& call) {
  if (!call.Accepts(2, 2) || call.Refuse(!call.IsString(1))) return Result();
  ItemBase* item = CheckedItem(call);
  if (!item) return Result();
  String text = call.Str(1);
  if (script) GetCurrentScriptName(call.world, text);
  item->*field = text;
  return Result();
}

// "SetNeedKey" (element, key id): objects only.
Result SetNeedKey(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  auto* object = element->GetType() == kElemItem ? dynamic_cast<ItemObj*>(element) : nullptr;
  if (!object) {
    call.game.Warning("Can not set NeedKey of none item object");
    return Result();
  }
  object->neededKey = int16_t(call.Int(1));
  call.Relay(element, 1, 1);
  return Result();
}

// "SetWallNeedKey" (wall, key id): the wall's key, and its object's too.
Result SetWallNeedKey(const ScriptCall& call) {
  VSD_WallIntern* wall = call.Wall(0);
  wall->needKey = int16_t(call.Int(1));
  if (auto* object = dynamic_cast<ItemObj*>(wall->GetParent())) object->neededKey = int16_t(call.Int(1));
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "SetWallDoor" (wall, door, ...): the door value of the object the wall belongs to (a door
// turned to its other opening direction plays its animation the other way).
Result SetWallDoor(const ScriptCall& call) {
  WorldElemBase* carrier = call.Wall(0)->GetParent();
  if (!carrier) {
    call.game.ScriptError("SetWallDoor(): not a door wall");
    return Result();
  }
  auto* object = carrier->GetType() == kElemItem ? dynamic_cast<ItemObj*>(carrier) : nullptr;
  if (!object) {
    call.game.ScriptError("SetWallDoor(): not a door wall!");
    return Result();
  }
  object->SetDoorMode(call.Int(1));
  return Result();
}

// "SetEventCount" (event, count, ...): the activations left (negative: without end).
Result SetEventCount(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  if (auto* event = element->GetType() == kElemEvent ? dynamic_cast<EventObj*>(element) : nullptr)
    event->remainingActivations = call.Int(1);
  return Result();
}

// "RequestItemUse" (String! item, [String text], ...) and "RequestKeyUse" (keyID, [String
// text], ...): a use request (world event 14) for which the running script waits; it is run
// again from its start when the request is answered, and ended when it is not.
template <bool key>
Result RequestUse(const ScriptCall& call) {
  if (!call.Accepts(1, kMany) || call.Refuse(!key && !call.IsString(0))) return Result();
  UseRequestRecord record = {};
  // Texts longer than their fields are cut.
  if (!key) std::snprintf(record.item, sizeof record.item, "%.254s", call.Str(0).CStr());
  record.keyId = key ? call.Int(0) : -1;
  record.script = call.world.GetCurScript();
  if (call.Count() >= 2 && call.IsString(1))
    std::snprintf(record.text, sizeof record.text, "%.253s", call.Str(1).CStr());
  call.world.CheckReenterAllowed();
  call.game.AddNetEvent(WorldEvent(WorldEvent::kUseRequest, &record, int32_t(sizeof record), 0.0));
  return Result();
}

const ScriptFunctionEntry kRows[] = {
    {"Use", script_functions::Use, 2, 2},
    {"UseWall", UseWall, 2, 2},
    {"HasKey", HasKey, 2, 2},
    {"IsInInventory", IsInInventory, 2, 2},
    {"RemoveFromInventory", RemoveFromInventory, 2, 3},
    {"RemoveQuestItems", RemoveQuestItems, 1, 1},
    {"TransferFromInventory", TransferFromInventory},
    {"ShowInventory", ShowInventory},
    {"ShowRiddleInventory", ShowRiddleInventory, 3, kMany},
    {"SetInventoryType", SetInventoryType, 2, kMany},
    {"SaveInventory", InventoryStore<true>},
    {"LoadInventory", InventoryStore<false>},
    {"PickUp", PickUp, 2, 2},
    {"SetPickUp", SetPickUp, 2, 2},
    {"SetUseState", SetUseState, 2, 2},
    {"SetWallUseState", SetWallUseState, 1, 2},
    {"SetUses", SetUses, 2, 2},
    {"SetAutoAction", SetAutoAction, 2, kMany},
    {"SetAcStart", SetAcStart, 2, 2},
    {"SetItemUses", SetItemUses, 2, 2},
    {"SetItemOnUse", SetItemText<&ItemBase::onItemUse, true>},
    {"SetItemName", SetItemText<&ItemBase::name, false>},
    {"SetItemOnTransfer", SetItemText<&ItemBase::onTransfer, true>},
    {"SetNeedKey", SetNeedKey, 2, 2},
    {"SetWallNeedKey", SetWallNeedKey, 2, 2},
    {"SetWallDoor", SetWallDoor, 2, kMany},
    {"SetEventCount", SetEventCount, 2, kMany},
    {"RequestItemUse", RequestUse<false>},
    {"RequestKeyUse", RequestUse<true>},
};

}  // namespace
}  // namespace item_functions

std::span<const ScriptFunctionEntry> script_functions::ItemUseRows() { return item_functions::kRows; }
