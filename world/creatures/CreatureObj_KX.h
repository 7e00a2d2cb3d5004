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
  // --- creatures: records ---
  // The block's 22 floats, then the protection record; older files hold 26 raw words.
  void Save(File& file, bool characterOnly) const;
  void Load(File& file, bool characterOnly);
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
  // The monster bar shows only the name, without the level.
  uint8_t nameOnly = 0;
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

  // The combat state after construction or reuse: no advance points, full mana, shield and
  // dodge charges, no poisoning; the four inventories owned by this creature.
  void Reset();
  void ResetForReuse() override;
  // The engine creature's copy, then the combat state, both attribute blocks and copies of
  // the equipment; the target's four inventories belong to the target.
  void CopyInto(CreatureObj* target) const override;
  // Adds one item's attributes to the effective block (two passes: multipliers first).
  void ApplyItemAttributes(const ItemBase* item);
  // The value at the display precision of the factor: rounded to 1 / factor.
  static float AtDisplayPrecision(float value, float factor);
  // The AI strategy the equipped weapon gives this creature; null when it gives none.
  KI_Strategy* ChooseWeaponStrategy();
  // Maxima: flag 0 the base block, otherwise the effective one; setting stores the base
  // value and recalculates without keeping ratios.
  float GetMaxHealth(int withModifiers) const override;
  void SetMaxHealth(float value) override;
  float GetMaxMana(int withModifiers) const override;
  void SetMaxMana(float value) override;
  // Immediate refills, capped at the effective maximum and at least 0; health at 0 or below
  // kills the creature.
  using CreatureObj::RefillHealth;
  using CreatureObj::RefillMana;
  void RefillHealth(float amount);
  void RefillMana(float amount);
  void RefillShield(float amount);
  // The shield's timed refill: amount over duration, stretched over a running one.
  void RefillShieldOverTime(float amount, float duration);
  // Mana costs scaled by manaCostMultiplier; a dedicated server leaves a player's mana to its
  // client.
  using CreatureObj::HasManaFor;
  bool HasManaFor(float cost);
  void UseMana(float cost);
  bool HasMana(float amount) override { return HasManaFor(amount); }
  void SubtractMana(float amount) override { UseMana(amount); }
  // An action entry's mana cost, through UseMana.
  void UseManaForAction(const ActionEntry* action) { UseMana(action ? float(action->mana) : 0.0f); }
  void SpendManaFor(const ActionEntry* record) override { UseManaForAction(record); }
  // A dodge spends one charge; without one it fails with the "NoMana" sound.
  bool Dodge(int direction) override;
  // The speed factors with the effective multipliers.
  float GetMoveSpeed();
  float GetCombatSpeed();
  float GetSpeedFactor() override { return GetMoveSpeed(); }
  float GetActionSpeedFactor() override { return GetCombatSpeed(); }
  // Item influences and weapon poison came or went: the attributes are recalculated,
  // keeping the missing health and mana.
  void OnInfluencesChanged(int flag) override;
  // A player's level gain: full health and mana, advance points, the level-up effects.
  void OnLevelGain(int levels) override;
  // Advance points; spending fails with the "GuiError" sound when too few are left.
  void SetAdvancePoints(int attributes, int skills);
  void AddAdvancePoints(int attributes, int skills);
  bool SpendAttributePoints(int cost);
  bool SpendSkillPoints(int cost);
  bool AdvanceHitpoints();
  bool AdvanceMana();
  bool AdvanceShield();
  // The skill bonus list: the levels a skill id is raised by (0 when absent).
  int GetSkillBonus(int skillId) const;
  void AddSkillBonus(int skillId, int amount);
  void CurePoison();
  void ReleasePoisoner();
  // Level-scaled health: base maximum += max(0, level x perLevel + base), then full health.
  void AddLevelScaledHealth(const WorldElem* creature, float perLevel, float base);
  // The weapon's style (0 or 1); 0 unarmed, or for animation outside combat.
  int GetWeaponStyle(bool forAnimation);
  bool IsAttackableBy(WorldElem* element, CreatureObj* mainCharacter);

  // --- items and equipment (CreatureObj_KXItems.cpp) ---
  // With mode above 0 equipment goes into its slot (mode 2 replaces the slot's item): 0;
  // otherwise the main inventory's slot index, -1 without an inventory.
  int AddToInventory(ItemBase* item, int mode, Inventory** inventoryOut = nullptr) override;
  // Equipment changed: the attributes are recalculated.
  void OnInventoryChanged() override;
  void UpdateEquipmentVisuals();
  // The pass's material and colour add: flat glow colours in the glow pass, in the main pass
  // the object colours tinted by poison (a pulse of red and green), slowness and frost (blue).
  void SetDrawMaterial(int flags, float drawOpacity) override;
  // The equipment models of the three slots at their bones (the weapon fading in and
  // green with weapon poison).
  void DrawEquipment(float visibility) override;
  // What the draw shows of each equipment slot: the worn item's world-object name and model,
  // its index, shader, the model's first object and the creature bone it hangs on.
  struct EquipmentVisual {
    String modelName;
    RVM_3dScene* model = nullptr;  // the world object's prototype scene, not owned
    int32_t modelIndex = -1;
    ShaderParamSet* shader = nullptr;  // not owned
    RVM_3dObject* attachment = nullptr;
    RVM_3dObject* bone = nullptr;
  };
  EquipmentVisual equipmentVisuals[kEquipmentSlotCount];
  // The placement of a slot's model: its first object at the bone, with the item's body
  // position, rotation and scale.
  RVM_Matrix GetEquipmentMatrix(int slot) const;
  int GetAcceptableCount(const ItemBase* item) override;
  int RemoveItemsByName(const char* itemId, int count) override;
  ItemBase* FindInventoryItem(const char* itemId, Inventory** inventoryOut) override;
  void ClearInventory() override { ClearInventory(false); }
  void ClearInventory(bool withEquipment);
  bool HasItem(const char* itemId) override;
  ItemBase* FindItemByAttribute(int lockId) override;
  bool HasDroppableItems() override;
  // Each equipped item marked to drop with its wearer goes into the inventory and leaves its
  // slot.
  void MoveDroppingEquipment();
  Inventory* GetEquipmentInventory(int slot) const override;
  bool IsEquippedWith(const char* itemId) const;
  ItemBase* GetEquipment(int slot) const;
  bool UnEquip(int type);
  void RemoveQuestItems();
  // Potions: counts of the stacks carried, the best one for a need, and their use.
  int CountHealthPotions() const;
  int CountManaPotions() const;
  static int FindBestPotion(const Inventory* inventory, int attributeId, float need);
  void UseHealthPotion();
  void UseManaPotion();
  // Whether using the item now does any good (a potion needs room to fill).
  bool CanUseItem(const ItemBase* item);
  bool NeedsRefill(const ItemBase* item) override { return CanUseItem(item); }
  // Applies a used item's attributes to the base block and starts its refills.
  void ConsumeItem(const ItemBase* item);
  void ApplyItemRefills(const ItemBase* item) override { ConsumeItem(item); }

  // --- hits, damage and death (CreatureObj_KXDamage.cpp, CreatureObj_KXAttack.cpp) ---
  // Poison and burn damage of one frame.
  void TickPoisonAndBurn(float dt);
  // New damage values for one attack of this creature (owned by the caller).
  DamageValues* GetAttackDamage(const ActionAttack* attack, bool full) override;
  bool IsDying() const override { return dying != 0; }
  void ClearDeathState() override;
  // Scales the values once by the attacker's skill deal factor.
  void ApplyDealFactor(WorldElem* victim, DamageValues* damage);
  // A hit this creature dealt takes its deal factor.
  void OnHitDealt(WorldElem* victim, DamageValues* damage) override { ApplyDealFactor(victim, damage); }
  // Adds the weapon's physical damage (the given item, else the item of slot 0) scaled by the
  // attack's weapon factor and the weapon skills.
  void AddWeaponDamage(const ActionEntryBase* part, DamageValues* damage, ItemBase* weapon, bool withBonus);
  // The same with the weapon factor w given; nothing when w is 0.
  void AddWeaponDamageScaled(DamageValues* damage, ItemBase* weapon, bool withBonus, float w);
  void ApplyAttackFactor(const ActionEntryBase* action, DamageValues* damage, bool withBonus) override;
  // A shot takes the weapon's damage scaled by the shot's "ItemDamFactor".
  void ModifyActionDamage(const ActionEntryBase* action, DamageValues* damage, ItemBase* item, bool withBonus) override;
  // The skills' factors: 1 for a creature that is not a player or has no controller.
  float GetSkillWeaponFactor();
  float GetSkillReceiveFactor(WorldElem* source);
  float GetSkillDealFactor(WorldElem* victim);
  // Reflection, the armour curve and shields, poison, leech and status effects, then the
  // damage itself.
  void ApplyDamage(DamageValues* damage, WorldElem* source, const Vec2* sourcePosition, int recipientId) override;
  // The physical damage in health points after the shields, the armour curve, a block and the
  // hit's angle; (dx, dy) points from the creature to the source.
  float ComputeDamage(DamageValues* damage, float dx, float dy, WorldElem* source);
  float ComputeHitFactor(DamageValues* damage, float dx, float dy, WorldElem* source) override {
    return ComputeDamage(damage, dx, dy, source);
  }
  void ReceiveDamage(float amount, WorldElem* source, bool blocked, bool hitReaction, bool silent,
                     int recipientId) override;
  bool IsHitImmune() override;
  // Monsters play the hit sounds; a player hears its own through the damage itself.
  void PlayHitSound(const char* soundName) override;
  void Die() override;
  // 4 at full health, 3 from 0.66, 2 from 0.33, 1 above 0, else 0.
  int GetHealthLevel() const;
  // The attacker's combat log line of damage dealt to victim.
  void LogDamageDealt(CreatureObj_KX* victim, float amount);
  // The armour curve F(d, r) = d exp(-(d r k + 1) r / d) for d > 0, else 0.
  static float ArmourCurve(float d, float r, float k);
  // Adds x to a timed refill (remaining, rate per second) as leech pays it.
  static void AddLeechRefill(float& remaining, float& rate, float x);
  // The position of the last source the creature could see; (0, 0) otherwise.
  float lastHitOrigin[2] = {0.0f, 0.0f};
  float hitDamageSum = 0.0f;  // the damage sum of the AI's event record
  // The last creature this one hurt: its name, health level and the game time.
  wString lastTargetName;
  int32_t lastTargetHealthLevel = 0;
  double lastTargetTime = 0.0;

  // --- the player's control (CreatureObj_KXDodge.cpp) ---
  // Set by the world's move when the creature is stuck close to its goal and cannot turn far
  // enough; the player's control clears it.
  bool moveBlocked = false;
  // 255 until the player's control sets it (then the creature's own AI answer counts): 1 every
  // frame, 0 while the hero is steered by the held primary button.
  uint8_t aiDrivenState = 255;
  // The hero's dodge in a world direction; in a network client it is only reported.
  bool DodgeTowards(const float* direction);
  void OnMoveRefused() override;
  // Passes the element that stopped the move on to the player's input controller.
  void OnMoveBlocked(WorldElemBase* blocker) override;

  // --- the creature's update (CreatureUpdate.cpp) ---
  void Update(float dt) override;

  // --- skills-runtime: recomputing the values ---
  // The engine's value refresh recomputes the effective attributes (equipment, skills,
  // auras), keeping the missing health and mana.
  void RefreshValues() override {
    CreatureObj::RefreshValues();
    RecalculateAttributes(true);
  }
  // --- creatures: records ---
  // The creature's record: the engine creature's, then the game's continuation. The
  // character-only form leaves out what belongs to one level (AI, running action, animation,
  // influences, links to other elements, the unspent points).
  void Save(File& file, bool characterOnly) override;
  void Load(File& file, bool characterOnly) override;
  void SaveContinuation(File& file, bool characterOnly);
  // Reads the continuation and then refreshes what derives from it (turning angles, cycles,
  // attributes, equipment visuals).
  void LoadContinuation(File& file, bool characterOnly);
};
