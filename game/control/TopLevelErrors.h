#pragma once
// The handlers around the whole body of the program: each logs where the game was, shuts
// the engine down, restores the desktop, tells the user (except for an orderly quit) and
// lets the program finish.

#include <functional>

enum class TopLevelEnd {
  kCompleted,  // the body returned
  kQuit,       // an orderly quit from a nested loop (FinishProgramStruct)
  kFailed,     // a handler caught an error (RVM_Error, ErrorMsg or an allocation failure)
};

// Runs body under the handlers.
TopLevelEnd RunWithTopLevelHandlers(const std::function<void()>& body);

// The "name: message" text of the message box, cut to fit 1024 characters.
void BuildErrorBoxText(char (&out)[1024], const char* name, const char* message);
