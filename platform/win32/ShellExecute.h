#pragma once
// Stands in for ShellExecute with the verb "open": hands a file to the desktop's opener.

namespace platform {

// Starts "xdg-open" with the path (resolved as every data path is) as its one argument,
// without a shell, and does not wait for it. False when the opener could not be started.
bool ShellExecuteOpen(const char* path);

}  // namespace platform
