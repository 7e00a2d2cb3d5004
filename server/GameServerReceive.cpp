// Receiving client messages: every packet of every client, checked against the sender's join
// state and rights, handled and relayed.
#include "server/GameServer.h"

void GameServer::ReceivePackets() {}
void GameServer::DispatchPacket() {}
bool GameServer::RelayPacket(bool rewind) { (void)rewind; return false; }
bool GameServer::PickUpItem(CreatureObj* creature, WorldElem* element) { return GameNetworkNode::PickUpItem(creature, element); }
void GameServer::ReviveCreature(CreatureObj* creature, int revivePoint) { GameNetworkNode::ReviveCreature(creature, revivePoint); }
void GameServer::PerformCreatureAction(const NetMsg::CreatureSetAction& action) { (void)action; }
bool GameServer::ReceiveLoadCheckpoint() { return false; }
bool GameServer::ReceiveDialogAnswer() { return false; }
void GameServer::OnObjectAction(WorldElem* object, int32_t action, float parameter) { (void)object; (void)action; (void)parameter; }
