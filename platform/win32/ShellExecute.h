#pragma once
// Stands in for WinExec and for ShellExecute with the verb "open": starts programs that run
// on their own, without a shell and without this process waiting for them; and looks at such a
// program afterwards (does it run, does it listen), without touching it.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Starts the program (a path, or a name looked up on PATH) with the arguments, each passed
// as it is, never through a shell; the program runs on after this process and is never its
// zombie. True when the program was started (its exec succeeded).
// With processId, the started program's process id lands there (0 when it did not start).
bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                          int* processId = nullptr);

// Whether the process runs: false once it has ended (also while its end is not yet collected).
bool IsProcessRunning(int processId);

// Whether the process holds a TCP socket listening on the port (on any local address). Looks
// at the system's socket tables only: nothing reaches the port.
bool IsProcessListeningOnTcpPort(int processId, uint16_t port);

enum class ProcessWait { kListening, kEnded, kQuit, kTimeout };
// Waits until the process listens on the TCP port, it ends, the quit request comes or the
// seconds have passed, looking every 10 ms.
ProcessWait WaitForProcessToListen(int processId, uint16_t port, double seconds);

// Starts "xdg-open" with the path (resolved as every data path is) as its one argument,
// without a shell, and does not wait for it. False when the opener could not be started.
bool ShellExecuteOpen(const char* path);

}  // namespace platform
