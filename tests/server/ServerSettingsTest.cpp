// The dedicated server's settings, its server-info record and its frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TransportTestServer.h"
#include "TestSupport.h"
#include "core/ConfigFileReader.h"
#include "game/control/GameConfig.h"
#include "game/control/StateManager.h"

namespace {

void ReadSettings(TransportTestServer& server, const std::string& text) {
  ConfigFileReader reader;
  ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.c_str()), 0);
  server.ReadServerSettings(&reader);
}

}  // namespace

TEST(ServerSettings, MissingKeysKeepTheirDefaults) {
  TransportTestServer server;
  ReadSettings(server, "Level=\"levels\\village\\village.cfg\"\n");
  EXPECT_FLOAT_EQ(server.TimeSyncInterval, 2.0f);
  EXPECT_EQ(server.PosUpdateEveryNthFrame, 2);
  EXPECT_FLOAT_EQ(server.m_MinMaxFPS[0], 10.0f);
  EXPECT_FLOAT_EQ(server.m_MinMaxFPS[1], 30.0f);
  EXPECT_EQ(server.m_DataPort, 6706);
  EXPECT_EQ(server.m_BroadcastPortLocal, 6707);
  EXPECT_EQ(server.m_BroadcastPortRemote, 6705);
  EXPECT_FLOAT_EQ(server.BroadcastInfoInterval, 0.0f);
  EXPECT_FLOAT_EQ(server.posUpdateTolerance, 1.0f);
  EXPECT_NEAR(server.angleUpdateTolerance, 5.0 * 0.017453292, 1e-6);
  const GameServer::VersionInfo info = server.GetVersionInfo();
  EXPECT_EQ(info.version, 0x0100u);
  EXPECT_FLOAT_EQ(info.minFps, 10.0f);
  EXPECT_FLOAT_EQ(info.maxFps, 30.0f);
}

TEST(ServerSettings, KeysAreReadAndCheckedByRange) {
  struct Case {
    const char* text;
    float timeSync, broadcastInterval, posTolerance, angleTolerance, minFps, maxFps;
    int32_t nthFrame, dataPort, broadcastLocal, broadcastRemote;
  };
  const Case cases[] = {
      // Every key read; integers truncated toward zero, the angle in radians.
      {"TimeSyncInterval=0.5\nPosUpdateEveryNthFrame=2.9\nMinMaxFPS=5, 60\nDataPort=7000\n"
       "BroadcastPortLocal=7001\nBroadcastPortRemote=7002\nBroadcastInfoInterval=5\n"
       "PosUpdateTolerance=0.25\nAngleUpdateTolerance=90\n",
       0.5f, 5.0f, 0.25f, 1.5707963f, 5.0f, 60.0f, 2, 7000, 7001, 7002},
      // A local broadcast port of 0 or less means no broadcast connection.
      {"BroadcastPortLocal=0\n", 2.0f, 0.0f, 1.0f, 0.0872665f, 10.0f, 30.0f, 2, 6706, 0, 6705},
      {"BroadcastPortLocal=-3\n", 2.0f, 0.0f, 1.0f, 0.0872665f, 10.0f, 30.0f, 2, 6706, -3, 6705},
      // Values out of range, and keys without a value, keep what was there.
      {"PosUpdateEveryNthFrame=0\nDataPort=70000\nBroadcastPortRemote=0\nBroadcastPortLocal=65536\n", 2.0f, 0.0f,
       1.0f, 0.0872665f, 10.0f, 30.0f, 2, 6706, 6707, 6705},
      {"PosUpdateEveryNthFrame=-4\nMinMaxFPS=0, 30\nTimeSyncInterval=\n", 2.0f, 0.0f, 1.0f, 0.0872665f, 10.0f,
       30.0f, 2, 6706, 6707, 6705},
      {"MinMaxFPS=10, -1\nDataPort=1e12\n", 2.0f, 0.0f, 1.0f, 0.0872665f, 10.0f, 30.0f, 2, 6706, 6707, 6705},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TransportTestServer server;
    ReadSettings(server, c.text);
    EXPECT_FLOAT_EQ(server.TimeSyncInterval, c.timeSync);
    EXPECT_FLOAT_EQ(server.BroadcastInfoInterval, c.broadcastInterval);
    EXPECT_FLOAT_EQ(server.posUpdateTolerance, c.posTolerance);
    EXPECT_NEAR(server.angleUpdateTolerance, c.angleTolerance, 1e-6);
    EXPECT_FLOAT_EQ(server.m_MinMaxFPS[0], c.minFps);
    EXPECT_FLOAT_EQ(server.m_MinMaxFPS[1], c.maxFps);
    EXPECT_EQ(server.PosUpdateEveryNthFrame, c.nthFrame);
    EXPECT_EQ(server.m_DataPort, c.dataPort);
    EXPECT_EQ(server.m_BroadcastPortLocal, c.broadcastLocal);
    EXPECT_EQ(server.m_BroadcastPortRemote, c.broadcastRemote);
  }
}

TEST(ServerSettings, WithoutALocalBroadcastPortNoBroadcastConnectionOpens) {
  TransportTestServer server;
  ReadSettings(server, "BroadcastPortLocal=0\n");
  EXPECT_FALSE(server.OpenBroadcastConnection());
  server.SendBroadcastInfo();  // nothing to send on
}

TEST(ServerSettings, TrafficLoggingFromLevel2NamesTheLogsAfterTheServerAndStartsThemAfresh) {
  struct Case {
    const char* config;
    bool oldLogsRemain;
  };
  const Case cases[] = {{"LogNetworkTraffic=1\n", true}, {"LogNetworkTraffic=2\n", false}, {"", true}};
  // The controller's settings step reads the game constants too.
  WriteWholeFile("cfg/settings.cfg", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    WriteWholeFile("server_in0.log", "old");
    WriteWholeFile("server_out3.log", "old");
    const std::string config = c.config;
    ASSERT_EQ(g_GameConfig.LoadFromMemory(int(config.size()), config.c_str()), 0);
    TransportTestServer server;
    server.LoadSettings();
    EXPECT_EQ(std::filesystem::exists("server_in0.log"), c.oldLogsRemain);
    EXPECT_EQ(std::filesystem::exists("server_out3.log"), c.oldLogsRemain);
  }
  g_GameConfig.Clear();
  std::filesystem::remove("cfg/settings.cfg");
}

TEST(ServerSettings, IsADedicatedServerOnceItsTransportListens) {
  TransportTestServer server;
  EXPECT_FALSE(server.IsDedicatedServer());
  ASSERT_TRUE(server.GetNetworkNode().Start(0));
  EXPECT_TRUE(server.IsDedicatedServer());
  TransportTestServer client;
  ASSERT_TRUE(client.GetNetworkNode().Start());
  EXPECT_FALSE(client.IsDedicatedServer());
}

TEST(ServerInfo, MaximumPlayersIsTheRecordsLastField) {
  TransportTestServer server;
  EXPECT_EQ(server.GetMaxPlayers(), 0xFFFF);
  EXPECT_EQ(server.m_ServerInfo[46], 0xFF);
  EXPECT_EQ(server.m_ServerInfo[47], 0xFF);
  server.SetMaxPlayers(8);
  EXPECT_EQ(server.GetMaxPlayers(), 8);
  EXPECT_EQ(server.m_ServerInfo[46], 8);
  EXPECT_EQ(server.m_ServerInfo[47], 0);
  server.SetMaxPlayers(300);
  EXPECT_EQ(server.m_ServerInfo[46], 300 & 0xFF);
  EXPECT_EQ(server.m_ServerInfo[47], 300 >> 8);
  for (size_t i = 0; i < 46; ++i) EXPECT_EQ(server.m_ServerInfo[i], 0) << i;
}

TEST(ServerInfo, TheNameIsCutTo31CharactersAndTerminated) {
  struct Case {
    std::string before, name, field;  // field: the 32 bytes of the name field as they end up
  };
  const std::string forty(40, 'x');
  const Case cases[] = {
      {"", "Arena", std::string("Arena") + std::string(27, '\0')},
      {"", "Dedicated", std::string("Dedicated") + std::string(23, '\0')},
      {"", forty, std::string(31, 'x') + '\0'},
      // The bytes behind a shorter name are those of the longer one before it.
      {"LongerServerName", "Short", std::string("Short") + '\0' + "ServerName" + std::string(16, '\0')},
      // An empty name only terminates.
      {"Arena", "", std::string(1, '\0') + "rena" + std::string(27, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransportTestServer server;
    if (!c.before.empty()) server.SetServerName(String(c.before.c_str()));
    server.SetServerName(String(c.name.c_str()));
    const std::array<uint8_t, 48> info = server.FillServerInfo();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data()) + 4, 32), c.field);
    EXPECT_EQ(server.GetMaxPlayers(), 0xFFFF);
  }
}

TEST(ServerClients, JoinStatesCountAsInGameAndAsLoaded) {
  struct Case {
    std::vector<int32_t> states;
    int32_t inGame;
    bool stepping;
  };
  const Case cases[] = {
      {{}, 0, false},
      {{2, 5, 6}, 0, false},
      {{7}, 0, true},
      {{9, 3}, 0, true},
      {{10, 10, 6}, 2, true},
  };
  for (const Case& c : cases) {
    TransportTestServer server;
    for (int32_t state : c.states) server.AddClient(state);
    EXPECT_EQ(server.CountClientsInGame(), c.inGame);
    EXPECT_EQ(server.HasMainCharacter(), c.inGame > 0);
    EXPECT_EQ(server.AnyClientInGame(), c.stepping);
  }
}

TEST(ServerClients, StepDepthCountsNestedGameStepsAndStopsAtZero) {
  TransportTestServer server;
  EXPECT_FALSE(server.IsInGameStep());
  server.BeginGameStep();
  server.BeginGameStep();
  EXPECT_TRUE(server.IsInGameStep());
  EXPECT_EQ(server.EndGameStep(), 1);
  EXPECT_EQ(server.EndGameStep(), 0);
  EXPECT_EQ(server.EndGameStep(), 0);
  EXPECT_FALSE(server.IsInGameStep());
}

TEST(ServerFrame, TheWorldStepsOnlyWhileAClientHasItsLevelAndChecksums) {
  TransportTestServer server;
  const int32_t client = server.AddClient(GameServer::kJoinLevelLoaded);
  for (int i = 0; i < 4; ++i) server.GameMove(0.25f);
  EXPECT_DOUBLE_EQ(server.GetGameClock(), 0.0);
  EXPECT_FLOAT_EQ(server.m_TimeSyncCountdown, 2.0f);
  EXPECT_EQ(server.GetFrameCounter(), 4u);

  server.GetClient(client)->JoinState = GameServer::kJoinChecksumsSent;
  for (int i = 0; i < 4; ++i) server.GameMove(0.25f);
  EXPECT_DOUBLE_EQ(server.GetGameClock(), 1.0);
  EXPECT_FLOAT_EQ(server.m_TimeSyncCountdown, 1.0f);
  EXPECT_FALSE(server.IsInGameStep());
}

TEST(ServerFrame, TimeSyncLeavesEveryIntervalOfSteppedTimePlusAtMostAFrame) {
  TransportTestServer server;
  server.AddClient(GameServer::kJoinInGame);
  // Interval 2 s in quarter-second frames: the countdown falls below 0 in the ninth frame.
  int resets = 0;
  for (int frame = 1; frame <= 36; ++frame) {
    const float before = server.m_TimeSyncCountdown;
    server.GameMove(0.25f);
    if (server.m_TimeSyncCountdown > before) {
      ++resets;
      EXPECT_EQ(frame % 9, 0) << frame;
      EXPECT_FLOAT_EQ(server.m_TimeSyncCountdown, 2.0f);
    }
  }
  EXPECT_EQ(resets, 4);
}

// A server that counts its frame's network passes.
class CountingFrameServer : public TransportTestServer {
 public:
  void ReceivePackets() override {
    ++receives;
    GameServer::ReceivePackets();
  }
  void NetworkUpdate() override {
    ++updates;
    GameServer::NetworkUpdate();
  }
  int receives = 0, updates = 0;
};

TEST(ServerFrame, AFrameThatStepsTheWorldReceivesAndUpdatesTheClientsOnceAndNeverWaitsForAWindow) {
  CountingFrameServer server;
  StateManager manager;
  manager.SetRunInBackground(true);
  server.SetStateManager(&manager);
  manager.SetState(StateManager::kStateGame);
  server.AddClient(GameServer::kJoinInGame);
  for (int frame = 1; frame <= 3; ++frame) {
    server.GameMove(0.25f);
    EXPECT_EQ(server.receives, frame);
    EXPECT_EQ(server.updates, frame);
  }
  EXPECT_DOUBLE_EQ(server.GetGameClock(), 0.75);
  // The server has no window: its loop keeps running in the background.
  EXPECT_TRUE(manager.GetRunInBackground());
  server.SetStateManager(nullptr);
}

TEST(ServerFrame, AnEndOfGameRequestEndsTheServerBeforeTheFramesWork) {
  TransportTestServer server;
  StateManager manager;
  server.SetStateManager(&manager);
  manager.SetState(StateManager::kStateGame);
  server.AddClient(GameServer::kJoinInGame);

  server.GameMove(0.25f);
  EXPECT_EQ(manager.GetState(), StateManager::kStateGame);
  EXPECT_DOUBLE_EQ(server.GetGameClock(), 0.25);

  // A pending request to go to the menu ends a server as a quit does.
  server.stateChangeRequest = 1;
  server.stateChangeKind = 1;
  server.GameMove(0.25f);
  EXPECT_EQ(manager.GetState(), StateManager::kStateQuit);
  EXPECT_DOUBLE_EQ(server.GetGameClock(), 0.25);
  server.SetStateManager(nullptr);
}
