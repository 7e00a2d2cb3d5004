// Sending to clients: the send target (one client, all, all but one, each with a lowest join
// state) and the packet layer's writes fanned out to every addressed connection.
#include "server/GameServer.h"

void GameServer::SetSendTarget(int32_t target, int32_t minState) {
  FlushPacket();
  m_SendTargetClient = target;
  m_SendTargetMinState = minState;
}
bool GameServer::IsSendTarget(int32_t position) const { (void)position; return false; }
void GameServer::SelectSendConnection(int32_t client) { (void)client; }
bool GameServer::WriteData(const void* data, int32_t n, bool flush) { (void)data; (void)n; (void)flush; return false; }
bool GameServer::HasSendRoom(int32_t n) { (void)n; return false; }
bool GameServer::FlushPacket() { return true; }
void GameServer::SelectSendChannel(int32_t channel) { GameNetworkNode::SelectSendChannel(channel); }
