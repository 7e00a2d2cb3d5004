/*
 * Keeps the lobby's launch state in file-level variables and makes its kit calls through one
 * replaceable table of function pointers. LobbyStartup and LobbyRecheck first clear that state,
 * then let LobbyCheckLaunch fill it from the kit's command, provided the kit was initialised. The
 * host address, the player name and the hosted notice depend on that state. The product id must be
 * set before LobbyInit, which hands it to the kit.
 */
#include "game/control/LobbyGlue.h"

#include "platform/gameranger/GameRanger.h"

namespace {

const LobbyKit kPlatformLobbyKit = {platform::GameRangerInitialise,   platform::GameRangerIsLobbyLaunch,
                               platform::GameRangerIsJoinCommand, platform::GameRangerIsHostCommand,
                               platform::GameRangerJoinAddress,   platform::GameRangerHostNameItem,
                               platform::GameRangerNotifyHosted};

const LobbyKit* lobbyKit = &kPlatformLobbyKit;
bool lobbyEnabled = false;
bool lobbyKitInitialized = false;
int lobbyProductId = 0;
// Becomes 1 on a lobby launch, even when the command is neither join nor host; LobbyIsLaunched
// looks at the mode instead and is false in that case.
int lobbyActive = 0;
int lobbyMode = kLobbyModeNone;

// The kit's texts are never null for the glue's callers.
const char* LobbyKitText(const char* text) { return text ? text : ""; }

}  // namespace

void LobbySetKit(const LobbyKit* kit) { lobbyKit = kit ? kit : &kPlatformLobbyKit; }

bool LobbyCheckLaunch() {
  if (!lobbyKit->isLobbyLaunch()) return false;
  lobbyActive = 1;
  if (lobbyKit->isJoinCommand()) {
    lobbyMode = kLobbyModeJoin;
    return true;
  }
  if (lobbyKit->isHostCommand()) {
    lobbyMode = kLobbyModeHost;
    return true;
  }
  return false;
}

String LobbyGetHostAddress() { return lobbyActive == 1 ? String(LobbyKitText(lobbyKit->joinAddress())) : String(); }

wString LobbyGetPlayerName() {
  return lobbyActive == 1 ? wString(LobbyKitText(lobbyKit->hostNameItem())) : wString();
}

bool LobbyInit() {
  lobbyKitInitialized = lobbyKit->initialise(lobbyProductId);
  return lobbyKitInitialized;
}

void LobbyStartup() {
  if (!lobbyEnabled) return;
  LobbyInit();
  LobbyReset();
  if (lobbyKitInitialized) LobbyCheckLaunch();
}

bool LobbyRecheck() {
  LobbyReset();
  // The reset above has already run, so without an initialised kit the mode ends as none.
  return lobbyKitInitialized && LobbyCheckLaunch();
}

void LobbyReset() {
  lobbyMode = kLobbyModeNone;
  lobbyActive = 0;
}

void LobbyResetEnabled() {
  LobbyReset();
  lobbyEnabled = true;
  lobbyKitInitialized = false;
}

void LobbySetEnabled(bool enabled) { lobbyEnabled = enabled; }
void LobbySetProductID(int productId) { lobbyProductId = productId; }
int LobbyGetMode() { return lobbyMode; }
bool LobbyIsLaunched() { return lobbyMode != kLobbyModeNone; }

void LobbyNotifyHosted() {
  if (lobbyActive == 1) lobbyKit->notifyHosted();
}
