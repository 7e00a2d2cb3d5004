#pragma once
// The handlers around the whole body of the program: each logs where the game was, shuts
// the engine down, restores the desktop, tells the user (except for an orderly quit) and
// lets the program finish.

#include <functional>

// Runs body; true when it returned, false when one of the handlers caught an error
// (RVM_Error, ErrorMsg, FinishProgramStruct or an allocation failure).
bool RunWithTopLevelHandlers(const std::function<void()>& body);

// The "name: message" text of the message box, cut to fit 1024 characters.
void BuildErrorBoxText(char (&out)[1024], const char* name, const char* message);
