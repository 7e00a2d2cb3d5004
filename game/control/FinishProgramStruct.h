#pragma once
// Thrown by a nested message loop when a quit was requested: an orderly end of the program
// that the top level logs and shows no message for.

#include "core/String.h"

struct FinishProgramStruct {
  String reason;  // "WinMsg:Quit" when a quit message ended a nested loop
};

// Whether the program is to end: the window was closed or destroyed, or the program was
// asked to quit from outside (a termination signal).
bool IsProgramQuitRequested();
// Throws FinishProgramStruct ("WinMsg:Quit") when IsProgramQuitRequested: the check of
// work that runs long outside the main loop (loading), between its steps.
void ThrowIfQuitRequested();
