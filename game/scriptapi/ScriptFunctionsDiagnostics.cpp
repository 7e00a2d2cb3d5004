// The engine's script functions for the log and the number texts: "LogToFile" and
// "SetNumberOfDigits".

#include <string>

#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "game/scriptapi/ScriptHostBinding.h"

namespace script_functions {

// "LogToFile" (value, ...): one log line "Script:" and every argument printed without
// separators.
ScriptArgument LogToFile(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  if (count < 1) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  const std::string text = call.Text(0);
  WriteLog("Script:%s", text.c_str());
  return ScriptArgument();
}

// "SetNumberOfDigits" (digits): the decimals of every Float the scripts print from now on.
ScriptArgument SetNumberOfDigits(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  if (count != 1) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  g_ScriptNumberOfDigits = call.Int(0);
  game.RelayScriptCall(name, arguments, count, nullptr, 1, 1);
  return ScriptArgument();
}

}  // namespace script_functions
