// The per-frame updates to the clients in game: positions, animation cycles, creature actions
// and the time.
#include "server/GameServer.h"

void GameServer::NetworkUpdate() {}
void GameServer::SendPositionUpdates() {}
void GameServer::SendPositionUpdatesToClient(int32_t client) { (void)client; }
void GameServer::SendAnicycleUpdates() {}
void GameServer::SendCreatureActions() {}
void GameServer::SendTimeSync() {}
