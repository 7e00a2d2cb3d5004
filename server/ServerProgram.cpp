// The dedicated server's program: a console program without a window, a graphics device or
// sound output that runs the game's world for its clients.
#include "server/ServerProgram.h"

#include <cstdio>
#include <new>

#include "core/ConfigFileReader.h"
#include "core/Error.h"
#include "core/Globals.h"
#include "core/Log.h"
#include "engine/gfx/RVM_Base.h"
#include "game/control/EngineLinks.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameConfig.h"
#include "game/control/Localisation.h"
#include "game/control/ProgramEntry.h"
#include "game/control/StateManager.h"
#include "game/rules/KorvexGameStateManager.h"
#include "platform/fs/PathResolver.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"
#include "server/KorvexGameServer.h"
#include "server/ServerConsole.h"

namespace {

constexpr int32_t kDefaultListenPort = 6705;

void RememberStartDirectory() {
  wString start(platform::GetStartDirectory().c_str());
  const int copied = start.GetLength() < 1023 ? start.GetLength() : 1023;
  for (int i = 0; i < copied; ++i) g_StartDir[i] = start.CStr()[i];
  g_StartDir[copied] = 0;
}

// The language folder of the game configuration, with its closing "\".
void ReadLanguageDir() {
  if (g_GameConfig.GetString("langdir", g_LanguageDir) != 0) g_LanguageDir = "";
  if (g_LanguageDir.IsEmpty() || g_LanguageDir.CStr()[g_LanguageDir.GetLength() - 1] != '\\') g_LanguageDir += "\\";
}

void ReportNetNodeError(GameServer& server) {
  ServerPrint("NetNode error: %s", server.GetNetworkNode().GetLastErrorText().CStr());
}

// Runs a part of the program; an error raised by the game code is shown, and after a key
// on the console the program goes on to its shut-down. False after such an error, so that
// the program's exit status tells a supervisor that the server failed.
template <class F>
bool RunCaught(F&& body) {
  std::string text;
  try {
    body();
    return true;
  } catch (const FinishProgramStruct&) {
    // An orderly end asked for while the level loaded.
    return true;
  } catch (const RVM_Error& error) {
    text = std::string(error.name) + ": " + error.text;
  } catch (const ErrorMsg& error) {
    text = std::string(error.className) + ": " + error.message;
  } catch (const std::bad_alloc&) {
    text = "Out of memory";
  }
  ServerPrint("ERROR: %s", text.c_str());
  WaitForConsoleKey();
  return false;
}

}  // namespace

void PrintServerUsage() {
  // The usage goes to the console only: a look at the options must not start the log of a
  // server that may be running in the same folder.
  static const char* const kLines[] = {
      "=================================",
      "   Brask dedicated server        ",
      "=================================\n",
      "Options: [level.cfg] [Options]",
      "/? ............. help ",
      "/DIFF=n ........ sets the game difficulty number (1, 2, or 3)",
      "/NAME=\"name\" ... sets the server name",
      "/MAXPL=n ... sets the maximum number of players on the server (default=3)",
  };
  for (const char* line : kLines) std::printf("\n%s", line);
  std::printf("\n");
  std::fflush(stdout);
}

int RunServer(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  const ServerCommandLine line = ParseServerCommandLine(arguments);
  if (line.help) {
    PrintServerUsage();
    return 0;
  }

  platform::InstallQuitSignalHandlers();
  // The server's log is its own: named before the start-up deletes the previous run's log,
  // so the client's log in the same folder stays.
  std::snprintf(g_LogFileName, sizeof(g_LogFileName), "%s", "serverlog.txt");
  InitializeGlobals();
  RememberStartDirectory();
  WriteLog("Program entrance");
  for (const std::string& problem : line.problems) ServerPrint("%s", problem.c_str());

  const std::string problem = LoadConfigFile(g_GameConfig, "cfg\\game.cfg");
  if (!problem.empty()) ConsoleError("cfgLoader Error: %s", problem.c_str());
  WriteLog("game.cfg loaded");
  ReadLanguageDir();
  // Without the texts the server goes on: it shows none.
  try {
    OpenLocalisationDatabase();
  } catch (const ErrorMsg& error) {
    ServerPrint("%s", error.message);
  }
  // The graphics object without a device, on a video system that needs no display.
  platform::RunVideoWithoutDisplay();
  CreateGraphicsObject();
  ConfigFileReader serverConfig;
  LoadConfigFile(serverConfig, "cfg\\server.cfg");
  SetNoTextures(true);
  SetSoundDevice(true, false, false);

  ServerPrint("=================================");
  ServerPrint("   Brask dedicated server v1.3   ");
  ServerPrint("=================================\n");

  const GameFactories factories{CreateKorvexGameServer, CreateKorvexGameStateManager};
  const bool ran = RunCaught([&] {
    ServerPrint("Creating GameCtrl class");
    CreateGameCtrl(factories);
    auto* server = dynamic_cast<GameServer*>(g_GameCtrlHolder);
    if (!server) RaiseError("The server's game controller could not be created");
    server->ReadServerSettings(&serverConfig);

    ServerPrint("Creating state manager");
    CreateStateManager(factories);
    StateManager* manager = g_StateManager;
    // The server has no window: the loop never renders and never waits for activation.
    manager->SuspendRendering();
    manager->SetRunInBackground(true);
    manager->SleepRemaindersBelowAMillisecond();

    ServerPrint("Setting server name to '%s'", line.serverName.CStr());
    server->SetServerName(line.serverName);
    server->SetMaxPlayers(line.maxPlayers);
    const GameServer::VersionInfo rates = server->GetVersionInfo();
    manager->SetRates(rates.minFps, rates.maxFps);
    GameCtrlAttachStateManager(server, manager);

    ServerPrint("Engine init");
    GameCtrlGameInit(server, true);
    ServerPrint("Game init");
    GameCtrlInitView(server);
    // The game's settings read by the engine's start give the loop the client's frame rates
    // (game.cfg's MinFPS and MaxFPS); the server's loop runs at its own MinMaxFPS.
    manager->SetRates(rates.minFps, rates.maxFps);

    int port = kDefaultListenPort;
    if (serverConfig.GetInt("ListenPort", port) == 0 && (port < 0 || port > 65535)) {
      ServerPrint("Invalid ListenPort %i in 'server.cfg' (0 to 65535) - %i taken", port, kDefaultListenPort);
      port = kDefaultListenPort;
    }
    ServerPrint("Starting network server");
    if (!server->StartServer(port)) ReportNetNodeError(*server);

    String level = line.levelFile;
    if (level.IsEmpty() && serverConfig.GetString("Level", level) != 0) {
      ConsoleError("Level entry in 'server.cfg' missing");
      level = "";
    }
    server->SetStartLevel(level);

    ServerPrint("Setting difficulty mode to %i", line.difficulty);
    server->SetDifficulty(line.difficulty, 1, 1);

    manager->SetState(StateManager::kStateGame);
    ServerPrint("STATE_GAME initialized");
    ServerPrint("Running main loop");
    manager->Run();
  });

  DestroyStateManager();
  DestroyGameCtrl();
  DeleteSoundManager();
  CloseLocalisationDatabase();
  DeleteGraphicsObject();
  WriteLog("Program finish");
  ShutdownGlobals();
  // Every console line begins with its line break: the last one gets its end here.
  std::printf("\n");
  return ran ? 0 : 1;
}
