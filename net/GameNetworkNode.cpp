#include "net/GameNetworkNode.h"

GameNetworkNode::GameNetworkNode() {
  SetReporter(this);
  SetLink(&m_NetLink);
}

GameNetworkNode::~GameNetworkNode() = default;

void GameNetworkNode::Disconnect() {
  if (m_NetNode.IsInitialized()) m_NetNode.CloseAll();
}

void GameNetworkNode::PacketDisconnectIfNetworkGame() {
  if (m_NetNode.IsInitialized()) Disconnect();
}
