// The creature's own state: construction and reset, the template copy, vitals and timed
// refills, experience and levels, speeds, parties and hostility, the nearest enemy, the kill's
// bookkeeping, summoned creatures and the attack memory.

#include "world/creatures/CreatureObj.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "core/WideFormat.h"
#include "game/control/GameCtrl.h"
#include "game/control/Localisation.h"
#include "game/data/ActionAttack.h"
#include "game/data/DamageValues.h"
#include "game/data/DifficultySettings.h"
#include "game/data/Inventory.h"
#include "game/data/Item.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureGameValues.h"
#include "world/control/WorldEvent.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

namespace {

// Null when the element has no game control. Callers have to test it, since the experience table
// belongs to the control.
const ExperienceTable* TableOf(const WorldElemBase* element) {
  const GameCtrl* control = element->GetGameCtrl();
  return control ? &control->GetExperienceTable() : nullptr;
}

// The result is at least 1: a missing table and a table answer below 1 both give level 1.
int LevelForExperience(const WorldElemBase* element, float experience) {
  const ExperienceTable* table = TableOf(element);
  return table ? std::max(table->GetLevelForExperience(experience), 1) : 1;
}

// The experience value of a configurable value for the creature.
float EvaluateFor(CreatureObj* creature, const TransformableAttribute& value) {
  return creature->EvaluateCreatureValue(value);
}

}  // namespace

// --- construction, reset, copy -------------------------------------------------------------

CreatureObj::CreatureObj() {
  SetClassName("CreatureObj");
  // The damage values are allocated here and not in Reset, because Reset also runs on each reuse
  // and the same object has to survive that. The destructor deletes it, so it must not be shared
  // between creatures.
  if (g_GameCtrl) damageValues = g_GameCtrl->NewDamageValues();
  Reset();
}

CreatureObj::~CreatureObj() {
  // The side lists that GetNearestEnemy searches hold plain pointers to creatures, so the end of a
  // creature has to be noted as a side change before it goes.
  NoteSideChange();
  delete damageValues;
  damageValues = nullptr;
}

void CreatureObj::Reset() {
  elementType = kElemCreature;
  moveSpeed = 75.0f;
  // Assigning through the base class replaces just the CreatureValues part with a default-built
  // one, so a field added to that class needs no line of its own here.
  static_cast<CreatureValues&>(*this) = CreatureValues();
  level = 1;
  experience = 0.0f;
  characterClass = 0;
  cannotAct = false;
  playerCharacter = false;
  health = 50.0f;
  dead = 0;
  timeDead = 0.0f;
  immortal = 0;
  onKill.Free();
  onKill2.Free();
  onAction.Free();
  for (int32_t& id : lastAttackIds) id = 0;
  soundGroup = 1;
  levelGains = 0;
  levelReached = 1;
  lastHitSoundTime = 0.0;
  manaRefillLeft = healthRefillLeft = manaRefillRate = healthRefillRate = 0.0f;
  overlayBias = 0.0f;
  actionValue = 0;
  InheritAITargets = 1;
  // A large value stands for "no attack for a long time", so a new creature does not count as
  // having just attacked.
  timeSinceAttack = 9999.0f;
  aiControlOverride = 255;
  timeWithoutForcedAction = 0.0f;
  hardHitPending = 0;
  summoned.Clear();
  lastHitEffectTime = -1.0f;
  facing = turnAngle = absoluteFacing = cachedAngle = 0.0f;
  // The status effects.
  influences.Clear();
  slowFactor = 0.0f;
  for (float& f : influenceFactors) f = 1.0f;
  shieldFactor = 0.0f;
  frozen = invisible = weakened = 0;
  // The AI state.
  strategyName.Free();
  ResetStrategyState();
  aiActions.Clear();
  mob = nullptr;
  CreatureActionState& a = actionState;
  a.movementCode = 0;
  a.actionCode = -1;
  a.actionName.Free();
  a.actionCycle = nullptr;
  a.forcedMax1 = a.forcedMax2 = 0;
  a.movementValues[0] = a.movementValues[1] = a.rotationValue = a.actionTime = 0.0f;
  a.aimOffset[0] = a.aimOffset[1] = 0.0f;
  a.target = nullptr;
  a.second = nullptr;
  a.forcedActions.Clear();
  a.touchedMoveTarget = a.moveRefused = a.actionFlag = a.attackRequest = 0;
  for (float* p : {lastEnemyPosition, moveDestination, moveGoal, movementTarget}) p[0] = p[1] = 0.0f;
  sightCacheAnswer = 255;
  sightCacheTime = -1.0f;
  sightCachePoint[0] = sightCachePoint[1] = 0.0f;
  turnInPlaceDistance = -1.0f;
  lastEnemy = nullptr;
  for (SmartPtr<WorldElem>& t : targets) t = nullptr;
  for (String& n : targetNames) n.Free();
  strategyId = 0;
  previousStrategyId = -1;
  reassessNow = 1;
  forceReassess = 0;
  pendingEvent.Clear();
  alerted = 0;
  // The animation choice.
  requestedCycle = -1;
  lastBoredCycle = -1;
  channelsChanged = true;
  combatModeChanged = false;
  animDelta[0] = animDelta[1] = animTurnDelta = angleOffset = 0.0f;
  drawTint = 0;
  ResetSceneObject();
  castShadow = 1;
}

void CreatureObj::ResetForReuse() {
  aiActions.Clear();
  WorldElem::ResetForReuse();
  // This has to come before Reset, which clears lastEnemy itself and would hide that there had
  // been one.
  if (lastEnemy) {
    lastEnemy = nullptr;
    if (controller) JoinMob(controller);
  }
  Reset();
}

// The target is brought back to its reset state first and then filled, so anything not copied
// below keeps its reset value. Copying onto itself is refused, because the reset would wipe the
// source.
void CreatureObj::CopyInto(CreatureObj* target) const {
  if (!target || target == this) return;
  CreatureObj& c = *target;
  c.ResetForReuse();
  // The scene object and the generic element's setup.
  c.CopySceneObject(*this);
  c.sortPos = sortPos;
  c.configKeys = configKeys;
  c.size = size;
  c.movementSize = movementSize;
  c.useSize = useSize;
  c.vsize = vsize;
  c.z = z;
  c.solid = solid;
  c.opacity = opacity;
  c.noCollisions = noCollisions;
  c.dlgPic = dlgPic;
  c.name = name;
  c.moveSpeed = moveSpeed;
  c.spdRot = spdRot;
  for (int i = 0; i < WorldElem::kSoundCount; ++i) c.sounds[i] = sounds[i];
  // Only the shape of the inventory is copied (slot count, kind and grid); the items in it stay
  // with the source.
  if (const Inventory* inventory = GetInventory()) {
    c.CreateInventory(inventory->slotCount);
    c.GetInventory()->kind = inventory->kind;
    c.GetInventory()->gridWidth = inventory->gridWidth;
    c.GetInventory()->gridHeight = inventory->gridHeight;
  }
  // The creature's own fields.
  static_cast<CreatureValues&>(c) = *this;
  c.level = level;
  c.experience = experience;
  c.levelGains = levelGains;
  c.levelReached = levelReached;
  c.characterClass = characterClass;
  c.health = health;
  c.mana = mana;
  c.immortal = immortal;
  c.playerCharacter = playerCharacter;
  c.onKill = onKill;
  c.onKill2 = onKill2;
  c.onAction = onAction;
  c.InheritAITargets = InheritAITargets;
  c.aiControlOverride = aiControlOverride;
  c.overlayBias = overlayBias;
  c.strategyName = strategyName;
  c.currentStrategy = currentStrategy;
  // Party and strategy together decide a creature's side, so the change is noted once both have
  // been written to the target.
  NoteSideChange();
  c.recalcTime = recalcTime;
  c.strategyId = strategyId;
  c.previousStrategyId = previousStrategyId;
  c.turnInPlaceDistance = turnInPlaceDistance;
  for (int i = 0; i < kTargetCount; ++i) {
    c.targets[i] = targets[i];
    c.targetNames[i] = targetNames[i];
  }
  // The list entries are added one by one as copies, and empty slots are passed over.
  for (int i = 0; i < influences.GetCount(); ++i)
    if (const CreatureInfluence* e = influences.GetAt(i)) c.influences.Add(*e);
  for (int i = 0; i < forcedStrategies.GetCount(); ++i)
    if (const CreatureForcedStrategy* e = forcedStrategies.GetAt(i)) c.forcedStrategies.Add(*e);
  for (int i = 0; i < aiActions.GetCount(); ++i)
    if (const KI_ActionData* e = aiActions.GetAt(i)) c.aiActions.Add(*e);
  for (int i = 0; i < actionState.forcedActions.GetCount(); ++i)
    if (const CreatureForcedAction* e = actionState.forcedActions.GetAt(i)) c.actionState.forcedActions.Add(*e);
  // The contents are copied into the target's own object. Copying the pointer would leave two
  // destructors deleting the same values.
  if (damageValues && c.damageValues) damageValues->CopyTo(*c.damageValues);
  // Comes last so that it works on the copied values and not on the reset ones.
  c.OnCombatModeChanged();
}

// --- vitals ---------------------------------------------------------------------------------

void CreatureObj::SetHealth(float value) {
  // Changes of at most 0.5 are stored without a report, which keeps slow refills from sending a
  // message each tick. The report goes out before the assignment, so during the call health still
  // holds the old value while the new one is passed along.
  if (std::fabs(health - value) > 0.5f)
    if (GameCtrl* control = GetGameCtrl()) control->OnCreatureHealthChanged(this, value);
  health = value;
}

void CreatureObj::AddHealth(float amount) {
  // No upper limit is applied here. Reaching 0 or less kills the creature without a killer;
  // receiver -2 means "the killer", so GiveKillExperience then finds nobody to reward.
  SetHealth(health + amount);
  if (health <= 0.0f) Kill(nullptr, -2);
}

void CreatureObj::AddMana(float amount) {
  mana += amount;
  if (mana <= 0.0f) mana = 0.0f;
}

// A player on a dedicated server passes for any amount, because the server does not keep that
// player's mana.
bool CreatureObj::HasMana(float amount) { return IsServerPlayer() || amount <= mana; }

void CreatureObj::SubtractMana(float amount) {
  // The owning client keeps a player's mana; the server only tells it.
  if (IsServerPlayer()) {
    // The control is not tested again: IsServerPlayer is true only when there is one.
    GetGameCtrl()->OnCreatureValueChanged(this, amount);
    return;
  }
  mana -= amount;
}

bool CreatureObj::IsServerPlayer() const {
  if (!IsPlayer()) return false;
  GameCtrl* control = GetGameCtrl();
  return control && control->IsDedicatedServer();
}

// On the server a fixed constant takes the place of the mana that only the owning client knows.
float CreatureObj::GetEffectiveMana() { return IsServerPlayer() ? kServerPlayerMana : mana; }

// With stacking, a running refill keeps its pace and the new one is added to it. With 10 left at 5
// per second, another 20 over 4 seconds gives 10 per second and 30 left, which lasts 3 seconds.
// The duration must be above 0, as it is divided by; ApplyItemRefills sees to that for items.
void CreatureObj::RefillHealth(float amount, float seconds, bool stack) {
  if (stack && healthRefillLeft > 0.0f && healthRefillRate > 0.0f) {
    healthRefillRate += amount / seconds;
    healthRefillLeft += amount;
  } else {
    AddToRefill(healthRefillRate, healthRefillLeft, amount, seconds);
  }
}

void CreatureObj::AddToRefill(float& rate, float& left, float amount, float seconds) {
  if (left > 0.0f && rate > 0.0f)
    rate = amount / (left / rate + seconds);
  else
    rate = amount / seconds;
  left += amount;
}

void CreatureObj::RefillMana(float amount, float seconds) { AddToRefill(manaRefillRate, manaRefillLeft, amount, seconds); }

// Fills up to the whole part of the maximum and never lowers: with a maximum of 80.7, mana of 60
// becomes 80 and mana of 80.5 stays.
void CreatureObj::RefillManaToLevel() {
  const float full = std::trunc(GetMaxMana(1));
  if (mana < full) mana = full;
}

void CreatureObj::RefillHealthFull() {
  // Same rule as for mana, but the value goes through SetHealth so that the game control is told.
  const float full = std::trunc(GetMaxHealth(1));
  if (health < full) SetHealth(full);
}

// --- using items ----------------------------------------------------------------------------

void CreatureObj::ApplyItemRefills(const ItemBase* item) {
  if (!item) return;
  // A refill without a positive duration comes at once: a rate of amount / 0 is no number.
  auto health = [this](float amount, float seconds) {
    if (seconds > 0.0f)
      RefillHealth(amount, seconds, false);
    else
      AddHealth(amount);
  };
  auto manaRefill = [this](float amount, float seconds) {
    if (seconds > 0.0f)
      RefillMana(amount, seconds);
    else
      AddMana(amount);
  };
  for (int i = 0; i < item->GetAbilityCount(); ++i) {
    const ItemAbility* a = item->GetAbility(i);
    if (!a) continue;
    // Keys 7 and 8 hold a fixed amount in subKey, keys 32 and 33 a share of the maximum in value2;
    // the duration is in value for all four. With key 32, value2 0.25, value 5 and a maximum
    // health of 200, the creature gets 50 health over 5 seconds.
    switch (a->key) {
      case 7: health(float(a->subKey), a->value); break;
      case 8: manaRefill(float(a->subKey), a->value); break;
      case 32: health(GetMaxHealth(1) * a->value2, a->value); break;
      case 33: manaRefill(GetMaxMana(1) * a->value2, a->value); break;
      default: break;
    }
  }
}

// Only items whose single ability is a health or mana refill can be refused; any other item counts
// as needed. Without a game control the display factor is 1.
bool CreatureObj::NeedsRefill(const ItemBase* item) {
  if (!item) return false;
  GameCtrl* control = GetGameCtrl();
  const double f = control ? control->gameConstants.attributeDisplayFactor : 1.0;
  // Compares the numbers as the player sees them. With factor 1, health 99.7 of 100 rounds to 100
  // on both sides, so a potion is not spent on a difference that is not displayed.
  auto shown = [f](float value) { return std::round(double(value) * f); };
  if (item->IsSingleAttribute7Or32()) return shown(health) != shown(GetMaxHealth(1));
  if (item->IsSingleAttribute8Or33()) return shown(GetEffectiveMana()) != shown(GetMaxMana(1));
  return true;
}

// The order matters: the script may veto, then the need is checked, then the refills are applied,
// and only then is a use spent. A refused use therefore costs nothing.
void CreatureObj::UseItem(Inventory* inventory, int position) {
  if (!inventory || position < 0 || position >= inventory->GetCount()) return;
  ItemBase* item = inventory->GetItem(position);
  // Zero uses means used up. A negative count is never lowered further down and never reaches the
  // removal, so such an item can be used without limit.
  if (!item || item->uses == 0) return;
  GameCtrl* control = GetGameCtrl();
  if (!item->onItemUse.IsEmpty() && world) {
    if (control) {
      control->itemUseAllowed = 1;
      const WorldElem* owner = inventory->GetOwner();
      control->itemUseOwnerId = owner ? owner->objectId : -1;
    }
    // The script may forbid the use or take the item away; it is used only while it is
    // still in its place.
    SmartPtr<ItemBase> held(item);
    world->CallScript(item->onItemUse.CStr(), this, 1, 1, "onItemUse", 1, 255);
    if (control && !control->itemUseAllowed) return;
    if (!held || position >= inventory->GetCount() || inventory->GetItem(position) != item) return;
  }
  if (!NeedsRefill(item)) {
    if (control) control->ShowObjectMessage(1.0f, u"DB:DoNotNeedPotion");
    return;
  }
  ApplyItemRefills(item);
  // A player's book text opens with the game's book window; the item keeps its text for it.
  if (item->uses > 0) --item->uses;
  if (!item->useSound.IsEmpty()) PlaySoundAtCreature(item->useSound.CStr());
  // The sound was started before this point because removing the item may end it, and item must
  // not be touched after that.
  if (item->uses != 0 || !item->destroyAfterUse) return;
  if (item->count < 2) {
    inventory->RemoveItem(position, -1, true);
    if (WorldElem* owner = inventory->GetOwner()) owner->OnInventoryChanged();
  } else {
    // The next piece of the stack takes over with a single use: count 3 with its last use spent
    // becomes count 2 with uses 1.
    --item->count;
    item->uses = 1;
  }
}

void CreatureObj::NotifyNoMana() {
  if (!IsPlayer()) return;
  if (GameCtrl* control = GetGameCtrl()) control->ShowNoManaMessage();
}

// --- experience and levels ------------------------------------------------------------------

void CreatureObj::AddExperience(float amount, int flag) {
  // A creature with a receiver passes everything on and gains nothing itself.
  if (WorldElem* receiver = experienceReceiver.Get()) {
    receiver->AddExperience(amount, flag);
    return;
  }
  if (!dead) experience += amount;
  GameCtrl* control = GetGameCtrl();
  if (IsServerPlayer()) {
    // The owning client gains it (and its levels) itself.
    control->OnExperienceGained(this, amount);
    return;
  }
  // levelReached is the highest level so far, and levels are only ever raised here. Going from 3
  // to 5 adds 2 to levelGains, calls OnLevelGain once with 2 and, for a player, reports levels 4
  // and 5 separately.
  const int reached = LevelForExperience(this, experience);
  if (reached <= levelReached) return;
  const int previous = levelReached;
  levelGains += reached - previous;
  levelReached = reached;
  level = reached;
  OnLevelGain(reached - previous);
  if (IsPlayer() && control)
    for (int l = previous + 1; l <= reached; ++l) control->OnHeroLevelUp(l);
}

// Sets the level silently: unlike AddExperience it leaves levelGains alone and calls no level-up
// handler.
void CreatureObj::SetExperience(float value) {
  experience = value;
  level = levelReached = LevelForExperience(this, value);
}

// Entry n - 1 of the table is the threshold of level n, so level 3 reads entry 2. Levels from the
// table's count upwards, and all levels above 0 when there is no table, give kNoLevelExperience.
float CreatureObj::GetExperienceForLevel(int forLevel) {
  if (forLevel < 1) return 0.0f;
  const ExperienceTable* table = g_GameCtrl ? &g_GameCtrl->GetExperienceTable() : nullptr;
  const int count = table ? table->GetLevelCount() : 0;
  if (forLevel >= count) return kNoLevelExperience;
  return *table->levels.GetAt(forLevel - 1);
}

// The level is not stored as given but derived again from the experience chosen for it, so that
// the two agree with the table. Like SetExperience this triggers no level-up handling.
void CreatureObj::SetCharacterLevel(int newLevel) {
  const ExperienceTable* table = TableOf(this);
  const int count = table ? table->GetLevelCount() : 0;
  if (count == 0) {
    // No experience table to derive a level from: the level as given.
    experience = 0.0f;
    level = levelReached = std::max(newLevel, 1);
    return;
  }
  if (newLevel <= 0)
    experience = 0.0f;
  else if (newLevel >= count)
    experience = kNoLevelExperience;
  else
    experience = *table->levels.GetAt(newLevel - 1);
  level = levelReached = LevelForExperience(this, experience);
}

// Adds just the experience missing to the next threshold. It goes through AddExperience so that
// level gains are counted and reported as in play. At level 4 the threshold is entry 4, the one
// for level 5.
void CreatureObj::RaiseToNextLevel() {
  const ExperienceTable* table = TableOf(this);
  const int count = table ? table->GetLevelCount() : 0;
  float threshold;
  if (level < 0)
    threshold = 0.0f;
  else if (level + 1 < count)
    threshold = *table->levels.GetAt(level);
  else
    threshold = kNoLevelExperience;
  AddExperience(threshold - experience, 0);
}

// --- combat mode and speeds -----------------------------------------------------------------

void CreatureObj::SetCombatMode(int mode) {
  // Setting the same mode again must not end the running weapon trails or flag a change.
  if (mode == combatMode) return;
  combatMode = mode;
  combatModeChanged = true;
  // Drawing or sheathing the weapon ends its trails.
  traceEffects.EndAll();
  OnCombatModeChanged();
}

// Slowing and the influence factor multiply: slowFactor 0.25 with an influence factor of 1.2 gives
// 0.9. A player is then scaled by the game constant, and all others except those of party 1 by the
// difficulty. In an interactive scene none of this applies.
float CreatureObj::GetSpeedFactor() {
  if (InInteractiveScene(this)) return 1.0f;
  float factor = (1.0f - slowFactor) * influenceFactors[0];
  if (IsPlayer()) {
    if (const GameCtrl* control = GetGameCtrl()) factor *= control->gameConstants.mainCharMovementSpeed;
  } else if (party != 1) {
    factor *= g_DifficultySettings.monsterMoveSpd;
  }
  return factor;
}

float CreatureObj::GetActionSpeedFactor() { return InInteractiveScene(this) ? 1.0f : 1.0f - slowFactor; }

namespace {

// The speed of one way of moving by the combat mode: the slow walk, the speed out of combat
// (the combat speed for a player in an interactive scene) or the speed in combat; scaled by
// the creature's speed factor.
float MoveSpeedByMode(CreatureObj& creature, float outOfCombat, float inCombat) {
  // Mode -2 ignores both speeds passed in and uses the slow walk for every direction; any mode
  // other than -2 and -1 counts as combat.
  float speed;
  if (creature.combatMode == -2)
    speed = creature.spdMoveSlowWalk;
  else if (creature.combatMode == -1)
    speed = creature.IsPlayer() && InInteractiveScene(&creature) ? creature.spdMoveCombat : outOfCombat;
  else
    speed = inCombat;
  return speed * creature.GetSpeedFactor();
}

}  // namespace

float CreatureObj::GetMoveSpd() { return MoveSpeedByMode(*this, moveSpeed, spdMoveCombat); }

float CreatureObj::GetMoveSpdBack() { return MoveSpeedByMode(*this, spdMoveBack, spdMoveBackCombat); }

float CreatureObj::GetMoveSpdSide() { return MoveSpeedByMode(*this, spdMoveSide, spdMoveSideCombat); }

// The reachable speeds form an ellipse around the creature, with the forward or backward speed
// along its facing and the side speed across it. The direction may have any length; a zero
// direction gives speed 0.
float CreatureObj::GetMoveSpeedInDirection(Vec2 direction, float dt) {
  const float length = Length(direction);
  if (!(length > 0.0f)) return 0.0f;
  const Vec2 u = direction / length;
  const float f = GetAngle();
  // The cosine between facing and direction; its sign picks the forward or the backward half of
  // the ellipse.
  const float c = u.y * std::sin(f) + u.x * std::cos(f);
  const float forward = c > 0.0f ? GetMoveSpd() : GetMoveSpdBack();
  const float side = GetMoveSpdSide();
  const float f2 = forward * forward, s2 = side * side;
  // The denominator is 0 only where the numerator is 0 as well (no speed at all there).
  const float denominator = (s2 - f2) * c * c + f2;
  // With 100 forward, 50 sideways and a direction at 45 degrees, c * c is 0.5 and the denominator
  // 6250, so the speed is the root of 4000, about 63. At c = 1 the formula gives the forward
  // speed, at c = 0 the side speed.
  const float wanted = denominator > 0.0f ? std::sqrt(s2 * f2 / denominator) : 0.0f;
  const float current = std::max(0.0f, Dot(velocity, u));
  if (!(dt > 0.0f)) return current;
  // Only speeding up is limited; slowing down takes effect at once. Moving at 20 with maxAccel 100
  // and dt 0.1, a wanted speed of 60 yields 30 in this step.
  if (maxAccel > 0.0f && wanted - current > maxAccel * dt) return current + maxAccel * dt;
  return wanted;
}

bool CreatureObj::IsInDialog() {
  GameCtrl* control = GetGameCtrl();
  return control && control->IsDialogueOpen(this);
}

// --- element operations ---------------------------------------------------------------------

bool CreatureObj::IsAIControlled() {
  if (!IsPlayer()) return true;
  // A player without a controller is not under AI control, but one whose controller is disabled
  // is. With a controller of kind 3 it depends on whether a dialogue is open.
  if (!controller) return false;
  if (controller->IsDisabled()) return true;
  if (controller->GetKind() == 3) {
    GameCtrl* control = GetGameCtrl();
    return control && control->IsDialogueOpen(this);
  }
  return false;
}

int32_t CreatureObj::GetParty() {
  // Most creatures carry no influence: their own party, without the influence record.
  if (influences.GetCount() == 0) return party;
  CreatureInfluenceData converted;
  // A party-converting influence hides the creature's own party for as long as it lasts; the party
  // field itself stays unchanged.
  if (IsInfluenced(kInfluencePartyConvert, &converted, false)) return converted.value;
  return party;
}

// A strategy with a list of enemy parties replaces the general rule. With askBack the other side's
// view counts too, and it is asked with askBack off, since otherwise the two would ask each other
// without end.
bool CreatureObj::IsHostileTo(WorldElemBase* other, bool askBack) {
  if (!currentStrategy || currentStrategy->EnemyParties.GetCount() == 0) return WorldElem::IsHostileTo(other, askBack);
  WorldElem* o = other ? other->AsWorldElem() : nullptr;
  if (!o) return true;
  const int32_t otherParty = o->GetParty();
  const DynaMem<int, 4, 1>& enemies = currentStrategy->EnemyParties;
  for (int i = 0; i < enemies.GetCount(); ++i)
    if (const int* p = enemies.GetAt(i); p && *p == otherParty) return true;
  return askBack && o->IsHostileTo(this, false);
}

// Sets all stored angles together so that no turn is left to make. The local ones hold the wrapped
// value, the absolute ones add the parent's angle.
void CreatureObj::SetFacing(float value) {
  const float wrapped = WrapAngle(value);
  baseAngle = facing = turnAngle = wrapped;
  float absolute = wrapped;
  if (const WorldElemBase* p = parent.Get()) absolute += p->GetAngle();
  absoluteFacing = cachedAngle = absolute;
}

void CreatureObj::AddPush(float px, float py) {
  if (frozen) return;
  WorldElem::AddPush(px, py);
}

bool CreatureObj::IsLootable() {
  return dead && !IsPlayer() && GetInventory() && GetInventory()->GetCount() >= 1;
}

float CreatureObj::GetCachedAngle() {
  GameCtrl* control = GetGameCtrl();
  // Outside multiplayer an AI creature answers with the stored angle, which may be older than its
  // current one; in all other cases the value is refreshed first.
  if (IsAIControlled() && !(control && control->IsMultiplayer())) return cachedAngle;
  cachedAngle = GetAngle();
  return cachedAngle;
}

// The front offset is taken off here and added again in GetAngle, so the two must change together:
// with angleFront 0.5, setting 2.0 passes on 1.5, and reading adds the 0.5 back.
void CreatureObj::SetAngle(float value) { WorldElem::SetAngle(value - angleFront); }

float CreatureObj::GetAngle() const { return WorldElem::GetAngle() + angleFront; }

bool CreatureObj::CanBeInterrupted() {
  if (aiActions.GetCount() == 0 || aiActions.IsFixed()) return true;
  const KI_ActionData* newest = GetCurrentAIActionRecord();
  return !newest || newest->code != 17;
}

bool CreatureObj::GetStrategyFlag(int flag) {
  (void)flag;
  return currentStrategy && currentStrategy->MoveIfOpposingTarget;
}

void CreatureObj::PlayHitSound(const char* soundName) {
  if (!world) return;
  const double now = GetGameTime();
  // One limit of 0.2 seconds covers both sounds below, so many hits at the same moment are heard
  // as one.
  if (now - lastHitSoundTime < 0.2) return;
  lastHitSoundTime = now;
  const Vec2 p = GetPos();
  if (soundName && *soundName) world->QueueSoundEvent(soundName, -1, this, p.x, p.y, true);
  const String& hit = creatureSounds[kSndHit];
  if (!hit.IsEmpty()) world->QueueSoundEvent(hit, -1, this, p.x, p.y, true);
}

// The caller owns the returned object and has to delete it. The scaling by the attack is done on a
// clone, so the creature's own damage values stay as they are for the next attack.
DamageValues* CreatureObj::CreateDamage(const ActionAttack* attack) {
  // Runs before the cloning, so that whatever it changes in the creature's damage values is part
  // of the copy.
  BeforeCreateDamage(attack);
  std::unique_ptr<DamageValues> damage;
  CloneInto(damage, damageValues);
  if (damage && attack) ScaleByAttack(*damage, *attack);
  return damage.release();
}

float CreatureObj::ApplyDifficultyDamageScale(float value) {
  const int32_t p = GetParty();
  // Only parties 0, -1 and those from 100 upwards are scaled. The party comes from GetParty, so a
  // converted creature follows its temporary party.
  if (!world || !(p == 0 || p == -1 || p >= 100)) return value;
  // A factor and then a fixed addition: value 10 with 1.5 and 2 gives 17.
  return value * world->monsterDamage[0] + world->monsterDamage[1];
}

// --- parties, enemies, death ----------------------------------------------------------------

namespace {

// Files every creature of the world's grid by its side (see WorldCtrl::CreatureSides).
void BuildCreatureSides(WorldCtrl& world, WorldCtrl::CreatureSides& index) {
  // The sides themselves are kept while their member lists are emptied, so that a rebuild can
  // reuse their storage.
  for (WorldCtrl::CreatureSides::Side& side : index.sides) side.members.clear();
  index.influenced.clear();
  for (int j = 0; j < world.cellsDown; ++j)
    for (int i = 0; i < world.cellsAcross; ++i) {
      VSD_GridCell* cell = world.GetGridCell(i, j);
      if (!cell) continue;
      for (int k = 0; k < cell->elements.GetCount(); ++k) {
        WorldElemGridBase* entry = cell->elements.GetAt(k);
        if (!entry || entry->elementType != kElemCreature) continue;
        CreatureObj* creature = entry->AsCreature();
        if (!creature) continue;
        // An influence may change the party for a time, so these creatures cannot be judged by a
        // shared side and are asked one by one.
        if (creature->influences.GetCount() != 0) {
          index.influenced.push_back(creature);
          continue;
        }
        // The grouping counts on members of the same party and strategy getting the same answer
        // about hostility. If IsHostileTo comes to depend on anything else, it has to be compared
        // here too.
        auto same = [&](const WorldCtrl::CreatureSides::Side& side) {
          return side.party == creature->party && side.strategy == creature->currentStrategy;
        };
        auto found = std::find_if(index.sides.begin(), index.sides.end(), same);
        if (found == index.sides.end()) {
          index.sides.push_back({creature->party, creature->currentStrategy, {}});
          // Adding a side may move the vector's storage, so the iterator is taken anew.
          found = index.sides.end() - 1;
        }
        found->members.push_back(creature);
      }
    }
  // Sides left without members go, so that a search asks only about sides present.
  std::erase_if(index.sides, [](const WorldCtrl::CreatureSides::Side& side) { return side.members.empty(); });
}

}  // namespace

// Returns the object id of the nearest living enemy in reach and in sight, or -1. A negative
// radiusBack means the same reach all round. Distances run to the edge of the other creature, its
// size being taken off the distance between the centres.
int CreatureObj::GetNearestEnemy(float radius, float radiusBack, bool seenFromCreature) {
  if (!world) return -1;
  ++InputCtrl::enemySearchCount;
  float best = 2.0f * radius;
  int bestId = -1;
  const Vec2 own = GetPos();
  const float backRadius = radiusBack < 0.0f ? radius : radiusBack;
  // Enough whole cells to cover the larger radius: with cells of 100 units, a radius of 250 would
  // need 3 cells on each side.
  const int margin = int(std::ceil(std::max(radius, radiusBack) / float(WorldCtrl::kGridCellSize)));
  int cx = cellX, cy = cellY;
  // Without a valid cell of its own, the creature's cell is worked out from its position.
  if (cx < 0 || cy < 0) {
    cx = int(std::floor(own.x / float(WorldCtrl::kGridCellSize)));
    cy = int(std::floor(own.y / float(WorldCtrl::kGridCellSize)));
  }
  const int x0 = std::max(cx - margin, 0), y0 = std::max(cy - margin, 0);
  const int x1 = std::min(cx + margin, world->cellsAcross - 1), y1 = std::min(cy + margin, world->cellsDown - 1);
  const float a = GetAngle();
  const Vec2 ahead{std::cos(a), std::sin(a)};
  // The slight surplus allows for rounding, so this early test cannot drop a candidate that the
  // exact reach test further down would accept.
  const float farthest = std::max(radius, backRadius) * 1.001f;

  // Only the creatures of hostile sides are looked at: a crowd of friends costs one question.
  WorldCtrl::CreatureSides& index = world->creatureSides;
  const double now = world->GetGameTime();
  // The lists are shared by all searches of the world at the same game time and rebuilt when time
  // has moved on or a side change was noted. They hold plain pointers, so a change that is not
  // noted could leave a deleted creature in them.
  if (!index.built || index.changes != sideChanges || index.time != now) {
    BuildCreatureSides(*world, index);
    index.built = true;
    index.changes = sideChanges;
    index.time = now;
  }
  // The candidates in reach, in the order of a walk over the cells' lists (cell columns, then
  // rows, then list slots), which decides between enemies at the same distance.
  struct Candidate {
    int cellX, cellY, slot;
    CreatureObj* creature;
    float distance, centres;
    Vec2 to;
  };
  // One list for every search (a search never runs inside another): no allocation per call.
  static thread_local std::vector<Candidate> candidates;
  candidates.clear();
  auto consider = [&](CreatureObj* other) {
    // A negative list index marks a creature that is in no cell list at present.
    if (other == this || other->cellListIndex < 0) return;
    if (other->cellX < x0 || other->cellX > x1 || other->cellY < y0 || other->cellY > y1) return;
    if (other->IsDead() || other->IsInactive()) return;
    const Vec2 to = other->GetPos() - own;
    const float centres = Length(to);
    const float distance = std::max(0.0f, centres - other->size);
    // Beyond both radii the creature is out of reach whichever way it stands.
    if (distance > farthest) return;
    candidates.push_back({other->cellX, other->cellY, other->cellListIndex, other, distance, centres, to});
  };
  for (const WorldCtrl::CreatureSides::Side& side : index.sides) {
    // One member other than the searcher speaks for the whole side. A side made up of the searcher
    // alone has no sample and is skipped.
    CreatureObj* sample = nullptr;
    for (CreatureObj* member : side.members)
      if (member != this) {
        sample = member;
        break;
      }
    if (!sample || !IsHostileTo(sample, true)) continue;
    for (CreatureObj* member : side.members) consider(member);
  }
  for (CreatureObj* other : index.influenced)
    if (other != this && IsHostileTo(other, true)) consider(other);
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& l, const Candidate& r) {
    if (l.cellX != r.cellX) return l.cellX < r.cellX;
    if (l.cellY != r.cellY) return l.cellY < r.cellY;
    return l.slot < r.slot;
  });
  for (const Candidate& c : candidates) {
    // The strict comparison lets the first candidate in the sorted order win a tie. It also means
    // that the sight test is asked only for a creature that would become the new best.
    if (!(c.distance < best)) continue;
    float w = 0.0f;
    // The angle off the facing as a share of a half turn: 0 straight ahead, 0.5 to the side, 1
    // behind. The clamp keeps rounding from pushing the cosine out of the range of acos.
    if (c.centres > 0.0f) w = std::acos(std::clamp(Dot(ahead, c.to / c.centres), -1.0f, 1.0f)) / 3.14159265f;
    // The reach slides evenly from radius in front to backRadius behind: with 200 and 100, an
    // enemy directly to the side is in reach up to 150.
    if (c.distance > (1.0f - w) * radius + w * backRadius) continue;
    const int seen = seenFromCreature ? world->CanSee(this, c.creature) : world->CanSee(c.creature, this);
    if (!seen) continue;
    best = c.distance;
    bestId = c.creature->objectId;
  }
  return bestId;
}

void CreatureObj::Kill(WorldElem* killer, int receiverId) {
  GameCtrl* control = GetGameCtrl();
  // The client owns a player's death.
  if (IsServerPlayer()) return;
  if (control) control->OnObjectEvent(this, killer ? killer->objectId : -1, receiverId);
  {
    WorldElem* killerOwner = killer ? killer->GetOwnerCreature() : nullptr;
    // Elements of these three types report 0 and not their MyRnd. A missing killer is sent as -1
    // in both of its fields.
    auto rnd = [](const WorldElem* e) {
      const int t = e->elementType;
      return t == kElemWall || t == kElemEffect || t == kElemNone ? 0 : e->MyRnd;
    };
    const int32_t payload[4] = {objectId, rnd(this), killerOwner ? killerOwner->objectId : -1,
                                killerOwner ? rnd(killerOwner) : -1};
    const WorldEvent event(WorldEvent::kKill, payload, int32_t(sizeof payload));
    // Without a game control (tools, tests) the world queues it itself.
    if (control)
      control->AddNetEvent(event);
    else if (world)
      world->AddEvent(event);
  }
  const float perHealth = EvaluateFor(this, expDamage);
  const float base = EvaluateFor(this, expKill);
  // The reward counts the health left at this moment plus the base value. At 0.5 per health point,
  // 40 health left and a base of 20, that is 40.
  GiveKillExperience(receiverId, health * perHealth + base, killer);
  if (!killer) return;
  WorldElem* killerOwner = killer->GetOwnerCreature();
  WorldElem* victimOwner = GetOwnerCreature();
  // From here on only the log line is concerned: it is written when the killer is itself a
  // creature, its owner is a player, and that owner is hostile to the victim's owner.
  if (!killerOwner->IsHostileTo(victimOwner, false)) return;
  if (!world || killer->elementType != kElemCreature || !killerOwner->IsPlayer()) return;
  // The line shows the worth of the full maximum health, not just the part paid out above: 0.5 per
  // point, 100 maximum health and a base of 20 show 70. Below 1 the experience is left out of the
  // line.
  const double x = std::round(double(perHealth) * double(GetMaxHealth(1)) + double(base));
  const wString killed = GetGuiText("logmsg", "killed");
  const wString shown = GetDisplayName();
  wString line;
  if (x < 1.0)
    line = FormatCreatureLine(u"|Cada68d%s |C8cd995%s", killed.CStr(), shown.CStr());
  else
    line = FormatCreatureLine(u"|Cada68d%s |C8cd995%s |Cd6d585(%i %s)", killed.CStr(), shown.CStr(), int(x),
                      GetGuiText("logmsg", "exp").CStr());
  world->AddLogMessage(line, 4.0f, false);
}

void CreatureObj::GiveKillExperience(int receiverId, float amount, WorldElem* killer) {
  if (!(amount > 0.0f)) return;
  GameCtrl* control = GetGameCtrl();
  // In multiplayer no experience is given on this path.
  if (control && control->IsMultiplayer()) return;
  WorldElem* receiver = nullptr;
  // Receiver -2 stands for the killer, and ids from 0 upwards are looked up in the world; any
  // other number gives nobody the experience.
  if (receiverId == -2)
    receiver = killer;
  else if (receiverId >= 0 && world)
    receiver = world->GetObjSafe(receiverId, nullptr, true);
  if (!receiver) return;
  // No reward between friends: at least one of the two owners has to be hostile to the other.
  if (killer && !GetOwnerCreature()->IsHostileTo(killer->GetOwnerCreature(), true)) return;
  if (immortal) return;
  WorldElem* gainer = receiver->GetOwnerCreature();
  // The experience goes to the receiver's owner, so a summoned creature earns for its summoner,
  // and the level difference is measured against that owner as well.
  const float factor = control ? control->GetDeltaLevelXPFactor(level, gainer->GetLevel()) : 1.0f;
  gainer->AddExperience(amount * factor, creator ? 0 : 1);
}

// Drops the entries whose creature is gone or that hold something other than a creature. The list
// is fixed during the walk because entries are deleted inside it, and the index is not stepped
// back after a deletion.
void CreatureObj::GetSummonedCreatures() {
  summoned.Fix();
  for (int n = 0; n < summoned.GetCount(); ++n) {
    const SmartPtr<WorldElem>* entry = summoned.GetAt(n);
    if (!entry) continue;
    // The cast gives null for an emptied pointer too, so one test covers both cases.
    if (!dynamic_cast<CreatureObj*>(entry->Get())) summoned.Delete(summoned.GetIdAt(n));
  }
  summoned.Unfix();
}

bool CreatureObj::CanSummonMore() {
  // Ended creatures are dropped first so that they do not use up the limit. The limit holds for
  // players only: with 5 allowed, a player with 4 may summon one more and a player with 5 may not.
  GetSummonedCreatures();
  if (!IsPlayer()) return true;
  const GameCtrl* control = GetGameCtrl();
  const int most = control ? control->gameConstants.maxSummonedMonsters : 5;
  return summoned.GetCount() + 1 <= most;
}

// Returns how many creatures the summoner has with this one included, or 0 without a summoner. The
// limit is not checked here; CanSummonMore answers that beforehand.
int CreatureObj::SetSummonedBy(CreatureObj* summoner) {
  if (!summoner) return 0;
  summoner->GetSummonedCreatures();
  const int slot = summoner->summoned.Add();
  if (SmartPtr<WorldElem>* entry = summoner->summoned.GetSlot(slot)) *entry = this;
  return summoner->summoned.GetCount();
}

bool CreatureObj::IsNetworkClientPlayer() {
  GameCtrl* control = GetGameCtrl();
  return control && control->IsMultiplayer() && !control->IsDedicatedServer() && IsPlayer();
}

void CreatureObj::RememberAttackId(int32_t id) {
  // The oldest id falls out at the front and the newest is at the end: 4, 5, 6 followed by 7
  // becomes 5, 6, 7.
  lastAttackIds[0] = lastAttackIds[1];
  lastAttackIds[1] = lastAttackIds[2];
  lastAttackIds[2] = id;
}

// The limits are shares of the cycle's duration and both are exclusive: for a cycle lasting 2
// seconds, 0.25 to 0.5 holds between 0.5 and 1 second. Without a cycle the answer is false, and a
// cycle without keys has length 0, so no time fits there either.
bool CreatureObj::IsActionCycleBetween(float from, float to) const {
  const AniCycle* cycle = actionState.actionCycle;
  if (!cycle) return false;
  const float length = cycle->keys ? cycle->keys->GetDuration() : 0.0f;
  const float t = actionState.actionTime;
  return t > from * length && t < to * length;
}
