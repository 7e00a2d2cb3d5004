#pragma once
// The game controller of the dedicated server: the game's own controller on top of the
// server's protocol layer. It reads the game's own client kinds (the players' input and skill
// slots), places and revives the players' characters at checkpoints and fills the server's
// broadcast information. Nothing is saved on the server.

#include <array>
#include <cstdint>

#include "core/SmartPtr.h"
#include "game/rules/KorvexGameCtrl.h"
#include "server/KorvexGameServerInput.h"

class KorvexInputCtrl_server;

class KorvexGameServer : public KorvexGameCtrl {
 public:
  KorvexGameServer();
  ~KorvexGameServer() override;

  void ClearWorld() override;
  // The base constants, then the checkpoint-load script ("onMuliplayerCheckpointLoad").
  void LoadConstants(ConfigFileReader* reader) override;
  // The dedicated server saves nothing (true); otherwise the game's save.
  bool SaveGame(int type, const char* nextLevel, int startNumber, const char* startName, int flags, wString text,
                int spare) override;
  bool CallGameScriptFunction(ScriptArgument& result, const char* name, ScriptArgument* arguments, int count,
                              uint8_t remote) override;
  CreatureObj* GetMainCharacter() override { return GetMainChar(); }
  // The server's revival; a revived creature's input controller starts afresh.
  void ReviveCreature(CreatureObj* creature, int revivePoint) override;
  // The game's kinds first (from a client in game, for its own character's input); every
  // other kind goes to the server's dispatcher.
  void DispatchPacket() override;
  int32_t CreateRemoteInput() override;
  void PlaceClientCharacter(CreatureObj* character) override;
  bool ReceiveLoadCheckpoint() override;
  // A player's answer to the dialogue line: read and logged as the server's layer does, then
  // the line's waiting script goes on as a click past the line would let it.
  bool ReceiveDialogAnswer() override;
  // Action 0x0100 on a creature turns it to (cos parameter, sin parameter).
  void OnObjectAction(WorldElem* object, int32_t action, float parameter) override;
  std::array<uint8_t, 48> FillServerInfo() override;
  void EnterGameState() override;
  void OnManaUsed(CreatureObj* creature) override;

  // --- damage to a player's character ---
  static constexpr uint16_t kDamageList = 0x2200;
  static constexpr int32_t kDamageListUnitBytes = 96;
  // The damage hook: damage to a player's character goes to that player's client alone (join
  // state 9 or more) as a DamageList unit, stacked with the ones before it; other creatures'
  // damage stays on the server.
  void SendCreatureData(CreatureObj* creature, const DamageValues& damage, WorldElem* attacker, float hit0,
                        float hit1);
  // The unit: both identifiers ({-1, -1} for no attacker), the two hit values, and the damage
  // in its plain-number form with the two physical amounts; reserved bytes are 0.
  static std::array<uint8_t, 96> MakeDamageListUnit(CreatureObj* creature, const DamageValues& damage,
                                                     WorldElem* attacker, float hit0, float hit1);

  // The element becomes the current checkpoint when the number is at least the current one:
  // checkpoints only move forward.
  void ActivateCheckpoint(WorldElem* element, int32_t number);
  WorldElem* GetCheckpoint() { return m_Checkpoint.Get(); }
  int32_t GetCheckpointNumber() const { return m_CheckpointNumber; }
  const String& GetCheckpointLoadScript() const { return m_CheckpointLoadScript; }
  // The input controller of the current client's character; null when missing.
  KorvexInputCtrl_server* GetCurrentClientInput();
  // The angle in degrees at which client n's new character is placed: -45, 0, +45 for
  // consecutive clients (n + 1 modulo 3); -45 for a character of no client (n = -1).
  static float PlacementAngle(int32_t client) { return float(((client + 1) % 3) * 45 - 45); }
  // Places the character beside the reference at the distance in the direction (radians),
  // moving out along it until a free place is found; a reference hemmed in on every side puts
  // the character on the reference itself, never where it was made (the level's corner).
  void PlaceNear(WorldElem* reference, CreatureObj* character, float distance, float angle);

 protected:
  // Reads the game kind's units into the sender's input controller; false for a malformed
  // unit (the sender's connection is then closed).
  bool ReceivePlayerInput(KorvexInputCtrl_server* input);
  // One read unit into the input controller: strategies and skills looked up by name (none
  // for an empty or unknown name).
  void ApplyPlayerInput(KorvexInputCtrl_server& input, const KorvexInput::Unit& unit);

  String m_CheckpointLoadScript;
  SmartPtr<WorldElem> m_Checkpoint;
  int32_t m_CheckpointNumber = 0;
};

GameCtrl* CreateKorvexGameServer();
