// The network node's settings from the game configuration and its keys of the game
// constants, read after those of the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameConfig.h"
#include "net/GameNetworkNode.h"

namespace {

void LoadConfig(ConfigFileReader& reader, const std::string& text) {
  ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.c_str()), 0);
}

TEST(NetworkSettingsTest, DefaultsAndKeysOfTheGameConfiguration) {
  g_LogTimeSuffix = false;
  WriteWholeFile("cfg/settings.cfg", "ItemScale=3\nserverIP=\"10.0.0.2\"\nserverPort=2500\n");
  {
    LoadConfig(g_GameConfig, "unrelated=1\n");
    GameNetworkNode node;
    node.LoadSettings();
    EXPECT_EQ(node.serverPort, 6705);  // the dedicated server's listening port
    // The server search listens where the server's announcements go, and hears them from
    // the server's broadcast port; the data port is the system's choice.
    EXPECT_EQ(node.networkBroadcastPortLocal, 6705);
    EXPECT_EQ(node.networkBroadcastPortRemote, 6707);
    EXPECT_EQ(node.networkDataPort, 0);
    EXPECT_EQ(node.networkPacketSize, 4096);
    EXPECT_EQ(node.networkPacketSizeUDP, 4096);
    EXPECT_EQ(node.networkSendBuffer, 65536);
    EXPECT_TRUE(node.networkUseUDP);
    EXPECT_STREQ(node.networkBroadcastIP.CStr(), "255.255.255.255");
    // The engine's constants are read first, then the node's own.
    EXPECT_EQ(node.gameConstants.itemScale, 3.0f);
    EXPECT_STREQ(node.constantsServerIP.CStr(), "10.0.0.2");
    EXPECT_EQ(node.constantsServerPort, 2500);
  }
  {
    // The UDP packet size follows the TCP one; sizes out of range are limited.
    LoadConfig(g_GameConfig,
               "serverPort=2000\nNetworkPacketSize=8192\nNetworkUseUDP=0.4\nLogNetworkTraffic=1\n"
               "NetworkSendBuffer=-5\nNetworkDataPort=70000\n");
    GameNetworkNode node;
    node.LoadSettings();
    EXPECT_EQ(node.serverPort, 2000);
    EXPECT_EQ(node.networkPacketSizeUDP, 8192);
    EXPECT_EQ(node.GetNetworkNode().GetPacketSizeUDP(), 8192);
    EXPECT_FALSE(node.networkUseUDP);
    EXPECT_EQ(node.logNetworkTraffic, 1);
    EXPECT_EQ(node.networkSendBuffer, 1024);
    EXPECT_EQ(node.networkDataPort, 0);  // the default: a port of the system's choice
    std::string log = ReadWholeFile("logfile.txt");
    EXPECT_NE(log.find("Invalid value -5 for 'NetworkSendBuffer' (1024 to 67108864)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid port 70000 for 'NetworkDataPort'\n"), std::string::npos);
  }
  {
    // Without the keys in the constants file the port is -1.
    WriteWholeFile("cfg/settings.cfg", "ItemScale=1\n");
    GameNetworkNode node;
    node.LoadSettings();
    EXPECT_EQ(node.constantsServerPort, -1);
    EXPECT_STREQ(node.constantsServerIP.CStr(), "");
  }
  g_GameConfig.Clear();
  g_LogTimeSuffix = true;
  std::filesystem::remove_all("cfg");
  WriteEmptyAnimationCycles();
}

}  // namespace
