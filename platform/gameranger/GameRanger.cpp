/*
 * Answers each query with a constant and keeps no state, so the calls may come in any order.
 */
#include "platform/gameranger/GameRanger.h"

namespace platform {

bool GameRangerInitialise(int) { return false; }
bool GameRangerIsLobbyLaunch() { return false; }
bool GameRangerIsJoinCommand() { return false; }
bool GameRangerIsHostCommand() { return false; }
const char* GameRangerJoinAddress() { return ""; }
const char* GameRangerHostNameItem() { return ""; }
void GameRangerNotifyHosted() {}

}  // namespace platform
