#pragma once
// The records a creature keeps for its AI and its status effects: timed influences, forced
// actions and forced strategies, the AI action queue's record, the events waiting for the
// next decision and the current action and movement.

#include <cstdint>

#include "core/SmartPtr.h"
#include "core/String.h"
#include "game/data/KI_Strategy.h"
#include "world/objects/WorldElem.h"

struct ActionEntry;
class AniCycle;

// --- influences (timed status effects) ---

// The influence kinds; the script and configuration names are those of InfluenceNameFromType.
enum CreatureInfluenceKind : int32_t {
  kInfluenceNone = 0,
  kInfluenceStun = 1,
  kInfluenceHit = 2,
  kInfluenceHitReaction = 3,  // has no name
  kInfluenceKnockDown = 4,
  kInfluenceInvisible = 5,
  kInfluenceFreeze = 6,
  kInfluenceSlow = 7,
  kInfluenceWeaponPoison = 8,
  kInfluenceWeaponWeaken = 9,
  kInfluenceBlastKnockDown = 10,
  kInfluenceInflame = 11,
  kInfluenceMagicArmour1 = 12,
  kInfluenceMagicArmour2 = 13,
  kInfluenceMagicArmour3 = 14,
  kInfluenceWeaken = 15,
  kInfluenceForce = 16,
  kInfluencePartyConvert = 17,
  kInfluenceShadowRun = 18,
  kInfluenceShield = 19,
  kInfluenceComboReplace = 20,
  kInfluenceItem = 21,
  kInfluenceKindCount = 22,
};

struct CreatureInfluenceData {
  CreatureInfluenceData() = default;
  CreatureInfluenceData(float strength, float duration, WorldElem* source, int32_t value)
      : strength(strength), duration(duration), value(value), source(source) {}

  float strength = 1.0f;
  float duration = 0.0f;  // seconds left, counted down
  // The converted party (PartyConvert), the poison strength (weaponPoison), else 0.
  int32_t value = 0;
  SmartPtr<WorldElem> source;  // the pushing element of a force; may be null
  int32_t runTime[2] = {0, 0};
  // The item definition of an item influence (not owned).
  const void* itemDef = nullptr;
  // --- creatures: records ---
  // strength, value, duration, the source's handle (kept in runTime[0] by Load), the item
  // definition's name.
  void Save(File& file) const;
  void Load(File& file);
};

// One active influence of a creature.
struct CreatureInfluence {
  int32_t kind = kInfluenceNone;
  CreatureInfluenceData data;
  int32_t forcedActionCode = -1;  // the forced action it holds, -1 none
  // --- creatures: records ---
  void Save(File& file) const;
  void Load(File& file);
};

// What AddInfluence is asked to add.
struct CreatureInfluenceRequest {
  int32_t kind = kInfluenceNone;
  int32_t forcedActionCode = -1;  // -1: the kind's default code
  int32_t extend = 0;             // an existing influence of the kind only takes the longer duration
  CreatureInfluenceData data;
};

// The kind of a script or configuration name (any case); 0 for any other text.
int32_t InfluenceTypeFromName(const char* name);
// The name of a kind as scripts write it; "none" for 0, "unknown" for a kind without a name.
String InfluenceNameFromType(int32_t kind);
// The bit of the creature's immunity mask that blocks the kind; 0 when nothing blocks it.
int32_t InfluenceImmunityBit(int32_t kind);
// The forced-action code a kind holds by default (stun 9, hit 10, kind 3 8, knock-down 11);
// -1 for the kinds that hold none.
int32_t InfluenceDefaultForcedCode(int32_t kind);

// --- forced actions and strategies ---

// A time-limited priority: bit 0 of flags counts to the movement priority (forcedMax1),
// bit 1 to the action priority (forcedMax2).
struct CreatureForcedAction {
  int32_t code = 0;
  int32_t flags = 0;
  float timeLeft = 0.0f;
};

// A priority hold of an executed strategy entry.
struct CreatureForcedStrategy {
  int32_t priority = 0;
  float timeLeft = 0.0f;
};

// --- the AI action queue ---

// One record of the creature's AI action queue; the newest record is the current AI action.
struct KI_ActionData {
  // The defaults of a new record (the entry is reset too).
  void Reset() { *this = KI_ActionData(); }

  int32_t code = 0;  // AI action code 0 .. 36
  int32_t word1 = 0;
  int32_t word2 = 0;  // cleared whenever the record enters the queue
  String name;        // ACTION: the action entry's name; otherwise the entry's "id"
  float targetAngle = 0.0f;
  float position[2] = {0.0f, 0.0f};
  float spare[2] = {0.0f, 0.0f};
  bool positionGiven = false;
  SmartPtr<WorldElem> target;
  int32_t spareInt = 0;
  float queueValue = -1.0f;
  float aimOffset = 0.0f;
  float angle = 0.0f;
  KI_StratEntry entry;
  bool findBetterWay = true;
  bool finishAction = true;
  float zigZagAngle = 0.0f, zigZagValue = 0.0f;
  float targetPosOffset[2] = {0.0f, 0.0f};
  float delay = 0.0f;
  float countdown = 0.0f;  // counted down by CountDownCurrentAction
  String finishScript;
  // --- creatures: records ---
  // One queue record (the entry's state included); Load keeps the target's handle in
  // targetHandle until the creature resolves it.
  void Save(File& file) const;
  void Load(File& file);
  int32_t targetHandle = -1;
};

// The strategy events since the last decision pass, cleared after every pass.
struct AIEventRecord {
  int32_t attacked = 0;
  SmartPtr<WorldElem> attacker;
  int32_t hit = 0;
  int32_t hardHit = 0;
  int32_t lostTarget = 0;
  float hitValue = 0.0f;  // the strength of a scripted hit
  void Clear() { *this = AIEventRecord(); }
};

// A candidate of the decision pass.
struct KIProbList {
  float score = 0.0f;
  int32_t flag = 0;
  const KI_StratEntry* entry = nullptr;
  WorldElem* target = nullptr;
};

// --- the current action and movement ---

struct CreatureActionState {
  int32_t movementCode = 0;
  int32_t actionCode = -1;  // -1 none, 0 idle, 6 action entry, 8 block, 17 draw or sheathe, 25 scripted cycle
  String actionName;        // the running action entry's name
  const AniCycle* actionCycle = nullptr;
  // The highest forced-action code counting to the movement (bit 0) and the action (bit 1).
  int32_t forcedMax1 = 0, forcedMax2 = 0;
  float movementValues[2] = {0.0f, 0.0f};
  float rotationValue = 0.0f;
  float actionTime = 0.0f;  // seconds in the action (cycle)
  float aimOffset[2] = {0.0f, 0.0f};
  float actionSpeed = 1.0f;
  float spare[3] = {0.0f, 0.0f, 0.0f};
  SmartPtr<WorldElem> target;  // the target handed to the action
  SmartPtr<WorldElem> second;
  DynaMem<CreatureForcedAction, 4, 0> forcedActions;
  uint8_t touchedMoveTarget = 0;  // OnTouchedMoveTarget
  uint8_t moveRefused = 0;        // OnMoveRefused
  uint8_t actionFlag = 0;
  uint8_t attackRequest = 0;      // RequestAttackInput, consumed by the player's attack input
  const ActionEntry* actionEntry = nullptr;  // the running action entry, null when none
  bool restartActionEntry = false;
  const ActionEntry* lastActionEntry = nullptr;
  double lastActionTime = 0.0;
  bool followWhileAttacking = false;
  // --- creatures: records ---
  // The state's record; Load keeps the two handles for ResolveHandles.
  void Save(File& file) const;
  void Load(File& file);
  int32_t targetHandle = -1, secondHandle = -1;
};
