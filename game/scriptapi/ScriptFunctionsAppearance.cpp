// The engine's script functions that change how elements look: opacity, size and scale,
// colours, highlight, glow, blending, shaders, marks, the mesh animation of objects, the
// animation cycles and mesh variants of creatures, and the light of walls, lights and the
// level.

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/gfx/RVM_Base.h"
#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/view/VSD_LightSource.h"

namespace script_functions {

namespace {

// The element as a scene object (a creature or an object), null for other kinds.
SceneObject* AsSceneObject(WorldElem* element) {
  return element->IsSceneObjectType() ? dynamic_cast<SceneObject*>(element) : nullptr;
}

CreatureObj* AsCreature(WorldElem* element) {
  return element->IsCreature() ? dynamic_cast<CreatureObj*>(element) : nullptr;
}

ItemObj* AsObject(WorldElem* element) {
  return element->GetType() == kElemItem ? dynamic_cast<ItemObj*>(element) : nullptr;
}

// The three colour arguments from first on as a packed A8R8G8B8 colour with that alpha.
uint32_t PackedColour(const ScriptCall& call, int first, uint32_t alpha) {
  uint8_t bytes[4];
  PackColour(bytes, call.Float(first), call.Float(first + 1), call.Float(first + 2));
  return alpha << 24 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[1]) << 8 | bytes[0];
}

ScriptArgument SetOpacity(const ScriptCall& call) {
  call.Obj(0)->opacity = call.Float(1);
  return ScriptArgument();
}

// "SetObjectOpacity" (id, alpha): the element and its attached children.
ScriptArgument SetObjectOpacity(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  element->SetAlpha(call.Float(1), true);
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

ScriptArgument SetSize(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  element->size = call.Float(1);
  call.world.NoteElementResized(element);
  return ScriptArgument();
}

// "SetVSize" (id, size): how near the view the element counts as visible.
ScriptArgument SetVSize(const ScriptCall& call) {
  call.Obj(0)->vsize = call.Float(1);
  return ScriptArgument();
}

// "SetScale3D" (id, x, y, z, [walls = 1], [adjust size = 1], ...).
ScriptArgument SetScale3D(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  if (SceneObject* object = AsSceneObject(element)) {
    object->SetScale3D(call.Float(1), call.Float(2), call.Float(3), call.Count() < 5 || call.Int(4) != 0,
                       call.Count() < 6 || call.Int(5) != 0);
  } else {
    call.game.ScriptWarning("SetScale3D() used on none scene object");
  }
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

// "SetRotAxisAngle" (id, axis x, y, z, angle, ...): the model's own turn about the axis.
ScriptArgument SetRotAxisAngle(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  if (SceneObject* object = AsSceneObject(element)) {
    object->rotationAxis = Vec3{call.Float(1), call.Float(2), call.Float(3)};
    object->rotationAngle = call.Float(4);
  } else {
    call.game.ScriptWarning("SetRotAxisAngle() used on none scene object");
  }
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

// "SetColor" (id, r1, g1, b1, r2, g2, b2): the diffuse and the ambient colour take the first
// triple, the specular colour the second.
ScriptArgument SetColor(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  if (SceneObject* object = AsSceneObject(element)) {
    object->diffuseColor = object->ambientColor = Vec3{call.Float(1), call.Float(2), call.Float(3)};
    object->specularColor = Vec3{call.Float(4), call.Float(5), call.Float(6)};
  }
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

// "SetColorAdd" (id, r, g, b): the colour added to the object's own, alpha 0.
ScriptArgument SetColorAdd(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  if (SceneObject* object = AsSceneObject(element)) object->addedColor = PackedColour(call, 1, 0);
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

// "SetGuiColor" (creature, r, g, b): the creature's colour in the windows, alpha 255.
ScriptArgument SetGuiColor(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  CreatureObj* creature = AsCreature(element);
  if (!creature) {
    call.game.Warning("Object '%s' is no creature", element->GetDisplayNameNarrow().CStr());
    return ScriptArgument();
  }
  creature->guiColor = PackedColour(call, 1, 255);
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

ScriptArgument SetHighlight(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  if (SceneObject* object = AsSceneObject(element)) object->highlight = int16_t(call.Int(1));
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

ScriptArgument SetGlowType(const ScriptCall& call) {
  if (ItemObj* object = AsObject(call.Obj(0)))
    object->glowType = int16_t(call.Int(1));
  else
    call.game.ScriptWarning("SetGlowType() used on none object");
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

ScriptArgument SetBlendType(const ScriptCall& call) {
  if (SceneObject* object = AsSceneObject(call.Obj(0))) object->blendType = call.Int(1);
  return ScriptArgument();
}

ScriptArgument SetFadeOutIfInView(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  if (SceneObject* object = AsSceneObject(element)) object->fadeOutIfInView = call.Float(1);
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

// "SetObjectShader" (id, shader entry, ...): the entry replaces the object's own shader.
ScriptArgument SetObjectShader(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  if (SceneObject* object = AsSceneObject(element)) object->SetShaderByName(call.Str(1), true);
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

// "SetSpecialMark" (id, mark, [height = 0], ...): the marker above the element.
ScriptArgument SetSpecialMark(const ScriptCall& call) {
  call.Obj(0)->SetSpecialMark(int16_t(call.Int(1)), call.Float(2));
  return ScriptArgument();
}

// The object of a mesh-animation function; other kinds are reported and give null (only
// objects carry a mesh animation range here).
ItemObj* AnimatedObject(const ScriptCall& call, WorldElem* element, const char* message) {
  ItemObj* object = AsObject(element);
  if (!object) call.game.ScriptError("%s", message);
  return object;
}

// "SetObjectAni" (id, [from, to, [time = 0]]): the mesh animation's range and its current time,
// measured from the range start; with only the id nothing changes, but the call is relayed.
ScriptArgument SetObjectAni(const ScriptCall& call) {
  if (call.Count() != 1 && call.Count() != 3 && call.Count() != 4) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  WorldElem* element = call.Obj(0);
  ItemObj* object = AnimatedObject(call, element, "Can not SetObjectAnimation() on none-object");
  if (call.Count() >= 3 && object) {
    const float from = call.Float(1), to = call.Float(2);
    object->SetObjectAni(from, to, std::min(from, to) + call.Float(3));
  }
  call.Relay(element, 0, 1);
  return ScriptArgument();
}

// "SetLoopAni" (id, loop, ...), "SetAniTime" (id, time, ...), "SetAniSpeed" (id, speed, ...).
ScriptArgument SetLoopAni(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  if (ItemObj* object = AnimatedObject(call, element, "Can not SetLoopAnimation() on none-object")) {
    const std::string_view which(call.Name());
    if (which == "SetLoopAni")
      object->SetLoopAni(call.Int(1) != 0);
    else if (which == "SetAniTime")
      object->SetAniTime(call.Float(1));
    else
      object->SetAniSpeed(call.Float(1));
  }
  call.Relay(element, call.Name()[3] == 'A' && call.Name()[6] == 'T' ? 0 : 1, 1);
  return ScriptArgument();
}

ScriptArgument IsAniLooped(const ScriptCall& call) {
  ItemObj* object = AnimatedObject(call, call.Obj(0), "Can not IsAniLooped() on none-object");
  if (!object) return ScriptArgument();
  return ScriptCall::IntResult(object->loop != 0);
}

// "PlayAniCycle" (creature, cycle, [speed = 1], [first = -1], [last = -1], [motion = 1], [not
// read], [loop = 0], [turn = 0], [last]): plays the creature's named cycle.
ScriptArgument PlayAniCycle(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(1))) return ScriptArgument();
  WorldElem* element = call.Obj(0);
  if (CreatureObj* creature = AsCreature(element)) {
    const float speed = call.Count() >= 3 ? call.Float(2) : 1.0f;
    const int first = call.Count() >= 4 ? call.Int(3) : -1;
    int last = call.Count() >= 5 ? call.Int(4) : -1;
    const int motion = call.Count() >= 6 ? call.Int(5) : 1;
    const bool loop = call.Int(7) != 0;
    const float turn = call.Float(8);
    if (call.Count() >= 10) last = call.Int(9);
    const String cycle = call.Str(1);
    try {
      creature->PlayAniCycle(cycle.CStr(), speed, first, last, motion, loop, turn);
    } catch (const RVM_Error& error) {
      // A cycle that cannot be read is the script's error, not the graphics': the creature
      // goes on as it was.
      call.game.ScriptError("Animation cycle '%s' can not be played in function %s: %s", cycle.CStr(), call.Name(),
                            error.text);
      return ScriptArgument();
    }
  } else {
    call.game.ScriptError("Cycles can only be set on creatures");
  }
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

// "SetAniCycleTime" (creature, time, [slot = 0], ...): the cycle time of animation-cycle slot 0
// or 1, the value "GetAniCycleTime" reads.
ScriptArgument SetAniCycleTime(const ScriptCall& call) {
  CreatureObj* creature = AsCreature(call.Obj(0));
  if (!creature) {
    call.game.ScriptError("Can not SetAniCycleTime() of none-creature");
    return ScriptArgument();
  }
  creature->aniCycleTimes[std::clamp(call.Int(2), 0, 1)] = call.Float(1);
  return ScriptArgument();
}

// "SetBoredCycle" (creature, weapon state, cycle, ...): the three idle cycles of the state
// (0 unarmed, 1 armed, below 0 both).
ScriptArgument SetBoredCycle(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  const int state = call.Int(1);
  if (state >= 2) {
    call.game.ScriptError("Invalid weapon type in function %s", call.Name());
    return ScriptArgument();
  }
  if (CreatureObj* creature = AsCreature(element)) {
    const int16_t cycle = int16_t(call.Int(2));
    for (int s = 0; s < 2; ++s) {
      if (state >= 0 && s != state) continue;
      for (int i = 0; i < 3; ++i) creature->boredCycles[CreatureValues::kBored + 3 * s + i] = cycle;
    }
    if (creature->boredCycles[CreatureValues::kBored] != -1 || creature->boredCycles[CreatureValues::kBoredStaff] != -1)
      creature->SetBoredCycle();
  }
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

// "SetDieCycle" (creature, die cycle 1 to 4): which of its death cycles the creature plays.
ScriptArgument SetDieCycle(const ScriptCall& call) {
  if (CreatureObj* creature = AsCreature(call.Obj(0)))
    creature->dieCycleIndex = uint8_t(std::clamp(call.Index(1), 0, 3));
  return ScriptArgument();
}

ScriptArgument SetAnicycleHeightCurve(const ScriptCall& call) {
  if (CreatureObj* creature = AsCreature(call.Obj(0))) creature->heightCurve = uint8_t(call.Int(1));
  return ScriptArgument();
}

// "SetCreatureMesh", "SetCreatureTexture" (creature, part, variation -1 to 98, ...): the mesh
// or texture variant of the body part; the creature's meshes are chosen again.
ScriptArgument SetCreatureMesh(const ScriptCall& call) {
  CreatureObj* creature = AsCreature(call.Obj(0));
  if (!creature) return ScriptArgument();
  if (call.Name()[11] == 'M')
    creature->SetMeshVariant(call.Int(2), call.Int(1));
  else
    creature->SetMeshTexture(call.Int(2), call.Int(1));
  creature->SelectDefaultMeshes();
  creature->ApplyMeshSelection();
  return ScriptArgument();
}

// "SetWallOpacity" (wall, opacity): a change recomputes the light the wall affects.
ScriptArgument SetWallOpacity(const ScriptCall& call) {
  VSD_WallIntern* wall = call.Wall(0);
  const float opacity = call.Float(1);
  if (wall->opacity != opacity) {
    wall->opacity = opacity;
    call.world.UpdateWallLight(call.Int(0));
  }
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

// "SetLightCol" (light, r, g, b): bytes 0 to 255 (the low 8 bits of each).
ScriptArgument SetLightCol(const ScriptCall& call) {
  VSD_LightIntern* light = call.Light(0);
  VSD_Viewer::SetLightColor(*light, uint32_t(call.Int(1) & 255) << 16 | uint32_t(call.Int(2) & 255) << 8 |
                                        uint32_t(call.Int(3) & 255));
  return ScriptArgument();
}

// "SetLevelAmbientCol" (r, g, b), "SetLevelDiffuseCol" (r, g, b, direction x, y, z): the
// level's light; the direction is made unit length (a zero direction keeps the old one).
ScriptArgument SetLevelAmbientCol(const ScriptCall& call) {
  call.world.ambientColor = Vec3{call.Float(0), call.Float(1), call.Float(2)};
  call.world.SetLevelLightColors();
  return ScriptArgument();
}

ScriptArgument SetLevelDiffuseCol(const ScriptCall& call) {
  call.world.diffuseColor = Vec3{call.Float(0), call.Float(1), call.Float(2)};
  const Vec3 direction{call.Float(3), call.Float(4), call.Float(5)};
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  if (length > 0.0f && std::isfinite(length))
    call.world.diffuseDirection = Vec3{direction.x / length, direction.y / length, direction.z / length};
  call.world.SetLevelLightColors();
  return ScriptArgument();
}

const ScriptFunctionEntry kAppearanceRows[] = {
    {"SetOpacity", SetOpacity, 2, 2},
    {"SetObjectOpacity", SetObjectOpacity, 2, 2},
    {"SetSize", SetSize, 2, 2},
    {"SetVSize", SetVSize, 2, 2},
    {"SetScale3D", SetScale3D, 4, -1},
    {"SetRotAxisAngle", SetRotAxisAngle, 5, -1},
    {"SetColor", SetColor, 7, 7},
    {"SetColorAdd", SetColorAdd, 4, 4},
    {"SetGuiColor", SetGuiColor, 4, 4},
    {"SetHighlight", SetHighlight, 2, 2},
    {"SetGlowType", SetGlowType, 2, -1},
    {"SetBlendType", SetBlendType, 2, 2},
    {"SetFadeOutIfInView", SetFadeOutIfInView, 2, 2},
    {"SetObjectShader", SetObjectShader, 2, -1},
    {"SetSpecialMark", SetSpecialMark, 2, -1},
    {"SetObjectAni", SetObjectAni},
    {"SetLoopAni", SetLoopAni, 2, -1},
    {"SetAniTime", SetLoopAni, 2, -1},
    {"SetAniSpeed", SetLoopAni, 2, -1},
    {"IsAniLooped", IsAniLooped, 1, -1},
    {"PlayAniCycle", PlayAniCycle, 2, -1},
    {"SetAniCycleTime", SetAniCycleTime, 2, -1},
    {"SetBoredCycle", SetBoredCycle, 3, -1},
    {"SetDieCycle", SetDieCycle, 2, 2},
    {"SetAnicycleHeightCurve", SetAnicycleHeightCurve, 2, 2},
    {"SetCreatureMesh", SetCreatureMesh, 3, -1},
    {"SetCreatureTexture", SetCreatureMesh, 3, -1},
    {"SetWallOpacity", SetWallOpacity, 2, 2},
    {"SetLightCol", SetLightCol, 4, 4},
    {"SetLevelAmbientCol", SetLevelAmbientCol, 3, 3},
    {"SetLevelDiffuseCol", SetLevelDiffuseCol, 6, 6},
};

}  // namespace

std::span<const ScriptFunctionEntry> AppearanceFunctions() { return kAppearanceRows; }

}  // namespace script_functions
