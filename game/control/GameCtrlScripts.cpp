// The controller's part in the game's script functions: the messages they report, the lookup
// of level and game variables, and the relay of calls to network peers.

#include <cstdarg>
#include <cstdio>

#include "core/Log.h"
#include "game/control/GameCtrl.h"

void GameCtrl::ScriptMessage(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  ScriptReaderGameEngine* reader = world.GetRunningScriptReader();
  if (!reader) {
    Error("%s", message);
    return;
  }
  String text;
  reader->FormatErrorText(text, message, false);
  WriteLog("%s", text.CStr());
  PlayGuiErrorSound(text);
}

void GameCtrl::ScriptWarning(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  ScriptReaderGameEngine* reader = world.GetRunningScriptReader();
  const char* file = reader ? reader->GetCurrentFileName() : nullptr;
  Warning("Script '%s' line %i warning: %s", file ? file : "", reader ? reader->GetCurrentLine() : 0, message);
}

ScriptArgument* GameCtrl::CheckVariableIndex(int index, const char* name, bool* found) {
  ScriptStackVariable* variable = levelVariables.Find(name);
  if (!variable) variable = scriptVariablesGame.gameVariables.Find(name);
  if (found) *found = variable != nullptr;
  if (!variable) return nullptr;
  if (index < 0) return &variable->value;
  if (index >= variable->elementCount || size_t(index) >= variable->elements.size()) {
    ScriptMessage("Index (%i) exceeds dimension of variable '%s'", index, name);
    return nullptr;
  }
  return &variable->elements[size_t(index)];
}

void GameCtrl::RelayScriptCall(const char*, ScriptArgument*, int, WorldElem*, int, int) {}
