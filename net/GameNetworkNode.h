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

  NetworkNode& GetNetworkNode() { return m_NetNode; }
  int32_t GetConnectionState() const { return m_ConnectionState; }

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
