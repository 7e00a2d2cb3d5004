// The server's layer of the controller: construction, settings and small accessors.
#include "server/GameServer.h"

GameServer::GameServer() {}

GameServer::~GameServer() = default;

void GameServer::ReadServerSettings(ConfigFileReader* reader) { (void)reader; }

void GameServer::LoadSettings() { GameNetworkNode::LoadSettings(); }

bool GameServer::IsDedicatedServer() { return false; }

bool GameServer::HasMainCharacter() { return false; }

void GameServer::BeginGameStep() { ++m_GameStepDepth; }

int GameServer::EndGameStep() {
  if (m_GameStepDepth >= 1) --m_GameStepDepth;
  return m_GameStepDepth;
}

int32_t GameServer::GetMaxPlayers() const { return 0xFFFF; }

void GameServer::SetMaxPlayers(int32_t count) { (void)count; }
