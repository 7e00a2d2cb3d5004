#pragma once
// The game side of the script variables that the controller owns for the whole game; for now
// it holds the game-variable stack, which lives across level changes.

#include "core/Error.h"
#include "script/VariableStack.h"

class ScriptVariablesGame : public ErrorClass {
 public:
  ScriptVariablesGame();

  // Empties the game variables; the stack stays case-sensitive.
  void Reset();

  VariableStack gameVariables;
};
