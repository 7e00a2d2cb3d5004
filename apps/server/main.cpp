// The dedicated server: a console program that runs the shared world for its clients.
#include <cstdio>
#include <cstring>

#include "core/Globals.h"
#include "core/Log.h"
#include "server/KorvexGameServer.h"

int main() {
  InitializeGlobals();
  std::strcpy(g_LogFileName, "serverlog.txt");
  WriteLog("Program entrance");
  GameCtrl* control = CreateKorvexGameServer();
  delete control;
  WriteLog("Program finish");
  ShutdownGlobals();
  return 0;
}
