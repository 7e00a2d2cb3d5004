#include "net/GameNetworkNode.h"

GameNetworkNode::GameNetworkNode() {
  SetReporter(this);
  SetLink(&m_NetLink);
}

GameNetworkNode::~GameNetworkNode() = default;

void GameNetworkNode::Disconnect() {
  if (m_NetNode.IsInitialized()) m_NetNode.CloseAll();
}

bool GameNetworkNode::SendNetworkData_SetEquipment(CreatureObj* creature, int slot) {
  if (!creature || slot < 0 || slot >= CreatureObj::kEquipmentSlotCount) return false;
  NetMsg::SetEquipment message;
  message.creature.id = creature->objectId;
  message.slot = uint16_t(slot);
  const uint16_t version = kNetImageVersion;
  message.itemImage = {uint8_t(version & 0xFF), uint8_t(version >> 8)};
  return SendUnit(message);
}

void GameNetworkNode::PacketDisconnectIfNetworkGame() {
  if (m_NetNode.IsInitialized()) Disconnect();
}
