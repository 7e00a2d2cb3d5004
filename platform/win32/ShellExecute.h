#pragma once
// Stands in for WinExec and for ShellExecute with the verb "open": starts programs that run
// on their own, without a shell and without this process waiting for them.

#include <string>
#include <vector>

namespace platform {

// Starts the program (a path, or a name looked up on PATH) with the arguments, each passed
// as it is, never through a shell; the program runs on after this process and is never its
// zombie. True when the program was started (its exec succeeded).
bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments);

// Starts "xdg-open" with the path (resolved as every data path is) as its one argument,
// without a shell, and does not wait for it. False when the opener could not be started.
bool ShellExecuteOpen(const char* path);

}  // namespace platform
