#pragma once
// Internal to the script game interface: the handlers of the engine's function tables that
// live in files of their own, one file per family. Each answers (controller, function name,
// arguments, count) as the tables hand the call on.

#include <span>

#include "script/ScriptArgument.h"

class GameCtrl;

// One row of a function table: the name scripts call (compared case included) and its handler.
using ScriptFunctionHandler = ScriptArgument (*)(GameCtrl& game, const char* name, ScriptArgument* arguments,
                                                 int count);
struct ScriptFunctionEntry {
  const char* name;
  ScriptFunctionHandler handler;
};
// A family file lists its rows through a function of this kind; the tables take the lists in
// (ScriptFunctionTables.cpp) and look names up in one map per table.
using ScriptFunctionFamily = std::span<const ScriptFunctionEntry> (*)();

// Every name of the A-G table (atoG) or of the H-Z table, in registration order; for checks.
std::span<const ScriptFunctionEntry> GameScriptFunctionRows(bool atoG);

namespace script_functions {

// Creating elements, inventories, gold and events.
std::span<const ScriptFunctionEntry> CreationFunctions();
// Camera, screen, fades, GUI and input.
std::span<const ScriptFunctionEntry> ViewFunctions();
// Level, game state, time and texts.
std::span<const ScriptFunctionEntry> GameStateFunctions();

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
