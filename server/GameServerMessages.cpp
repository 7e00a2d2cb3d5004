// What the world tells the controller, turned into messages to the clients or entries of the
// synchronisation queue.
#include "server/GameServer.h"

void GameServer::OnObjectAdded(int objectId) { (void)objectId; }
void GameServer::OnWallAdded(int wallIndex) { (void)wallIndex; }
void GameServer::OnObjectDeleted(int objectId, bool flag) { (void)objectId; (void)flag; }
void GameServer::OnWallDeleted(int wallId) { (void)wallId; }
void GameServer::OnObjectUpdated(WorldElem* element) { (void)element; }
bool GameServer::SendPickUp(CreatureObj* picker, WorldElem* item) { (void)picker; (void)item; return false; }
