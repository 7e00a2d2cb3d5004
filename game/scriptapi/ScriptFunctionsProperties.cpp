// The engine's script functions that read single properties of world elements and walls:
// position and orientation, names and identity, physical values, times, use state, script
// values and animation values.

#include "game/control/GameCtrl.h"
#include "game/data/Item.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/Projectile.h"
#include "world/objects/VSD_WallIntern.h"

namespace property_functions {
namespace {

using Result = ScriptArgument;
// As the upper bound of a reader it lifts the limit on the argument count, so a script may pass
// extra arguments; a reader that does not ask for them ignores them.
constexpr int kMany = ScriptCall::kAnyCount;

// A reader of one value of the element of the first argument, for calls of [least, most]
// arguments.
template <Result (*Read)(const ScriptCall& call, WorldElem& element), int least = 1, int most = 1>
Result ReadElement(const ScriptCall& call) {
  // The count is tested before the first argument is looked up. A call outside the bounds ends
  // with an empty result, and Read never runs, so a reader may rely on its least number of
  // arguments being there.
  if (!call.Accepts(least, most)) return Result();
  // Readers take a reference and make no null test of their own; Obj(0) must have delivered an
  // element by this point.
  return Read(call, *call.Obj(0));
}

// The same for the wall of the first argument.
template <Result (*Read)(const ScriptCall& call, VSD_WallIntern& wall), int least = 1, int most = 1>
Result ReadWall(const ScriptCall& call) {
  if (!call.Accepts(least, most)) return Result();
  return Read(call, *call.Wall(0));
}

Result FloatOf(float value) { return ScriptCall::FloatResult(value); }
Result IntOf(int value) { return ScriptCall::IntResult(value); }
Result TextOf(const String& value) { return ScriptCall::TextResult(value); }

// Gives null when the type tag differs as well as when the cast fails, so a caller has one test to
// make. It reports nothing itself: each reader that uses it writes its own message and returns an
// empty result.
ItemObj* AsObject(WorldElem& element) {
  return element.GetType() == kElemItem ? dynamic_cast<ItemObj*>(&element) : nullptr;
}
SceneObject* AsSceneObject(WorldElem& element) {
  return element.IsSceneObjectType() ? dynamic_cast<SceneObject*>(&element) : nullptr;
}

// Script float n counted from 1; a number outside the eight is reported and reads nothing.
Result ScriptFloat(const ScriptCall& call, const float (&values)[WorldElemBase::kScriptValueCount]) {
  // Without a second argument the first value is read, so GetObjectFloat(id) equals
  // GetObjectFloat(id, 1). SetObjectFloat and SetWallFloat count from 1 with the same default.
  const int n = call.Count() >= 2 ? call.Int(1) : 1;
  // This must stay ahead of the subscript below: n = 1 reads values[0] and n = 8 reads values[7],
  // while n = 0 would reach values[-1] and n = 9 would reach past the end.
  if (call.Refuse(n < 1 || n > WorldElemBase::kScriptValueCount)) return Result();
  return FloatOf(values[n - 1]);
}

// --- position and orientation -------------------------------------------------------------------

Result PosX(const ScriptCall&, WorldElem& e) { return FloatOf(e.GetPos().x); }
Result PosY(const ScriptCall&, WorldElem& e) { return FloatOf(e.GetPos().y); }
Result LocalX(const ScriptCall&, WorldElem& e) { return FloatOf(e.GetLocalPos().x); }
Result LocalY(const ScriptCall&, WorldElem& e) { return FloatOf(e.GetLocalPos().y); }
Result Height(const ScriptCall&, WorldElem& e) { return FloatOf(e.GetZ()); }
// The script's GetAngle is the local angle, while GetAngleWorld is what the method GetAngle()
// returns. The two sets of names do not match, so swapping the calls would change what scripts get
// for an element whose two angles differ.
Result Angle(const ScriptCall&, WorldElem& e) { return FloatOf(e.GetLocalAngle()); }
Result AngleWorld(const ScriptCall&, WorldElem& e) { return FloatOf(e.GetAngle()); }
Result CenterX(const ScriptCall&, WorldElem& e) { return FloatOf(e.GetCenter3D().x); }
Result CenterY(const ScriptCall&, WorldElem& e) { return FloatOf(e.GetCenter3D().y); }
Result CenterZ(const ScriptCall&, WorldElem& e) { return FloatOf(e.GetCenter3D().z); }

// --- identity and physical values ---------------------------------------------------------------

Result CfgID(const ScriptCall&, WorldElem& e) { return TextOf(e.cfgID); }
Result WorldID(const ScriptCall&, WorldElem& e) { return TextOf(e.worldID); }
// The displayed name in single-byte characters; a character above 255 becomes a blank.
Result DisplayName(const ScriptCall&, WorldElem& e) {
  // Held in a local because the loop's pointer runs through this string's buffer and needs it
  // alive until the end.
  const wString wide = e.GetDisplayName();
  std::string narrow;
  // Codes up to 255 keep their value as one byte: 0xE4 stays 0xE4, while 0x20AC becomes a blank.
  // The loop goes by 16-bit units, so a character stored as a surrogate pair gives two blanks. A
  // null buffer gives the empty text.
  for (const char16_t* c = wide.CStr(); c && *c; ++c) narrow.push_back(*c > 255 ? ' ' : char(*c));
  return TextOf(String(narrow.c_str()));
}
Result Party(const ScriptCall&, WorldElem& e) { return IntOf(e.GetParty()); }
Result Size(const ScriptCall&, WorldElem& e) { return FloatOf(e.size); }
Result Mass(const ScriptCall&, WorldElem& e) { return FloatOf(e.mass); }
Result Solid(const ScriptCall&, WorldElem& e) { return IntOf(e.solid); }
// SetCanMoveThroughFlags keeps only the low 8 bits, so a script that sets 257 reads back 1.
Result MoveThroughFlags(const ScriptCall&, WorldElem& e) { return IntOf(e.canMoveThroughFlags); }
Result MoveSpd(const ScriptCall&, WorldElem& e) {
  // A creature answers through its own GetMoveSpd(), any other element with the plain field. For a
  // creature the result therefore need not be the moveSpeed that SetMoveSpd stored.
  auto* creature = e.IsCreature() ? dynamic_cast<CreatureObj*>(&e) : nullptr;
  return FloatOf(creature ? creature->GetMoveSpd() : e.moveSpeed);
}
Result RotSpd(const ScriptCall&, WorldElem& e) { return FloatOf(e.spdRot); }
Result ConstantRotation(const ScriptCall&, WorldElem& e) { return FloatOf(e.constantRotation); }
Result PathMoveSpd(const ScriptCall&, WorldElem& e) { return FloatOf(e.pathMoveSpd); }
Result ProjectileMaxDist(const ScriptCall&, WorldElem& e) {
  auto* projectile = e.GetType() == kElemProjectile ? dynamic_cast<Projectile*>(&e) : nullptr;
  // Another kind of element gives an empty result without a message, just as SetProjectileMaxDist
  // passes over it silently.
  return projectile ? FloatOf(projectile->maxDistance) : Result();
}
// fTmp[0..2] = the 3D scale with its mirror signs.
Result Scale3D(const ScriptCall& call, WorldElem& e) {
  // The kind is tested before fTmp is touched, so after the warning the array still holds whatever
  // an earlier call left there.
  SceneObject* object = AsSceneObject(e);
  if (!object) {
    call.game.ScriptWarning("GetScale3D() used on none scene object");
    return Result();
  }
  // A script function returns one value, so several go out through the fTmp array of the script
  // variables. RotAxisAngle and WallPos write to the same places, so a script has to use or copy
  // the numbers before it calls another of them.
  float* f = call.game.GetScriptVariables().fTmp;
  // Size and flip come out as one number: a scale of 2 with a mirror sign of -1 gives -2.
  f[0] = object->scale.x * object->mirror.x;
  f[1] = object->scale.y * object->mirror.y;
  f[2] = object->scale.z * object->mirror.z;
  return Result();
}
// fTmp[0..2] = the rotation axis, fTmp[3] = the rotation angle.
Result RotAxisAngle(const ScriptCall& call, WorldElem& e) {
  SceneObject* object = AsSceneObject(e);
  if (!object) {
    call.game.ScriptWarning("GetRotAxisAngle() used on none scene object");
    return Result();
  }
  float* f = call.game.GetScriptVariables().fTmp;
  f[0] = object->rotationAxis.x;
  f[1] = object->rotationAxis.y;
  f[2] = object->rotationAxis.z;
  f[3] = object->rotationAngle;
  return Result();
}

// --- time, use and script values ----------------------------------------------------------------

Result InitTime(const ScriptCall&, WorldElem& e) { return FloatOf(float(e.creationTime)); }
// The clock value is narrowed to float, which holds every whole number exactly only up to
// 16777216; larger values are rounded.
Result AcStart(const ScriptCall&, WorldElem& e) { return FloatOf(float(e.clockStart)); }
Result LifeSpan(const ScriptCall&, WorldElem& e) { return FloatOf(float(e.GetLifeSpan())); }
// This is the element's own counter; ItemUses reads the one in the item record instead, and the
// two are separate fields.
Result Uses(const ScriptCall&, WorldElem& e) { return IntOf(e.uses); }
// 0 for an object open (or opening), 1 closed (or closing).
Result UseState(const ScriptCall& call, WorldElem& e) {
  ItemObj* object = AsObject(e);
  if (!object) {
    call.game.ScriptError("Can not GetUseState() on none-object");
    return Result();
  }
  return IntOf(object->GetDirection());
}
Result ItemUses(const ScriptCall& call, WorldElem& e) {
  ItemObj* object = AsObject(e);
  if (!object) {
    call.game.ScriptError("Can not %s on none-item-object", call.Name());
    return Result();
  }
  // An object may have no item record, so the pointer is tested separately from the kind. Such an
  // object is reported and gives an empty result, not a count of 0.
  if (!object->itemRecord) {
    call.game.ScriptError("Can not GetUses on none-item-object");
    return Result();
  }
  return IntOf(object->itemRecord->uses);
}
Result NeedKey(const ScriptCall& call, WorldElem& e) {
  ItemObj* object = AsObject(e);
  if (!object) {
    call.game.Warning("Can not get NeedKey of none item object");
    return Result();
  }
  return IntOf(object->neededKey);
}
Result SpecialMark(const ScriptCall&, WorldElem& e) { return IntOf(e.specialMark); }
// ScriptFloat takes the array by reference with its length in the type, so the values of elements
// and of walls must both have kScriptValueCount entries or the call does not compile.
Result ObjectFloat(const ScriptCall& call, WorldElem& e) { return ScriptFloat(call, e.scriptValues); }
Result ObjectString(const ScriptCall&, WorldElem& e) { return TextOf(e.scriptString); }
// Sound name n, 0 to 8; any other number gives the empty text.
Result ObjectSound(const ScriptCall& call, WorldElem& e) {
  // The table row demands at least two arguments for this reader, so the number needs no default.
  const int n = call.Int(1);
  // The sound is indexed only when the number is in range. Unlike a wrong number in ScriptFloat,
  // -1 or 9 is not reported.
  return TextOf(n >= 0 && n < WorldElem::kSoundCount ? e.sounds[n] : String());
}
Result RandomNumber(const ScriptCall&, WorldElem& e) { return FloatOf(e.GetRndFactor()); }
Result RandomIntNumber(const ScriptCall&, WorldElem& e) { return IntOf(e.GetMyRnd()); }
Result AniTime(const ScriptCall& call, WorldElem& e) {
  ItemObj* object = AsObject(e);
  if (!object) {
    call.game.ScriptError("Can not GetAniTime() on none-object");
    return Result();
  }
  return FloatOf(object->GetAniTime());
}
Result AniSpeed(const ScriptCall& call, WorldElem& e) {
  ItemObj* object = AsObject(e);
  if (!object) {
    call.game.ScriptError("Can not GetAniSpeed() on none-object");
    return Result();
  }
  return FloatOf(object->animSpeed);
}
Result FadeOutValue(const ScriptCall&, WorldElem& e) { return FloatOf(e.fadeValue); }

// --- walls --------------------------------------------------------------------------------------

Result WallCfgID(const ScriptCall&, VSD_WallIntern& w) { return TextOf(w.cfgID); }
Result WallWorldID(const ScriptCall&, VSD_WallIntern& w) { return TextOf(w.worldID); }
// fTmp[0..3] = the end points.
Result WallPos(const ScriptCall& call, VSD_WallIntern& w) {
  // Start comes before end, the order in which SetWallPos takes its coordinates after the wall id,
  // so a script can pass the four numbers straight back.
  float* f = call.game.GetScriptVariables().fTmp;
  f[0] = w.start.x;
  f[1] = w.start.y;
  f[2] = w.end.x;
  f[3] = w.end.y;
  return Result();
}
Result WallFloat(const ScriptCall& call, VSD_WallIntern& w) { return ScriptFloat(call, w.scriptValues); }
Result WallString(const ScriptCall&, VSD_WallIntern& w) { return TextOf(w.scriptString); }
Result WallSolid(const ScriptCall&, VSD_WallIntern& w) { return IntOf(w.solid); }

// "GetWallUseState" (Int! wallID): the use state of the object the wall is attached to.
Result GetWallUseState(const ScriptCall& call) {
  // Written out instead of going through ReadWall because the id must really be an Int: any other
  // argument type is refused before the wall is looked up. The argument count stands in its table
  // row.
  if (call.Refuse(!call.IsInt(0))) return Result();
  // A cast of a null parent gives null, so an unattached wall and one attached to something else
  // end in the same error.
  auto* object = dynamic_cast<ItemObj*>(call.Wall(0)->GetParent());
  if (!object || object->GetType() != kElemItem) {
    call.game.ScriptError("No item attached to wall in order to get UseState");
    return Result();
  }
  return IntOf(object->GetDirection());
}

// Each row ties a script name to its own instance of ReadElement or ReadWall, with the argument
// bounds as template arguments. Rows without counts leave that check to the reader's Accepts call;
// a plain function such as GetWallUseState makes no such call and has its counts in the row.
const ScriptFunctionEntry kPropertyRows[] = {
    {"GetPosX", ReadElement<PosX>},
    {"GetPosY", ReadElement<PosY>},
    {"GetPosLocalX", ReadElement<LocalX>},
    {"GetPosLocalY", ReadElement<LocalY>},
    {"GetHeight", ReadElement<Height>},
    {"GetAngle", ReadElement<Angle>},
    {"GetAngleWorld", ReadElement<AngleWorld>},
    {"GetCenterObjectX", ReadElement<CenterX>},
    {"GetCenterObjectY", ReadElement<CenterY>},
    {"GetCenterObjectZ", ReadElement<CenterZ>},
    {"GetCfgID", ReadElement<CfgID>},
    {"GetWorldID", ReadElement<WorldID>},
    {"GetName", ReadElement<DisplayName>},
    {"GetParty", ReadElement<Party>},
    {"GetSize", ReadElement<Size>},
    {"GetMass", ReadElement<Mass>},
    {"GetSolid", ReadElement<Solid>},
    {"GetCanMoveThroughFlags", ReadElement<MoveThroughFlags, 1, kMany>},
    {"GetMoveSpd", ReadElement<MoveSpd, 1, kMany>},
    {"GetRotSpd", ReadElement<RotSpd, 1, kMany>},
    {"GetConstantRotation", ReadElement<ConstantRotation, 1, kMany>},
    {"GetPathMoveSpd", ReadElement<PathMoveSpd>},
    {"GetProjectileMaxDist", ReadElement<ProjectileMaxDist>},
    {"GetScale3D", ReadElement<Scale3D, 1, kMany>},
    {"GetRotAxisAngle", ReadElement<RotAxisAngle, 1, kMany>},
    {"GetInitTime", ReadElement<InitTime, 1, kMany>},
    {"GetAcStart", ReadElement<AcStart, 1, kMany>},
    {"GetLifeSpan", ReadElement<LifeSpan>},
    {"GetUses", ReadElement<Uses>},
    {"GetUseState", ReadElement<UseState>},
    {"GetItemUses", ReadElement<ItemUses>},
    {"GetNeedKey", ReadElement<NeedKey>},
    {"GetSpecialMark", ReadElement<SpecialMark, 1, kMany>},
    {"GetObjectFloat", ReadElement<ObjectFloat, 1, kMany>},
    {"GetObjectString", ReadElement<ObjectString, 1, kMany>},
    {"GetObjectSound", ReadElement<ObjectSound, 2, kMany>},
    {"GetRandomNumber", ReadElement<RandomNumber>},
    {"GetRandomIntNumber", ReadElement<RandomIntNumber>},
    {"GetAniTime", ReadElement<AniTime, 1, kMany>},
    {"GetAniSpeed", ReadElement<AniSpeed, 1, kMany>},
    {"GetFadeOutValue", ReadElement<FadeOutValue>},
    {"GetWallCfgID", ReadWall<WallCfgID>},
    {"GetWallWorldID", ReadWall<WallWorldID>},
    {"GetWallPos", ReadWall<WallPos>},
    {"GetWallFloat", ReadWall<WallFloat, 1, kMany>},
    {"GetWallString", ReadWall<WallString, 1, kMany>},
    {"GetWallSolid", ReadWall<WallSolid>},
    {"GetWallUseState", GetWallUseState, 1, 1},
};

}  // namespace
}  // namespace property_functions

namespace script_functions {

// The span only points at the table and copies nothing; it stays valid because the table has
// static storage.
std::span<const ScriptFunctionEntry> ObjectPropertyRows() { return property_functions::kPropertyRows; }

}  // namespace script_functions
