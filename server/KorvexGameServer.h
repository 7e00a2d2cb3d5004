#pragma once
// The game controller of the dedicated server: the game's own controller on top of the
// server's protocol layer. It reads the game's own client kinds (the players' input and skill
// slots), sends a player's damage to its client, places and revives the players' characters
// at checkpoints and fills the server's broadcast information.

#include <array>
#include <cstdint>

#include "core/SmartPtr.h"
#include "game/rules/KorvexGameCtrl.h"

class KorvexInputCtrl_server;

class KorvexGameServer : public KorvexGameCtrl {
 public:
  KorvexGameServer();
  ~KorvexGameServer() override;

  void DispatchPacket() override;
  int32_t CreateRemoteInput() override;
  void PlaceClientCharacter(CreatureObj* character) override;
  bool ReceiveLoadCheckpoint() override;
  bool ReceiveDialogAnswer() override;
  void OnObjectAction(WorldElem* object, int32_t action, float parameter) override;
  std::array<uint8_t, 48> FillServerInfo() override;

 protected:
  String m_CheckpointLoadScript;
  SmartPtr<WorldElem> m_Checkpoint;
  int32_t m_CheckpointNumber = 0;
};

GameCtrl* CreateKorvexGameServer();
