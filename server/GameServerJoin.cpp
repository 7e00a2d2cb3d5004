// The join sequence: version check, level, checksums, synchronisation and the character.
// Every step is taken only in the join state it belongs to, so that a client repeating or
// skipping a message can neither restart a step nor get a second character.
#include <cmath>

#include "core/Log.h"
#include "core/Utf8.h"
#include "server/GameServer.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"

void GameServer::CheckClientVersion(int32_t client) {
  ReceiveUnits<NetMsg::PlayerInfo>([&](const NetMsg::PlayerInfo& info) { AcceptPlayerInfo(client, info); });
}

void GameServer::AcceptPlayerInfo(int32_t client, const NetMsg::PlayerInfo& info) {
  GameClientInfo* c = GetClient(client);
  if (!c) return;
  const int32_t version = int16_t(info.version);
  if (version < int32_t(kNetProtocolVersion)) {
    SendDisconnectRequest(client, kDisconnectWrongVersion);
    WriteLog("Client %i rejected. Unsupported client version: %X", client, unsigned(version));
    return;
  }
  c->Player.Name = wString(info.name.c_str());
  c->Player.ConfigId = String(info.configId.c_str());
  c->Player.CharacterData.Close();
  if (info.hasImage != 0 && !info.image.empty()) {
    File& data = c->Player.CharacterData;
    data.CreateInMemory(int32_t(info.image.size()));
    data.Write(info.image.data(), int32_t(info.image.size()));
    data.Seek(0);
  }
  if (c->JoinState == kJoinConnected) c->JoinState = kJoinPlayerAccepted;
}

void GameServer::SendJoinAnswers() {
  for (int i = 0; i < m_Clients.GetCount(); ++i) {
    const int32_t client = m_Clients.GetIdAt(i);
    GameClientInfo* c = GetClient(client);
    SetSendTarget(client, 1);
    if (!c || c->JoinState != kJoinPlayerAccepted) continue;
    SendServerInfo(client);
    if (SendLoadLevelRequest(currentLevelName, client, GetWorld().randomSeed)) c->JoinState = kJoinLevelRequested;
  }
}

bool GameServer::SendServerInfo(int32_t client) {
  SetSendTarget(client, 1);
  NetMsg::ServerInfo unit;
  unit.version = int32_t(m_ServerVersion);
  unit.minFrameRate = m_MinMaxFPS[0];
  unit.maxFrameRate = m_MinMaxFPS[1];
  if (m_LogNetworkTraffic) WriteLog("NetSend: ServerInfo");
  return SendUnit(unit);
}

bool GameServer::SendLoadLevelRequest(const String& levelFile, int32_t client, int32_t randomSeed) {
  SetSendTarget(client, 1);
  NetMsg::LoadLevelRequest unit;
  unit.levelPath = std::string(levelFile.CStr()).substr(0, 127);
  unit.seed = randomSeed;
  unit.gameTime = levelStartTime;
  unit.difficulty = difficulty;
  if (m_LogNetworkTraffic) WriteLog("NetSend: LoadLevelRequest %s", levelFile.CStr());
  return SendUnit(unit, 0, true);
}

bool GameServer::SendGameBasics(int32_t client) {
  SetSendTarget(client, kJoinLevelLoaded);
  NetMsg::GameBasics unit;
  unit.gameTime = GetWorld().GetGameTime();
  unit.difficulty = int16_t(difficulty);
  if (m_LogNetworkTraffic) WriteLog("NetSend: GameBasics");
  return SendUnit(unit, 0, true);
}

bool GameServer::SendSetMainChar(int32_t client) {
  GameClientInfo* c = GetClient(client);
  if (!c) return false;
  SetSendTarget(client, kJoinAddingCharacter);
  WorldElem* character = GetWorld().GetObjSafe(c->Player.MainCharId, nullptr, true);
  NetMsg::SetMainChar unit;
  unit.pos.obj = WorldCtrl::MakeObjIdentifier(character);
  if (character) {
    const Vec2 pos = character->GetPos();
    unit.pos.x = pos.x;
    unit.pos.y = pos.y;
    unit.pos.packedAngle = PackFloat(character->GetAngle());
    unit.tag = character->MyRnd;
  }
  if (m_LogNetworkTraffic)
    WriteLog("NetSend: SetMainChar to objID: %i (client:%i)", c->Player.MainCharId, client);
  if (!SendUnit(unit, 0, true)) return false;
  c->JoinState = kJoinInGame;
  return true;
}

bool GameServer::SendDisconnectRequest(int32_t client, int32_t reason) {
  SetSendTarget(client, 1);
  NetMsg::DisconnectRequest unit;
  unit.reason = reason;
  const bool sent = SendUnit(unit, 0, true);
  if (m_LogNetworkTraffic) WriteLog("NetSend: DisconnectRequest: %i", reason);
  for (int i = 0; i < m_Clients.GetCount(); ++i) {
    const int32_t slot = m_Clients.GetIdAt(i);
    GameClientInfo* c = GetClient(slot);
    if (c && (client < 0 ? c->JoinState >= 1 : slot == client)) c->JoinState = kJoinSentAway;
  }
  return sent;
}

void GameServer::HandleJoinData(int32_t client) {
  GameClientInfo* c = GetClient(client);
  // LevelLoaded answers LoadLevelRequest; a repeated one would restart the checksums.
  if (!c || c->JoinState != kJoinLevelRequested) return;
  c->JoinState = kJoinLevelLoaded;
  SendGameBasics(client);
  SendObjectChecksums(client);
}

void GameServer::ReceiveLevelInitSyncRequests(int32_t client) {
  GameClientInfo* c = GetClient(client);
  if (!c || c->JoinState != kJoinChecksumsSent) return;
  c->JoinState = kJoinSyncRequestsClosed;
  if (m_LogNetworkTraffic) WriteLog("NetRec: %i level init sync requests", CountPendingLevelInitSyncRequests(-1));
}

bool GameServer::ReceiveSyncFinished(int32_t client) {
  GameClientInfo* c = GetClient(client);
  if (!c || c->JoinState != kJoinSyncRequestsClosed) return false;
  c->JoinState = kJoinAddingCharacter;
  return AddMultiplayerCharacter(client);
}

bool GameServer::AddMultiplayerCharacter(int32_t client) {
  GameClientInfo* c = GetClient(client);
  // The dispatcher moves a client that has finished its synchronisation to state 9; in any
  // other state, or while its character is still in the world, no character is made.
  if (!c || c->JoinState != kJoinAddingCharacter) return false;
  WorldCtrl& w = GetWorld();
  if (WorldElem* old = c->Player.MainCharId >= 0 ? w.GetObj(c->Player.MainCharId) : nullptr;
      old && old->IsPlayerCreature())
    return false;

  SetSendTarget(client, kJoinAddingCharacter);
  for (int i = 0; i < m_Clients.GetCount(); ++i) {
    const int32_t other = m_Clients.GetIdAt(i);
    const GameClientInfo* o = GetClient(other);
    if (other == client || !o || o->Player.MainCharId < 0) continue;
    if (WorldElem* character = w.GetObjSafe(o->Player.MainCharId, nullptr, true)) {
      SendAddObject(character);
      FlushPacket();
    }
  }

  // A client's character is made from an entry the server knows, and only a creature.
  const String& configId = c->Player.ConfigId;
  if (configId.IsEmpty() || FindWorldObjectIndex(configId.CStr()) < 0) {
    WriteLog("Client %i refused: no world object '%s' for its character", client, configId.CStr());
    SendDisconnectRequest(client, kDisconnectBadCharacter);
    return false;
  }
  // An index whose controller has gone gets a new controller instead of ending the server.
  if (c->InputIndex >= 0 && !inputCtrls.GetSlot(c->InputIndex)) c->InputIndex = -1;
  if (c->InputIndex < 0) {
    // Elements made without an owner (the creatures of the next level, spawned monsters)
    // keep going to the AI's controller: a player's input lets its elements go whenever its
    // character is made again, and a creature without a controller dies ownerless.
    const int32_t defaultOwner = rememberedInputIndex;
    c->InputIndex = CreateRemoteInput();
    rememberedInputIndex = defaultOwner;
  } else {
    GetInputCtrl(c->InputIndex)->Reset();
  }

  CreatureObj* character = nullptr;
  WorldElemGridBase* created = nullptr;
  creatingPlayerCharacter = true;
  try {
    created = GetWorldObjectDef(configId.CStr(), nullptr, true, true, true, true, 0.0f, nullptr, 0.0f, nullptr,
                                c->InputIndex);
  } catch (const ErrorMsg&) {
    created = nullptr;
  }
  creatingPlayerCharacter = false;
  if (created && created->GetType() == kElemCreature) character = dynamic_cast<CreatureObj*>(created);
  // Only a creature of a player's character class may be played: a client cannot choose a
  // monster of the level as its character.
  if (character && character->GetCharacterClass() == 0) {
    WriteLog("Client %i refused: '%s' is no player character", client, configId.CStr());
    w.DelObj(character->objectId, true);
    SendDisconnectRequest(client, kDisconnectBadCharacter);
    return false;
  }
  if (!character) {
    WriteLog("Client %i refused: None-creature in AddMultiplayerCharacter: %s", client, configId.CStr());
    if (created && created->objectId >= 0 && w.GetObj(created->objectId) == created) w.DelObj(created->objectId, true);
    SendDisconnectRequest(client, kDisconnectBadCharacter);
    return false;
  }
  File& data = c->Player.CharacterData;
  if (data.GetCurrentSize() > 0) {
    // The character image comes from the client: a record that does not load refuses the
    // client instead of ending the server.
    bool loaded = false;
    try {
      loaded = data.Seek(0) && data.ReadVersion() && data.GetVersion() >= kOldestRecordVersion &&
               data.GetVersion() <= kRecordVersion;
      if (loaded) character->Load(data, true);
      // Health and mana must be numbers the game can compute with.
      const float values[] = {character->GetHealth(), character->GetMaxHealth(0), character->mana,
                              character->GetMaxMana(0)};
      for (float v : values) loaded = loaded && std::isfinite(v) && v >= 0.0f;
    } catch (const ErrorMsg&) {
      loaded = false;
    }
    data.Close();
    if (!loaded) {
      WriteLog("Client %i refused: its character data does not load", client);
      w.DelObj(character->objectId, true);
      SendDisconnectRequest(client, kDisconnectBadCharacter);
      return false;
    }
  }
  // The game's server learns of the character once it is the client's (after its data).
  OnClientCharacterAdded(character);
  character->SetName(c->Player.Name);
  character->playerCharacter = true;
  character->netSync = 3;

  c->Player.MainCharId = character->objectId;
  AddPlayerInfo(character);
  PlaceClientCharacter(character);

  SetSendTarget(client | int32_t(0x80000000u), kJoinChecksumsSent);
  SendAddObject(character);
  FlushPacket();

  SetSendTarget(client, kJoinAddingCharacter);
  WriteLog("Player '%s' joined successfully", WideToUtf8(c->Player.Name.CStr()).c_str());
  SendSetMainChar(client);
  CallLevelOnEnter(character);
  return true;
}

int32_t GameServer::CreateRemoteInput() {
  auto* controller = new InputCtrl();
  AddInputCtrl(controller, 1);
  return GameCtrl::GetInputCtrlIndex(controller);
}

void GameServer::PlaceClientCharacter(CreatureObj* character) {
  WorldElem* start = GetStartPosition();
  WorldCtrl& w = GetWorld();
  for (int i = 0; !start && i < w.GetElementCount(); ++i)
    if (IsStartPosition(w.GetElementByOrder(i))) start = w.GetElementByOrder(i);
  if (!start) {
    Warning("No start position for the character of '%s'", character->cfgID.CStr());
    return;
  }
  const Vec2 pos = start->GetPos();
  character->SetPos(pos.x, pos.y);
  character->SetAngle(start->GetAngle());
}
