#pragma once
// The game side of the script variables that the controller owns for the whole game; for now
// it holds the game-variable stack, which lives across level changes, and the scripts'
// temporary strings sTmp.

#include "core/Error.h"
#include "script/VariableStack.h"

class ScriptVariablesGame : public ErrorClass {
 public:
  static constexpr int kTempCount = 256;

  ScriptVariablesGame();

  // Empties the game variables (the stack stays case-sensitive) and the temporary strings.
  void Reset();

  VariableStack gameVariables;
  String sTmp[kTempCount];
};
