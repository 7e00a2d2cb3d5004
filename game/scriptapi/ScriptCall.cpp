/*
 * Gives script function handlers bounds-checked access to one call's arguments. The typed readers
 * go through Arg, so a handler may read an optional argument without testing the count first.
 * Element, wall and light lookups convert the argument to an id and leave the search to world
 * control. The object only points at the name and arguments, so both must outlive it.
 */
#include "game/scriptapi/ScriptCall.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/control/WorldCtrl.h"

namespace {
// Arg returns a reference, so the void value needs static lifetime.
const ScriptArgument kVoid;

// Appends text to the printed arguments, never past their limit.
void Append(std::string& buffer, const char* text) {
  // Cannot wrap below zero, because Text fills the buffer through Append alone.
  const size_t room = size_t(ScriptCall::kTextLimit) - buffer.size();
  // With 4090 bytes held, a ten-byte text adds its first five.
  buffer.append(text, std::min(room, std::strlen(text)));
}
}  // namespace

ScriptCall::ScriptCall(GameCtrl& game, const char* name, ScriptArgument* arguments, int count)
    : game(game), world(game.GetWorld()), name(name), arguments(arguments), count(arguments ? count : 0) {}

const ScriptArgument& ScriptCall::Arg(int i) const { return i >= 0 && i < count ? arguments[i] : kVoid; }

int ScriptCall::Int(int i) const { return Arg(i).GetInt(); }

int ScriptCall::Index(int i) const {
  const int n = Int(i);
  // 1 gives 0 and 0 gives -1; subtracting from INT_MIN would overflow.
  return n == INT_MIN ? n : n - 1;
}

float ScriptCall::Float(int i) const {
  const ScriptArgument& a = Arg(i);
  // The negated comparison also catches NaN, for which a plain "greater than" would be false.
  if (a.type == kScriptFloat && !(std::fabs(a.floatValue) <= double(FLT_MAX))) {
    game.ScriptError("Invalid number in function %s", name);
    return 0.0f;
  }
  return a.GetFloat();
}

String ScriptCall::Str(int i) const {
  const ScriptArgument& a = Arg(i);
  return a.type == kScriptString ? a.text : String();
}

void ScriptCall::InvalidArguments() const { game.ScriptError("Invalid arguments in function %s", name); }

bool ScriptCall::Accepts(int least, int most) const {
  // A least of 2 with most -1 accepts 2, 3 and up.
  if (count >= least && (most < 0 || count <= most)) return true;
  InvalidArguments();
  return false;
}

WorldElem* ScriptCall::Obj(int i) const { return world.GetScriptObj(Int(i), true); }

VSD_WallIntern* ScriptCall::Wall(int i) const { return world.GetScriptWall(Int(i)); }

VSD_LightIntern* ScriptCall::Light(int i) const { return world.GetScriptLight(Int(i)); }

void ScriptCall::Relay(WorldElem* element, int flag1, int flag2) const {
  game.RelayScriptCall(name, arguments, count, element, flag1, flag2);
}

ScriptArgument ScriptCall::IntResult(int value) {
  ScriptArgument result;
  result.SetInt(value);
  return result;
}

ScriptArgument ScriptCall::FloatResult(float value) {
  ScriptArgument result;
  result.SetFloat(value);
  return result;
}

ScriptArgument ScriptCall::FloatResult(double value) {
  ScriptArgument result;
  result.SetDouble(value);
  return result;
}

ScriptArgument ScriptCall::TextResult(const String& value) {
  ScriptArgument result;
  result.SetString(value);
  return result;
}

std::string ScriptCall::Text(int first) const {
  std::string text;
  // Room for the widest double with the most decimals the digit count allows.
  char number[400];
  // The largest double has 309 integer digits; with sign, point, 20 decimals and terminator that
  // makes 332 bytes, within the 400.
  const int digits = std::clamp(g_ScriptNumberOfDigits, 0, 20);
  for (int i = first; i < count; ++i) {
    const ScriptArgument& a = Arg(i);
    if (a.type == kScriptInt) {
      std::snprintf(number, sizeof number, "%i", a.intValue);
      Append(text, number);
    } else if (a.type == kScriptFloat) {
      std::snprintf(number, sizeof number, "%.*f", digits, a.floatValue);
      Append(text, number);
    } else if (a.type == kScriptString) {
      Append(text, a.text.CStr());
    }
  }
  return text;
}
