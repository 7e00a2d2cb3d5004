// The engine's script functions that run other scripts (at once, later, at the client of a
// main character), wait, open the selection menu, declare game and level variables, set
// story values, write the log and ask about debug mode, the network game and the random
// generator.

#include <string>

#include "core/Log.h"
#include "core/Random.h"
#include "game/control/GameCtrl.h"
#include "game/control/ProgramEntry.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/control/ScriptReaderGameEngine.h"
#include "world/control/WorldCtrl.h"
#include "world/control/WorldEvent.h"

namespace script_functions {

// "LogToFile" (value, ...): one log line "Script:" and every argument printed without
// separators.
ScriptArgument LogToFile(const ScriptCall& call) {
  const std::string text = call.Text(0);
  WriteLog("Script:%s", text.c_str());
  return ScriptArgument();
}

// "SetNumberOfDigits" (digits): the decimals of every Float the scripts print from now on.
ScriptArgument SetNumberOfDigits(const ScriptCall& call) {
  g_ScriptNumberOfDigits = call.Int(0);
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

}  // namespace script_functions

namespace control_functions {
namespace {

using Result = ScriptArgument;
constexpr int kMany = ScriptCall::kAnyCount;

uint8_t RunningCallFlags() { return g_CurrentScriptReader ? g_CurrentScriptReader->callFlags : 255; }

// "RunScript" (String! script): runs the script file or inline text at once, with the
// running script's call flags.
Result RunScript(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0))) return Result();
  String script = call.Str(0);
  const String label = GetCurrentScriptName(call.world, script);
  call.world.CallScript(script.CStr(), nullptr, 1, 0, label.CStr(), 0, RunningCallFlags());
  return Result();
}

// "RunScriptAtClient" (main character id, code, ...).
Result RunScriptAtClient(const ScriptCall& call) {
  String code = call.Str(1);
  const String label = GetCurrentScriptName(call.world, code);
  call.game.RunScriptAtClient(call.Int(0), code.CStr(), label.CStr(), RunningCallFlags());
  return Result();
}

// "RequestRunScript" (String! code, [delay = 0], [networked = 0], ...): queues the script;
// networked scripts carry the flags 2 (sent over the network in a network game).
Result RequestRunScript(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0))) return Result();
  const float delay = call.Float(1);
  const bool networked = call.Count() >= 3 && call.Int(2) != 0;
  String code = call.Str(0);
  const String label = GetCurrentScriptName(call.world, code);
  // A code too long to be queued ends the script that asked for it.
  call.world.CheckInlineScriptLength(code.CStr(), true);
  uint8_t flags = 255;
  if (networked)
    flags = 2;
  else if (g_CurrentScriptReader && g_CurrentScriptReader->callFlags != 255 && (g_CurrentScriptReader->callFlags & 1))
    flags = 1;
  call.world.RunInlineScript(code.CStr(), nullptr, delay, 0, label.CStr(), flags);
  return Result();
}

// "Wait" (seconds, ...): the running script is run again from its start that many game
// seconds from now.
Result Wait(const ScriptCall& call) {
  const int32_t script = call.world.GetCurScript();
  const double due = call.world.GetGameTime() + double(call.Float(0));
  call.world.CheckReenterAllowed();
  call.game.AddNetEvent(WorldEvent(WorldEvent::kResumeScript, &script, int32_t(sizeof script), due));
  return Result();
}

// "SelectMenu" (String! text, ...): the selection menu opens; the script waits for the choice.
Result SelectMenu(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0))) return Result();
  call.game.OpenSelectMenu(wString(call.Str(0).CStr()));
  call.world.CheckReenterAllowed();
  return Result();
}

// "NewGameVariable", "NewLevelVariable" (String! name, String! type, [size = -1], ...): the
// types "int", "float" and "String" (any case); the call is relayed once accepted.
template <bool level>
Result NewVariable(const ScriptCall& call) {
  if (!call.Accepts(2, kMany) || call.Refuse(!call.IsString(0) || !call.IsString(1))) return Result();
  const String type = call.Str(1);
  int code = 0;
  if (type.EqualsNoCase("int"))
    code = kScriptInt;
  else if (type.EqualsNoCase("float"))
    code = kScriptFloat;
  else if (type.EqualsNoCase("String"))
    code = kScriptString;
  const int size = call.Count() >= 3 ? call.Int(2) : -1;
  if (code == 0)
    call.game.ScriptError("Invalid variable type in function %s", call.Name());
  else if (level)
    call.game.NewLevelVariable(size, call.Str(0).CStr(), code);
  else
    call.game.NewGameVariable(size, call.Str(0).CStr(), code);
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "IsValidGameVariable", "IsValidLevelVariable" (String! name).
template <bool level>
Result IsValidVariable(const ScriptCall& call) {
  if (!call.Accepts(1, 1) || call.Refuse(!call.IsString(0))) return Result();
  VariableStack& stack = level ? call.game.GetLevelVariables() : call.game.GetScriptVariables().gameVariables;
  return ScriptCall::IntResult(stack.Find(call.Str(0).CStr()) ? 1 : 0);
}

// "SetStory" (String! story, Int! value).
Result SetStory(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0) || !call.IsInt(1))) return Result();
  call.game.SetStoryValue(call.Str(0).CStr(), call.Int(1));
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "SetDebugMode" (mode, ...) and "IsDebugMode" (...): the "debug" setting.
Result SetDebugMode(const ScriptCall& call) {
  g_DebugMode = call.Int(0);
  return Result();
}
Result IsDebugMode(const ScriptCall&) { return ScriptCall::IntResult(g_DebugMode); }

// "WasConsoleUsed", "IsNetworkGameRunning", "IsNetworkGameServer" (arguments not read).
Result WasConsoleUsed(const ScriptCall& call) {
  return ScriptCall::IntResult(call.game.WasConsoleUsed() ? 1 : 0);
}
Result IsNetworkGameRunning(const ScriptCall& call) {
  return ScriptCall::IntResult(call.game.IsMultiplayer() || call.game.IsDedicatedServer() ? 1 : 0);
}
Result IsNetworkGameServer(const ScriptCall& call) {
  return ScriptCall::IntResult(call.game.IsDedicatedServer() ? 1 : 0);
}

// "SetRandomSeed" ([seed], ...): without a seed the generator starts from the timer.
Result SetRandomSeed(const ScriptCall& call) {
  if (call.Count() >= 1)
    SeedRandom(uint32_t(call.Int(0)));
  else
    SeedRandomFromTimer();
  return Result();
}

const ScriptFunctionEntry kRows[] = {
    {"RunScript", RunScript, 1, 1},
    {"RunScriptAtClient", RunScriptAtClient, 2, kMany},
    {"RequestRunScript", RequestRunScript, 1, kMany},
    {"Wait", Wait, 1, kMany},
    {"SelectMenu", SelectMenu, 1, kMany},
    {"NewGameVariable", NewVariable<false>},
    {"NewLevelVariable", NewVariable<true>},
    {"IsValidGameVariable", IsValidVariable<false>},
    {"IsValidLevelVariable", IsValidVariable<true>},
    {"SetStory", SetStory, 2, 2},
    {"LogToFile", script_functions::LogToFile, 1, -1},
    {"SetNumberOfDigits", script_functions::SetNumberOfDigits, 1, 1},
    {"SetDebugMode", SetDebugMode, 1, kMany},
    {"IsDebugMode", IsDebugMode},
    {"WasConsoleUsed", WasConsoleUsed},
    {"IsNetworkGameRunning", IsNetworkGameRunning},
    {"IsNetworkGameServer", IsNetworkGameServer},
    {"SetRandomSeed", SetRandomSeed},
};

}  // namespace
}  // namespace control_functions

std::span<const ScriptFunctionEntry> script_functions::ScriptControlRows() { return control_functions::kRows; }
