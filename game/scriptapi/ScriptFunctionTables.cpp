// The engine's game-function tables, the last layer of the call road. A name that neither
// table knows is reported here and the call gives void; the script goes on.

#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptHostBinding.h"

namespace {

ScriptArgument UnknownFunction(GameCtrl& game, const char* name, int count) {
  game.ScriptError("Unknown function '%s' accepting %i arguments", name, count);
  return ScriptArgument();
}

}  // namespace

ScriptArgument RunGameScriptFunctionAtoG(GameCtrl& game, const char* name, ScriptArgument*, int count) {
  return UnknownFunction(game, name, count);
}

ScriptArgument RunGameScriptFunctionHtoZ(GameCtrl& game, const char* name, ScriptArgument*, int count) {
  return UnknownFunction(game, name, count);
}
