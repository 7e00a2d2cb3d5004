#pragma once
// The creature as world control and the game controller see it: level, class bits, party,
// health and the can-act query, the kill scripts and the death, and the values that its
// configuration entries set. The creatures' subsystem fills in the rest.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/BezierSpline.h"
#include "engine/gfx/RVM_Material.h"
#include "game/data/ActionEntry.h"
#include "game/data/GameFunction.h"
#include "game/data/Inventory.h"
#include "world/creatures/CreatureModelData.h"
#include "world/creatures/CreatureRecords.h"
#include "world/creatures/MobData.h"
#include "world/objects/AC_FadeProperties.h"
#include "world/objects/SceneObject.h"

struct KI_Strategy;
struct ActionEntry;
class ActionSpell;
class Projectile;
class InputCtrl;
class ActionAttack;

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
  String strategy;  // the configured strategy name (key "strategy")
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
  // The class name, the damage values of the game's factory and the defaults of Reset.
  CreatureObj();
  ~CreatureObj() override;
  CreatureObj* AsCreature() override { return this; }
  CreatureObj(const CreatureObj&) = delete;
  CreatureObj& operator=(const CreatureObj&) = delete;

  // True while the creature cannot act (stunned, dying ...).
  virtual bool CannotAct() const { return cannotAct; }
  // Recomputes the values derived from level and equipment.
  virtual void RefreshValues() { ++refreshCount; }
  // The inventory of equipment slot 0, 1 or 2 (each holds at most one item); null for other
  // slots and for an empty place.
  virtual Inventory* GetEquipmentInventory(int slot) const {
    return slot >= 0 && slot < kEquipmentSlotCount ? equipment[slot] : nullptr;
  }
  // The creature's death: dead, movement stopped, influences cleared, inactive, the AI
  // emptied, the die cycle requested, the inventory lootable, released from its controller.
  virtual void Die();
  bool IsDead() override { return dead != 0; }
  // A dead creature with something to loot is drawn on the translucent path.
  bool NeedsTranslucentPass() override {
    return dead != 0 && GetInventory() != nullptr && GetInventory()->GetCount() > 0;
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
  // A non-player always; a player without input control never; a player while its control
  // is disabled, or while an AI control drives it during a dialogue.
  bool IsAIControlled() override;
  int GetLevel() override { return level; }
  bool IsFlying() override { return isFlying != 0; }
  // The maximum health and mana: flag 0 the base value, 1 with modifiers (the same here). The
  // configured maximum (100 unless the entry gives "hitp" or "mana") is kept here, since the
  // creature reader stores it through SetMaxHealth and SetMaxMana.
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
  // aiControlOverride, or IsAIControlled (1 or 0) while it is 255.
  int GetAIControlOverride() override { return aiControlOverride != 255 ? aiControlOverride : IsAIControlled() ? 1 : 0; }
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
  float health = 50.0f;
  uint8_t dead = 0;
  // Seconds since the death (grows by the frame time while dead); the shadow fades with it.
  float timeDead = 0.0f;
  uint8_t immortal = 0;
  // The kill scripts of the placed creature ("onKill", "onKill2").
  String onKill, onKill2;
  // The ids of the last three attacks that hit the creature, newest last.
  int32_t lastAttackIds[3] = {0, 0, 0};
  String onAction;  // "onAction" of the placed creature
  // The action serial: 1 after a reset, raised whenever an action starts, ends or is cleared;
  // part of the attack ids of the creature's shots.
  int32_t soundGroup = 1;

  // ======================================================================================
  // The creature's state for its AI, actions, movement, influences and animation. Each group
  // of operations below lives in its own source file, named in the group's heading.
  // ======================================================================================

  // --- vitals, experience, speeds, parties, death bookkeeping (CreatureObj.cpp) ---
  int32_t levelGains = 0;  // levels gained through experience since creation
  int32_t levelReached = 1;  // the highest level computed from experience so far
  double lastHitSoundTime = 0.0;
  float manaRefillLeft = 0.0f, healthRefillLeft = 0.0f;  // amounts still to come from timed refills
  float manaRefillRate = 0.0f, healthRefillRate = 0.0f;  // per second
  float overlayBias = 0.0f;
  int32_t actionValue = 0;
  uint8_t InheritAITargets = 1;
  float timeSinceAttack = 9999.0f;
  int32_t aiControlOverride = 255;  // 255: ask IsAIControlled
  float timeWithoutForcedAction = 0.0f;
  uint8_t hardHitPending = 0;
  DynaMem<SmartPtr<WorldElem>, 4, 1> summoned;  // the creatures this creature summoned
  float lastHitEffectTime = -1.0f;
  float facing = 0.0f, turnAngle = 0.0f;
  // The facing in the world (with the parent's angle) and the angle GetCachedAngle keeps.
  float absoluteFacing = 0.0f, cachedAngle = 0.0f;
  DamageValues* damageValues = nullptr;  // owned; made by the game control's factory

  static constexpr float kNoLevelExperience = 1e22f;  // experience beyond the table's last level
  static constexpr float kServerPlayerMana = 9e9f;    // a player's mana as the dedicated server sees it

  // Every field back to its default, then the scene object's reset; creatures cast shadows.
  void Reset();
  // Empties the AI action queue, resets the element, leaves the enemy (re-entering the mob)
  // and resets the creature.
  void ResetForReuse() override;
  // Makes target a copy of this creature (the template creature of a configuration entry).
  virtual void CopyInto(CreatureObj* target) const;

  // --- vitals ---
  float GetHealth() const { return health; }
  // Notifies the game control of a change above 0.5 first, then stores the value.
  void SetHealth(float value);
  // SetHealth (health + amount); at 0 or below the creature is killed (no killer).
  virtual void AddHealth(float amount);
  // mana += amount, never below 0.
  virtual void AddMana(float amount);
  virtual bool HasMana(float amount);
  // On the dedicated server a player's subtraction goes to its client; else mana -= amount.
  virtual void SubtractMana(float amount);
  bool HasManaFor(const ActionEntry* record) { return HasMana(record ? float(record->mana) : 0.0f); }
  virtual void SpendManaFor(const ActionEntry* record) { SubtractMana(record ? float(record->mana) : 0.0f); }
  float GetEffectiveMana();
  // A player's creature on the dedicated server, whose mana its client keeps.
  bool IsServerPlayer() const;
  // Timed refills: amount added over seconds; a refill while another runs stacks its rate
  // or stretches the running one over the remaining time plus seconds.
  void RefillHealth(float amount, float seconds, bool stack);
  void RefillMana(float amount, float seconds);
  // Adds amount to a refill over time of that rate with left still to come: the rate then
  // gives what is left and the amount by the end of the time left plus seconds.
  static void AddToRefill(float& rate, float& left, float amount, float seconds);
  void RefillManaToLevel();
  void RefillHealthFull();
  // Tells the input control that mana is missing and shows a player the no-mana message.
  void NotifyNoMana();

  // --- using items ---
  // Starts the timed refills of a used item's attributes: 7 health and 8 mana (the index the
  // amount, the value the seconds), 32 and 33 the second value's share of the maximum health
  // and mana over the value's seconds; other attributes do nothing here (the game's creature
  // applies them all).
  virtual void ApplyItemRefills(const ItemBase* item);
  // Whether using the item now does any good: a health potion not while the health shows its
  // maximum, a mana potion not while the mana does (at the display factor); others always.
  virtual bool NeedsRefill(const ItemBase* item);
  // Uses the item at the list position of the inventory: its use script (which may forbid
  // the use), the refills, its uses, its sound and, used up, its stack.
  void UseItem(Inventory* inventory, int position);

  // --- experience and levels ---
  float GetExperience() const { return experience; }
  // Through the experience receiver when there is one; else gains experience and levels.
  void AddExperience(float amount, int flag) override;
  virtual void OnLevelGain(int levels) { (void)levels; }
  // Experience and the level for it; no level-gain calls.
  void SetExperience(float value);
  void SetCharacterLevel(int newLevel);
  // The experience threshold of a level (0 below 1, 1e22 at and beyond the table's end).
  static float GetExperienceForLevel(int forLevel);
  // Gains the experience that is missing to the next level (a debug key).
  void RaiseToNextLevel();
  // The element's experience receiver; the creature itself clears it.
  void SetXPReceiver(WorldElem* receiver) { experienceReceiver = receiver == this ? nullptr : receiver; }

  // --- combat mode and speeds ---
  // The combat mode: -1 normal, -2 slow walk, any other value a combat mode.
  void SetCombatMode(int mode);
  // The combat-mode notification after a change; empty here, the game's creature uses it.
  virtual void OnCombatModeChanged() {}
  int GetCombatMode() const { return combatMode; }
  bool IsNotInCombat() const { return combatMode == -1 || combatMode == -2; }
  // The movement speed factor (slow influence, player and difficulty factors).
  virtual float GetSpeedFactor();
  // 1 in view mode 1, else 1 - slowFactor.
  virtual float GetActionSpeedFactor();
  float GetSlowedActionFactor() const { return 1.0f - slowFactor; }
  float GetMoveSpd();
  float GetMoveSpdBack();
  float GetMoveSpdSide();
  // The speed along the direction on the ellipse of forward (or back) and side speed, reached
  // from the current speed along it within maxAccel per second.
  float GetMoveSpeedInDirection(Vec2 direction, float dt) override;
  // 0 unarmed, 1 and above armed.
  virtual int GetWeaponClass() { return 0; }
  // Whether a dialogue is open with this creature.
  virtual bool IsInDialog();

  // --- element operations ---
  int32_t GetParty() override;
  bool IsHostileTo(WorldElemBase* other, bool askBack) override;
  int32_t GetGuiColor() const override { return int32_t(guiColor); }
  // At most twice the size: the sector queries ask the crowded cells' index with that room.
  float GetRadiusForHits() override { return dead ? size * 2.0f : size; }
  // Wraps the angle and stores it as the element's own angle, the facing and the turn angle.
  void SetFacing(float angle) override;
  // Nothing while frozen.
  void AddPush(float px, float py) override;
  void SetMovementTarget(Vec2 vector) override { movementTarget[0] = vector.x, movementTarget[1] = vector.y; }
  Vec2 GetMovementTarget() override { return {movementTarget[0], movementTarget[1]}; }
  float GetAngleOffset() override { return angleOffset; }
  bool IsLootable();
  // The cached facing for an AI-controlled creature outside a network game, else the angle.
  float GetCachedAngle();
  // The grid angle lies AngleFront behind the creature's visible front.
  void SetAngle(float value) override;
  float GetAngle() const override;
  bool CanBeInterrupted() override;
  bool GetStrategyFlag(int flag) override;
  void OnTouchedMoveTarget() override { actionState.touchedMoveTarget = 1; }
  void OnMoveRefused() override { actionState.moveRefused = 1; }
  // Plays the sound and the creature's hit sound, at most every 0.2 s of game time.
  void PlayHitSound(const char* soundName) override;
  // A new damage record of the creature's damage values scaled by the attack's pairs (owned
  // by the caller); null without damage values.
  DamageValues* CreateDamage(const ActionAttack* attack) override;
  // New damage values for one attack of this creature (owned by the caller): the engine's
  // creature takes CreateDamage; the game's creature adds its attributes (full: the attack's
  // factor and addend pairs too).
  virtual DamageValues* GetAttackDamage(const ActionAttack* attack, bool full) {
    (void)full;
    return CreateDamage(attack);
  }
  // True while the creature dies (the game's creature has a dying state; the engine's has none).
  virtual bool IsDying() const { return false; }
  // Undoes what the death left on the creature (dead flag, time since the death, inactivity),
  // for a revival; the game's creature also ends its dying state.
  virtual void ClearDeathState();
  virtual void BeforeCreateDamage(const ActionAttack* attack) { (void)attack; }
  // value x the level's monster damage scale + offset for parties 0, -1 and 100 and above.
  float ApplyDifficultyDamageScale(float value);

  // --- parties, enemies, death ---
  // The party rule (the world's): whether two parties are hostile.
  static bool CombatTeamsHostile(int partyA, int partyB) { return ::CombatTeamsHostile(partyA, partyB); }
  // The object id of the nearest visible hostile creature within the radii, or -1.
  int GetNearestEnemy(float radius, float radiusBack, bool seenFromCreature);
  // The kill's bookkeeping: kill event, experience, kill text and log line.
  void Kill(WorldElem* killer, int receiverId);
  // Gives amount (scaled by the level factor) to the receiver: the killer for -2, the object
  // of a receiver id of 0 or more.
  void GiveKillExperience(int receiverId, float amount, WorldElem* killer);
  // Damage straight to the creature: alerts its party, tells the source's control, then
  // ReceiveDamage; nothing once the health is 0 or below. recipientId names who earns the
  // experience: -2 the source, -1 and below -2 nobody, else that object.
  void DamageDirect(WorldElem* source, float amount, bool blocked, bool hitReaction, bool silent, int recipientId);
  // The engine's damage: blood effect, health, the kill and the experience for the damage.
  virtual void ReceiveDamage(float amount, WorldElem* source, bool blocked, bool hitReaction, bool silent,
                             int recipientId);
  // The entry of every hit on a creature: friendly fire, the attacker's deal factor, the
  // element's hit handling, then ApplyDamage.
  void ReceiveHit(DamageValues* damage, WorldElem* attacker, const Vec2* position, const Vec2* direction,
                  const ActionEntryBase* attackInfo, int recipientId) override;
  // Whether hits are dropped (the game: while the dialogue window is open).
  virtual bool IsHitImmune();
  // The effective amount of a hit from direction (dx, dy) (pointing from the creature to the
  // source): the record's amount (unchanged at 0 or below) times the fade channels' blended
  // hit factor, the running action entry's factor, the hit-angle curve and (1 - shieldFactor).
  // The game's creature answers its damage in health points.
  virtual float ComputeHitFactor(DamageValues* damage, float dx, float dy, WorldElem* source);
  // The running action entry's factor of a hit at that angle: 1 unless an action entry runs,
  // else its angle curve (degrees) times its time curve at the share of the pass gone.
  float GetActionDamageFactor(float angle);
  // |atan2(dy, dx) - facing| folded into 0..pi.
  static float HitAngle(float dx, float dy, float facing);
  // The hit's status effects, then DamageDirect with the computed damage.
  virtual void ApplyDamage(DamageValues* damage, WorldElem* source, const Vec2* sourcePosition, int recipientId);
  // The attack's damage factor: its damage-factor script's answer multiplies factor.
  void GetDamageFactor(const ActionEntryBase* action, float& factor);
  // Scales the values by GetDamageFactor; the game's creature adds its damage bonus.
  virtual void ApplyAttackFactor(const ActionEntryBase* action, DamageValues* damage, bool withBonus);
  // The creature's own share of a shot's damage, added before the shot scales it: nothing
  // here; the game's creature adds its weapon's damage.
  virtual void ModifyActionDamage(const ActionEntryBase* action, DamageValues* damage, ItemBase* item, bool withBonus) {
    (void)action, (void)damage, (void)item, (void)withBonus;
  }
  // A blood effect for a hit of the fraction of maximum health, at most every
  // "MinTimeBetweenBloodEffects" seconds.
  void SpawnBloodEffect(float fraction);
  // Spawns the effects of one of the type's effect slots (CreatureEffectSlots) on the creature;
  // attached entries, or all with attach, follow it.
  void SpawnEffectEntries(int slot, bool attach);
  // Spawns the effect entries on the creature and tags each spawned effect among its attached
  // effects with the id, by which EndBoneChildren ends them again.
  void StartAttachedEffects(const DynaMem<VisualEffectIntern, 4, 1>& entries, int attachmentId);
  // Drops the summoned entries whose creature is gone.
  void GetSummonedCreatures();
  bool CanSummonMore();
  // Records that the summoner summoned this creature; the summoner's count.
  int SetSummonedBy(CreatureObj* summoner);
  bool IsNetworkClientPlayer();
  // The attack memory: whether the id is held; remembering drops the oldest (newest last).
  bool HasAttackId(int32_t id) const { return id == lastAttackIds[0] || id == lastAttackIds[1] || id == lastAttackIds[2]; }
  void RememberAttackId(int32_t id);

  // --- the action state ---
  bool IsDodging() const { return actionState.movementCode >= 13 && actionState.movementCode <= 16; }
  // Whether the time in the action cycle lies strictly between from and to of its length.
  bool IsActionCycleBetween(float from, float to) const;
  void SetRotationValue(float value) { actionState.rotationValue = value; }
  void SetMovementValues(float value, float value2, float rotation) {
    SetMovementPair(value, value2);
    actionState.rotationValue = rotation;
  }
  void SetMovementPair(float value, float value2) {
    actionState.movementValues[0] = value;
    actionState.movementValues[1] = value2;
  }
  int GetMovementCode() const { return actionState.movementCode; }
  int GetActionCode() const { return actionState.actionCode; }
  const AniCycle* GetActionCycle() const { return actionState.actionCycle; }
  bool HasNoForcedAction() const { return actionState.forcedMax1 < 1; }
  bool IsInKind3Reaction() const { return actionState.actionCode == 8 || actionState.movementCode == 24; }
  void ResetTimeWithoutForcedAction() { timeWithoutForcedAction = 0.0f; }
  void RequestAttackInput() { actionState.attackRequest = 1; }

  // --- plain accessors ---
  uint32_t GetCharacterClass() const { return characterClass; }
  CreatureModelData* GetTypeData() const { return typeData.get(); }
  KI_Strategy* GetCurrentStrategy() const { return currentStrategy; }
  bool IsFrozen() const { return frozen != 0; }
  bool IsDeadFlag() const { return dead != 0; }
  void SetAIControlOverride(int value) { aiControlOverride = value; }
  void SetTurnInPlaceDistance(float value) { turnInPlaceDistance = value; }
  float GetTurnInPlaceDistance() const { return turnInPlaceDistance; }

  // --- jumps, pushes, effect actions, sounds and tinting (CreatureObjMotion.cpp) ---
  // Keeps of the push only its part along the direction; none for no or a zero direction.
  void RemoveKnockBack(const Vec2* direction);
  // The value, or its configuration function's value for this creature.
  float EvaluateCreatureValue(const TransformableAttribute& value);
  // Runs the creature's "onAction" script for the named action.
  void RunOnActionScript(const char* name);
  // Whether the creature has the mana of the named action entry.
  bool HasManaForAction(const char* name);
  // The movement codes 23 .. 30 mapped onto 9, 7, 4, 11, 13, 15, 17, 19 (+1 with flag).
  static int MapMovementCode(int code, int flag);
  // Queues the named sound at the creature.
  void PlaySoundAtCreature(const char* soundName);
  // An element flagged "pickUp" that holds an item record.
  static bool IsPickUpItem(const WorldElem* element);
  bool IsHighlighted();
  // The material and the added colour before the creature is drawn: draw flags bit 0 drawn
  // on its own, bit 1 full opacity, bit 2 no shader.
  using SceneObject::SetDrawMaterial;
  virtual void SetDrawMaterial(int flags, float drawOpacity);
  // The creature's draw in a pass of the world's rendering (flags as the element's Draw).
  void Draw(float heightOffset, int passFlags, bool applyTransformation) override;
  // The equipment models over the drawn creature; none here.
  virtual void DrawEquipment(float visibility) { (void)visibility; }
  // Whether the dead creature leaves something to loot; nothing here.
  virtual bool HasDroppableItems() { return false; }
  RVM_Material drawMaterial;  // the material the last SetDrawMaterial set
  uint32_t drawTint = 0;      // the added colour the last SetDrawMaterial handed on

  // --- influences (CreatureInfluences.cpp) ---
  DynaMem<CreatureInfluence, 4, 0> influences;
  float slowFactor = 0.0f;
  float influenceFactors[3] = {1.0f, 1.0f, 1.0f};
  float shieldFactor = 0.0f;
  uint8_t frozen = 0, invisible = 0, weakened = 0;

  // Adds an influence (null when it is refused); the added or extended entry otherwise.
  CreatureInfluence* AddInfluence(const CreatureInfluenceRequest& request);
  // A knock-down of the knock-down cycle's length (1.5 s without one).
  void KnockDown(WorldElem* source);
  // Counts the influences down, applies their running effects, removes the expired ones.
  virtual void UpdateInfluences(float dt);
  // Bit kind - 1 for every active influence.
  int GetInfluenceMask();
  bool IsInfluenced(int kind, CreatureInfluenceData* out, bool strongest);
  void RemoveInfluence(int kind);
  void ClearInfluences();
  virtual void OnInfluencesChanged(int flag) { (void)flag; }
  // The record of an item influence: strength 1, the duration, the item definition of that
  // name (null while the game has none of that name).
  CreatureInfluenceData AddItemInfluence(const char* itemName, float duration);
  // Undoes one kind: the effects tagged with the kind end, an invisible creature fades in.
  void EndInfluenceEffects(int kind);
  // Seconds of the invisibility fades.
  static constexpr float kInvisibleFadeTime = 1.2f;

  // --- AI state (CreatureAIState.cpp) ---
  // The strategy state: strategyName, recalcTime, forcedStrategyPriority, aiCyclePos,
  // reassessTimer, currentStrategy, forcedStrategies.
  String strategyName;
  float recalcTime = 1.5f;
  int32_t forcedStrategyPriority = -1;  // highest priority among the forced strategies
  int32_t aiCyclePos = 0;
  float reassessTimer = 0.0f;  // seconds since the last reassessment
  float damageSinceReassess = 0.0f;  // damage received since the last reassessment
  KI_Strategy* currentStrategy = nullptr;  // not owned; null: no AI decisions
  DynaMem<CreatureForcedStrategy, 4, 0> forcedStrategies;
  DynaMem<KI_ActionData, 4, 0> aiActions;  // the newest record is the current AI action
  SmartPtr<MobData> mob;
  // The slot of the creature in its mob's member list when it was added (checked before use):
  // a mob of hundreds finds and drops a member without walking its list.
  int32_t mobSlot = -1;
  CreatureActionState actionState;
  float lastEnemyPosition[2] = {0.0f, 0.0f};
  float moveDestination[2] = {0.0f, 0.0f};
  float moveGoal[2] = {0.0f, 0.0f};
  float lastTargetPosition[2] = {0.0f, 0.0f};
  float lastPosition[2] = {0.0f, 0.0f};
  float lastAngle = 0.0f;
  // The line-of-sight cache of CanSeeTargetCached.
  uint8_t sightCacheAnswer = 255;
  float sightCacheTime = -1.0f;
  float sightCachePoint[2] = {0.0f, 0.0f};
  float movementTarget[2] = {0.0f, 0.0f};
  float turnInPlaceDistance = -1.0f;
  SmartPtr<WorldElem> lastEnemy;
  static constexpr int kTargetCount = 16;
  SmartPtr<WorldElem> targets[kTargetCount];
  String targetNames[kTargetCount];
  int32_t strategyId = 0, previousStrategyId = -1;  // the creature's id tag and the one before
  uint8_t reassessNow = 1;
  uint8_t forceReassess = 0;
  AIEventRecord pendingEvent;
  uint8_t alerted = 0;
  int32_t sequenceCounter = 0;  // decision mode 2
  uint8_t enemyKnown = 0;
  uint8_t restartAction = 0;
  float lastDecisionTime = 0.0f;
  float timeInAction = 0.0f;
  // A creature far from every player on the dedicated server decides in every few frames
  // only: the step time gathered meanwhile, and a half-second tick that fell between.
  float deferredDecisionTime = 0.0f;
  uint8_t deferredHalfSecondTick = 0;
  float attackRadiusOverride = -1.0f, attackRadiusBackOverride = -1.0f;
  uint8_t aiHalted = 0;
  String spotSound;

  // The strategy in force: its name, its "recalcTime", a new mob when it changes. Not null.
  void SetStrategy(KI_Strategy* strategy);
  // The named strategy ("Strategy entry '%s' not found" for none); with remember it also
  // becomes the configured strategy.
  void SetStrategyByName(const char* name, bool remember);
  // The full reset of the strategy state (recalcTime 1.5, no forced strategies, no current
  // strategy, the counters 0); strategyName keeps its text.
  void ResetStrategyState();
  void SetStrategyID(int id);
  // The newest AI action's "MyID2" becomes the id tag when it is 0 or more.
  void SetStrategyIdFromAction();
  // Sets the id tag of an attack action once its action reaches the free point.
  void UpdateStrategyIdAtActionPoint(float dt);
  void RequestReassessment(int priority);
  void TriggerOnAttacked(WorldElem* attacker);
  void AddForcedStrategy(int priority, float seconds);
  void ResetAIDecisions();
  void AddForcedAction(int code, int flags, float seconds);
  void RemoveForcedActions(int upToCode);
  void RecalcForcedActionMaxima();
  int GetForcedActionMax1() const { return actionState.forcedMax1; }  // the movement priority
  int GetForcedActionMax2() const { return actionState.forcedMax2; }  // the action priority
  void GetCurrentAIAction(KI_ActionData& out);
  KI_ActionData* GetCurrentAIActionRecord();  // the newest record, null with an empty queue
  // Counts the newest action's countdown down; true when it has run out (false with none).
  bool CountDownCurrentAction(float dt);
  void SetCurrentActionTargetPosition(float x, float y);
  // The action entry the newest action names, null when none.
  const ActionEntry* GetCurrentActionEntry();
  bool IsCurrentActionWithoutLimit();
  // Whether a script left the action as it was.
  static bool ActionsEqual(const KI_ActionData& a, const KI_ActionData& b);
  // Element by target id: 1 lastEnemy, 2 none, 3 creator, 4 (friends) none, 5 main character,
  // 101 .. 116 targets; any other id is the error "internal error: Invalid TargetID".
  WorldElem* GetTargetByID(int id);
  void SetLastEnemy(WorldElem* enemy);
  // A position, or a living target (a dead one with "AllowDeadTarget").
  static bool HasUsableTarget(const KI_ActionData& action);
  // The point the action aims at (its target offset applied); false without position or target.
  static bool GetActionTargetPoint(const KI_ActionData& action, Vec2& out);
  // Distance to the point less the movement size, at least 0.
  float DistanceToPointXY(float x, float y);
  // Distance from the target pivot to the other, less the sizes, at least 0.
  float DistanceBetween(WorldElem* other);
  // Whether the creature is away from its move destination or facing.
  bool NeedsMoveOrTurn();
  // Whether the target can see the creature, tested again only every 0.5 s or when the
  // target's aim point moved by more than 100.
  bool CanSeeTargetCached(WorldElem* target);
  // The action target's aim point with the action's aim offset; false without a target.
  bool GetActionTargetAimPoint(Vec2& out);
  // The entry's forced time with its random part drawn.
  float RandomForceTime(const KI_StratEntry& entry);
  bool CanMoveTo(float x, float y);
  // The AI's movement search: a movement vector relative to (x, y).
  Vec2 FindFreeMovePoint(float spread, float retrySpread, float x, float y, float dx, float dy);
  // The per-frame forced-strategy countdown and the random reassessment timing.
  void UpdateForcedStrategies(float dt);

  // --- mobs (world/creatures/MobData.cpp) ---
  // Re-enters the mob of the creature's strategy name and enemy.
  void JoinMob(InputCtrl* controller);

  // --- strategy entry execution (CreatureStrategyEntry.cpp) ---
  bool ExecuteStrategyEntry(const float* position, const KI_StratEntry& entry, WorldElem* target, bool append);
  // A record made for the queue is moved in (the forms taking a record to keep copy it).
  void SetAIAction(KI_ActionData&& record);
  void SetAIAction(const KI_ActionData& record) { SetAIAction(KI_ActionData(record)); }
  bool AddAIAction(KI_ActionData&& record, float queueValue, bool atFront);
  bool AddAIAction(const KI_ActionData& record, float queueValue, bool atFront) {
    return AddAIAction(KI_ActionData(record), queueValue, atFront);
  }
  bool FinishAIAction();
  // Runs the finish script of the current AI action's strategy entry, when it has one.
  void RunFinishScript();

  // --- AI actions (CreatureAIActions.cpp) ---
  float approachDistance = -1.0f;
  // Starts the current AI action (code 0 with an empty queue).
  void StartAIAction();
  bool TurnToSpeaker(bool begin, WorldElem* partner, bool saveAngle, bool restoreAngle);
  // Needed by CreatureAIActions.cpp: the facing kept while the creature turns to a speaker, and
  // the step radius that ends walking codes.
  float speakerSavedAngle = 0.0f;
  float stepRadius = 0.0f;

  // --- movement (CreatureMovement.cpp) ---
  bool restartMovement = false;
  float moveVector[2] = {0.0f, 0.0f};
  float extraPair1[2] = {0.0f, 0.0f};  // zig-zag angle and wavelength
  float extraPair2[2] = {0.0f, 0.0f};
  float moveAngle = 0.0f;
  float speedFactor = 0.0f;
  SmartPtr<WorldElem> moveTarget;
  bool movementDone = false;
  bool movementTargetLost = false;
  bool followStopped = false;
  float pushVector[2] = {0.0f, 0.0f};
  float pendingTurn = 0.0f;
  float moveVelocity[2] = {0.0f, 0.0f};
  float turnRate = 0.0f;
  bool movedThisStep = false;
  float stillTime = 0.0f;
  float smoothedMove[2] = {0.0f, 0.0f};
  int32_t cycleRequest = -1, cycleRequestCount = 0;

  bool SetMovement(int code, float angle, WorldElem* target, int prior, float speedFactor, const float* pair1,
                   const float* pair2, float vx, float vy);
  bool SetMovementCode(int code) { return SetMovement(code, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f); }
  // The goal angle of the movement; a network game's locally controlled creature reports a
  // change to its peers.
  void SetMoveAngle(float angle);
  void ExecuteMovement(float dt);
  virtual void SetMovementDone() { movementDone = true; }
  bool RequestCycle(int type);
  void PlayStanceCycle();
  void ReplayCycles();
  void SetBoredCycle();
  // The move cycle for a motion of this step (dx, dy) and a turn of angleChange.
  void ChooseMoveCycle(float angleChange, float dt, float dx, float dy);
  void SetAniCycleFromMoveVect(float length, float vx, float vy);
  // Needed by CreatureMovement.cpp: the follow distance, the radius flag (contact distances
  // count both radii when both creatures carry it), the stance numbers of the stance cycle and
  // the bored mark of the cycle selector.
  float followDistance = 0.0f;
  uint8_t radiusFlag = 0;
  int32_t stanceNumber = 0;
  uint8_t weaponStance = 0;
  bool bored = false;

  // --- actions and the tick (CreatureActions.cpp) ---
  // 1 done, 0 refused, -1 refused for lack of mana.
  int DoAction(int type, const char* name, WorldElem* target, int prior, float speed);
  void ClearAction();
  virtual void InterruptAction();
  bool DrawWeapon();
  virtual bool Jump(int direction);
  virtual bool Dodge(int direction);
  bool IsWeaponSheathed() const { return weaponSheathed; }
  // Counts the forced actions down and drives movement and action.
  void TickAI(float dt);
  bool weaponSheathed = true;
  // Set whenever a player character's action changes; the user interface reads and clears it.
  static bool playerActionChanged;
  // Plays a cycle file on the creature outside its cycle set as action 25, holding the
  // creature (forced action 1000) for one run of the cycle, or for 100 s when it loops.
  void PlayAniCycle(const char* cycleName, float speed = 1.0f, int firstFrame = -1, int lastFrame = -1,
                    int motionMode = 1, bool loop = false, float turn = 0.0f);
  // Ends the running action (type -1): with stopSounds the sounds of its serial end; a client's
  // own player only reports the change (with reportPrior), everyone else leaves the overlay
  // cycle and falls back to idle when the body has no cycle.
  void DropAction(bool stopSounds, int reportPrior);
  // The per-frame step of the running action: the timeline of an action entry, the block,
  // the weapon draw, idling (CreatureActionProgress.cpp).
  virtual void UpdateAction(float dt);
  // Forgets the targets the running action has hit under serial numbers.
  virtual void ClearActionHits();
  // A network game's client steering this player creature itself: it only reports its action
  // and movement changes, the server carries them out (needed by CreatureActions.cpp).
  bool IsNetworkClientPlayer() const;
  // The root motion of one run of a cycle, measured on its object root (a helper entry):
  // the root's displacement (x, y) from time 0 to length x 0.999 and its turn in [-pi, pi].
  // False (and all 0) without that root.
  static bool MeasureCycleRootMotion(RVM_AniCycle& cycle, int root, float length, float offset[2], float& turn);
  // The smallest speed a duration is divided by, so that a fully slowed creature or a cycle
  // of speed 0 gives a long but finite duration.
  static constexpr float kMinSpeedDivisor = 0.01f;
  // The cycle the script function "PlayAniCycle" loaded for this creature (played on slot 0).
  AniCycle scriptedCycle;

  // --- animation choice (CreatureAnimation.cpp) ---
  AC_FadeProperties fadeChannels[2];
  int32_t requestedCycle = -1;
  int32_t lastBoredCycle = -1;
  bool channelsChanged = true;
  bool combatModeChanged = false;
  float animDelta[2] = {0.0f, 0.0f};
  float animTurnDelta = 0.0f;
  float angleOffset = 0.0f;

  // Chooses and starts the cycle for a cycle type on channel 0 or 1; false when a fallback
  // was played or nothing.
  bool SetAniCycle(int type, int channel, bool sheathe, bool restart);
  // 1 for a player, 0.9 .. 1.1 by MyRnd for everyone else.
  float GetAnimationSpeedScale() const;
  bool IsChannel0CycleFinished();
  float GetHitCycleLength();
  float GetKnockDownCycleLength();
  void UpdateChannelBlend();

  // The creature's pose: the blend of its two channels that ApplyPoseToScene binds to the
  // scene, and the weight of each of its objects (built with the pose).
  RVM_AniCycle pose;
  std::vector<float> poseWeights;
  // The index into the playing row's height curves ("SetAnicycleHeightCurve"); needed by
  // CreatureFrameServices.cpp.
  uint8_t heightCurve = 0;

  // The creature type's cycle set (null without one).
  AniCycleSet* GetCycleSet() const { return typeData ? typeData->cycleSet.get() : nullptr; }
  // The cycle a channel shows for a cycle type (when restoring channels); null for types
  // without a row of their own.
  static AniCycle* GetCycleForType(int type, CreatureObj* creature);
  // Whether the row is within the set and loaded or has keys.
  static bool IsCycleUsable(int row, const AniCycleSet* set);
  // Loads a row not loaded yet and measures it for this model.
  void PrepareCycle(int row);
  void PrepareBoredCycles();
  // After loading: the channels take the cycles of their saved rows (a row beyond the set is
  // refused and the channel stopped).
  void RestoreChannelCycles();
  // Scales and turns a row's cycle for this model, matches it to the scene and measures the
  // root motion of its "BaseDummy" over one pass.
  void ComputeCycleMotion(int row);
  float GetTurnCycleSpeed();
  // Rebuilds the type's bone weights: the built-in ones with enable, all 0 otherwise.
  virtual void SetDefaultBoneWeights(bool enable);
  void ApplyPoseToScene();
  void UpdateRootMotionVelocity();
  float GetBlendedHitFactor(float angle);
  // A row's length in seconds (0 for a row without keys).
  float GetRowLength(int row);
  void AttachChannelsToCycleSet();
  // The named bone of the scene: 1 head nub ... 22 staff dummy; null for 6 and unknown values.
  RVM_3dObject* GetBone(int which);
  // The pass duration of channel 1's next cycle.
  void SetOverlayDuration(float seconds);

  // --- frame services (CreatureFrameServices.cpp) ---
  // Advances both channels, moves the height by the rows' height curves, marks the channels
  // changed.
  void UpdateFadeChannels(float dt, bool animate);
  // The footstep sound of the floor under the creature.
  void PlayFootstepSound();
  // Warns the creatures in the sector that the action's attacks and shots reach.
  static void WarnOfAttack(const ActionEntry& action, CreatureObj* attacker);

  // --- action progress (CreatureActionProgress.cpp, CreatureHitTest.cpp) ---
  float idleTime = 0.0f;        // seconds without an action
  bool actionEndPhase = false;  // the closing part of the running action entry has begun
  // Set whenever an action entry reaches the end of a pass; the player's attack control reads
  // and clears it.
  uint8_t actionCycleDone = 0;
  // Fires the parts of the entry whose point x scale lies in [from, from + dt): the attacks,
  // then the effects, shots and spells, each list in its order. Shots of an auto action
  // (autoAction) always go straight ahead; otherwise "AnyDirection" aims them at the
  // performer's last enemy when it is a creature that has one.
  static void FireActionParts(const ActionEntry& entry, WorldElem* performer, double from, double dt, double scale,
                              bool autoAction);
  // One attack part: the blow's damage values, the hit test, the attack's "CallScript".
  static void PerformAttack(const ActionAttack& attack, WorldElem* attacker);
  // Finds and hits the targets of one attack with the blow's values (not taken over); the
  // number of elements hit.
  static int HitTest(WorldElem* attacker, const ActionAttack& attack, DamageValues* values);
  // Fires one shot: towards the target point when given (from the shot's start offset), else
  // along direction, else straight ahead; then the shot's "CallScript".
  // targetElement, when given, is the element aimed at (the peers are told of it).
  static void Shoot(const ActionShot& shot, WorldElem* shooter, const Vec2* direction, const Vec2* target,
                    WorldElem* targetElement = nullptr);
  // One effect part: camera shake, a sound, the effect, the world object, by the running
  // index of the entry's effect parts with emitters.
  static void PerformEffectAction(WorldElem* performer, const ActionEffect& effect, int index);
  // One spell part: the controller's spell effect, then the spell's "CallScript".
  static void PerformSpell(const ActionSpell& spell, WorldElem* caster);
  // --- update and collision hook (CreatureUpdate.cpp, ElementHooks.cpp) ---
  // Influences, animation and footsteps, the bored sound, a dead creature's pending movement
  // and the AI action's time limit, after the element's update.
  void Update(float dt) override;
  // The pending step (pushVector) through MoveBy with collisions and the pending turn
  // through TurnBy, each cleared.
  void ApplyPendingMovement(float dt);
  // The bored sound of an idle creature on its random timer ("sndBoredTime").
  void UpdateBoredSound(float dt);
  // The blend of the action's bone weights (0 .. the running entry's "BoneBlendVal").
  float boneBlend = 0.0f;
  // The collision script, then the blow of a creature flying under a blast knock-down.
  void OnCollision(WorldElemBase* other, int value) override;
  // --- spell effects on the creature ---
  // Told when a spell summoned this creature for the caster, after its level became the
  // caster's; may change the summon's duration in seconds. Nothing here.
  virtual void OnSummoned(WorldElem* caster, const ActionSpell* spell, float& duration) {
    (void)caster, (void)spell, (void)duration;
  }
  // --- creatures: records ---
  // The element's and scene object's parts, then the creature's own fields.
  void Save(File& file, bool forNetwork) override;
  void Load(File& file, bool forNetwork) override;
  // The creature's own fields alone (what follows the scene object's part).
  void SaveCreatureFields(File& file);
  void LoadCreatureFields(File& file);
  // The strategy state: priorities, timers, the forced strategies, the current strategy.
  void SaveStrategyData(File& file) const;
  void LoadStrategyData(File& file);
  // Finds the elements of the handles the last Load kept (targets, summoned creatures, the AI
  // queue's and the action's targets, influence sources); a handle without an element
  // leaves its reference empty.
  void ResolveLoadedHandles(WorldCtrl& world);
  // The value and flag that older records kept in the element's part.
  float recordValue = 0.0f;
  uint8_t recordFlag = 0;
  // The die cycle chosen (0 .. 3) and the player index of the last record read.
  uint8_t dieCycleIndex = 0;
  // The cycle times of the two animation-cycle slots (weapon sheathed and drawn).
  float aniCycleTimes[2] = {0.0f, 0.0f};
  int32_t loadedPlayerIndex = 0;
  int32_t loadedTargetHandles[kTargetCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::vector<int32_t> loadedSummonedHandles;
};
