// The engine's script functions that place and move elements, walls and lights: position,
// height and angle, knock-back and pushing forces, speeds and rotation, solidity and movement
// flags, life spans and the end points and flags of walls.

#include <cmath>

#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/Projectile.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/view/VSD_LightSource.h"

namespace script_functions {

namespace {

// "SetPos" (id, x, y, [put on ground = 1]): moves the element; unless told not to, its ground
// height is found again at the new place in the next update.
ScriptArgument SetPos(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  if (call.Count() < 4 || call.Int(3) != 0) element->InvalidateGround();
  element->SetPos(call.Float(1), call.Float(2));
  return ScriptArgument();
}

ScriptArgument SetHeight(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  element->SetZ(call.Float(1));
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

// "SetAngle" (id, angle in radians): children turn with it.
ScriptArgument SetAngle(const ScriptCall& call) {
  call.Obj(0)->SetAngle(call.Float(1));
  return ScriptArgument();
}

ScriptArgument SetAngleFront(const ScriptCall& call) {
  auto* creature = dynamic_cast<CreatureObj*>(call.Obj(0));
  if (!creature || !creature->IsCreature()) {
    call.game.Warning("Can not SetAngleFront of none creature");
    return ScriptArgument();
  }
  creature->angleFront = call.Float(1);
  return ScriptArgument();
}

// "KnockBack" (id, force x, force y, ...): the push grows by force / mass; an element of mass 0
// and a frozen creature stay.
ScriptArgument KnockBack(const ScriptCall& call) {
  call.Obj(0)->AddPush(call.Float(1), call.Float(2));
  return ScriptArgument();
}

ScriptArgument SetKnockBackSpd(const ScriptCall& call) {
  call.Obj(0)->push = Vec2{call.Float(1), call.Float(2)};
  return ScriptArgument();
}

ScriptArgument RemoveKnockBack(const ScriptCall& call) {
  call.Obj(0)->push = Vec2{};
  return ScriptArgument();
}

// "KnockDown" (id, ...): a creature falls as under a knock-down of strength 1.
ScriptArgument KnockDown(const ScriptCall& call) {
  if (auto* creature = dynamic_cast<CreatureObj*>(call.Obj(0)); creature && creature->IsCreature())
    creature->KnockDown(nullptr);
  return ScriptArgument();
}

ScriptArgument SetMass(const ScriptCall& call) {
  call.Obj(0)->mass = call.Float(1);
  return ScriptArgument();
}

// "SetActForce" (id, [force = 0], [max distance = 0], [flags = 1], [attenuation 1 = 0],
// [attenuation 2 = 0]): the force the element pushes its neighbours with.
ScriptArgument SetActForce(const ScriptCall& call) {
  WorldElem::ActForceData& force = call.Obj(0)->actForce;
  force.force = call.Float(1);
  force.maxDist = call.Float(2);
  force.flags = call.Count() >= 4 ? call.Int(3) : 1;
  force.attenuation[0] = call.Float(4);
  force.attenuation[1] = call.Float(5);
  return ScriptArgument();
}

// "SetMoveSpd" (id, speed, ...): the element's speeds forwards, sideways and back, and a
// creature's walking speeds.
ScriptArgument SetMoveSpd(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  const float speed = call.Float(1);
  element->moveSpeed = element->sideSpeed = element->backSpeed = speed;
  if (auto* creature = dynamic_cast<CreatureObj*>(element); creature && creature->IsCreature())
    creature->spdMoveSlowWalk = creature->spdMoveBack = creature->spdMoveSide = speed;
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

ScriptArgument SetRotSpd(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  element->spdRot = call.Float(1);
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

// "SetConstantRotation" (id, radians per second, ...): the turning goes on without a jump.
ScriptArgument SetConstantRotation(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  element->SetConstantRotation(call.Float(1));
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

// "RotateObjOnPlatform" (id, platform, angle, max distance, ...): an element standing on a
// turning platform turns by the angle and goes round the platform's centre with it; 1 when it
// stood nearer than the distance, else 0 and nothing changes.
ScriptArgument RotateObjOnPlatform(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  WorldElem* platform = call.Obj(1);
  const float angle = call.Float(2);
  const Vec2 p = platform->GetPos(), q = element->GetPos();
  const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
  if (!(call.Float(3) > std::sqrt(dx * dx + dy * dy))) return ScriptCall::IntResult(0);
  const uint8_t groundFlags = element->groundFlags;
  element->SetAngle(element->GetAngle() + angle);
  const double c = std::cos(double(angle)), s = std::sin(double(angle));
  const Vec2 centre = platform->GetPos();
  element->SetPos(float(centre.x + dx * c - dy * s), float(centre.y + dx * s + dy * c));
  element->groundFlags = groundFlags;
  return ScriptCall::IntResult(1);
}

// "SetSolid" (id, solid, [solid for projectiles = solid]).
ScriptArgument SetSolid(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  element->SetSolid(call.Int(1) != 0);
  element->solidForProjectiles = call.Int(call.Count() >= 3 ? 2 : 1) != 0 ? 1 : 0;
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

ScriptArgument SetCanMoveThroughFlags(const ScriptCall& call) {
  call.Obj(0)->canMoveThroughFlags = uint8_t(call.Int(1));
  return ScriptArgument();
}

// "SetIsFlying" (creature, flying): only the low 8 bits count.
ScriptArgument SetIsFlying(const ScriptCall& call) {
  if (auto* creature = dynamic_cast<CreatureObj*>(call.Obj(0)); creature && creature->IsCreature())
    creature->isFlying = uint8_t(call.Int(1)) != 0 ? 1 : 0;
  return ScriptArgument();
}

// "SetFloorObject" (id, number): a scene object's floor number ("floor").
ScriptArgument SetFloorObject(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  if (auto* object = dynamic_cast<SceneObject*>(element); object && element->IsSceneObjectType())
    object->floorMode = int16_t(call.Int(1));
  return ScriptArgument();
}

ScriptArgument SetProjectileMaxDist(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  if (auto* projectile = dynamic_cast<Projectile*>(element); projectile && element->GetType() == kElemProjectile)
    projectile->maxDistance = call.Float(1);
  return ScriptArgument();
}

// "SetLifeSpan" (id, seconds): the element and its children go that many seconds from now.
ScriptArgument SetLifeSpan(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  element->SetLifeSpan(call.Float(1));
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

ScriptArgument SetLightLifeSpan(const ScriptCall& call) {
  call.Light(0)->SetLifeSpan(call.Float(1));
  return ScriptArgument();
}

// "SetWallPos" (wall, x1, y1, x2, y2): new end points; a wall with geometry is rebuilt at once.
ScriptArgument SetWallPos(const ScriptCall& call) {
  VSD_WallIntern* wall = call.Wall(0);
  wall->SetSegment(Vec2{call.Float(1), call.Float(2)}, Vec2{call.Float(3), call.Float(4)});
  if (wall->hasMesh) wall->SetPos(call.world);
  return ScriptArgument();
}

ScriptArgument SetWallSolid(const ScriptCall& call) {
  call.Wall(0)->solid = call.Int(1) != 0 ? 1 : 0;
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

ScriptArgument SetWallCanSeeThrough(const ScriptCall& call) {
  call.Wall(0)->canSeeThrough = call.Int(1) != 0 ? 1 : 0;
  return ScriptArgument();
}

// "SetWallVisibilityObstruct" (wall, value): the value's int without conversion, so that a
// Float or a String counts as 0.
ScriptArgument SetWallVisibilityObstruct(const ScriptCall& call) {
  call.Wall(0)->visibilityObstruct = call.Arg(1).intValue != 0 ? 1 : 0;
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

const ScriptFunctionEntry kPlacementRows[] = {
    {"SetPos", SetPos, 3, 4},
    {"SetHeight", SetHeight, 2, 2},
    {"SetAngle", SetAngle, 2, 2},
    {"SetAngleFront", SetAngleFront, 2, -1},
    {"KnockBack", KnockBack, 3, -1},
    {"SetKnockBackSpd", SetKnockBackSpd, 3, 3},
    {"RemoveKnockBack", RemoveKnockBack, 1, -1},
    {"KnockDown", KnockDown, 1, -1},
    {"SetMass", SetMass, 2, 2},
    {"SetActForce", SetActForce, 1, 6},
    {"SetMoveSpd", SetMoveSpd, 2, -1},
    {"SetRotSpd", SetRotSpd, 2, -1},
    {"SetConstantRotation", SetConstantRotation, 2, -1},
    {"RotateObjOnPlatform", RotateObjOnPlatform, 4, -1},
    {"SetSolid", SetSolid, 2, 3},
    {"SetCanMoveThroughFlags", SetCanMoveThroughFlags, 2, -1},
    {"SetIsFlying", SetIsFlying, 2, 2},
    {"SetFloorObject", SetFloorObject, 2, 2},
    {"SetProjectileMaxDist", SetProjectileMaxDist, 2, 2},
    {"SetLifeSpan", SetLifeSpan, 2, 2},
    {"SetLightLifeSpan", SetLightLifeSpan, 2, 2},
    {"SetWallPos", SetWallPos, 5, 5},
    {"SetWallSolid", SetWallSolid, 2, 2},
    {"SetWallCanSeeThrough", SetWallCanSeeThrough, 2, 2},
    {"SetWallVisibilityObstruct", SetWallVisibilityObstruct, 2, 2},
};

}  // namespace

std::span<const ScriptFunctionEntry> PlacementFunctions() { return kPlacementRows; }

}  // namespace script_functions
