#pragma once
// The game's thin layer over the lobby kit (GameRanger): whether the lobby is in use, and
// whether it started the program to join a game or to host one. Game thread only; the
// dedicated server has no lobby layer.

#include "core/String.h"

// The kit's operations the glue uses. The platform's kit is the default; a test may install
// its own (nullptr restores the platform's).
struct LobbyKit {
  bool (*initialise)(int productId);
  bool (*isLobbyLaunch)();
  bool (*isJoinCommand)();
  bool (*isHostCommand)();
  const char* (*joinAddress)();
  const char* (*hostNameItem)();
  void (*notifyHosted)();
};
void LobbySetKit(const LobbyKit* kit);

// What the lobby asked for: LobbyGetMode's values.
constexpr int kLobbyModeNone = 0;
constexpr int kLobbyModeJoin = 1;
constexpr int kLobbyModeHost = 2;

// Reads the kit's lobby command: false when the program was not launched by the lobby
// (nothing changes) or the command is neither join nor host (active, mode 0).
bool LobbyCheckLaunch();
// The address to join, and the host command's name item ("" unless launched by the lobby).
String LobbyGetHostAddress();
wString LobbyGetPlayerName();
// When enabled: initialises the kit, clears the state and reads the lobby command.
void LobbyStartup();
// Initialises the kit with the product id (enabled or not); true when it is initialised.
bool LobbyInit();
// Clears the state and reads the lobby command again (false without an initialised kit).
bool LobbyRecheck();
void LobbyReset();
// Clears the state, enables the lobby and forgets the kit's initialisation.
void LobbyResetEnabled();
void LobbySetEnabled(bool enabled);
void LobbySetProductID(int productId);
int LobbyGetMode();
bool LobbyIsLaunched();
// Tells the service, when the lobby launched the program, that the hosted game is up.
void LobbyNotifyHosted();
