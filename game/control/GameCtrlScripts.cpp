// The controller's part in the game's script functions: the messages they report, the lookup
// of level and game variables, and the relay of calls to network peers.

#include <algorithm>
#include <cstdarg>
#include <iterator>
#include <cstdio>

#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

// Messages from scripts are formatted into a fixed buffer and reported with the place in the
// running script when there is one, otherwise as plain errors or warnings. Variable lookups go
// through FindScriptVariable, which the two functions creating variables also use to detect a name
// already taken in either scope. Saving and restoring the script objects share one backup guarded
// by a counter, so a save must be followed by its restore before the next save. A script meant for
// one client runs only where that client's main character is the local hero.
void GameCtrl::ScriptError(const char* format, ...) {
  char message[1024];
  BRASK_FORMAT_MESSAGE(message, format);
  if (ScriptReaderGameEngine* reader = world.GetRunningScriptReader()) {
    String text;
    reader->FormatErrorText(text, message, false);
    WriteLog("%s", text.CStr());
    PlayGuiErrorSound(text);
  } else {
    Error("%s", message);
  }
}

void GameCtrl::ScriptWarning(const char* format, ...) {
  char message[1024];
  BRASK_FORMAT_MESSAGE(message, format);
  if (ScriptReaderGameEngine* reader = world.GetRunningScriptReader()) {
    const char* file = reader->GetCurrentFileName();
    Warning("Script '%s' line %i warning: %s", file ? file : "", reader->GetCurrentLine(), message);
  } else {
    Warning("%s", message);
  }
}

// Plain output, logged without the script's file or line. vsnprintf cuts text that does not fit,
// keeping at most 1023 characters and the closing zero.
void GameCtrl::ScriptMessage(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  WriteLog("%s", message);
}

void GameCtrl::NewGameVariable(int dimension, const char* name, int type) {
  // Index -1 asks for the variable as a whole, so the check cannot raise an index error of its
  // own.
  if (FindScriptVariable(-1, name)) ScriptError("Game variable '%s' exists already ", name);
  scriptVariablesGame.gameVariables.AddVariable(name, type, dimension);
}

void GameCtrl::NewLevelVariable(int dimension, const char* name, int type) {
  if (FindScriptVariable(-1, name)) ScriptError("Level variable '%s' exists already ", name);
  levelVariables.AddVariable(name, type, dimension);
}

void GameCtrl::SaveObjScriptVariables() {
  if (m_SaveObjScriptVariablesCount != 0) Error("internal error: m_SaveObjScriptVariablesCount != 0");
  // The value 1 marks the backup as filled, and RestoreObjScriptVariables expects exactly that.
  m_SaveObjScriptVariablesCount = 1;
  std::copy(std::begin(scriptObjects), std::end(scriptObjects), savedScriptObjects);
}

void GameCtrl::RestoreObjScriptVariables() {
  if (m_SaveObjScriptVariablesCount != 1) Error("internal error: m_SaveObjScriptVariablesCount != 1");
  m_SaveObjScriptVariablesCount = 0;
  std::copy(std::begin(savedScriptObjects), std::end(savedScriptObjects), scriptObjects);
}

ScriptArgument* GameCtrl::FindScriptVariable(int index, const char* name, bool* found) {
  // Level variables come first, so one hides a game variable of the same name.
  ScriptStackVariable* variable = levelVariables.Find(name);
  if (!variable) variable = scriptVariablesGame.gameVariables.Find(name);
  // Set before the index is checked: a null result with found true means the name exists but the
  // index does not.
  if (found) *found = variable != nullptr;
  if (!variable) return nullptr;
  if (index < 0) return &variable->value;
  // Tests both the declared count and the storage really present. With three elements, index 2 is
  // the last one accepted.
  if (index >= variable->elementCount || size_t(index) >= variable->elements.size()) {
    ScriptError("Index (%i) exceeds dimension of variable '%s'", index, name);
    return nullptr;
  }
  return &variable->elements[size_t(index)];
}

void GameCtrl::RelayScriptCall(const char*, ScriptArgument*, int, WorldElem*, int, int) {}

void GameCtrl::RunScriptAtClient(int mainCharId, const char* code, const char* label, uint8_t callFlags) {
  CreatureObj* hero = GetMainCharacter();
  if (!hero || hero->objectId != mainCharId) return;
  GetWorld().RunInlineScript(code, nullptr, 0.0f, 0, label, callFlags);
}
