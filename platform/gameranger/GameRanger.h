#pragma once
// Stands in for the GameRanger lobby kit, which does not exist on this platform: the
// service is always absent.

namespace platform {

// Initialises the kit for the product; false: the service is absent.
bool GameRangerInitialise(int productId);
// Whether the lobby started this process, and whether as host (else as joining player).
bool GameRangerLaunchedByLobby(bool& host);

}  // namespace platform
