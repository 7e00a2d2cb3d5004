// The engine's script functions that find world elements, walls and lights by name, walk the
// links between elements, collect sets of elements into objList and ask geometric questions
// of the level.

#include <cmath>
#include <limits>
#include <optional>

#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"
#include "world/objects/ItemObj.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/view/VSD_LightSource.h"

namespace lookup_functions {
namespace {

using Result = ScriptArgument;

// The id of an element, -1 for none.
int LookupIdOf(const WorldElemGridBase* element) { return element ? element->objectId : -1; }

// The match mode of the list functions: exact unless the argument says 0.
bool ExactArg(const ScriptCall& call, int i) { return call.Count() <= i || call.Int(i) != 0; }

// --- lookup by name and link -------------------------------------------------------------------

// "GetObject" (String! worldID, [Int report = 1]).
Result GetObject(const ScriptCall& call) {
  if (!call.Accepts(1, 2)) return ScriptCall::IntResult(0);
  if (call.Refuse(!call.IsString(0) || (call.Count() == 2 && !call.IsNum(1)))) return ScriptCall::IntResult(0);
  const String wanted = call.Str(0);
  if (WorldElem* element = call.world.FindObjByWorldID(wanted.CStr())) return ScriptCall::IntResult(element->objectId);
  if (call.Count() == 2 && call.Int(1) == 0) return ScriptCall::IntResult(-1);
  call.game.ScriptError("Object with worldID '%s' not found", wanted.CStr());
  return ScriptCall::IntResult(0);
}

// "GetCfgObject", "GetNameObject" (String! name, [Int n = 0]): the n-th element by
// configuration id or displayed name.
Result GetNthObject(const ScriptCall& call) {
  if (!call.Accepts(1, 2)) return ScriptCall::IntResult(0);
  if (call.Refuse(!call.IsString(0))) return ScriptCall::IntResult(0);
  const String text = call.Str(0);
  const int n = call.Int(1);
  if (n < 0) return ScriptCall::IntResult(-1);
  return ScriptCall::IntResult(call.Name()[3] == 'C' ? call.world.FindNthObjectWithCfgID(text.CStr(), n)
                                              : call.world.FindObjByDisplayName(text.CStr(), n, true));
}

// "GetWall" (String! worldID, [Int report = 1]).
Result GetWall(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0))) return Result();
  const String wanted = call.Str(0);
  if (VSD_WallIntern* wall = call.world.FindWallByWorldID(wanted.CStr())) return ScriptCall::IntResult(wall->objectId);
  if (call.Count() == 2 && call.Int(1) == 0) return ScriptCall::IntResult(-1);
  call.game.ScriptError("Wall with worldID '%s' not found", wanted.CStr());
  return ScriptCall::IntResult(0);
}

// "GetLight" (String! worldID).
Result GetLight(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0))) return Result();
  const String wanted = call.Str(0);
  if (VSD_LightIntern* light = call.world.FindLightByWorldID(wanted.CStr())) return ScriptCall::IntResult(light->objectId);
  call.game.ScriptError("Light with worldID '%s' not found", wanted.CStr());
  return ScriptCall::IntResult(0);
}

// "GetParent" (Int! objID).
Result GetParent(const ScriptCall& call) {
  if (!call.Accepts(1, 1)) return ScriptCall::IntResult(0);
  if (call.Refuse(!call.IsInt(0))) return ScriptCall::IntResult(0);
  return ScriptCall::IntResult(LookupIdOf(call.Obj(0)->GetParent()));
}

// "GetWallObject", "GetWallParent" (Int wallID): the object the wall is attached to.
Result GetWallObject(const ScriptCall& call) {
  return ScriptCall::IntResult(LookupIdOf(call.Wall(0)->GetParent()));
}

// "GetChild" (Int objID, Int n): the n-th child that is a world element other than a light.
Result GetChild(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  const int n = call.Int(1);
  if (n < 0 || n >= element->children.GetCount()) return ScriptCall::IntResult(-1);
  const WorldElemGridBase* child = element->children.GetAt(n)->Get();
  if (!child || !child->IsWorldElem() || child->GetType() == kElemLight) return ScriptCall::IntResult(-1);
  return ScriptCall::IntResult(child->objectId);
}

// "GetNumChilds" (Int objID): the entries of the element's child list.
Result GetNumChilds(const ScriptCall& call) {
  return ScriptCall::IntResult(call.Obj(0)->children.GetCount());
}

// "GetCreator" (Int objID).
Result GetCreator(const ScriptCall& call) {
  return ScriptCall::IntResult(LookupIdOf(call.Obj(0)->creator.Get()));
}

// "GetObjectType" (Int objID): the element's type code.
Result GetObjectType(const ScriptCall& call) {
  return ScriptCall::IntResult(call.Obj(0)->GetType());
}

// "GetNumberOfCreatures", "GetNumberOfAliveCreatures" ([Int! party], ...): creatures of the
// party (a negative one too), of every party without one; further arguments are not read.
Result CountCreatures(const ScriptCall& call) {
  if (call.Refuse(call.Count() >= 1 && !call.IsInt(0))) return Result();
  const bool living = call.Name()[11] == 'A';
  const std::optional<int> party = call.Count() >= 1 ? std::optional<int>(call.Int(0)) : std::nullopt;
  return ScriptCall::IntResult(call.world.CountCreaturesOfParty(party, living));
}

// --- lists into objList -------------------------------------------------------------------------

// "GetAllObjectsWithCfgID", "GetAllObjectsWithWorldID", "GetAllWallsWithWorldID",
// "GetAllLightsWithWorldID" (String text, [Int exact = 1]).
Result ListByName(const ScriptCall& call) {
  const String text = call.Str(0);
  const bool exact = ExactArg(call, 1);
  const std::string_view which(call.Name());
  int found = 0;
  if (which == "GetAllObjectsWithCfgID")
    found = call.world.GetAllObjectsWithCfgID(text.CStr(), exact);
  else if (which == "GetAllObjectsWithWorldID")
    found = call.world.GetAllObjectsWithWorldID(text.CStr(), exact);
  else if (which == "GetAllWallsWithWorldID")
    found = call.world.GetAllWallsWithWorldID(text.CStr(), exact);
  else
    found = call.world.GetAllLightsWithWorldID(text.CStr(), exact);
  return ScriptCall::IntResult(found);
}

// "GetAllObjectsWithParty" (Int party).
Result ListByParty(const ScriptCall& call) {
  return ScriptCall::IntResult(call.world.GetObjIdsOfParty(call.Int(0)));
}

// "GetAllObjectsWithinRadius", "GetAllWallsWithinRadius" (Float x, Float y, Float radius,
// [String! filter], [Int exact = 1]).
Result ListWithinRadius(const ScriptCall& call) {
  if (call.Refuse(call.Count() >= 4 && !call.IsString(3))) return Result();
  const String filter = call.Str(3);
  const char* pattern = call.Count() >= 4 ? filter.CStr() : nullptr;
  const bool exact = ExactArg(call, 4);
  const float x = call.Float(0), y = call.Float(1), radius = call.Float(2);
  if (call.Name()[6] == 'W')
    return ScriptCall::IntResult(call.world.GetAllWallsWithinRadius(radius, pattern, exact, x, y));
  return ScriptCall::IntResult(call.world.GetAllObjectsWithinRadius({x, y}, radius, pattern, exact));
}

// "GetAllObjectsInLine" (Float x1, Float y1, Float x2, Float y2).
Result ListInLine(const ScriptCall& call) {
  return ScriptCall::IntResult(call.world.GetAllObjectsInLine(call.Float(0), call.Float(1), call.Float(2), call.Float(3)));
}

// "GetAllCreaturesAttacking" (Int objID).
Result ListAttackers(const ScriptCall& call) {
  return ScriptCall::IntResult(call.world.GetAllCreaturesAttacking(call.Obj(0), false, false));
}

// "GetAllCreaturesInMob" (Int mobID): the mob's members; void for an id that names no mob.
Result ListMob(const ScriptCall& call) {
  MobData* mob = script_functions::FindScriptMob(call.game, call.Int(0));
  if (!mob) return Result();
  int32_t* list = call.world.GetObjList();
  int found = 0;
  for (int i = 0; i < mob->members.GetCount() && found < WorldCtrl::kIdScratchSize; ++i)
    if (const CreatureObj* member = mob->members.GetAt(i)->Get()) list[found++] = member->objectId;
  return ScriptCall::IntResult(found);
}

// "GetSummonedCreatures" (Int creatureID, [Int all = 0]): the living ones unless all.
Result ListSummoned(const ScriptCall& call) {
  auto* creature = dynamic_cast<CreatureObj*>(call.Obj(0));
  if (!creature || !creature->IsCreature()) return ScriptCall::IntResult(0);
  creature->GetSummonedCreatures();
  const bool all = call.Int(1) != 0;
  int32_t* list = call.world.GetObjList();
  int found = 0;
  for (int i = 0; i < creature->summoned.GetCount() && found < WorldCtrl::kIdScratchSize; ++i) {
    WorldElem* summon = creature->summoned.GetAt(i)->Get();
    if (summon && (all || !summon->IsDead())) list[found++] = summon->objectId;
  }
  return ScriptCall::IntResult(found);
}

// "GetWallChildren" (Int! objID): the walls an object carries; void for other kinds.
Result ListWallChildren(const ScriptCall& call) {
  if (!call.Accepts(1, 1)) return ScriptCall::IntResult(0);
  if (call.Refuse(!call.IsInt(0))) return ScriptCall::IntResult(0);
  auto* item = dynamic_cast<ItemObj*>(call.Obj(0));
  if (!item || item->GetType() != kElemItem) return Result();
  int32_t* list = call.world.GetObjList();
  int found = 0;
  for (int i = 0; i < item->GetWallChildCount() && found < WorldCtrl::kIdScratchSize; ++i)
    if (const VSD_WallIntern* wall = item->GetWallChild(i).wall.Get()) list[found++] = wall->objectId;
  return ScriptCall::IntResult(found);
}

// --- geometry -----------------------------------------------------------------------------------

// "Distance" (Int objA, Int objB) or (Int objA, Float x, Float y).
Result Distance(const ScriptCall& call) {
  const Vec2 a = call.Obj(0)->GetPos();
  const Vec2 b = call.Count() == 2 ? call.Obj(1)->GetPos() : Vec2{call.Float(1), call.Float(2)};
  return ScriptCall::FloatResult(Length(a - b));
}

// "DistanceFromLine" (Float px, py, x1, y1, x2, y2): the signed distance from the line; 0 for
// a line of two equal points, which has no direction.
Result DistanceFromLine(const ScriptCall& call) {
  const float px = call.Float(0), py = call.Float(1), x1 = call.Float(2), y1 = call.Float(3);
  const float dx = call.Float(4) - x1, dy = call.Float(5) - y1;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0.0f)) return ScriptCall::FloatResult(0.0f);
  return ScriptCall::FloatResult(((px - x1) * dy - (py - y1) * dx) / length);
}

// "AngleDistance" (Float a, Float b): how far apart the two directions are, 0 to pi: |a - b|
// taken within one full turn, or the full turn less it when that is not larger. (Without the
// reduction, angles more than a turn apart gave negative distances.)
Result AngleDistance(const ScriptCall& call) {
  constexpr float kFullTurn = 6.2831853f;
  const float d = std::fmod(std::fabs(call.Float(0) - call.Float(1)), kFullTurn);
  const float other = kFullTurn - d;
  return ScriptCall::FloatResult(other <= d ? other : d);
}

// "GetNearestObjectWithCfgID" (String! cfgID, Float x, Float y, [Float maxDist = 0],
// [Int exact = 1]).
Result NearestWithCfgID(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0))) return Result();
  const String cfgId = call.Str(0);
  return ScriptCall::IntResult(
      call.world.GetNearestObjectWithCfgID(call.Float(3), cfgId.CStr(), false, call.Float(1), call.Float(2),
                                           ExactArg(call, 4)));
}

// "GetNearestCreature" (Float x, Float y, [Float maxDist = 0], [Int party = -1]).
Result NearestCreature(const ScriptCall& call) {
  const int party = call.Count() >= 4 ? call.Int(3) : -1;
  return ScriptCall::IntResult(call.world.GetNearestCreature(call.Float(2), call.Float(0), call.Float(1), party));
}

// "GetNearestObjectWithMass" (Float x, Float y, [Float maxDist = 0]).
Result NearestWithMass(const ScriptCall& call) {
  return ScriptCall::IntResult(call.world.GetNearestObjectWithMass(call.Float(2), call.Float(0), call.Float(1)));
}

// "GetNearestEnemy" (Int creatureID, Float range, [Float range2 = range], [Int flag = 0]).
Result NearestEnemy(const ScriptCall& call) {
  auto* creature = dynamic_cast<CreatureObj*>(call.Obj(0));
  if (!creature || !creature->IsCreature()) return ScriptCall::IntResult(-1);
  const float range = call.Float(1);
  const float range2 = call.Count() >= 3 ? call.Float(2) : range;
  return ScriptCall::IntResult(creature->GetNearestEnemy(range, range2, call.Int(3) != 0));
}

// "GetIntersection" (Float x1, y1, x2, y2, [Int flags = -1], [Int ignoreA], [Int ignoreB]):
// the free share of the segment; iTmp[0] the hit element's id and iTmp[1] whether it is a
// wall (both -1 for none).
Result GetIntersection(const ScriptCall& call) {
  const float x1 = call.Float(0), y1 = call.Float(1), x2 = call.Float(2), y2 = call.Float(3);
  const int flags = call.Count() >= 5 ? call.Int(4) : -1;
  WorldElemBase* ignoreA = call.Count() >= 6 && call.Int(5) >= 0 ? call.Obj(5) : nullptr;
  WorldElemBase* ignoreB = call.Count() >= 7 && call.Int(6) >= 0 ? call.Obj(6) : nullptr;
  // A height below the trace's cut-off switches its wall height test off.
  constexpr float kNoHeightTest = -8999999488.0f;
  float hit[2] = {x2, y2};
  const int free = call.world.TraceLine(ignoreA, hit, flags, 0, ignoreB, -1, kNoHeightTest, x1, y1, x2, y2);
  const WorldElemBase* element = call.world.GetTraceHit();
  ScriptVariablesGame& vars = call.game.GetScriptVariables();
  vars.iTmp[0] = element ? element->objectId : -1;
  vars.iTmp[1] = element ? (dynamic_cast<const VSD_WallIntern*>(element) ? 1 : 0) : -1;
  if (free) return ScriptCall::FloatResult(1.0f);
  const float length = std::hypot(x2 - x1, y2 - y1);
  const float share = length > 0.0f ? std::hypot(hit[0] - x1, hit[1] - y1) / length : 0.0f;
  return ScriptCall::FloatResult(share);
}

// "GetFloorHeight" (Float x, Float y, [Int withObjects = 1]).
Result GetFloorHeight(const ScriptCall& call) {
  const float x = call.Float(0), y = call.Float(1);
  if (call.Count() < 3 || call.Int(2) != 0) return ScriptCall::FloatResult(call.world.GetGroundHeight(nullptr, x, y));
  return ScriptCall::FloatResult(call.world.FloorHeightAt(x, y));
}

const ScriptFunctionEntry kLookupRows[] = {
    {"GetObject", GetObject},
    {"GetCfgObject", GetNthObject},
    {"GetNameObject", GetNthObject},
    {"GetWall", GetWall, 1, 2},
    {"GetLight", GetLight, 1, 1},
    {"GetParent", GetParent},
    {"GetWallObject", GetWallObject, 1, 1},
    {"GetWallParent", GetWallObject, 1, 1},
    {"GetChild", GetChild, 2, 2},
    {"GetNumChilds", GetNumChilds, 1, 1},
    {"GetCreator", GetCreator, 1, 1},
    {"GetObjectType", GetObjectType, 1, 1},
    {"GetNumberOfCreatures", CountCreatures},
    {"GetNumberOfAliveCreatures", CountCreatures},
    {"GetAllObjectsWithCfgID", ListByName, 1, 2},
    {"GetAllObjectsWithWorldID", ListByName, 1, 2},
    {"GetAllWallsWithWorldID", ListByName, 1, 2},
    {"GetAllLightsWithWorldID", ListByName, 1, 2},
    {"GetAllObjectsWithParty", ListByParty, 1, 1},
    {"GetAllObjectsWithinRadius", ListWithinRadius, 3, 5},
    {"GetAllWallsWithinRadius", ListWithinRadius, 3, 5},
    {"GetAllObjectsInLine", ListInLine, 4, 4},
    {"GetAllCreaturesAttacking", ListAttackers, 1, 1},
    {"GetAllCreaturesInMob", ListMob, 1, 1},
    {"GetSummonedCreatures", ListSummoned, 1, 2},
    {"GetWallChildren", ListWallChildren},
    {"Distance", Distance, 2, 3},
    {"DistanceFromLine", DistanceFromLine, 6, 6},
    {"AngleDistance", AngleDistance, 2, 2},
    {"GetNearestObjectWithCfgID", NearestWithCfgID, 3, 5},
    {"GetNearestCreature", NearestCreature, 2, 4},
    {"GetNearestObjectWithMass", NearestWithMass, 2, 3},
    {"GetNearestEnemy", NearestEnemy, 2, 4},
    {"GetIntersection", GetIntersection, 4, 7},
    {"GetFloorHeight", GetFloorHeight, 2, 3},
};

}  // namespace
}  // namespace lookup_functions

namespace script_functions {

MobData* FindScriptMob(GameCtrl& game, int index) {
  const int input = game.FindInputCtrlOfType3();
  if (input < 0) return nullptr;
  InputCtrl* controller = game.GetInputCtrl(input);
  return controller ? controller->GetMob(index) : nullptr;
}

std::span<const ScriptFunctionEntry> ObjectLookupRows() { return lookup_functions::kLookupRows; }

}  // namespace script_functions
