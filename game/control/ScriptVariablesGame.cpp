/*
 * Holds the script values that outlive a single script, and brings them all back to their starting
 * state.
 */
#include "game/control/ScriptVariablesGame.h"

ScriptVariablesGame::ScriptVariablesGame() {
  SetClassName("ScriptVariablesGame");
  Reset();
}

void ScriptVariablesGame::Reset() {
  gameVariables.Clear();
  gameVariables.SetCaseSensitive(true);
  dlgAnswer = -1;
  for (String& text : sTmp) text.Free();
  for (float& value : fTmp) value = 0.0f;
  for (int32_t& value : iTmp) value = 0;
}
