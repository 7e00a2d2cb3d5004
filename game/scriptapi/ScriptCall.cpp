#include "game/scriptapi/ScriptCall.h"

#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"

namespace {
const ScriptArgument kVoid;
}

ScriptCall::ScriptCall(GameCtrl& game, const char* name, ScriptArgument* arguments, int count)
    : game(game), world(game.GetWorld()), name(name), arguments(arguments), count(arguments ? count : 0) {}

const ScriptArgument& ScriptCall::Arg(int i) const { return i >= 0 && i < count ? arguments[i] : kVoid; }

int ScriptCall::Int(int i) const { return Arg(i).GetInt(); }

float ScriptCall::Float(int i) const { return Arg(i).GetFloat(); }

String ScriptCall::Str(int i) const {
  const ScriptArgument& a = Arg(i);
  return a.type == kScriptString ? a.text : String();
}

void ScriptCall::InvalidArguments() const { game.ScriptError("Invalid arguments in function %s", name); }

WorldElem* ScriptCall::Obj(int i) const { return world.GetScriptObj(Int(i), true); }
