#pragma once
// Internal to the script game interface: the handlers of the engine's function tables that
// live in files of their own, one file per family. Each answers the call the tables hand on.

#include <span>

#include "script/ScriptArgument.h"

class GameCtrl;
class ScriptCall;
struct MobData;

// One row of a function table: the name scripts call (compared case included), its handler and
// the argument counts it accepts, [least, most] (most below 0: no upper bound). The table
// checks the count first ("Invalid arguments in function %s" and void when it lies outside);
// a handler that reads the count itself takes the default, every count.
using ScriptFunctionHandler = ScriptArgument (*)(const ScriptCall& call);
struct ScriptFunctionEntry {
  const char* name;
  ScriptFunctionHandler handler;
  int least = 0;
  int most = -1;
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
ScriptArgument LogToFile(const ScriptCall& call);
ScriptArgument SetNumberOfDigits(const ScriptCall& call);

// The engine's and the game's "AddToInventory" (id, item, [count = 1], [position], [new mark],
// [riddle], [-], [notify]): count pieces of the item definition, in stacks of at most its
// stack size; what does not fit is dropped at the element. With keepObjectReferences the
// scripts' object references are saved around each add. False (reported) for bad arguments or
// an item name without definition; the pieces added before stay.
bool AddItemsToInventory(GameCtrl& game, const ScriptCall& call, bool keepObjectReferences);

// Items, use and keys.
ScriptArgument Use(const ScriptCall& call);

// The families of the H-Z table, one file each.
std::span<const ScriptFunctionEntry> ObjectLinkFunctions();
std::span<const ScriptFunctionEntry> PlacementFunctions();
std::span<const ScriptFunctionEntry> PathFunctions();
std::span<const ScriptFunctionEntry> AppearanceFunctions();
std::span<const ScriptFunctionEntry> CreatureLifeFunctions();

// The families of the A-G table: object lookup, lists and spatial queries; object, wall and
// light properties; creatures, AI and combat.
std::span<const ScriptFunctionEntry> ObjectLookupRows();
std::span<const ScriptFunctionEntry> ObjectPropertyRows();
std::span<const ScriptFunctionEntry> CreatureCombatRows();
std::span<const ScriptFunctionEntry> CreatureAIRows();
std::span<const ScriptFunctionEntry> EventHookRows();
std::span<const ScriptFunctionEntry> ScriptControlRows();
std::span<const ScriptFunctionEntry> GameStateRows();
std::span<const ScriptFunctionEntry> CameraSoundRows();
std::span<const ScriptFunctionEntry> ItemUseRows();
// The mob of that index in the list of the controller that drives the level's creatures
// (the controller of type 3); null when there is none.
MobData* FindScriptMob(GameCtrl& game, int index);

}  // namespace script_functions
