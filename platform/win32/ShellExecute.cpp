#include "platform/win32/ShellExecute.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/fs/PathResolver.h"

namespace platform {

bool ShellExecuteOpen(const char* path) {
  if (!path || !*path) return false;
  std::string resolved = ResolvePath(path);
  // A name starting with "-" must not read as an option of the opener.
  if (resolved[0] == '-') resolved = "./" + resolved;
  // The child forks the opener and leaves at once, so the opener never becomes a zombie of
  // this process and this process never waits for the desktop.
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    pid_t opener = fork();
    if (opener == 0) {
      char program[] = "xdg-open";
      char* argv[] = {program, resolved.data(), nullptr};
      execvp(program, argv);
      _exit(127);
    }
    _exit(opener < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
