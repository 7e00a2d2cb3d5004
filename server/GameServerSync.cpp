// Object checksums and synchronisation data: the checksums a joining client compares, and
// the queue of elements to send to clients in full or as deleted.
#include "server/GameServer.h"

bool GameServer::SendObjectChecksums(int32_t client) { (void)client; return false; }
void GameServer::ReceiveSyncRequest(int32_t client, const NetMsg::SyncRequest& request) { (void)client; (void)request; }
int32_t GameServer::CountPendingLevelInitSyncRequests(int32_t client) const { (void)client; return 0; }
void GameServer::RemoveClientObjects(int32_t client) { (void)client; }
bool GameServer::SendSyncData() { return true; }
void GameServer::FlushSyncData() {}
void GameServer::QueueSyncRequest(int32_t client, const NetMsg::SyncRequest& request, bool levelInit, bool requestFlag) { (void)client; (void)request; (void)levelInit; (void)requestFlag; }
void GameServer::QueueDeleteNotice(int32_t client, const NetMsg::SyncRequest& request) { (void)client; (void)request; }
bool GameServer::IsSyncPending(WorldElem* element) const { (void)element; return false; }
