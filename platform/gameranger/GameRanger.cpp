#include "platform/gameranger/GameRanger.h"

namespace platform {

bool GameRangerInitialise(int) { return false; }

bool GameRangerLaunchedByLobby(bool& host) {
  host = false;
  return false;
}

}  // namespace platform
