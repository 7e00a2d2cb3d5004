// The join sequence: version check, level, checksums, synchronisation and the character.
#include "server/GameServer.h"

void GameServer::CheckClientVersion(int32_t client) { (void)client; }
void GameServer::SendJoinAnswers() {}
bool GameServer::SendServerInfo(int32_t client) { (void)client; return false; }
bool GameServer::SendLoadLevelRequest(const String& levelFile, int32_t client, int32_t randomSeed) { (void)levelFile; (void)client; (void)randomSeed; return false; }
bool GameServer::SendGameBasics(int32_t client) { (void)client; return false; }
bool GameServer::SendSetMainChar(int32_t client) { (void)client; return false; }
void GameServer::HandleJoinData(int32_t client) { (void)client; }
bool GameServer::AddMultiplayerCharacter(int32_t client) { (void)client; return true; }
int32_t GameServer::CreateRemoteInput() { return -1; }
void GameServer::PlaceClientCharacter(CreatureObj* character) { (void)character; }
