// The engine's script functions for path movement: a script gives an element a path of timed
// points, which its movement update walks along (stopping while the way is blocked), and
// sets the path's time, speed, goal time, loop, origin, interpolation and turning.

#include <cmath>
#include <cstdint>

#include "core/Geometry.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "world/objects/WorldElem.h"

namespace script_functions {

namespace {

// The element of a path function called with exactly that many arguments; null after the
// report of any other count.
WorldElem* PathElement(const ScriptCall& call, int wanted) {
  if (call.Count() != wanted) {
    call.InvalidArguments();
    return nullptr;
  }
  return call.Obj(0);
}

// "SetMovePath" (id, time, x, y, time, x, y, ...): the path becomes those points; the id alone
// empties it.
ScriptArgument SetMovePath(const ScriptCall& call) {
  if (call.Refuse((call.Count() - 1) % 3 != 0)) return ScriptArgument();
  WorldElem* element = call.Obj(0);
  BezierSpline<Vec2>& path = element->movePath;
  const int points = (call.Count() - 1) / 3;
  if (points == 0) {
    path.Clear();
    return ScriptArgument();
  }
  path.Resize(points);
  for (int i = 0; i < points; ++i) {
    BezierSplineKey<Vec2>& key = path.GetKey(i);
    key.time = call.Float(1 + 3 * i);
    key.value = Vec2{call.Float(2 + 3 * i), call.Float(3 + 3 * i)};
  }
  return ScriptArgument();
}

// "SetPathMoveSpd" (id, speed): path seconds per second; the sign is the direction.
ScriptArgument SetPathMoveSpd(const ScriptCall& call) {
  if (WorldElem* element = PathElement(call, 2)) element->pathMoveSpd = call.Float(1);
  return ScriptArgument();
}

// "SetPathLoop" (id, loop, loop end time).
ScriptArgument SetPathLoop(const ScriptCall& call) {
  if (WorldElem* element = PathElement(call, 3)) {
    element->movePath.loop = call.Int(1) != 0;
    element->movePath.loopEnd = call.Float(2);
  }
  return ScriptArgument();
}

// "SetPathOrigin" (id, x, y): the point the path's points are relative to.
ScriptArgument SetPathOrigin(const ScriptCall& call) {
  if (WorldElem* element = PathElement(call, 3)) element->pathOrigin = Vec2{call.Float(1), call.Float(2)};
  return ScriptArgument();
}

// "SetPathGotoTime" (id, time): the element moves along its path to that path time and stops
// there. A standing element sets out in the direction of the goal, on a looping path the
// shorter way round.
ScriptArgument SetPathGotoTime(const ScriptCall& call) {
  WorldElem* element = PathElement(call, 2);
  if (!element) return ScriptArgument();
  const float goal = call.Float(1);
  element->pathGotoTime = goal;
  if (goal == element->pathStartTime) return ScriptArgument();
  element->pathGoto = 1;
  if (element->pathMoveSpd != 0.0f) return ScriptArgument();
  const BezierSpline<Vec2>& path = element->movePath;
  if (!path.loop) {
    element->pathMoveSpd = goal > element->pathStartTime ? 1.0f : -1.0f;
    return ScriptArgument();
  }
  const float length = std::fabs(path.loopEnd);
  element->pathGotoTime = FloatModulo(length, goal);
  // Both times in [0, length): forwards when the goal lies ahead, unless the other way round
  // is shorter.
  auto wrapped = [length](float t) {
    const float w = FloatModulo(length, t);
    return w >= length ? w - length : w;
  };
  const float a = wrapped(element->pathStartTime), b = wrapped(goal);
  float direction = b > a ? 1.0f : -1.0f;
  if (!(std::fabs(b - a) < length / 2.0f)) direction = -direction;
  element->pathMoveSpd = direction;
  return ScriptArgument();
}

// "SetPathTime" (id, time): the element's place on its path.
ScriptArgument SetPathTime(const ScriptCall& call) {
  if (WorldElem* element = PathElement(call, 2)) element->pathStartTime = call.Float(1);
  return ScriptArgument();
}

// "SetPathInterpolation" (id, mode): stored as the key "PathInterpolation" stores it, less one.
ScriptArgument SetPathInterpolation(const ScriptCall& call) {
  if (WorldElem* element = PathElement(call, 2))
    element->movePath.interpolation = static_cast<int>(static_cast<int64_t>(call.Int(1)) - 1);
  return ScriptArgument();
}

// "SetRotateWithPath" (id, rotate): whether the element turns to face along its path.
ScriptArgument SetRotateWithPath(const ScriptCall& call) {
  if (WorldElem* element = PathElement(call, 2)) element->rotateWithPath = call.Int(1) != 0 ? 1 : 0;
  return ScriptArgument();
}

const ScriptFunctionEntry kPathRows[] = {
    {"SetMovePath", SetMovePath, 1, -1},
    {"SetPathMoveSpd", SetPathMoveSpd},
    {"SetPathLoop", SetPathLoop},
    {"SetPathOrigin", SetPathOrigin},
    {"SetPathGotoTime", SetPathGotoTime},
    {"SetPathTime", SetPathTime},
    {"SetPathInterpolation", SetPathInterpolation},
    {"SetRotateWithPath", SetRotateWithPath},
};

}  // namespace

std::span<const ScriptFunctionEntry> PathFunctions() { return kPathRows; }

}  // namespace script_functions
