// The dedicated server's program: a console program without a window, a graphics device or
// sound output that runs the game's world for its clients.
#include "server/ServerProgram.h"

#include <cctype>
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

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) !=
                                std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

std::string Cut(const std::string& text) { return text.substr(0, size_t(kMaxArgumentLength)); }

// The first argument that begins with the option; its value behind ":" or "=" in value.
// 0 absent, 1 present with a value, -1 present without the separator.
int FindOption(const std::vector<std::string>& arguments, const char* option, std::string& value) {
  const size_t length = std::char_traits<char>::length(option);
  for (const std::string& argument : arguments) {
    if (!StartsWithNoCase(argument, option)) continue;
    if (argument.size() <= length || (argument[length] != ':' && argument[length] != '=')) return -1;
    value = Cut(argument.substr(length + 1));
    return 1;
  }
  return 0;
}

// A decimal number of at most 10 digits, with an optional "-"; values beyond 32 bits stop at
// the ends of the range.
bool ParseNumber(const std::string& text, int32_t& out) {
  size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  const size_t digits = text.size() - i;
  if (digits < 1 || digits > 10) return false;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (text[0] == '-') value = -value;
  out = int32_t(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
  return true;
}

void ReadNumberOption(const std::vector<std::string>& arguments, const char* option, int32_t& value,
                      std::vector<std::string>& problems) {
  std::string text;
  const int found = FindOption(arguments, option, text);
  if (found == 0) return;
  if (found < 0) {
    problems.push_back(std::string("Option ") + option + " needs ':' or '=' before its value - " +
                       std::to_string(value) + " kept");
  } else if (!ParseNumber(text, value)) {
    problems.push_back(std::string("Option ") + option + " needs a number, not '" + text + "' - " +
                       std::to_string(value) + " kept");
  }
}

// Loads a configuration file in all the reader's steps; the reason of a failure, or empty.
std::string LoadConfig(ConfigFileReader& reader, const char* name) {
  try {
    if (reader.Open(name) != 0) {
      std::string text = reader.GetErrorText();
      return text.empty() ? std::string("Can not load ") + name : text;
    }
  } catch (const ErrorMsg& error) {
    return error.message;
  }
  return {};
}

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
// on the console the program goes on to its shut-down. False then.
template <class F>
bool RunCaught(F&& body) {
  std::string text;
  try {
    body();
    return true;
  } catch (const FinishProgramStruct&) {
    // An orderly end asked for while the level loaded.
    return false;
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

ServerCommandLine ParseServerCommandLine(const std::vector<std::string>& arguments) {
  ServerCommandLine line;
  for (const std::string& argument : arguments)
    if (argument == "/?") line.help = true;
  for (const std::string& argument : arguments) {
    const unsigned char first = argument.empty() ? 0 : static_cast<unsigned char>(argument[0]);
    if (first == '-' || first == '/' || first < 33 || first > 127) continue;
    line.levelFile = Cut(argument).c_str();
    break;
  }
  ReadNumberOption(arguments, "/MAXPL", line.maxPlayers, line.problems);
  if (line.maxPlayers < 1 || line.maxPlayers > kMaxServerPlayers) {
    const int32_t held = line.maxPlayers < 1 ? 1 : kMaxServerPlayers;
    line.problems.push_back("The maximum number of players lies between 1 and " + std::to_string(kMaxServerPlayers) +
                            " - " + std::to_string(held) + " taken");
    line.maxPlayers = held;
  }
  ReadNumberOption(arguments, "/DIFF", line.difficulty, line.problems);
  if (line.difficulty < 1) line.difficulty = 1;
  if (line.difficulty > 3) line.difficulty = 3;
  std::string name;
  const int found = FindOption(arguments, "/NAME", name);
  if (found > 0) line.serverName = name.c_str();
  if (found < 0) {
    line.serverName = "";
    line.problems.push_back("Option /NAME needs ':' or '=' before the name - the name is empty");
  }
  return line;
}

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
  InitializeGlobals();
  std::snprintf(g_LogFileName, sizeof(g_LogFileName), "%s", "serverlog.txt");
  RememberStartDirectory();
  WriteLog("Program entrance");
  for (const std::string& problem : line.problems) ServerPrint("%s", problem.c_str());

  const std::string problem = LoadConfig(g_GameConfig, "cfg\\game.cfg");
  if (!problem.empty()) ConsoleError("cfgLoader Error: %s", problem.c_str());
  WriteLog("game.cfg loaded");
  ReadLanguageDir();
  RunCaught([] { OpenLocalisationDatabase(); });
  // The graphics object without a device, on a video system that needs no display.
  platform::UseOffscreenVideo();
  CreateGraphicsObject();
  ConfigFileReader serverConfig;
  LoadConfig(serverConfig, "cfg\\server.cfg");
  SetNoTextures(true);
  SetSoundDevice(true, false, false);

  ServerPrint("=================================");
  ServerPrint("   Brask dedicated server v1.3   ");
  ServerPrint("=================================\n");

  const GameFactories factories{CreateKorvexGameServer, CreateKorvexGameStateManager};
  RunCaught([&] {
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
  return 0;
}
