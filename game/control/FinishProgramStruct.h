#pragma once
// Thrown by a nested message loop when a quit was requested: an orderly end of the program
// that the top level logs and shows no message for.

#include "core/String.h"

struct FinishProgramStruct {
  String reason;  // "WinMsg:Quit" when a quit message ended a nested loop
};
