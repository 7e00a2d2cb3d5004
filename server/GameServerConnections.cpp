// The server's connections: listening, accepting clients, losing them, and finding a client
// by its connection or its character.
#include "server/GameServer.h"

bool GameServer::StartServer(int32_t port) { (void)port; return false; }
void GameServer::ProcessConnectionEvents() {}
void GameServer::DisconnectClient(int32_t client, bool closeConnections) { (void)client; (void)closeConnections; }
void GameServer::Shutdown() {}
int32_t GameServer::FindClientOfConnection(int32_t connection) const { (void)connection; return -1; }
int32_t GameServer::FindClientOfObject(int32_t objectId) const { (void)objectId; return -1; }
CreatureObj* GameServer::GetClientObject(int32_t client) { (void)client; return nullptr; }
CreatureObj* GameServer::GetMainChar() { return nullptr; }
CreatureObj* GameServer::GetMainCharOfClient(int32_t n) { (void)n; return nullptr; }
int GameServer::GetInputCtrlIndex(InputCtrl* controller) { return GameNetworkNode::GetInputCtrlIndex(controller); }
void GameServer::ResetClientUpdateState(int32_t client) { (void)client; }
