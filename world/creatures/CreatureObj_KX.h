#pragma once
// The game's creature: the hero, the other player characters of a network game and every
// monster. It adds the game's combat model to the engine's creature: combat attributes held
// twice (as configured and as recalculated from equipment, skills and item influences), three
// owned equipment slots, shield energy, dodge charges, poisoning, advance points and a skill
// bonus list. Each group of operations lives in its own source file, named in its heading.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/SmartPtr.h"
#include "core/String.h"
#include "game/data/Inventory.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/DamageValues_KX.h"

class ActionAttack;
class ActionEntryBase;

// The combat attribute block: 26 floats, with the relative protections in place of four.
struct CreatureAttributes {
  float manaMax = 10.0f;
  float hitpointsMax = 1.0f;
  float shieldEnergyMax = 0.0f;
  float damPhys[2] = {0.0f, 0.0f};
  float damPoison = 0.0f;
  float defPoison = 0.0f;
  float damPoisonTime = 0.0f;
  float armour = 0.0f;
  float defPhys[2] = {0.0f, 0.0f};
  ProtectionValues_KX protection;
  float manaRecoverAbs = 0.6666667f;
  float manaRecoverRel = 1.0f / 60.0f;
  float manaLeech = 0.0f;
  float healthLeech = 0.0f;
  float knockbackBonus = 0.0f;
  float healthRecoverAbs = 0.0f;
  float healthRecoverRel = 0.0f;
  float shieldRecoverAbs = 1.0f;
  float shieldRecoverRel = 0.0f;
  float dodgeEnergyMax = 2.0f;
  float dodgeRefill = 0.5f;
};

// One entry of the skill bonus list: the skill id and the levels it is raised by.
struct SkillUpgradeBonus {
  int32_t skillId = 0;
  int32_t amount = 0;
};

class CreatureObj_KX : public CreatureObj {
 public:
  // --- state (the defaults are those after a reset) ---
  // 1 while the creature is dying.
  uint8_t dying = 0;
  float shieldEnergy = 0.0f;
  float dodgeEnergy = 0.0f;
  float poisonStrength = 0.0f;  // poison damage per second
  float poisonTime = 0.0f;      // remaining poison time
  float pendingPoison = 0.0f;   // poison damage accumulated but not yet dealt
  SmartPtr<WorldElem> poisoner;
  int32_t poisonerId = -1;
  int32_t attributePoints = 0;
  int32_t skillPoints = 0;
  int8_t levelProgress = 0;
  uint8_t progressDifficulty = 1;
  // Equipment slots 0 (the weapon), 1 and 2, owned; the engine's equipment pointers point at
  // them.
  Inventory equipmentSlots[kEquipmentSlotCount];
  CreatureAttributes baseAttributes;       // the configuration and the attribute advances
  CreatureAttributes effectiveAttributes;  // recalculated from equipment, skills and influences
  float blockReduceRel = 0.0f, blockReduceAbs = 0.0f, blockAngle = 0.0f;
  float moveSpeedMultiplier = 1.0f, combatSpeedMultiplier = 1.0f;
  float damageBonusMultiplier[2] = {1.0f, 1.0f};
  float weaponBonusMultiplier[2] = {1.0f, 1.0f};
  float manaShield = 0.0f;  // damage absorbed per point of mana
  float manaCostMultiplier = 1.0f;
  float damReflect[2] = {0.0f, 0.0f};
  float incomingDamageMultiplier[2] = {1.0f, 1.0f};
  int32_t skillBonusTotal = 0;
  float fillShieldInsteadOfMana = 0.0f;
  float alwaysRechargeShield = 0.0f;
  DynaMem<SkillUpgradeBonus, 4, 0> skillBonuses;
  float shieldRefillRemaining = 0.0f, shieldRefillRate = 0.0f;
  float shieldRechargeTimer = 1.0f;  // seconds since the last damage or dodge
  float weaponFadeIn = 1.0f;         // -0.3 .. 1: the weapon hidden below 0, translucent below 1
  float burnAccumulator = 0.0f;      // burn damage not yet dealt
  String quickUseItemName;           // the item the character window offers for quick use

  // --- operations; each group is defined in the file its heading names ---

  // --- attributes, equipment, refills, potions, speeds, advance points
  // (CreatureObj_KX.cpp, CreatureObj_KXItems.cpp) ---
  CreatureObj_KX();
  ~CreatureObj_KX() override;
  // Recomputes effectiveAttributes from baseAttributes, equipment, skills and item influences.
  void RecalculateAttributes(bool keepRatios);
  // The timed refills and the regeneration of mana, health, shield and dodge charges.
  void Regenerate(float dt);
  // Copies the effective attributes into the creature's own damage values.
  void UpdateOwnDamageValues();

  // --- hits, damage and death (CreatureObj_KXDamage.cpp, CreatureObj_KXAttack.cpp) ---
  // Poison and burn damage of one frame.
  void TickPoisonAndBurn(float dt);
  // New damage values for one attack of this creature (owned by the caller).
  DamageValues* GetAttackDamage(const ActionAttack* attack, bool full);
  // Scales the values once by the attacker's skill deal factor.
  void ApplyDealFactor(WorldElem* victim, DamageValues* damage);
  // Adds the weapon's physical damage (the given item, else the item of slot 0) scaled by the
  // attack's weapon factor and the weapon skills.
  void AddWeaponDamage(const ActionAttack* attack, DamageValues* damage, ItemBase* weapon, bool withBonus);

  // --- the creature's update (CreatureUpdate.cpp) ---
  void Update(float dt) override;
};
