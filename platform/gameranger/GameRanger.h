#pragma once
// The GameRanger lobby kit. The kit does not exist on this platform: the service is always
// absent, so initialisation fails, no lobby command is ever seen and its texts are empty.

namespace platform {

// Initialises the kit for the product with the kit's default options; false: the service is
// absent.
bool GameRangerInitialise(int productId);
// Whether the process was started with a lobby command, and which kind it is.
bool GameRangerIsLobbyLaunch();
bool GameRangerIsJoinCommand();
bool GameRangerIsHostCommand();
// The address of a join command and the name item of a host command ("" when there is none).
const char* GameRangerJoinAddress();
const char* GameRangerHostNameItem();
// Tells the service that the game its host command asked for is up.
void GameRangerNotifyHosted();

}  // namespace platform
