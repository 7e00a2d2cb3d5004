#include "net/GameNetworkNode.h"

GameNetworkNode::GameNetworkNode() = default;
GameNetworkNode::~GameNetworkNode() = default;

void GameNetworkNode::Disconnect() {}
