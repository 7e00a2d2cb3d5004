#include "platform/win32/Debugger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

bool IsDebuggerPresent() {
  // The kernel names the tracing process in the status file; 0 means none.
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return false;
  char line[256];
  bool traced = false;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      traced = std::atol(line + 10) != 0;
      break;
    }
  }
  std::fclose(status);
  return traced;
}

}  // namespace platform
