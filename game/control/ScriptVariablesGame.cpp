#include "game/control/ScriptVariablesGame.h"

ScriptVariablesGame::ScriptVariablesGame() {
  SetClassName("ScriptVariablesGame");
  Reset();
}

void ScriptVariablesGame::Reset() {
  gameVariables.Clear();
  gameVariables.SetCaseSensitive(true);
  for (String& text : sTmp) text.Free();
}
