#pragma once
// The creature as world control and the game controller see it: level, class bits, party,
// health and the can-act query, the kill scripts and the death. The creatures' subsystem
// fills in the rest.

#include <cstdint>

#include "world/objects/WorldElem.h"

class CreatureObj : public WorldElem {
 public:
  CreatureObj() {
    SetClassName("CreatureObj");
    elementType = kElemCreature;
    moveSpeed = 75.0f;
  }

  // True while the creature cannot act (stunned, dying ...).
  virtual bool CannotAct() const { return cannotAct; }
  // Recomputes the values derived from level and equipment.
  virtual void RefreshValues() { ++refreshCount; }
  // The inventory of equipment slot 0, 1 or 2 (each holds at most one item); null for other
  // slots and for an empty place.
  virtual Inventory* GetEquipmentInventory(int slot) const {
    return slot >= 0 && slot < kEquipmentSlotCount ? equipment[slot] : nullptr;
  }
  // The creature's death: dead, inactive, released from its controller.
  virtual void Die() {
    dead = 1;
    inactive = 1;
    moving = 0;
    ReleaseFromController();
  }
  bool IsDead() override { return dead != 0; }
  // A player character goes only into savegames, not into the state kept for a return.
  bool ShouldSave(bool saveGame, bool second) override {
    (void)saveGame;
    return !playerCharacter || second;
  }
  bool IsPlayerCreature() const override { return playerCharacter; }
  bool IsPlayer() const override { return playerCharacter; }
  bool IsAIControlled() override { return controller != nullptr && !playerCharacter; }
  int GetAIControlOverride() override { return IsAIControlled() ? 1 : 0; }
  static constexpr int kEquipmentSlotCount = 3;

  int32_t level = 1;
  float experience = 0.0f;  // the experience counter
  uint32_t characterClass = 0;  // class bits
  bool cannotAct = false;
  bool playerCharacter = false;
  int refreshCount = 0;
  Inventory* equipment[kEquipmentSlotCount] = {nullptr, nullptr, nullptr};  // not owned
  float health = 1.0f;
  uint8_t dead = 0;
  uint8_t immortal = 0;
  // The first forced-action maximum of the action state; a kill waits while it is 101 or more.
  int32_t forcedMax1 = 0;
  // The kill scripts of the placed creature ("onKill", "onKill2").
  String onKill, onKill2;
  // The ids of the last three attacks that hit the creature, newest last.
  int32_t lastAttackIds[3] = {0, 0, 0};
};
