// The game client. Until the program shell exists it only proves that the engine's
// libraries link, and says so.
#include <cstdio>

#include "core/Globals.h"
#include "core/Log.h"

int main() {
  InitializeGlobals();
  WriteLog("Program entrance");
  std::printf("Brask: the core framework is built; the game client's program shell is not yet.\n");
  WriteLog("Program finish");
  ShutdownGlobals();
  return 0;
}
