// The multiplayer page's start button on the loopback: hosting a game starts the real
// dedicated server with the host window's choices and joins it; a server started here is
// joined by its typed address; a full listed server and a port where nothing listens are
// refused with their messages. Every wait is bounded.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/LobbyGlue.h"
#include "game/control/StateManager.h"
#include "game/rules/DedicatedServer.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/KorvexGameStateManager.h"
#include "platform/winsock/WinSock.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Records the states the controller switches to without entering them.
class StateRecorder : public StateManager {
 public:
  void EnterState(int state) override { entered.push_back(state); }
  std::vector<int> entered;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Waits up to a minute for the file to hold the text.
bool WaitForText(const fs::path& path, const std::string& text) {
  for (int i = 0; i < 6000; ++i) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Ends a server of this test: SIGTERM, then SIGKILL when it has not ended within 30 seconds.
void StopServer(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 3000 && kill(pid, 0) == 0; ++i) {
    int status = 0;
    waitpid(pid, &status, WNOHANG);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (kill(pid, 0) == 0) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, WNOHANG);
}

// Builds the record of a found server as the broadcast search keeps it.
GameNetworkNode::GameServerInfoWithIP FoundServer(uint16_t port, const char* name, uint16_t players,
                                                  uint16_t places) {
  GameNetworkNode::GameServerInfoWithIP found;
  found.info[0] = 0x00;
  found.info[1] = 0x01;
  found.info[2] = uint8_t(port);
  found.info[3] = uint8_t(port >> 8);
  std::snprintf(reinterpret_cast<char*>(found.info + 4), 32, "%s", name);
  found.info[36] = 1;
  found.info[40] = 1;
  found.info[44] = uint8_t(players);
  found.info[46] = uint8_t(places);
  found.address = platform::inet_addr("127.0.0.1");
  return found;
}

class MultiplayerMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    home = fs::current_path();
    char pattern[] = "/tmp/brask-multiplayer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    run = pattern;
    fs::copy(BRASK_BUILD_DATA_DIR, run, fs::copy_options::recursive);
    fs::remove_all(run / "CMakeFiles");
    // Ports of this run, away from the demo configuration's and from the kernel's range for
    // outgoing connections; no announcements.
    const int freePort = FindFreePort();
    ASSERT_GT(freePort, 0);
    port = uint16_t(freePort);
    std::ofstream(run / "cfg" / "server.cfg") << "Level=\"levels\\village\\village.cfg\"\nListenPort=" << port
                                              << "\nDataPort=" << port + 1 << "\nBroadcastPortLocal=0\n";
    // The program the controller starts: a stand-in on PATH that notes its process id and
    // becomes the real server.
    fs::create_directories(run / "bin");
    std::ofstream(run / "bin" / kServerProgramName)
        << "#!/bin/sh\necho $$ > server.pid\nexec '" << BRASK_SERVER_PROGRAM << "' \"$@\"\n";
    fs::permissions(run / "bin" / kServerProgramName, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    oldPath = path ? path : "";
    setenv("PATH", ((run / "bin").string() + ":" + oldPath).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fs::current_path(run);

    ctrl = static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl());
    ctrl->SetStateManager(&states);
    ctrl->serverPort = port;
    StartMenuMultiplayerPage& page = ctrl->startMenu.multiplayerPage;
    page.origin = 1;
    page.hostGui.SetSize(900, 600);
    page.hostGui.BuildLayout();
    page.joinGui.SetSize(900, 600);
    page.joinGui.BuildLayout();
  }
  void TearDown() override {
    if (ctrl) ctrl->Disconnect();
    delete ctrl;
    StopServer(serverPid);
    const std::string hosted = ReadFile(run / "server.pid");
    if (!hosted.empty()) StopServer(pid_t(std::atoi(hosted.c_str())));
    setenv("PATH", oldPath.c_str(), 1);
    fs::current_path(home);
    std::error_code error;
    fs::remove_all(run, error);
  }

  // Starts the real server in the run's folder and waits for its main loop.
  void StartServer(const std::vector<std::string>& arguments) {
    std::vector<std::string> strings = {BRASK_SERVER_PROGRAM};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&serverPid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    ASSERT_TRUE(WaitForText(run / "serverlog.txt", "Running main loop")) << ReadFile(run / "serverlog.txt");
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    auto& messages = ctrl->GetWorld().textMessages;
    for (int i = 0; i < messages.GetCount(); ++i) texts.push_back(String(messages.GetAt(i)->givenText.CStr()).CStr());
    return texts;
  }
  void ShowJoinWindow(const char16_t* typed) {
    StartMenuMultiplayerPage& page = ctrl->startMenu.multiplayerPage;
    page.hostGui.Show(0);
    page.joinGui.Show(1);
    page.joinGui.addressInput.SetText(typed);
    // Two frames: a refresh that finds no server empties the selection, the next frame takes
    // the typed address again.
    for (double now : {1.0, 1.1})
      page.joinGui.Update(now, ctrl->serverPort,
                          [this](std::vector<KorvexServerInfo>& list) { ctrl->FillServerList(list); });
  }
  bool Connected() { return ctrl->GetConnectionState() >= GameNetworkNode::eConnected; }

  fs::path home, run;
  std::string oldPath;
  uint16_t port = 0;
  pid_t serverPid = 0;
  StateRecorder states;
  KorvexGameCtrl* ctrl = nullptr;
};

TEST_F(MultiplayerMenuTest, HostingStartsTheServerWithTheChoicesAndJoinsIt) {
  StartMenuMultiplayerPage& page = ctrl->startMenu.multiplayerPage;
  page.joinGui.Show(0);
  page.hostGui.Show(1);
  page.hostGui.SetLevels(11, 3);
  RVM_GuiButton::Check(&page.hostGui.levelButtons[3], false);
  RVM_GuiButton::Check(&page.hostGui.difficultyButtons[1], false);
  page.hostGui.SetName(u"Evening raid");
  ctrl->StartMultiplayerGame();
  const std::string log = ReadFile(run / "serverlog.txt");
  ASSERT_TRUE(Connected()) << log;
  EXPECT_EQ(states.entered, std::vector<int>{StateManager::kStateGame});
  EXPECT_TRUE(Messages().empty());
  EXPECT_NE(log.find("Setting server name to 'Evening raid'"), std::string::npos) << log;
  EXPECT_NE(log.find("Setting difficulty mode to 2"), std::string::npos) << log;
  // The fourth level of the host window's list.
  EXPECT_TRUE(WaitForText(run / "serverlog.txt", "L4_ShipBL1")) << ReadFile(run / "serverlog.txt");
}

// A lobby kit whose command the test chooses, and what the game told it.
struct LobbyCommand {
  bool join = false, host = false;
  std::string address = "127.0.0.1";
  int notified = 0;
};
LobbyCommand lobbyCommand;
const LobbyKit kLobbyKit = {[](int) { return true; },
                            [] { return lobbyCommand.join || lobbyCommand.host; },
                            [] { return lobbyCommand.join; },
                            [] { return lobbyCommand.host; },
                            [] { return lobbyCommand.address.c_str(); },
                            [] { return ""; },
                            [] { ++lobbyCommand.notified; }};

// The lobby's command decides the start button: a join command connects to the lobby's
// address (its own port, or the setting's when it names none) whatever the page shows, a host
// command starts the server and, once the game is joined, tells the lobby that it is hosted; a
// game the lobby did not launch tells it nothing.
TEST_F(MultiplayerMenuTest, TheLobbysJoinAndHostCommandsAndItsHostingNotice) {
  struct Case {
    const char* what;
    bool join, host, addressPort;
    int notified;
  } cases[] = {
      {"join command", true, false, false, 0},
      {"join command with the port", true, false, true, 0},
      {"host command", false, true, false, 1},
      {"no lobby", false, false, false, 0},
  };
  LobbySetKit(&kLobbyKit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lobbyCommand = LobbyCommand{c.join, c.host, "127.0.0.1", 0};
    // The port in the lobby's address is the one joined: the setting names another.
    if (c.addressPort) {
      lobbyCommand.address += ":" + std::to_string(port);
      ctrl->serverPort = uint16_t(port + 3);
    }
    LobbyReset();
    LobbyCheckLaunch();
    if (c.join) {
      StartServer({"/NAME=Lobby"});
      ASSERT_FALSE(HasFatalFailure());
    }
    StartMenuMultiplayerPage& page = ctrl->startMenu.multiplayerPage;
    // A join command joins even from a page that shows the host window.
    page.joinGui.Show(0);
    page.hostGui.Show(1);
    page.hostGui.SetName(u"Lobby game");
    ctrl->StartMultiplayerGame();
    EXPECT_TRUE(Connected()) << ReadFile(run / "serverlog.txt");
    EXPECT_EQ(states.entered, std::vector<int>{StateManager::kStateGame});
    EXPECT_EQ(lobbyCommand.notified, c.notified);
    // The join command's game is the lobby's server: nothing was hosted.
    EXPECT_EQ(fs::exists(run / "server.pid"), !c.join);
    EXPECT_NE(ReadFile(run / "serverlog.txt").find(c.join ? "Setting server name to 'Lobby'"
                                                           : "Setting server name to 'Lobby game'"),
              std::string::npos);
    TearDown();
    serverPid = 0;
    states.entered.clear();
    SetUp();
  }
  LobbySetKit(nullptr);
  LobbyReset();
}

TEST_F(MultiplayerMenuTest, TheLevelFileOfAHostWindowButtonIsClamped) {
  struct Case {
    int index;
    const char* file;
  };
  const Case cases[] = {{-1, "levels\\L1_Ship1\\L1_Ship1.cfg"},  {0, "levels\\L1_Ship1\\L1_Ship1.cfg"},
                        {4, "levels\\L5_Planet1\\L5_Planet1.cfg"}, {10, "levels\\L11_AlienBL3\\L11_AlienBL3.cfg"},
                        {11, "levels\\L11_AlienBL3\\L11_AlienBL3.cfg"}, {99, "levels\\L11_AlienBL3\\L11_AlienBL3.cfg"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(KorvexGameCtrl::HostLevelFile(c.index), c.file) << c.index;
    // Each names a level of the demo.
    std::string path = c.file;
    for (char& ch : path)
      if (ch == '\\') ch = '/';
    EXPECT_TRUE(fs::is_regular_file(run / path)) << path;
  }
}

TEST_F(MultiplayerMenuTest, AServerIsJoinedByItsTypedAddress) {
  StartServer({"/NAME=Typed"});
  ASSERT_FALSE(HasFatalFailure());
  const std::string digits = std::to_string(port);
  const std::u16string typed = u"127.0.0.1:" + std::u16string(digits.begin(), digits.end());
  ShowJoinWindow(typed.c_str());
  EXPECT_EQ(ctrl->startMenu.multiplayerPage.joinGui.GetSelectedServer().port, port);
  ctrl->StartMultiplayerGame();
  EXPECT_TRUE(Connected());
  EXPECT_EQ(states.entered, std::vector<int>{StateManager::kStateGame});
  EXPECT_TRUE(Messages().empty());
}

TEST_F(MultiplayerMenuTest, JoinsThatCannotBeMadeShowWhy) {
  struct Case {
    const char* what;
    uint16_t players, places;
    const char* message;
  };
  // Nothing listens on the run's port: a full listed server is refused before any attempt,
  // the others time out.
  const Case cases[] = {{"a full server", 4, 4, "DB:net_max_players"}, {"no server", 0, 4, "DB:net_timeout"}};
  for (const Case& c : cases) {
    ctrl->GetWorld().textMessages.Clear();
    ctrl->foundServers = {FoundServer(port, "Listed", c.players, c.places)};
    ctrl->startMenu.multiplayerPage.joinGui.lastRefresh = -1.0;
    ShowJoinWindow(u"");
    ASSERT_EQ(ctrl->startMenu.multiplayerPage.joinGui.GetSelectedServer().maxPlayers, c.places) << c.what;
    ctrl->StartMultiplayerGame();
    EXPECT_FALSE(Connected()) << c.what;
    EXPECT_TRUE(states.entered.empty()) << c.what;
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.what;
  }
}

}  // namespace
