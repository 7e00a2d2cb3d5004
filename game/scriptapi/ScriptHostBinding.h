#pragma once
// The game's answer to every name a script calls, reads or writes without defining it: the
// call road across the global scripts and the game's function tables, the message functions,
// and the script variables the game keeps (mc_*, dlgAnswer, obj, objList, iTmp, fTmp, sTmp,
// level and game variables).

#include <cstdint>

#include "core/String.h"
#include "script/ScriptArgument.h"
#include "world/control/ScriptHost.h"

class GameCtrl;
class WorldCtrl;

// The number of decimals with which Float arguments are written into message texts (used
// clamped to 0..20, so any setting formats safely).
extern int g_ScriptNumberOfDigits;

// A script's call of a function it does not define (remote flag 0).
ScriptArgument ScriptCallFunctionCallback(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);
// Whether a function name belongs to the A-G half of a script table: its first character,
// an ASCII lower-case letter upper-cased, lies below 'H' as a signed byte.
bool IsAtoGName(const char* name);
// The call road; remote is 1 for a call the server relays to this client, and reaches only
// the controller's game functions.
ScriptArgument DispatchGameScriptFunction(GameCtrl& game, const char* name, ScriptArgument* arguments, int count,
                                          uint8_t remote);
// Index -1 when the script wrote none. A failed read gives a void value of type kScriptNoType.
ScriptArgument ScriptGetVariableCallback(GameCtrl& game, const char* name, int index);
void ScriptSetVariableCallback(GameCtrl& game, const char* name, int index, const ScriptArgument& value);
// The label of an inline script started by the running script; a script file name (".c",
// ".cpp") is resolved in place against the running script's folder.
String GetCurrentScriptName(WorldCtrl& world, String& script);

// The engine's function tables by first letter: A to G (and every byte of 128 or above), H to Z.
// The last layer of the call road: an unknown name is reported here.
ScriptArgument RunGameScriptFunctionAtoG(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);
ScriptArgument RunGameScriptFunctionHtoZ(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);

// Installs the binding into the controller's world for every script reader it prepares.
class GameScriptHost : public ScriptHost {
 public:
  explicit GameScriptHost(GameCtrl& game) : game(game) {}
  ScriptArgument Call(const char* name, ScriptArgument* arguments, int count) override {
    return ScriptCallFunctionCallback(game, name, arguments, count);
  }
  ScriptArgument Read(const char* name, int index) override { return ScriptGetVariableCallback(game, name, index); }
  void Write(const char* name, int index, const ScriptArgument& value) override {
    ScriptSetVariableCallback(game, name, index, value);
  }

 private:
  GameCtrl& game;
};
