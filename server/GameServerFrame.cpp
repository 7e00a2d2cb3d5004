// The server's frame: connection events, synchronisation data, received packets, join
// answers, the broadcast, the per-frame updates and the game step; and the level change.
#include "server/GameServer.h"

void GameServer::GameMove(float seconds) { GameNetworkNode::GameMove(seconds); }
CreatureObj* GameServer::ChangeLevel(const char* level, String folder, bool restore, int startNumber,
                                     String startName, bool quiet, bool noLoadingMusic,
                                     bool keepMissionLog) {
  return GameNetworkNode::ChangeLevel(level, folder, restore, startNumber, startName, quiet, noLoadingMusic,
                                      keepMissionLog);
}
void GameServer::SaveCharacter(int value) { (void)value; }
void GameServer::SendSaveCharacterRequest() {}
