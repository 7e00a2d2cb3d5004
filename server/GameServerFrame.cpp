// The server's frame: connection events, synchronisation data, received packets, join
// answers, the broadcast, the per-frame updates and the game step; and the level change.

#include "core/Time.h"
#include "game/control/StateManager.h"
#include "net/GameMessages.h"
#include "platform/win32/QuitRequest.h"
#include "server/GameServer.h"
#include "server/ServerConsole.h"
#include "world/creatures/CreatureObj.h"

namespace {

// The room a character record of a level change starts with.
constexpr int32_t kCharacterDataCapacity = 4096;

}  // namespace

void GameServer::GameMove(float seconds) {
  ++m_FrameCounter;
  RefillChatBudgets(seconds);
  CountDownGameWideRequests(seconds);
  m_GameStepDepth = 0;
  if (IsEndOfGameRequested()) {
    EndServer();
    return;
  }
  ProcessConnectionEvents();
  SendSyncData();
  ReceivePackets();
  SendJoinAnswers();

  // The broadcast keeps its period whether or not clients are there.
  const double now = GetTimeSinceStart();
  if (BroadcastInfoInterval > 0.0f && now - m_LastBroadcastTime > double(BroadcastInfoInterval)) {
    SendBroadcastInfo();
    m_LastBroadcastTime = now;
  }
  RefillPositionBudgets(seconds);
  if (m_Clients.GetCount() > 0) NetworkUpdate();

  // The world stands still until a client has its level and the checksums. The step is the
  // controller's own: the client's network frame around it (connection events, receiving,
  // the updates) has already run above, once.
  if (AnyClientInGame()) {
    BeginGameStep();
    GameCtrl::GameMove(seconds);
    EndGameStep();
    CountDownTimeSync(seconds);
  }
  FlushPacket();

  // ESC on the console ends the server; a termination signal is the same request from
  // outside. Any other key is taken and ignored.
  bool escape = false;
  for (int key = TakeConsoleKey(); key >= 0 && !escape; key = TakeConsoleKey()) escape = key == kConsoleKeyEscape;
  if (escape) {
    ServerPrint("\nESC pressed - terminating dedicated server\n");
    EndServer();
  } else if (platform::IsQuitRequested()) {
    ServerPrint("\nTermination signal - terminating dedicated server\n");
    EndServer();
  }
}

bool GameServer::IsEndOfGameRequested() const {
  return stateChangeRequest != 0 && (stateChangeKind == 0 || stateChangeKind == 1);
}

void GameServer::EndServer() {
  StateManager* manager = GetStateManager();
  if (!manager) return;
  manager->SetState(StateManager::kStateQuit);
}

void GameServer::UpdateActiveArea() {
  world.ClearActiveCells();
  for (int32_t i = 0; i < m_Clients.GetCapacity(); ++i) {
    if (!m_Clients.GetSlot(i)) continue;
    if (CreatureObj* character = GetClientObject(i)) world.AddActiveArea(character->x, character->y);
  }
  if (gameMode == 1) world.AddActiveArea(cameraLookAt.x, cameraLookAt.y);
}

CreatureObj* GameServer::ChangeLevel(const char* level, String folder, bool restore, int startNumber,
                                     String startName, bool quiet, bool noLoadingMusic, bool keepMissionLog) {
  ServerPrint("Loading Level %s ...", level ? level : "");
  // The characters go into the new level as the clients sent them when they joined; each
  // client's character is made again from that record when it has loaded the new level.
  for (int32_t i = 0; i < m_Clients.GetCapacity(); ++i) {
    GameClientInfo* client = m_Clients.GetSlot(i);
    if (!client || client->Player.MainCharId < 0) continue;
    auto* character = dynamic_cast<CreatureObj*>(world.GetObjSafe(client->Player.MainCharId, nullptr, true));
    if (!character) continue;
    File& data = client->Player.CharacterData;
    data.Close();
    data.CreateInMemory(kCharacterDataCapacity);
    data.WriteVersion(kNetImageVersion);
    character->Save(data, true);
  }
  for (int32_t i = 0; i < m_Clients.GetCapacity(); ++i)
    if (GameClientInfo* client = m_Clients.GetSlot(i)) client->Player.MainCharId = -1;

  world.SetRandomSeed(world.randomSeed);
  CreatureObj* result = GameNetworkNode::ChangeLevel(level, folder, restore, startNumber, startName, quiet,
                                                     noLoadingMusic, keepMissionLog);
  ServerPrintRaw("done");
  SetStartPosition(FindStartPosition(startNumber, startName));
  return result;
}

void GameServer::SaveCharacter(int value) {
  if (m_Clients.GetCount() > 0 && value == 0) SendSaveCharacterRequest();
}

void GameServer::SendSaveCharacterRequest() {
  FlushPacket();
  SetSendTarget(-1, kJoinInGame);
  SendUnit(NetMsg::SaveCharacterRequest{});
  FlushPacket();
}
