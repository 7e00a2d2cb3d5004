// The start menu's multiplayer page: its host, join, previous and start buttons, hosting a
// game on the dedicated server of this machine and joining a server.
#include <vector>

#include "core/Log.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/LobbyGlue.h"
#include "game/control/StateManager.h"
#include "game/rules/KorvexGameCtrl.h"
#include "platform/win32/ShellExecute.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

// The level files the host window offers, by its level buttons.
const char* const kHostLevelFiles[HostGui::kLevelCount] = {
    "levels\\L1_Ship1\\L1_Ship1.cfg",       "levels\\L2_Ship2\\L2_Ship2.cfg",
    "levels\\L3_Ship3\\L3_Ship3.cfg",       "levels\\L4_ShipBL1\\L4_ShipBL1.cfg",
    "levels\\L5_Planet1\\L5_Planet1.cfg",   "levels\\L6_Planet2\\L6_Planet2.cfg",
    "levels\\L7_PlanetBL2\\L7_PlanetBL2.cfg", "levels\\L8_Alien1\\L8_Alien1.cfg",
    "levels\\L9_Alien2\\L9_Alien2.cfg",     "levels\\L10_Alien3\\L10_Alien3.cfg",
    "levels\\L11_AlienBL3\\L11_AlienBL3.cfg",
};

// Both ConnectToServerRetry calls get this, for a joined server and for one started here.
constexpr double kConnectSeconds = 3.0;
constexpr float kMessageSeconds = 3.0f;
// The longest wait for the started dedicated server to listen on its port: it loads its
// configuration, texts and engine first.
constexpr double kServerStartSeconds = 15.0;

}  // namespace

// An index outside the table is clamped to its ends: -1 gives the first file, and kLevelCount or
// more gives the last, so the table is not read out of bounds.
const char* KorvexGameCtrl::HostLevelFile(int index) {
  if (index < 0) index = 0;
  if (index >= HostGui::kLevelCount) index = HostGui::kLevelCount - 1;
  return kHostLevelFiles[index];
}

#if !BRASK_DEDICATED_SERVER

// Rebuilds the list from foundServers. An entry that ReadKorvexServerInfo turns down is left out,
// so a position in this list need not match the one in foundServers.
void KorvexGameCtrl::FillServerList(std::vector<KorvexServerInfo>& list) {
  list.clear();
  for (const GameServerInfoWithIP& found : foundServers) {
    KorvexServerInfo server;
    if (ReadKorvexServerInfo(found.info, found.address, server)) list.push_back(server);
  }
}

// In the host and join conditions TakeClicks stands before the visibility test, so it runs on a
// hidden page too and a click counted there has no effect. Showing one of the two windows hides
// the other, which matters to StartMultiplayerGame: it looks at the join window to choose between
// joining and hosting.
void KorvexGameCtrl::UpdateMultiplayerPage() {
  StartMenuMultiplayerPage& page = startMenu.multiplayerPage;
  if (page.hostButton.TakeClicks() > 0 && page.page.IsVisible()) {
    page.hostGui.Show(1);
    page.joinGui.Show(0);
  }
  if (page.joinButton.TakeClicks() > 0 && page.page.IsVisible()) {
    page.hostGui.Show(0);
    page.joinGui.Show(1);
  }
  if (page.previousButton.TakeClicks() > 0) {
    page.hostGui.Show(0);
    page.joinGui.Show(0);
    page.page.Show(0);
    // The origin is the page the player came from: 0 leads back to character creation, any other
    // value to character selection. The enter script of that page runs with a null object when no
    // character is chosen.
    if (page.origin == 0) {
      StartMenuCreationPage& creation = startMenu.creationPage;
      creation.page.Show(1);
      if (RVM_Gui* gui = creation.nameInput.GetGui()) gui->ActivateField(&creation.nameInput, false);
      const SmartPtr<CreatureObj_KX>* chosen = creation.classes.GetAt(creation.selectedClass);
      CallScriptForObject("character/new/enter.c", chosen ? chosen->Get() : nullptr);
    } else {
      StartMenuSelectionPage& selection = startMenu.selectionPage;
      selection.page.Show(1);
      const PlayerSaveID_Creature* chosen = multiplayerCharacters.GetAt(selection.selectedMultiplayer);
      CallScriptForObject("character/multi/enter.c", chosen ? chosen->creature.Get() : nullptr);
    }
  }
  if (page.startButton.TakeClicks() > 0) StartMultiplayerGame();
}

// Enters the game state only once the connection stands. On failure the menu state stays as it is,
// and the reason filled in by the connect call picks the message.
void KorvexGameCtrl::JoinServer(KorvexServerInfo server) {
  int32_t reason = kReasonNone;
  if (ConnectToServerRetry(server.address.CStr(), server.port, false, &reason, kConnectSeconds)) {
    if (StateManager* manager = GetStateManager()) manager->SetState(StateManager::kStateGame);
    return;
  }
  ShowNetMessage(ShowConnectError(reason), kMessageSeconds);
}

// Settles the character first, then takes one of three ways: the lobby's join command, the server
// of the visible join window, or hosting. Each way returns by itself, so a failed join never falls
// through to starting a server.
void KorvexGameCtrl::StartMultiplayerGame() {
  StartMenuMultiplayerPage& page = startMenu.multiplayerPage;
  SetCurrentCharacter(chosenMultiplayerCharacter);
  if (page.origin == 0) {
    StartMenuCreationPage& creation = startMenu.creationPage;
    const SmartPtr<CreatureObj_KX>* chosen = creation.classes.GetAt(creation.selectedClass);
    // The class name stays empty when no class is selected or its creature is gone.
    const String className = chosen && chosen->Get() ? (*chosen)->cfgID : String();
    const PlayerSaveID made =
        CreateCharacterEntry(creation.nameInput.GetText(), className, IsMultiplayerCharacterMode(), 0);
    // The cast limits the assignment to the PlayerSaveID part of the chosen character.
    static_cast<PlayerSaveID&>(chosenMultiplayerCharacter) = made;
  }

  // A join command of the lobby names the game to join, as "address[:port]".
  if (LobbyGetMode() == kLobbyModeJoin) {
    const KorvexServerInfo server = ServerInfoFromText(LobbyGetHostAddress(), serverPort);
    if (!server.address.IsEmpty()) JoinServer(server);
    return;
  }
  if (page.joinGui.IsVisible()) {
    const KorvexServerInfo server = page.joinGui.GetSelectedServer();
    // Nothing found and nothing typed: there is no server to join.
    if (server.address.IsEmpty()) return;
    // A full server is refused before any connection attempt: 4 of 4 players is full, 3 of 4 is
    // not.
    if (server.players >= server.maxPlayers) {
      ShowNetMessage("DB:net_max_players", kMessageSeconds);
      return;
    }
    JoinServer(server);
    return;
  }

  // Hosting is what remains when neither join way applies; the host window's visibility is not
  // tested.
  const String level = HostLevelFile(page.hostGui.GetLevel());
  const String name(page.hostGui.GetName().CStr());
  const int difficulty = page.hostGui.GetDifficulty();
  int server = 0;
  if (!StartDedicatedServer(level, difficulty, name, &server)) {
    Warning("The dedicated server could not be started for '%s'", level.CStr());
    return;
  }
  // The connection waits until the started server listens: a connect before that is refused.
  switch (platform::WaitForProcessToListen(server, serverPort, kServerStartSeconds)) {
    case platform::ProcessWait::kListening: break;
    case platform::ProcessWait::kQuit: return;
    case platform::ProcessWait::kEnded:
      Warning("The dedicated server for '%s' ended before it listened on port %u", level.CStr(), unsigned(serverPort));
      ShowNetMessage(ShowConnectError(kReasonTimeout), kMessageSeconds);
      return;
    case platform::ProcessWait::kTimeout:
      Warning("The dedicated server for '%s' did not listen on port %u within %.0f seconds", level.CStr(),
              unsigned(serverPort), kServerStartSeconds);
      ShowNetMessage(ShowConnectError(kReasonTimeout), kMessageSeconds);
      return;
  }
  int32_t reason = kReasonNone;
  if (ConnectToServerRetry("127.0.0.1", serverPort, true, &reason, kConnectSeconds)) {
    // The lobby hears of the hosted game only after this client has connected to it.
    LobbyNotifyHosted();
    if (StateManager* manager = GetStateManager()) manager->SetState(StateManager::kStateGame);
    return;
  }
  ShowNetMessage(ShowConnectError(reason), kMessageSeconds);
}

#else

// The dedicated server build gives these methods empty bodies, so that calls to them still link.
void KorvexGameCtrl::UpdateMultiplayerPage() {}
void KorvexGameCtrl::JoinServer(KorvexServerInfo) {}
void KorvexGameCtrl::StartMultiplayerGame() {}

#endif
