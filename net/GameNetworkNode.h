#pragma once
// The network layer of the game controller: the game protocol on top of the engine's
// controller, the base of the game's own controller. It owns the transport and is the
// controller's packet layer (units stacked into game packets, received and dispatched by
// kind). Without a connection every operation keeps the single-player behaviour of the
// engine's controller.

#include "game/control/GameCtrl.h"
#include "net/GamePacketIO.h"
#include "net/NetworkNode.h"
#include "net/NetworkNodeLink.h"

class GameNetworkNode : public GameCtrl, public GamePacketIO {
 public:
  GameNetworkNode();
  ~GameNetworkNode() override;

  // Ends the connection to the server; without one nothing happens.
  virtual void Disconnect();
  // Sends the item now in one of the creature's equipment slots (0 to 2) to the peers. The
  // item image is the item format version; the item's own record follows once items can
  // write one.
  bool SendNetworkData_SetEquipment(CreatureObj* creature, int slot);
  // Asks the server to dodge the client's creature toward the angle (the object-action message).
  bool SendObjectAction(float angle, CreatureObj* creature);

  // The per-frame updates this peer sends (positions, animations, actions, time); the
  // client's in the network node, the server's in the server's layer.
  virtual void NetworkUpdate() {}

  NetworkNode& GetNetworkNode() { return m_NetNode; }
  int32_t GetConnectionState() const { return m_ConnectionState; }

  // --- network settings and constants ---
  // The engine settings, then the network keys of the game configuration, handed to the
  // transport.
  void LoadSettings() override;
  // The engine constants, then "serverIP" and "serverPort" of the same file.
  void LoadConstants(ConfigFileReader* reader) override;

  // The network keys of the game configuration, each with the value it has while missing.
  uint16_t serverPort = 1999;
  int32_t logNetworkTraffic = 0;
  int32_t networkPacketSize = 4096;
  bool networkCompression = true;
  int32_t networkPacketSizeUDP = 4096;
  int32_t networkSendBuffer = 65536;
  int32_t networkReceiveBuffer = 65536;
  float networkMaxUpload = 100000.0f;
  float networkMaxStackRatio = 0.5f;
  float networkUpdateDelay = 0.05f;
  bool networkUseUDP = true;
  uint16_t networkDataPort = 6706;
  int32_t networkBroadcastPortLocal = 6705;
  uint16_t networkBroadcastPortRemote = 6704;
  String networkBroadcastIP = "255.255.255.255";
  bool networkSocketReuse = true;
  float networkDummyDataInterval = 0.02f;
  // "serverIP" and "serverPort" of the game constants, kept for the game (port -1 when absent).
  String constantsServerIP;
  // Position change (world units) and angle change (radians) below which no update is sent.
  float posUpdateTolerance = 1.0f;
  float angleUpdateTolerance = 0.0872665f;
  int32_t constantsServerPort = -1;

 protected:
  // The game packets' answers come from the controller.
  int32_t GetPacketConnectionState() override { return m_ConnectionState; }
  bool IsPacketDedicatedServer() override { return IsDedicatedServer(); }
  void PacketDisconnectIfNetworkGame() override;

  NetworkNode m_NetNode;
  NetworkNodeLink m_NetLink{m_NetNode};
  // The client's connection state; 10 is playing without a pending join (single player).
  int32_t m_ConnectionState = 10;
};
