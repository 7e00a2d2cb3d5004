// The LAN broadcast of the server's information.
#include "server/GameServer.h"

bool GameServer::OpenBroadcastConnection() { return false; }
void GameServer::SendBroadcastInfo() {}
void GameServer::SetServerName(String name) { (void)name; }
