/*
 * Wires the game controller to its transport, loads the settings both run on and sends two kinds
 * of request about a creature. Construction makes the controller the packet layer's reporter and
 * gives that layer the link over the owned transport. LoadSettings runs the engine's settings
 * first, copies the network keys into the public fields, then hands sizes and limits to a
 * transport that is not yet running before starting it. The senders reject unusable arguments and
 * otherwise return what SendUnit returns.
 */
#include "net/GameNetworkNode.h"

#include <cmath>

#include "game/control/GameConfig.h"

GameNetworkNode::GameNetworkNode() {
  SetReporter(this);
  SetLink(&m_NetLink);
}

GameNetworkNode::~GameNetworkNode() = default;

bool GameNetworkNode::SendNetworkData_SetEquipment(CreatureObj* creature, int slot) {
  // The range check has to come before the cast below: slot -1 as uint16_t would go out as 65535.
  if (!creature || slot < 0 || slot >= CreatureObj::kEquipmentSlotCount) return false;
  NetMsg::SetEquipment message;
  message.creature.id = creature->objectId;
  message.slot = uint16_t(slot);
  const uint16_t version = kNetImageVersion;
  // Low byte first: a version of 0x0123 would be sent as 0x23, 0x01.
  message.itemImage = {uint8_t(version & 0xFF), uint8_t(version >> 8)};
  return SendUnit(message);
}

bool GameNetworkNode::SendObjectAction(float angle, CreatureObj* creature) {
  if (!creature) return false;
  NetMsg::ObjectAction message;
  message.objectId = creature->objectId;
  message.param = angle;
  return SendUnit(message);
}

void GameNetworkNode::PacketDisconnectIfNetworkGame() {
  // Tests the transport, not the connection state, so packet state is also reset while the state
  // is still 0.
  if (m_NetNode.IsInitialized()) Disconnect();
}

namespace {

// Packet and queue sizes come from the user's configuration: limited to what the transport
// can hold, with a warning when a value had to be changed.
constexpr int32_t kMaxPacketSize = 1 << 20;
constexpr int32_t kMinQueueSize = 1024;
constexpr int32_t kMaxQueueSize = 1 << 26;

// Rounds to the nearest integer, halves away from zero: 0.4 gives 0, while 0.5 and -1 give 1.
int32_t RoundToBool(double value) { return std::lround(value) != 0 ? 1 : 0; }

}  // namespace

void GameNetworkNode::LoadSettings() {
  GameCtrl::LoadSettings();
  ConfigFileReader& config = g_GameConfig;
  double number = 0;
  auto readPort = [&](const char* key, uint16_t& port) {
    int value = 0;
    // GetInt returns 0 on success, so a missing key leaves the field's value in place.
    if (config.GetInt(key, value) != 0) return;
    if (value < 0 || value > 65535) {
      Warning("Invalid port %i for '%s'", value, key);
      return;
    }
    port = uint16_t(value);
  };
  auto readSize = [&](const char* key, int32_t& size, int32_t low, int32_t high) {
    int value = 0;
    if (config.GetInt(key, value) != 0) return;
    if (value < low || value > high) {
      Warning("Invalid value %i for '%s' (%i to %i)", value, key, low, high);
      // Unlike a bad port, which is dropped, a bad size is clamped: a packet size of 10 becomes
      // 32.
      value = value < low ? low : high;
    }
    size = value;
  };
  readPort("serverPort", serverPort);
  config.GetInt("LogNetworkTraffic", logNetworkTraffic);
  readSize("NetworkPacketSize", networkPacketSize, 32, kMaxPacketSize);
  if (config.GetDouble("NetworkCompression", number) == 0) networkCompression = RoundToBool(number) != 0;
  // Has to precede the next read: without a UDP key, the size just read serves both protocols.
  networkPacketSizeUDP = networkPacketSize;
  readSize("NetworkPacketSizeUDP", networkPacketSizeUDP, 32, kMaxPacketSize);
  readSize("NetworkSendBuffer", networkSendBuffer, kMinQueueSize, kMaxQueueSize);
  readSize("NetworkReceiveBuffer", networkReceiveBuffer, kMinQueueSize, kMaxQueueSize);
  config.GetFloat("NetworkMaxUpload", networkMaxUpload);
  config.GetFloat("NetworkMaxStackRatio", networkMaxStackRatio);
  config.GetFloat("NetworkUpdateDelay", networkUpdateDelay);
  if (config.GetDouble("NetworkUseUDP", number) == 0) networkUseUDP = RoundToBool(number) != 0;
  readPort("NetworkDataPort", networkDataPort);
  config.GetInt("NetworkBroadcastPortLocal", networkBroadcastPortLocal);
  readPort("NetworkBroadcastPortRemote", networkBroadcastPortRemote);
  config.GetString("NetworkBroadcastIP", networkBroadcastIP);
  if (config.GetDouble("NetworkSocketReuse", number) == 0) networkSocketReuse = RoundToBool(number) != 0;
  config.GetFloat("NetworkDummyDataInterval", networkDummyDataInterval);

  SetLogNetworkTraffic(logNetworkTraffic);
  SetStackLimit(networkSendBuffer, networkMaxStackRatio);
  if (m_NetNode.IsInitialized()) return;  // a running transport keeps its sizes
  m_NetNode.SetPacketSize(networkPacketSize);
  m_NetNode.SetPacketSizeUDP(networkPacketSizeUDP);
  m_NetNode.SetBufferSizes(networkSendBuffer, networkReceiveBuffer);
  m_NetNode.SetMaxUpload(networkMaxUpload);
  m_NetNode.SetSocketReuse(networkSocketReuse);
  if (logNetworkTraffic >= 2) {
    m_NetNode.SetTrafficLog(3, "client");
    m_NetNode.DeleteTrafficLogs();
  }
  StartNetworkNode();
}

void GameNetworkNode::LoadConstants(ConfigFileReader* reader) {
  GameCtrl::LoadConstants(reader);
  if (!reader) return;
  reader->GetString("serverIP", constantsServerIP);
  int port = -1;
  // A failed read stores -1, whatever GetInt left in port.
  constantsServerPort = reader->GetInt("serverPort", port) == 0 ? port : -1;
}
