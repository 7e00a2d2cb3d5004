// A creature's one running action: an action entry of the actions table, blocking, drawing or
// sheathing the weapon, a cycle played by a script, or none; with the dodge and the jump,
// which are movements held by forced actions.

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/gfx/RVM_Gfx.h"
#include "game/control/GameCtrl.h"
#include "game/data/ActionEntry.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

bool CreatureObj::playerActionChanged = false;

namespace {

// Cycle types (rows of the cycle set) the actions play.
constexpr int kCycleIdle = 0;
constexpr int kCycleDrawWeapon = 141;
constexpr int kCycleBlock = 143;
constexpr int kCycleJumpFirst = 144;   // forward, back, left, right
constexpr int kCycleDodgeFirst = 149;  // left, right, forward, back
// Forced-action codes: the lock of an action entry and of the weapon draw, the dodge and jump
// hold, and the hold of a scripted cycle.
constexpr int kForcedActionLock = 5;
constexpr int kForcedDodgeJump = 15;
constexpr int kForcedScriptedCycle = 1000;
// Forced-action flags: bit 0 holds the movement, bit 1 the action.
constexpr int kHoldAction = 2;
constexpr int kHoldMovementAndAction = 3;
// A repeat of the last action entry within this time skips into it by the combo value.
constexpr double kComboWindow = 0.3;

// A divisor of a duration that is never 0 or so small that the duration becomes endless.
float SpeedDivisor(float speed) {
  return speed >= 0.0f ? std::max(speed, CreatureObj::kMinSpeedDivisor) : std::min(speed, -CreatureObj::kMinSpeedDivisor);
}

// The creature's cycle set: its type's own copy, else the one its channels play from.
const AniCycleSet* CycleSetOf(const CreatureObj& creature) {
  if (creature.typeData && creature.typeData->cycleSet) return creature.typeData->cycleSet.get();
  return creature.fadeChannels[0].GetCycleSet();
}

// The seconds one pass of a row of the set takes at its own speed; 0 without keys.
float RowDuration(const AniCycleSet* set, int row) {
  if (!set || row < 0 || row >= AniCycleSet::kCycleCount) return 0.0f;
  const AniCycle& cycle = set->cycles[row];
  if (!AC_FadeProperties::IsLoaded(&cycle)) return 0.0f;
  return (cycle.keys->end - cycle.keys->start) / SpeedDivisor(cycle.keys->speed);
}

// The facing of a root object's rotation, wrapped into [0, 2 pi).
float RootHeading(const RVM_3dObject& root) {
  const RVM_Quaternion q = root.parent ? root.GetWorldRotation() : root.GetCurrentRotation();
  constexpr float kTwoPi = 6.2831855f;
  float a = std::fmod(-2.0f * std::atan2(q.z, q.w), kTwoPi);
  if (a < 0.0f) a += kTwoPi;
  return a;
}

}  // namespace

bool CreatureObj::IsNetworkClientPlayer() const {
  GameCtrl* game = world ? world->gameCtrl : nullptr;
  return playerCharacter && game && game->IsMultiplayer() && !game->IsDedicatedServer();
}

bool CreatureObj::MeasureCycleRootMotion(RVM_AniCycle& cycle, int root, float length, float offset[2],
                                         float& turn) {
  offset[0] = offset[1] = 0.0f;
  turn = 0.0f;
  if (root < 0 || root >= cycle.helperEntryCount) return false;
  const RVM_3dObject& dummy = cycle.helperEntries[root];
  cycle.Animate(length * 0.999f);
  const Vec3 end = dummy.GetCurrentPosition();
  const float endHeading = RootHeading(dummy);
  cycle.Animate(0.0);
  const Vec3 start = dummy.GetCurrentPosition();
  const float startHeading = RootHeading(dummy);
  offset[0] = end.x - start.x;
  offset[1] = end.y - start.y;
  turn = startHeading - endHeading;
  if (turn > 3.1415925f) turn -= 6.2831855f;
  if (turn < -3.1415925f) turn += 6.2831855f;
  return true;
}

// The part every new action shares: the old serial's sounds end, the action's fields take
// the new values and the hits of the old action are forgotten.
static void BeginAction(CreatureObj& c, int type, const char* name, WorldElem* target, float speed) {
  CreatureActionState& a = c.actionState;
  a.actionCode = type;
  a.actionSpeed = speed;
  a.actionName = name ? name : "";
  a.target.Set(target);
  a.actionTime = 0.0f;
  a.actionEntry = nullptr;
  c.actionEndPhase = false;
  c.ClearActionHits();
  if (type != -1) ++c.soundGroup;
}

// The local half of the weapon draw: the draw cycle (played backwards to sheathe) on the
// overlay, idle for a creature without a weapon, and the body stops.
static void PlayDrawCycle(CreatureObj& c) {
  const bool sheathe = !c.weaponSheathed;
  if (c.GetWeaponClass() > 0) c.SetAniCycle(kCycleDrawWeapon, 1, sheathe, true);
  else c.SetAniCycle(kCycleIdle, 1, false, true);
  c.weaponSheathed = sheathe;
  c.SetMovementCode(-1);
}

int CreatureObj::DoAction(int type, const char* name, WorldElem* target, int prior, float speed) {
  CreatureActionState& a = actionState;
  if (prior < a.forcedMax2) return 0;
  if (playerCharacter && type != 6) playerActionChanged = true;
  if (type == -1 && a.actionCode == -1) return 1;
  const char* actionName = name ? name : "";
  const bool unchanged = type == a.actionCode && a.actionName == actionName && speed == a.actionSpeed;
  if (unchanged && !a.restartActionEntry) return 1;
  // The world's tied sounds of the old serial would end here (forcedMax2 > 0); the world
  // keeps no tied sounds yet.
  BeginAction(*this, type, actionName, target, speed);
  traceEffects.EndAll();

  if (IsNetworkClientPlayer()) {
    world->gameCtrl->OnCreatureSetAction(this, type, actionName, target, prior, speed);
    if (type == 6) a.lastActionEntry = world->GetActionEntry(actionName, true);
    a.restartActionEntry = false;
    return 1;
  }

  switch (type) {
    case 0:
      SetAniCycle(kCycleIdle, 1, false, false);
      break;
    case 6: {
      const ActionEntry* entry = world ? world->GetActionEntry(actionName, true) : nullptr;
      if (!entry) {
        Error("Action entry '%s' not found", actionName);
        return 0;
      }
      if (!onAction.IsEmpty()) RunOnActionScript(actionName);
      if (!HasMana(float(entry->mana))) {
        if (playerCharacter && !playerActionChanged && world && world->gameCtrl) world->gameCtrl->ShowNoManaMessage();
        DoAction(-1, nullptr, nullptr, prior, 0.0f);
        return -1;
      }
      a.actionEntry = entry;
      if (playerCharacter) playerActionChanged = true;
      const float s = SpeedDivisor(GetActionSpeedFactor());
      // The length to the strike: the cycle's attack point of the played variant, else half.
      float length = entry->duration / s;
      const AniCycleSet* set = CycleSetOf(*this);
      if (entry->anicycle >= 0 && SetAniCycle(AniCycleSet::kFirstAttack + entry->anicycle, 1, false, true)) {
        if (fadeChannels[1].GetNextCycle()) fadeChannels[1].SetLength(length);
        const int variant = fadeChannels[1].GetCurrentRow() - AniCycleSet::kFirstAttack;
        length *= set && variant >= 0 && variant < AniCycleSet::kAttackCount * AniCycleSet::kAttackVariants
                      ? set->attackPoints[variant]
                      : 0.5f;
      } else {
        length *= 0.5f;
      }
      const double now = GetGameTime();
      if (entry == a.lastActionEntry && now - a.lastActionTime < kComboWindow && entry->RepeatPoint > 0.0f)
        a.actionTime = entry->RepeatPoint * length;
      float lock = entry->FreePoint * entry->duration / s - a.actionTime;
      if (entry->FreePoint >= 1.0f) lock -= 0.01f;
      if (lock > 0.0f) {
        if (!a.followWhileAttacking && !entry->CanMove && !entry->CanRotate) {
          SetMovement(-1, 0.0f, nullptr, prior, 0.0f, nullptr, nullptr, 0.0f, 0.0f);
          AddForcedAction(kForcedActionLock, kHoldMovementAndAction, lock);
        } else {
          AddForcedAction(kForcedActionLock, kHoldAction, lock);
        }
      }
      a.lastActionTime = now;
      a.lastActionEntry = entry;
      break;
    }
    case 8:
      if (!onAction.IsEmpty() && !a.restartActionEntry) RunOnActionScript("Block");
      if (a.forcedMax1 < 1) {
        SetMovement(-1, 0.0f, nullptr, prior, 0.0f, nullptr, nullptr, 0.0f, 0.0f);
        SetAniCycle(-1, 0, false, false);
      }
      SetAniCycle(kCycleBlock, 1, false, false);
      break;
    case 17:
      PlayDrawCycle(*this);
      break;
    case -1:
      SetAniCycle(-1, 1, false, false);
      if (fadeChannels[0].GetCurrentRow() == -1) SetAniCycle(kCycleIdle, 0, false, false);
      break;
    default:
      break;
  }
  a.restartActionEntry = false;
  return 1;
}

void CreatureObj::DropAction(bool stopSounds, int reportPrior) {
  (void)stopSounds;  // the world keeps no tied sounds of an action serial yet
  CreatureActionState& a = actionState;
  if (playerCharacter) playerActionChanged = true;
  if (a.actionCode == -1) return;
  a.actionCode = -1;
  a.actionSpeed = 0.0f;
  a.actionName = "";
  a.target.Set(nullptr);
  a.actionTime = 0.0f;
  a.actionEntry = nullptr;
  actionEndPhase = false;
  ClearActionHits();
  if (IsNetworkClientPlayer()) {
    world->gameCtrl->OnCreatureSetAction(this, -1, "", nullptr, reportPrior, 0.0f);
  } else {
    SetAniCycle(-1, 1, false, false);
    if (fadeChannels[0].GetCurrentRow() == -1) SetAniCycle(kCycleIdle, 0, false, false);
  }
  a.restartActionEntry = false;
}

void CreatureObj::ClearAction() {
  actionState.forcedActions.Clear();
  RecalcForcedActionMaxima();
  DoAction(-1, nullptr, nullptr, actionState.forcedMax2, 0.0f);
  if (actionState.forcedMax1 < 1) {
    const float zero[2] = {0.0f, 0.0f};
    SetMovement(0, 0.0f, nullptr, actionState.forcedMax1, 0.0f, zero, zero, 0.0f, 0.0f);
  }
  ++soundGroup;
}

void CreatureObj::InterruptAction() {
  CreatureActionState& a = actionState;
  if (a.forcedMax2 > kForcedActionLock) {
    a.actionTime = 1e-7f;
  } else {
    a.actionTime = 0.0f;
    DropAction(true, kForcedActionLock);
    reassessNow = 1;
    restartAction = 1;
    reassessTimer = 0.0f;
  }
  ClearActionHits();
  ++soundGroup;
}

bool CreatureObj::DrawWeapon() {
  CreatureActionState& a = actionState;
  if (a.forcedMax1 > 0 || a.forcedMax2 > 0) return false;
  if (playerCharacter) playerActionChanged = true;
  if (a.actionCode != 17 || !a.actionName.IsEmpty() || a.restartActionEntry)
    BeginAction(*this, 17, "", nullptr, a.actionSpeed);
  if (IsNetworkClientPlayer()) world->gameCtrl->OnCreatureSetAction(this, 17, "", nullptr, 0, a.actionSpeed);
  else PlayDrawCycle(*this);
  a.restartActionEntry = false;
  const float hold =
      RowDuration(CycleSetOf(*this), kCycleDrawWeapon) / SpeedDivisor(1.0f - slowFactor) * 0.95f;
  if (hold > 0.0f) AddForcedAction(kForcedActionLock, kHoldMovementAndAction, hold);
  return true;
}

// The dodge and the jump: a movement of the direction's code held by a forced action for the
// part of its cycle given by the set's free point, with the onAction hook and the sound.
static bool StartDodgeOrJump(CreatureObj& c, int direction, bool dodge) {
  if (c.actionState.forcedMax1 >= 1 || c.actionState.forcedMax2 >= 1) return false;
  if (direction < 0 || direction > 3) return false;
  if (!c.onAction.IsEmpty()) c.RunOnActionScript(dodge ? "Dodge" : "Jump");
  if (!c.SetMovementCode((dodge ? 13 : 9) + direction)) return false;
  const AniCycleSet* set = CycleSetOf(c);
  const float freePoint = set ? set->freePoints[dodge ? 1 : 2] : 0.0f;
  const int row = (dodge ? kCycleDodgeFirst : kCycleJumpFirst) + direction;
  const float hold = freePoint * RowDuration(set, row) / SpeedDivisor(c.GetSpeedFactor());
  if (hold > 0.0f) c.AddForcedAction(kForcedDodgeJump, kHoldMovementAndAction, hold);
  const String* sound = nullptr;
  if (c.typeData) sound = dodge ? &c.typeData->effects.dodgeSound : &c.typeData->effects.jumpSound;
  if (sound && !sound->IsEmpty() && c.world) {
    const Vec2 p = c.GetPos();
    c.world->QueueSoundEvent(sound->CStr(), -1, &c, p.x, p.y, true);
  }
  return true;
}

bool CreatureObj::Dodge(int direction) { return StartDodgeOrJump(*this, direction, true); }

bool CreatureObj::Jump(int direction) { return StartDodgeOrJump(*this, direction, false); }

void CreatureObj::PlayAniCycle(const char* cycleName, float speed, int firstFrame, int lastFrame, int motionMode,
                               bool loop, float turn) {
  auto keys = std::make_shared<RVM_AniCycle>();
  RVM_Gfx::LoadAniCycle(g_Gfx, *keys, cycleName ? cycleName : "", float(firstFrame), float(lastFrame));
  keys->speed = speed;
  if (turn != 0.0f) keys->Rotate(Vec3{0, 0, 1}, turn);
  keys->SetDoLoop(loop ? 1 : 0);
  int root = -1;
  for (int i = 0; i < keys->helperEntryCount && root < 0; ++i)
    if (keys->helperEntries[i].objectName.EqualsNoCase("BaseDummy")) root = i;
  if (typeData) {
    const float scale = typeData->cycleSetScale;
    keys->Scale(scale, scale, scale);
    if (typeData->cycleSetRotation != 0.0f) keys->Rotate(Vec3{0, 0, 1}, typeData->cycleSetRotation);
  }
  if (RVM_3dScene* scene = GetScene()) RVM_AniCycle::CheckSceneCompatible(*scene, *keys, 0);
  const float runLength = (keys->end - keys->start) / SpeedDivisor(speed);
  float offset[2];
  float rootTurn;
  MeasureCycleRootMotion(*keys, root, runLength, offset, rootTurn);
  keys->Animate(0.0);

  scriptedCycle.fileName = cycleName ? cycleName : "";
  scriptedCycle.speed = speed;
  scriptedCycle.loop = loop;
  scriptedCycle.angle = 0.0f;
  scriptedCycle.prepared = true;
  scriptedCycle.keys = std::move(keys);

  DoAction(25, nullptr, nullptr, kForcedScriptedCycle, 0.0f);

  if (actionState.forcedMax1 <= kForcedScriptedCycle) {
    const bool alreadyHeld = actionState.movementCode == 25 && moveVector[0] == 0.0f && moveVector[1] == 0.0f &&
                             moveAngle == 0.0f && !moveTarget;
    if (!alreadyHeld && IsNetworkClientPlayer())
      world->gameCtrl->OnCreatureSetMovement(this, 25, 0.0f, 0.0f, 0.0f, nullptr, kForcedScriptedCycle);
    actionState.movementCode = 25;
    moveVector[0] = moveVector[1] = 0.0f;
    moveAngle = 0.0f;
    moveTarget.Set(nullptr);
    speedFactor = 0.0f;
    extraPair1[0] = extraPair1[1] = 0.0f;
    movementDone = false;
    movementTargetLost = false;
    restartMovement = false;
  }

  DirectCycleRecord record;
  record.cycle = &scriptedCycle;
  record.rootObject = root;
  record.movementMode = int16_t(root >= 0 ? motionMode : 0);
  record.rotationMode = int16_t(root >= 0 ? motionMode : -1);
  record.fadeTime = 0.3f;
  record.loopRootOffset = {offset[0], offset[1]};
  record.loopRootRotation = rootTurn;
  fadeChannels[0].PlayDirect(record);
  fadeChannels[1].SetSpeedAndLength(-1, 1.0f, false, 0.0f, false, false);
  channelsChanged = true;

  RemoveForcedActions(kForcedScriptedCycle);
  if (loop) AddForcedAction(kForcedScriptedCycle, kHoldMovementAndAction, 100.0f);
  else if (runLength > 0.0f) AddForcedAction(kForcedScriptedCycle, kHoldMovementAndAction, runLength);
  RecalcForcedActionMaxima();
}
