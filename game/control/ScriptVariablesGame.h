#pragma once
// The game side of the script variables that the controller owns for the whole game: the
// answer of the last dialogue, the scripts' temporaries iTmp, fTmp and sTmp, and the game
// variables, which live across level changes. (The obj array is the controller's
// scriptObjects, which world control shares with every running script.)

#include "core/Error.h"
#include "script/VariableStack.h"

class ScriptVariablesGame : public ErrorClass {
 public:
  static constexpr int kTempCount = 256;

  ScriptVariablesGame();

  // dlgAnswer -1, iTmp and fTmp 0, sTmp empty, no game variables (the stack stays
  // case-sensitive).
  void Reset();

  int32_t dlgAnswer = -1;
  String sTmp[kTempCount];
  float fTmp[kTempCount] = {};
  int32_t iTmp[kTempCount] = {};
  VariableStack gameVariables;
};
