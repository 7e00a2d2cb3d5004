// The engine's script functions that test ids, find elements at a point, check lines of sight
// and the screen, remove elements, walls and lights, name and link elements and keep the
// script values of elements and walls.

#include <cmath>

#include "game/control/GameCtrl.h"
#include "game/data/Item.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/VSD_WallIntern.h"

namespace script_functions {

namespace {

// "IsValidObject" (id), "IsValidWall" (id): whether the id names one; never a report.
ScriptArgument IsValidObject(const ScriptCall& call) {
  const int id = call.Int(0);
  return ScriptCall::IntResult(call.Name()[7] == 'W' ? call.world.IsWall(id) : call.world.IsObj(id));
}

// "IsValidWorldID" (world ID): whether an element carries it ("Hero" names the main character).
ScriptArgument IsValidWorldID(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0))) return ScriptArgument();
  return ScriptCall::IntResult(call.world.FindObjByWorldID(call.Str(0).CStr()) != nullptr);
}

// "IsCreature" (id, ...): the id must be an Int.
ScriptArgument IsCreature(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0))) return ScriptArgument();
  return ScriptCall::IntResult(call.Obj(0)->GetType() == kElemCreature);
}

ScriptArgument IsProjectile(const ScriptCall& call) {
  return ScriptCall::IntResult(call.Obj(0)->GetType() == kElemProjectile);
}

// "IsEnemy" (id, other, ...): whether the first is hostile to the second, asked both ways.
ScriptArgument IsEnemy(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  WorldElem* other = call.Obj(1);
  return ScriptCall::IntResult(element->IsHostileTo(other, true));
}

// "IsInObject" (x, y, [radius = 0], ...): the first active, solid element that is no dead
// creature and holds the point; its id (or -1) goes into objList[0].
ScriptArgument IsInObject(const ScriptCall& call) {
  const float radius = call.Count() >= 3 ? call.Float(2) : 0.0f;
  const int found = call.world.FindObjectAtPoint(radius, false, true, nullptr, call.Float(0), call.Float(1));
  call.world.GetObjList()[0] = found;
  return ScriptCall::IntResult(found >= 0);
}

// "IsLineClearBetweenObjs" (id, other, [flags = -1], ...): whether nothing the flags select
// lies on the line between the two.
ScriptArgument IsLineClearBetweenObjs(const ScriptCall& call) {
  WorldElem* a = call.Obj(0);
  WorldElem* b = call.Obj(1);
  const int flags = call.Count() >= 3 ? call.Int(2) : -1;
  const Vec2 p = a->GetPos(), q = b->GetPos();
  // The trace answers 1 when it reaches the end without a hit.
  return ScriptCall::IntResult(call.world.TraceLine(a, nullptr, flags, 0, b, -1, -9e9f, p.x, p.y, q.x, q.y) != 0);
}

// "IsObjectOnScreen" (id, ...): within its visibility size of the view and in the view frustum.
ScriptArgument IsObjectOnScreen(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  const Vec2 p = element->GetPos();
  const bool near = call.world.GetDistanceOutsideView(p.x, p.y) <= element->vsize;
  return ScriptCall::IntResult(near && element->IsMeshOnScreen());
}

// "IsPositionWithinActiveArea" (x, y, [range = 0], ...).
ScriptArgument IsPositionWithinActiveArea(const ScriptCall& call) {
  return ScriptCall::IntResult(call.game.IsWithinRange(call.Float(0), call.Float(1), call.Float(2)));
}

// "Vect2Angle" (x, y): atan2(y, x) in radians.
ScriptArgument Vect2Angle(const ScriptCall& call) {
  return ScriptCall::FloatResult(std::atan2(double(call.Float(1)), double(call.Float(0))));
}

// "RemoveObject" (id): deletes the element with its children.
ScriptArgument RemoveObject(const ScriptCall& call) {
  call.world.DelObj(call.Obj(0)->objectId, true);
  return ScriptArgument();
}

// "RemoveChildren" (id): removes every child and gives how many there were; (id, config name,
// ...): deletes the children of that configuration id (any case) and gives how many; a second
// argument that is no text changes nothing and gives 0.
ScriptArgument RemoveChildren(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  if (call.Count() == 1) {
    const int children = WorldElem::PurgeChildren(element);
    element->DeleteChildren(false);
    return ScriptCall::IntResult(children);
  }
  if (!call.IsString(1)) return ScriptCall::IntResult(0);
  const String wanted = call.Str(1);
  int deleted = 0;
  // Each deletion changes the child list, so the scan starts again until a pass deletes none.
  for (bool again = true; again;) {
    again = false;
    for (int i = 0; i < element->children.GetCount(); ++i) {
      WorldElemGridBase* child = element->children.GetAt(i)->Get();
      if (!child || !child->IsElement()) continue;
      WorldElemBase* base = child->AsElementBase();
      if (!base || !base->cfgID.EqualsNoCase(wanted) || !child->IsWorldElem()) continue;
      call.world.DelObj(child->objectId, true);
      ++deleted;
      again = true;
      break;
    }
  }
  return ScriptCall::IntResult(deleted);
}

ScriptArgument RemoveLight(const ScriptCall& call) {
  call.Light(0);
  call.world.DelLight(call.Int(0));
  return ScriptArgument();
}

// "RemoveWall" (id): the light the wall affected is recomputed, then the wall goes.
ScriptArgument RemoveWall(const ScriptCall& call) {
  call.Wall(0);
  call.world.UpdateWallLight(call.Int(0));
  call.world.DelWall(call.Int(0));
  return ScriptArgument();
}

// "SetName" (id, name): the display name; an object's item is renamed with it.
ScriptArgument SetName(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  const String text = call.Str(1);
  element->SetName(wString(text.CStr()));
  if (element->GetType() == kElemItem && element->itemRecord) element->itemRecord->name = text;
  return ScriptArgument();
}

// "SetWorldID", "SetInfoText" (id, text); "SetWallWorldID" (wall id, text).
ScriptArgument SetWorldID(const ScriptCall& call) {
  call.Obj(0)->worldID = call.Str(1);
  return ScriptArgument();
}

ScriptArgument SetWallWorldID(const ScriptCall& call) {
  call.Wall(0)->worldID = call.Str(1);
  return ScriptArgument();
}

ScriptArgument SetInfoText(const ScriptCall& call) {
  call.Obj(0)->infoTxt = call.Str(1);
  return ScriptArgument();
}

ScriptArgument SetParty(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  element->SetParty(call.Int(1));
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

// "SetParent" (child, parent): attaches the child; a parent id below 0 detaches it.
ScriptArgument SetParent(const ScriptCall& call) {
  WorldElem* child = call.Obj(0);
  if (call.Int(1) >= 0) {
    WorldElem::AttachChild(call.Obj(1), child);
  } else if (child->GetParent()) {
    WorldElem::DetachFromParent(child);
  }
  return ScriptArgument();
}

// "SetWallParent" (wall, object): the wall moves and turns with the object from now on; an id
// below 0 takes it from its object.
ScriptArgument SetWallParent(const ScriptCall& call) {
  VSD_WallIntern* wall = call.Wall(0);
  if (call.Int(1) < 0) {
    if (auto* owner = dynamic_cast<ItemObj*>(wall->GetParent()); owner && owner->GetType() == kElemItem)
      owner->RemoveWallChild(wall);
    return ScriptArgument();
  }
  auto* item = dynamic_cast<ItemObj*>(call.Obj(1));
  if (!item || item->GetType() != kElemItem) {
    call.game.ScriptError("walls can only be parented to mesh objects");
    return ScriptArgument();
  }
  item->AddWallChild(wall, wall->start.x, wall->start.y, wall->end.x, wall->end.y);
  return ScriptArgument();
}

// "SetCreator" (id, creator): an id of 0 or below clears the creator.
ScriptArgument SetCreator(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  element->SetCreator(call.Int(1) > 0 ? call.Obj(1) : nullptr);
  return ScriptArgument();
}

// "SetSummonedBy" (id, summoner): the creature counts among the summoner's summoned creatures;
// the number the summoner has then.
ScriptArgument SetSummonedBy(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  auto* summoner = dynamic_cast<CreatureObj*>(call.Obj(1));
  if (!summoner || !summoner->IsCreature()) {
    call.game.Warning("Can not SetSummonedBy on none creature");
    return ScriptArgument();
  }
  auto* creature = dynamic_cast<CreatureObj*>(element);
  // Only a creature keeps a place among the summoned.
  if (!creature || !creature->IsCreature()) return ScriptCall::IntResult(0);
  return ScriptCall::IntResult(creature->SetSummonedBy(summoner));
}

// "SetActive" (id, active): 0 makes the element inactive, any other value active.
ScriptArgument SetActive(const ScriptCall& call) {
  call.Obj(0)->inactive = call.Int(1) == 0 ? 1 : 0;
  return ScriptArgument();
}

// "SetEffBy" (id, value, [text]): the contact filter; an event takes the text as well.
ScriptArgument SetEffBy(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  element->effBy = call.Int(1);
  if (auto* event = dynamic_cast<EventObj*>(element); event && element->GetType() == kElemEvent)
    event->effByID = call.Str(2);
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

// "SetWallEffBy" (wall, value): relayed without an element (walls are no elements; the
// arguments name the wall).
ScriptArgument SetWallEffBy(const ScriptCall& call) {
  call.Wall(0)->effBy = call.Int(1);
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

// The script value index (1 to 8) of "SetObjectFloat" and "SetWallFloat", less one. An index
// below 1 would write before the values: it is refused as one above 8 is.
int ScriptValueIndex(const ScriptCall& call) { return (call.Count() >= 3 ? call.Int(2) : 1) - 1; }

// "SetObjectFloat", "SetObjectFloat_nt" (id, value, [index = 1], ...): the element's script
// value; only the first is relayed.
ScriptArgument SetObjectFloat(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  element->SetScriptTemp(ScriptValueIndex(call), call.Float(1));
  if (call.Name()[14] != '_') call.Relay(element, 1, 1);
  return ScriptArgument();
}

ScriptArgument SetObjectString(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(1))) return ScriptArgument();
  WorldElem* element = call.Obj(0);
  element->SetScriptString(call.Str(1));
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

ScriptArgument SetWallFloat(const ScriptCall& call) {
  call.Wall(0)->SetScriptTemp(ScriptValueIndex(call), call.Float(1));
  return ScriptArgument();
}

ScriptArgument SetWallString(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(1))) return ScriptArgument();
  call.Wall(0)->SetScriptString(call.Str(1));
  return ScriptArgument();
}

const ScriptFunctionEntry kObjectLinkRows[] = {
    {"IsValidObject", IsValidObject, 1, 1},
    {"IsValidWall", IsValidObject, 1, 1},
    {"IsValidWorldID", IsValidWorldID, 1, 1},
    {"IsCreature", IsCreature, 1, -1},
    {"IsProjectile", IsProjectile, 1, 1},
    {"IsEnemy", IsEnemy, 2, -1},
    {"IsInObject", IsInObject, 2, -1},
    {"IsLineClearBetweenObjs", IsLineClearBetweenObjs, 2, -1},
    {"IsObjectOnScreen", IsObjectOnScreen, 1, -1},
    {"IsPositionWithinActiveArea", IsPositionWithinActiveArea, 2, -1},
    {"Vect2Angle", Vect2Angle, 2, 2},
    {"RemoveObject", RemoveObject, 1, 1},
    {"RemoveChildren", RemoveChildren, 1, -1},
    {"RemoveLight", RemoveLight, 1, 1},
    {"RemoveWall", RemoveWall, 1, 1},
    {"SetName", SetName, 2, 2},
    {"SetWorldID", SetWorldID, 2, 2},
    {"SetWallWorldID", SetWallWorldID, 2, 2},
    {"SetInfoText", SetInfoText, 2, 2},
    {"SetParty", SetParty, 2, 2},
    {"SetParent", SetParent, 2, 2},
    {"SetWallParent", SetWallParent, 2, 2},
    {"SetCreator", SetCreator, 2, 2},
    {"SetSummonedBy", SetSummonedBy, 2, 2},
    {"SetActive", SetActive, 2, 2},
    {"SetEffBy", SetEffBy, 2, 3},
    {"SetWallEffBy", SetWallEffBy, 2, 2},
    {"SetObjectFloat", SetObjectFloat, 2, -1},
    {"SetObjectFloat_nt", SetObjectFloat, 2, -1},
    {"SetObjectString", SetObjectString, 2, -1},
    {"SetWallFloat", SetWallFloat, 2, -1},
    {"SetWallString", SetWallString, 2, -1},
};

}  // namespace

std::span<const ScriptFunctionEntry> ObjectLinkFunctions() { return kObjectLinkRows; }

}  // namespace script_functions
