#pragma once
// The creature as world control and the game controller see it: level, class bits, party,
// health and the can-act query, the kill scripts and the death, and the values that its
// configuration entries set. The creatures' subsystem fills in the rest.

#include <cstdint>
#include <memory>

#include "core/BezierSpline.h"
#include "game/data/GameFunction.h"
#include "game/data/Inventory.h"
#include "world/creatures/CreatureModelData.h"
#include "world/objects/SceneObject.h"

struct KI_Strategy;
class Projectile;

// The values a creature takes from its creature entry and its world-object entry (combat,
// movement, sounds, idle cycles, body-part variations); a creature copied from its entry's
// prototype takes them all.
struct CreatureValues {
  static constexpr int kWeaponAttackCount = 4;
  static constexpr int kVariationSlots = 9;
  // The bored (idle) cycles in the order of their keys.
  enum BoredCycleKind {
    kBored, kBoredExhausted, kBoredVeryExhausted, kBoredStaff, kBoredStaffExhausted, kBoredStaffVeryExhausted,
    kBoredDialog, kBoredStaffDialog, kBoredPose, kBoredStaffPose, kBoredKindCount
  };
  // The creature sounds in the order of their keys ("sndDie" ... "sndBored").
  enum CreatureSound { kSndDie, kSndHit, kSndSpotEnemy, kSndBlock, kSndMove, kSndBored, kCreatureSoundCount };

  float maxHealth = 100.0f;
  float mana = 0.0f;
  float maxMana = 100.0f;
  int32_t attackAndMove = 0;
  int32_t weaponAttack[kWeaponAttackCount] = {-1, -1, -1, -1};
  uint8_t bossMonster = 0;
  uint32_t guiColor = 0xFFFFFFFFu;
  uint8_t causeFightMusic = 1;
  float freezeTimeModify = 1.0f, stunTimeModify = 1.0f;
  int32_t immunity = 0;
  int32_t combatMode = 1;
  uint8_t receiveDamage = 1;
  float attackModeDuration = 1.0f;
  float angleFront = 0.0f;  // radians
  int32_t canEquip = 0;
  float spdDodge = 0.0f, spdJump = 0.0f, spdJumpSide = 0.0f, spdJumpBack = 0.0f;
  float spdMoveSlowWalk = 100.0f, spdMoveBack = 100.0f, spdMoveSide = 100.0f;
  float spdMoveCombat = 100.0f, spdMoveBackCombat = 100.0f, spdMoveSideCombat = 100.0f;
  float maxAccel = 0.0f;
  TransformableAttribute expKill{5.0f, String()};
  TransformableAttribute expDamage;  // experience per point of damage
  String creatureSounds[kCreatureSoundCount];
  int32_t attackIsMove = 0;
  uint8_t isFlying = 0;
  int32_t tradeGold = 1000;
  float tradeRate = 0.5f;
  float commRadius = 0.0f;
  String strategyName;
  KI_Strategy* strategy = nullptr;  // not owned
  float recalcTime = 1.5f;
  float hardHit = 0.1f, hardHitTime = 0.5f;
  float attackRadius = -1.0f, attackRadiusBack = -1.0f;
  int16_t boredCycles[kBoredKindCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  int16_t boredCycleOnDead = -1;
  float boredCycleScale = 1.0f;
  float walkCycleScale = 1.0f;  // "acWalkSpd"
  float sndBoredTime[2] = {10.0f, 20.0f};
  float boredSoundTimer = 0.0f;
  BezierSpline<float> damFactorAngle;
  float pathfindingTargetApproachTolerance = 3.14159265f;
  // The model data that every creature of one creature entry shares.
  std::shared_ptr<CreatureModelData> typeData;
  int32_t creatureEntry = -1;  // the entry of cfg\3dCreatures.cfg
};

class CreatureObj : public SceneObject, public CreatureValues {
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
  // A dead creature with something to loot is drawn on the translucent path.
  bool NeedsTranslucentPass() override {
    return dead != 0 && GetInventory() != nullptr && GetInventory()->GetItemCount() > 0;
  }
  // --- the creature's own appearance (saved with it); the drawn selection is the scene
  // object's current variants ---
  // -1 .. 98 ("Invalid mesh variation number: %i for '%s'"); part 5 and unknown parts change
  // nothing.
  void SetMeshVariant(int variant, int part) {
    if (variant < -1 || variant > MeshVariantTable::kMaxVariant)
      Error("Invalid mesh variation number: %i for '%s'", variant, cfgID.CStr());
    if (part >= 1 && part <= kBodyPartCount && part != kPartBoots) storedMeshVariants[part - 1] = int16_t(variant);
  }
  void SetMeshTexture(int variant, int part) {
    if (variant < -1 || variant > MeshVariantTable::kMaxVariant)
      Error("Invalid texture variation number: %i for '%s'", variant, cfgID.CStr());
    if (part >= 1 && part <= kBodyPartCount) storedTextureVariants[part - 1] = int16_t(variant);
  }
  int GetMeshVariant(int part) const {
    return part >= 1 && part <= kBodyPartCount && part != kPartBoots ? storedMeshVariants[part - 1] : -1;
  }
  int GetMeshTexture(int part) const {
    return part >= 1 && part <= kBodyPartCount ? storedTextureVariants[part - 1] : -1;
  }
  void SelectDefaultMeshes() {
    for (int i = 0; i < kBodyPartCount; ++i) {
      meshVariants[i] = storedMeshVariants[i];
      textureVariants[i] = storedTextureVariants[i];
    }
  }
  // A player character goes only into savegames, not into the state kept for a return.
  bool ShouldSave(bool saveGame, bool second) override {
    (void)saveGame;
    return !playerCharacter || second;
  }
  bool IsPlayerCreature() const override { return playerCharacter; }
  bool IsPlayer() const override { return playerCharacter; }
  bool IsAIControlled() override { return controller != nullptr && !playerCharacter; }
  int GetLevel() override { return level; }
  bool IsFlying() override { return isFlying != 0; }
  // The maximum health and mana: flag 0 the base value, 1 with modifiers (the same here).
  virtual float GetMaxHealth(int withModifiers) const {
    (void)withModifiers;
    return maxHealth;
  }
  virtual void SetMaxHealth(float value) { maxHealth = value; }
  virtual float GetMaxMana(int withModifiers) const {
    (void)withModifiers;
    return maxMana;
  }
  virtual void SetMaxMana(float value) { maxMana = value; }
  int GetAIControlOverride() override { return IsAIControlled() ? 1 : 0; }
  static constexpr int kEquipmentSlotCount = 3;
  // The attack memory against an attacking projectile: whether a creature victim holds the
  // projectile's attack id (0 is no attack and never held); with remember a new id is kept and
  // the oldest dropped.
  static bool WasHitByAttack(const Projectile* attacker, WorldElem* victim, bool remember);
  // Remembers the attack on a creature victim and keeps the victim in the projectile's list of
  // elements it hit; -1 when a creature victim had taken this attack already.
  static int RecordAttackHit(Projectile* attacker, WorldElem* victim);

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
  String onAction;  // "onAction" of the placed creature
  // The action serial: 1 after a reset, raised whenever an action starts, ends or is cleared;
  // part of the attack ids of the creature's shots.
  int32_t soundGroup = 1;
};
