// The dedicated server's program: its command line in-process, and the real Brask_server on
// the demo data, started on a free port of 127.0.0.1 and ended from its console.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ServerRun.h"
#include "ServerTestClient.h"
#include "TestSupport.h"
#include "net/GameNetworkNode.h"
#include "server/ServerProgram.h"

namespace {

// Generous bounds for a loaded machine; a healthy run takes a fraction of them.
const double kStartSeconds = TimeLimit(120.0);
const double kEndSeconds = TimeLimit(60.0);

std::string Expected(const char* name) { return std::string(BRASK_TEST_DATA) + "/" + name; }

// The demo's server.cfg with the listening port of this run and no broadcast, so that runs
// side by side do not meet.
std::string ServerConfig(int port, bool withLevel = true) {
  std::string text = "ListenPort=" + std::to_string(port) + "\nDataPort=" + std::to_string(port + 1) +
                     "\nBroadcastPortLocal=0\n";
  if (withLevel) text += "Level=\"levels\\village\\village.cfg\"\n";
  return text;
}

void ExpectLogLines(const ServerRun& run, const char* expectation) {
  const std::vector<std::string> expected = ReadLines(Expected(expectation));
  ASSERT_FALSE(expected.empty()) << "no expected lines in " << Expected(expectation);
  const std::string problem = CompareLines(run.LogLines(), expected);
  if (problem.empty()) return;
  ADD_FAILURE() << problem << "\n" << run.Transcript();
}

// Starts the server, waits for its main loop, presses ESC and waits for the end.
void RunUntilEscape(ServerRun& run, const std::vector<std::string>& arguments) {
  ASSERT_TRUE(run.Start(arguments));
  ASSERT_TRUE(run.WaitForLogLine("Running main loop", kStartSeconds)) << run.ConsoleOutput();
  // Keys other than ESC are taken and ignored.
  run.PressKey('q');
  run.PressKey('\n');
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(run.IsRunning());
  run.PressKey(27);
  EXPECT_EQ(run.WaitForExit(kEndSeconds), 0) << run.ConsoleOutput();
}

}  // namespace

TEST(ServerCommandLine, OptionsAreTakenAsTheOperatorGivesThem) {
  struct Case {
    std::vector<std::string> arguments;
    bool help;
    const char* level;
    int32_t maxPlayers, difficulty;
    const char* name;
    size_t problems;
  };
  const Case cases[] = {
      {{}, false, "", 3, 1, "Dedicated", 0},
      {{"/?"}, true, "", 3, 1, "Dedicated", 0},
      {{"levels\\a.cfg", "/NAME=x", "/?"}, true, "levels\\a.cfg", 3, 1, "x", 0},
      {{"/?x"}, false, "", 3, 1, "Dedicated", 0},
      {{"/diff=7"}, false, "", 3, 3, "Dedicated", 1},
      {{"/DIFF=0"}, false, "", 3, 1, "Dedicated", 1},
      {{"/DIFF=-2"}, false, "", 3, 1, "Dedicated", 1},
      {{"/DIFF=2"}, false, "", 3, 2, "Dedicated", 0},
      {{"/DIFF7"}, false, "", 3, 1, "Dedicated", 1},
      {{"/NAME:Arena"}, false, "", 3, 1, "Arena", 0},
      {{"/name=The Arena"}, false, "", 3, 1, "The Arena", 0},
      {{"/NAMEArena"}, false, "", 3, 1, "", 1},
      {{"/MAXPL=8"}, false, "", 8, 1, "Dedicated", 0},
      {{"/maxpl:2"}, false, "", 2, 1, "Dedicated", 0},
      // The first argument that begins with the option is the one taken.
      {{"/DIFF=2", "/DIFF=3"}, false, "", 3, 2, "Dedicated", 0},
      // The first argument that is no option is the level; "-" and "/" begin options.
      {{"-x", "levels\\one.cfg", "levels\\two.cfg"}, false, "levels\\one.cfg", 3, 1, "Dedicated", 0},
      {{"/DIFF=2", "village.cfg"}, false, "village.cfg", 3, 2, "Dedicated", 0},
      {{" x", "\x7fx"}, false, "\x7fx", 3, 1, "Dedicated", 0},
      // Values the server cannot use: a clear line, and the default stays.
      {{"/MAXPL=abc"}, false, "", 3, 1, "Dedicated", 1},
      {{"/MAXPL=12x"}, false, "", 3, 1, "Dedicated", 1},
      {{"/MAXPL="}, false, "", 3, 1, "Dedicated", 1},
      {{"/DIFF=12345678901"}, false, "", 3, 1, "Dedicated", 1},
      {{"/DIFF=9999999999"}, false, "", 3, 3, "Dedicated", 1},
      {{"/DIFF=99"}, false, "", 3, 3, "Dedicated", 1},
      {{"/DIFF=3"}, false, "", 3, 3, "Dedicated", 0},
      {{"/MAXPL=-1"}, false, "", 1, 1, "Dedicated", 1},
      {{"/MAXPL=0"}, false, "", 1, 1, "Dedicated", 1},
      {{"/MAXPL=65"}, false, "", kMaxServerPlayers, 1, "Dedicated", 1},
      {{"/MAXPL=2147483648"}, false, "", kMaxServerPlayers, 1, "Dedicated", 1},
      {{"/MAXPL=-2147483649"}, false, "", 1, 1, "Dedicated", 1},
      {{"/MAXPL=64"}, false, "", 64, 1, "Dedicated", 0},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const ServerCommandLine line = ParseServerCommandLine(c.arguments);
    EXPECT_EQ(line.help, c.help);
    EXPECT_STREQ(line.levelFile.CStr(), c.level);
    EXPECT_EQ(line.maxPlayers, c.maxPlayers);
    EXPECT_EQ(line.difficulty, c.difficulty);
    EXPECT_STREQ(line.serverName.CStr(), c.name);
    EXPECT_EQ(line.problems.size(), c.problems);
  }
}

TEST(ServerCommandLine, LongValuesAreCut) {
  const std::string longName(300, 'n');
  const std::string longLevel(400, 'l');
  const ServerCommandLine line = ParseServerCommandLine({longLevel, "/NAME=" + longName});
  EXPECT_EQ(line.serverName.GetLength(), kMaxArgumentLength);
  EXPECT_EQ(line.levelFile.GetLength(), kMaxArgumentLength);
}

TEST(ServerCommandLine, TheProblemsSayWhatIsWrong) {
  const ServerCommandLine line = ParseServerCommandLine({"/MAXPL=abc", "/DIFF5", "/MAXPL=9"});
  ASSERT_EQ(line.problems.size(), 2u);
  EXPECT_EQ(line.problems[0], "Option /MAXPL needs a number, not 'abc' - 3 kept");
  EXPECT_EQ(line.problems[1], "Option /DIFF needs ':' or '=' before its value - 1 kept");
  const ServerCommandLine outside = ParseServerCommandLine({"/DIFF=99", "/MAXPL=-1"});
  ASSERT_EQ(outside.problems.size(), 2u);
  EXPECT_EQ(outside.problems[0], "The maximum number of players lies between 1 and 64 - 1 taken");
  EXPECT_EQ(outside.problems[1], "The difficulty lies between 1 and 3 - 3 taken");
}

TEST(ServerProgram, StartsOnTheDemoVillageAndEndsOnEscape) {
  ServerRun run("escape");
  run.WriteFile("cfg/server.cfg", ServerConfig(FindFreePort()));
  RunUntilEscape(run, {});
  ExpectLogLines(run, "start_and_escape.txt");
  const std::string console = run.ConsoleOutput();
  EXPECT_NE(console.find("\n   Brask dedicated server v1.3   \n"), std::string::npos) << console;
  EXPECT_EQ(console.find("Level entry in 'server.cfg' missing"), std::string::npos) << console;
}

TEST(ServerProgram, TakesItsLevelNameDifficultyAndPlayersFromTheCommandLine) {
  ServerRun run("options");
  run.WriteFile("cfg/server.cfg", ServerConfig(FindFreePort()));
  RunUntilEscape(run, {"levels\\cellar\\cellar.cfg", "/NAME=Arena of the North", "/diff=7", "/MAXPL=abc"});
  ExpectLogLines(run, "command_line.txt");
}

TEST(ServerProgram, PrintsItsUsageAndNothingElse) {
  ServerRun run("usage");
  ASSERT_TRUE(run.Start({"levels\\village\\village.cfg", "/?"}));
  EXPECT_EQ(run.WaitForExit(kEndSeconds), 0);
  EXPECT_EQ(run.ConsoleOutput(), ReadWholeFile(Expected("usage.txt")));
  EXPECT_FALSE(run.HasLog());
}

TEST(ServerProgram, RunsWithoutALevelAnywhere) {
  // The missing level is told on the console; the game then finds no level to start, and
  // after a key the program ends in order, with an exit status that tells of the failure.
  ServerRun run("nolevel");
  run.WriteFile("cfg/server.cfg", ServerConfig(FindFreePort(), false));
  ASSERT_TRUE(run.Start({}));
  ASSERT_TRUE(run.WaitForLogLine("Setting difficulty mode to 1", kStartSeconds)) << run.ConsoleOutput();
  run.PressKey(27);
  EXPECT_EQ(run.WaitForExit(kEndSeconds), 1) << run.ConsoleOutput();
  EXPECT_NE(run.ConsoleOutput().find("Level entry in 'server.cfg' missing\n"), std::string::npos)
      << run.ConsoleOutput();
  ExpectLogLines(run, "no_level.txt");
}

TEST(ServerProgram, RunsWithoutItsSettingsFile) {
  // Every setting keeps its default; the level comes from the command line.
  ServerRun run("nosettings");
  run.RemoveFile("cfg/server.cfg");
  RunUntilEscape(run, {"levels\\village\\village.cfg"});
  ExpectLogLines(run, "start_and_escape.txt");
}

TEST(ServerProgram, ReportsABrokenGameConfigAndGoesOn) {
  ServerRun run("brokengamecfg");
  run.WriteFile("cfg/server.cfg", ServerConfig(FindFreePort()));
  run.WriteFile("cfg/game.cfg", "#engine\nlangdir=\"en\"\ngraphics {\n  resX=640\n");
  RunUntilEscape(run, {});
  EXPECT_EQ(run.ConsoleOutput().rfind("cfgLoader Error: Unfinished block in file 'cfg\\game.cfg'\n", 0), 0u)
      << run.ConsoleOutput();
  ExpectLogLines(run, "broken_game_config.txt");
}

TEST(ServerProgram, ATerminationSignalEndsItInOrderAndAClosedConsoleDoesNot) {
  ServerRun run("signal");
  run.WriteFile("cfg/server.cfg", ServerConfig(FindFreePort()));
  ASSERT_TRUE(run.Start({}));
  ASSERT_TRUE(run.WaitForLogLine("Running main loop", kStartSeconds)) << run.ConsoleOutput();
  run.CloseConsole();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(run.IsRunning());
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitForExit(kEndSeconds), 0) << run.ConsoleOutput();
  ExpectLogLines(run, "termination_signal.txt");
}

TEST(ServerProgram, ShowsAnErrorOfTheGameAndEndsInOrderAfterAKey) {
  ServerRun run("gameerror");
  run.WriteFile("cfg/server.cfg", ServerConfig(FindFreePort()));
  ASSERT_TRUE(run.Start({"levels\\nowhere\\nowhere.cfg"}));
  ASSERT_TRUE(run.WaitForLogLine("ERROR: ", kStartSeconds)) << run.ConsoleOutput();
  // The error stays on the console until a key is pressed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(run.IsRunning());
  run.PressKey('x');
  // A server that could not start says so in its exit status too.
  EXPECT_EQ(run.WaitForExit(kEndSeconds), 1) << run.ConsoleOutput();
  ExpectLogLines(run, "game_error.txt");
}

// Runs once the server's transport listens (StartServer): a client connects over 127.0.0.1.
TEST(ServerProgram, ListensOnItsPortForClients) {
  const int port = FindFreePort();
  ServerRun run("listening");
  run.WriteFile("cfg/server.cfg", ServerConfig(port));
  ASSERT_TRUE(run.Start({}));
  ASSERT_TRUE(run.WaitForLogLine("Running main loop", kStartSeconds)) << run.ConsoleOutput();
  EXPECT_TRUE(CanConnect(port));
  run.PressKey(27);
  EXPECT_EQ(run.WaitForExit(kEndSeconds), 0) << run.ConsoleOutput();
  ExpectLogLines(run, "listening.txt");
}

TEST(ServerProgram, RunsWithoutItsTexts) {
  ServerRun run("notexts");
  run.WriteFile("cfg/server.cfg", ServerConfig(FindFreePort()));
  run.RemoveFile("lang/en/localisation.db");
  RunUntilEscape(run, {});
  EXPECT_NE(run.ConsoleOutput().find("\nCould not open database file "), std::string::npos) << run.ConsoleOutput();
  ExpectLogLines(run, "start_and_escape.txt");
}

TEST(ServerProgram, TakesTheDefaultPortForOneOutOfRange) {
  ServerRun run("badport");
  run.WriteFile("cfg/server.cfg", "ListenPort=70000\nBroadcastPortLocal=0\nLevel=\"levels\\village\\village.cfg\"\n");
  RunUntilEscape(run, {});
  ExpectLogLines(run, "bad_port.txt");
}

// The real server announces itself on the loopback network's broadcast address; a client's
// server search lists it with its name, port, difficulty and player counts.
TEST(ServerProgram, AClientsServerListReceivesTheServersBroadcast) {
  const int port = FindFreePort(), broadcast = FindFreePort();
  ASSERT_GT(port, 0);
  ASSERT_GT(broadcast, 0);
  ServerRun run("broadcast");
  run.WriteFile("cfg/server.cfg", "ListenPort=" + std::to_string(port) + "\nDataPort=" + std::to_string(port + 1) +
                                      "\nBroadcastPortLocal=" + std::to_string(broadcast) +
                                      "\nBroadcastPortRemote=" + std::to_string(broadcast + 1) +
                                      "\nBroadcastInfoInterval=0.2\nLevel=\"levels\\village\\village.cfg\"\n");
  run.WriteFile("cfg/game.cfg",
                ReadWholeFile(run.Folder() + "/cfg/game.cfg") + "\nNetworkBroadcastIP=\"127.255.255.255\"\n");

  // The client's search listens on the port the server sends to, in datagram mode as on a
  // real network's broadcast address.
  GameNetworkNode client;
  client.networkBroadcastIP = "127.255.255.255";
  client.networkBroadcastPortLocal = broadcast + 1;
  client.networkBroadcastPortRemote = uint16_t(broadcast);
  ASSERT_TRUE(client.OpenBroadcastConnection());

  const std::string name = "The server of the northern marches";  // 34 characters: cut to 31
  ASSERT_TRUE(run.Start({"/NAME=" + name, "/DIFF=2", "/MAXPL=6"}));
  ASSERT_TRUE(run.WaitForLogLine("Running main loop", kStartSeconds)) << run.ConsoleOutput();
  const auto end = std::chrono::steady_clock::now() + TimeLimit(std::chrono::seconds(30));
  while (client.foundServers.empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client.ReceivePackets();
  }
  run.PressKey(27);
  EXPECT_EQ(run.WaitForExit(kEndSeconds), 0) << run.ConsoleOutput();

  ASSERT_EQ(client.foundServers.size(), 1u) << run.Transcript();
  const GameNetworkNode::GameServerInfoWithIP& found = client.foundServers[0];
  EXPECT_EQ(found.Port(), port);
  EXPECT_EQ(found.address, GameNetworkNode::ResolveAddress("127.0.0.1"));
  const uint8_t* info = found.info;
  EXPECT_EQ(info[0] | info[1] << 8, 0x0100);  // the record's version
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info + 4)), name.substr(0, 31));
  EXPECT_EQ(info[40] | info[41] << 8, 2);  // the difficulty
  EXPECT_EQ(info[44] | info[45] << 8, 0);  // nobody plays
  EXPECT_EQ(info[46] | info[47] << 8, 6);  // the most players
}

// The server's loop runs at its own frame rates (MinMaxFPS, 10 and 30 here), not at those of
// the game's settings that the engine's start reads (the demo's game.cfg has MaxFPS=60): with
// a time sync in every frame, the game clock of two syncs in a row is at least a 30th of a
// second apart, as the loop never steps a shorter frame than its most frames a second allow.
TEST(ServerProgram, RunsItsLoopAtItsOwnFrameRatesNotAtTheGameSettings) {
  const int port = FindFreePort();
  ServerRun run("frame_rates");
  run.WriteFile("cfg/server.cfg", ServerConfig(port) + "MinMaxFPS=10, 30\nTimeSyncInterval=0.0001\n");
  ASSERT_TRUE(run.Start({}));
  ASSERT_TRUE(run.WaitForLogLine("Running main loop", kStartSeconds)) << run.ConsoleOutput();
  ServerTestClient client(u"Player");
  ASSERT_TRUE(JoinServer(client, port, {}, kStartSeconds)) << client.problem << run.Transcript();
  ASSERT_TRUE(PumpUntil({&client}, [&] { return client.timeSyncClocks.size() >= 40; }, kStartSeconds));
  const std::vector<double>& clocks = client.timeSyncClocks;
  for (size_t n = 1; n < clocks.size(); ++n)
    EXPECT_GE(clocks[n] - clocks[n - 1], 1.0 / 30.0 - 1e-6) << "sync " << n << " of " << clocks.size();
  client.Close();
  run.PressKey(27);
  EXPECT_EQ(run.WaitForExit(kEndSeconds), 0) << run.ConsoleOutput();
}
