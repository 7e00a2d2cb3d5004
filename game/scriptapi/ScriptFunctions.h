#pragma once
// Internal to the script game interface: the handlers of the engine's function tables that
// live in files of their own, one file per family. Each answers (controller, function name,
// arguments, count) as the tables hand the call on.

#include "script/ScriptArgument.h"

class GameCtrl;

namespace script_functions {

// Scripts, variables and diagnostics.
ScriptArgument LogToFile(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);
ScriptArgument SetNumberOfDigits(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);

// Items, use and keys.
ScriptArgument Use(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);

// Path movement.
ScriptArgument SetMovePath(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);
ScriptArgument SetPathMoveSpd(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);
ScriptArgument SetPathLoop(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);
ScriptArgument SetPathOrigin(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);
ScriptArgument SetPathGotoTime(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);
ScriptArgument SetPathTime(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);
ScriptArgument SetPathInterpolation(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);
ScriptArgument SetRotateWithPath(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);

// Object properties.
ScriptArgument GetUseState(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);

// Creatures.
ScriptArgument GetHealth(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);

}  // namespace script_functions
