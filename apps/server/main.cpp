// The dedicated server. Until its program exists it only proves that the engine's
// libraries link, and says so.
#include <cstdio>
#include <cstring>

#include "core/Globals.h"
#include "core/Log.h"

int main() {
  InitializeGlobals();
  std::strcpy(g_LogFileName, "serverlog.txt");
  WriteLog("Program entrance");
  std::printf("Brask_server: the core framework is built; the dedicated server is not yet.\n");
  WriteLog("Program finish");
  ShutdownGlobals();
  return 0;
}
