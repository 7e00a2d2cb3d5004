// The creature's AI state: the strategy in force with its reassessment timing, the id tags,
// the forced strategies and actions, the AI action queue, the AI targets and the geometric
// helpers that the AI's decisions and movements ask of a creature.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/String.h"
#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

namespace {

// (x, y) turned by angle.
Vec2 Turned(Vec2 v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// The element's aim point: its position plus its target pivot turned by its angle.
Vec2 AimPointOf(const WorldElem& element) { return element.GetTargetPoint(); }

// Deletes every entry of the list that the test picks, walking it under its walk lock.
template <class List, class Pick>
void DeleteWhere(List& list, Pick pick) {
  // Delete runs inside this loop, so the walk depends on the positions 0 to n-1 holding still
  // between Fix and Unfix; a slot that is already empty is skipped.
  const int n = list.GetCount();
  list.Fix();
  for (int i = 0; i < n; ++i) {
    const int id = list.GetIdAt(i);
    auto* entry = list.GetSlot(id);
    if (entry && pick(*entry)) list.Delete(id);
  }
  list.Unfix();
}

}  // namespace

// --- strategy ----------------------------------------------------------------------------------

void CreatureObj::SetStrategy(KI_Strategy* strategy) {
  if (!strategy) Error("internal error: SetStrategy without a strategy");
  // This compares the addresses of the two buffers, not their text; equal names in different
  // buffers merely cost one more assignment.
  if (strategyName.CStr() != strategy->name.CStr()) strategyName = strategy->name;
  reassessTimer = 0.0f;
  recalcTime = strategy->recalcTime;
  // Setting the same strategy again restarts the reassessment timing above but does not report a
  // side change or rejoin the mob. The pointer is replaced first, so both calls already see the
  // new strategy.
  if (strategy != currentStrategy) {
    currentStrategy = strategy;
    NoteSideChange();
    if (controller) JoinMob(controller);
  }
}

void CreatureObj::SetStrategyByName(const char* name, bool remember) {
  // The name is stored before the lookup, so it is remembered even when no entry is found; the
  // strategy in force then stays as it was.
  if (remember) strategy = name ? name : "";
  WorldCtrl* tables = g_GameCtrl ? &g_GameCtrl->GetWorld() : world;
  KI_Strategy* found = name && tables ? tables->GetStrategyEntry(name, false) : nullptr;
  if (!found) {
    if (g_GameCtrl) g_GameCtrl->Error("Strategy entry '%s' not found", name ? name : "");
    else Error("Strategy entry '%s' not found", name ? name : "");
    return;
  }
  SetStrategy(found);
}

void CreatureObj::ResetStrategyState() {
  // Falls back to a 1.5 second interval until SetStrategy supplies one. A forced priority of -1
  // means that no strategy is being held.
  recalcTime = 1.5f;
  forcedStrategyPriority = -1;
  aiCyclePos = 0;
  reassessTimer = 0.0f;
  currentStrategy = nullptr;
  NoteSideChange();
  forcedStrategies.Clear();
}

void CreatureObj::SetStrategyID(int id) {
  // Repeating the current id changes nothing, so previousStrategyId keeps the last id that
  // differed instead of being overwritten by the current one.
  if (id != strategyId) {
    previousStrategyId = strategyId;
    strategyId = id;
  }
}

void CreatureObj::SetStrategyIdFromAction() {
  const KI_ActionData* action = GetCurrentAIActionRecord();
  // A negative MyID2 carries no strategy id and leaves the current one in place.
  if (action && action->entry.MyID2 >= 0) SetStrategyID(action->entry.MyID2);
}

void CreatureObj::UpdateStrategyIdAtActionPoint(float dt) {
  if (actionState.actionCode != 6) return;
  const KI_ActionData* action = GetCurrentAIActionRecord();
  // Once the id has been taken over this test ends the work early, so the time check below may
  // stay true for the rest of the pass without effect.
  if (!action || action->entry.MyID2 == strategyId) return;
  if (action->code != 15 && action->code != 16) return;
  const ActionEntry* running = actionState.actionEntry;
  if (!running || action->name.IsEmpty() || !running->name.EqualsNoCase(action->name)) return;
  const float speed = GetActionSpeedFactor();
  if (!(speed > 0.0f)) return;
  const float point = running->FreePoint;
  float at = point * (running->duration / speed);
  // With a duration of 2 and speed 1, a FreePoint of 0.5 gives 1.0 second and a FreePoint of 1
  // gives 1.99. The small lead puts the change before the end of the pass, where the action time
  // is set back to 0; DoAction shortens its lock by the same amount.
  if (point >= 1.0f) at -= 0.01f;
  if (actionState.actionTime + dt >= at) SetStrategyIdFromAction();
}

void CreatureObj::RequestReassessment(int priority) {
  // An equal priority passes: with a ReassessPrior of 3, a request of 2 is dropped and one of 3 is
  // accepted. Without a strategy every request is accepted.
  if (currentStrategy && currentStrategy->ReassessPrior > priority) return;
  reassessNow = 1;
  reassessTimer = 0.0f;
}

void CreatureObj::TriggerOnAttacked(WorldElem* attacker) {
  // Only a strategy with something in its attacked block reacts. Unlike RequestReassessment, this
  // path does not compare ReassessPrior.
  if (!currentStrategy || !IsStratBlockUsed(currentStrategy->blocks[kEventOnAttacked])) return;
  pendingEvent.attacked = 1;
  pendingEvent.attacker.Set(attacker);
  reassessNow = 1;
  reassessTimer = 0.0f;
}

void CreatureObj::AddForcedStrategy(int priority, float seconds) {
  // Written as a negated comparison so that a NaN duration is turned away along with zero and
  // negative ones.
  if (!(seconds > 0.0f)) return;
  CreatureForcedStrategy hold;
  hold.priority = priority;
  hold.timeLeft = seconds;
  forcedStrategies.Add(hold);
  // Several holds may run at once and the highest priority counts: holds of 3 and 7 give 7, and 3
  // again once the second has run out.
  forcedStrategyPriority = -1;
  for (int i = 0; i < forcedStrategies.GetCount(); ++i)
    forcedStrategyPriority = std::max(forcedStrategyPriority, forcedStrategies.GetAt(i)->priority);
}

void CreatureObj::ResetAIDecisions() {
  // The strategy in force and its interval survive here, unlike in ResetStrategyState; the holds
  // and the queued AI actions do not.
  forcedStrategyPriority = -1;
  reassessTimer = 0.0f;
  forcedStrategies.Clear();
  aiActions.Clear();
}

void CreatureObj::UpdateForcedStrategies(float dt) {
  // Counts only while no forced action holds the movement, since forcedMax1 is 0 exactly then for
  // positive codes.
  if (actionState.forcedMax1 < 1) timeWithoutForcedAction += dt;

  // The test does more than pick: it counts each hold down, and a hold that runs out adopts the
  // current action's strategy id and asks for a reassessment before it is deleted. It must
  // therefore run once per entry and frame.
  DeleteWhere(forcedStrategies, [&](CreatureForcedStrategy& hold) {
    hold.timeLeft -= dt;
    if (hold.timeLeft > 0.0f) return false;
    SetStrategyIdFromAction();
    reassessNow = 1;
    reassessTimer = 0.0f;
    return true;
  });
  // Rebuilt after the deletions, so that an expired hold no longer counts towards the maximum.
  forcedStrategyPriority = -1;
  for (int i = 0; i < forcedStrategies.GetCount(); ++i)
    forcedStrategyPriority = std::max(forcedStrategyPriority, forcedStrategies.GetAt(i)->priority);

  reassessTimer += dt;
  float interval = recalcTime;
  // The interval is only ever lengthened below: a timer within recalcTime is not overdue in
  // any case, and the cases are not told apart.
  const auto playerOwned = [&] {
    const WorldElem* owner = creator ? creator->GetOwnerCreature() : nullptr;
    return IsPlayer() || (owner && owner->IsPlayer());
  };
  if (reassessTimer > recalcTime && !lastEnemy && world && !playerOwned()) {
    const bool server = world->gameCtrl && world->gameCtrl->IsDedicatedServer();
    // A dedicated server judges by active cells instead of the creature's visible state, where
    // both 0 and 255 count as unseen.
    const bool seen = server ? world->IsInActiveCell(this) : visibleState != 0 && visibleState != 255;
    const Vec2 at = GetPos();
    const float beyond = world->DistanceBeyondView(at.x, at.y);
    // Creatures without an enemy that are unseen or far outside the view think less often: an
    // interval of 1.5 becomes 10, while one of 12 stays 12.
    if (!seen || beyond > 500.0f) interval = std::max(recalcTime, 10.0f);
  }
  if (reassessTimer > interval && world) {
    // The longer the timer is overdue, the likelier the reassessment; without an interval
    // it is fully overdue at once.
    const float overdue = interval > 0.0f ? 1.0f - std::exp(-(reassessTimer - interval) / interval) : 1.0f;
    const float u = world->NextRandomFloat();
    if (overdue * dt > u) {
      reassessNow = 1;
      reassessTimer = 0.0f;
    }
  }
}

// --- forced actions ----------------------------------------------------------------------------

void CreatureObj::AddForcedAction(int code, int flags, float seconds) {
  if (!(seconds > 0.0f)) return;
  CreatureForcedAction forced;
  forced.code = code;
  forced.flags = flags;
  forced.timeLeft = seconds;
  actionState.forcedActions.Add(forced);
  // The maxima are cached values that DoAction and others test, so each change of the list has to
  // be followed by this call.
  RecalcForcedActionMaxima();
}

void CreatureObj::RemoveForcedActions(int upToCode) {
  DeleteWhere(actionState.forcedActions, [&](CreatureForcedAction& entry) { return entry.code <= upToCode; });
  RecalcForcedActionMaxima();
}

void CreatureObj::RecalcForcedActionMaxima() {
  // Zero stands for "nothing held". Bit 0 of the flags holds the movement and bit 1 the action:
  // code 5 with flags 3 beside code 15 with flags 1 gives 15 for the movement and 5 for the
  // action.
  int max1 = 0, max2 = 0;
  for (int i = 0; i < actionState.forcedActions.GetCount(); ++i) {
    const CreatureForcedAction& forced = *actionState.forcedActions.GetAt(i);
    if (forced.flags & 1) max1 = std::max(max1, forced.code);
    if (forced.flags & 2) max2 = std::max(max2, forced.code);
  }
  actionState.forcedMax1 = max1;
  actionState.forcedMax2 = max2;
}

// --- the AI action queue -----------------------------------------------------------------------

KI_ActionData* CreatureObj::GetCurrentAIActionRecord() {
  const int n = aiActions.GetCount();
  // The queue works from its end: the last record is the current action.
  return n > 0 ? aiActions.GetAt(n - 1) : nullptr;
}

void CreatureObj::GetCurrentAIAction(KI_ActionData& out) {
  if (const KI_ActionData* action = GetCurrentAIActionRecord()) {
    // The caller may pass the current record itself, in which case there is nothing to copy.
    if (&out != action) out = *action;
    return;
  }
  // With an empty queue only these fields are reset; the others, such as name and position, keep
  // what the caller had in them.
  out.code = 0;
  out.word1 = 0;
  out.word2 = 0;
  out.targetAngle = 0.0f;
  out.target.Set(nullptr);
}

bool CreatureObj::CountDownCurrentAction(float dt) {
  KI_ActionData* action = GetCurrentAIActionRecord();
  if (!action) return false;
  action->countdown -= dt;
  // Without an action the answer is false, not "expired". After reaching zero the countdown runs
  // on into the negative, so the answer stays true until the record changes.
  return action->countdown <= 0.0f;
}

void CreatureObj::SetCurrentActionTargetPosition(float px, float py) {
  if (KI_ActionData* action = GetCurrentAIActionRecord()) {
    // Only the coordinates are written; positionGiven is left alone, and GetActionTargetPoint uses
    // the coordinates only when that flag is set.
    action->position[0] = px;
    action->position[1] = py;
  }
}

const ActionEntry* CreatureObj::GetCurrentActionEntry() {
  // The record names its action entry; only the attack codes (15, 16) and ACTION entries do.
  const KI_ActionData* action = GetCurrentAIActionRecord();
  if (!action || !world || action->name.IsEmpty()) return nullptr;
  const bool attack = action->code == 15 || action->code == 16 || action->entry.kind == kStratAction;
  return attack ? world->GetActionEntry(action->name.CStr(), false) : nullptr;
}

bool CreatureObj::IsCurrentActionWithoutLimit() {
  const KI_ActionData* action = GetCurrentAIActionRecord();
  return action && action->entry.runTimeValue2 == 0;
}

bool CreatureObj::ActionsEqual(const KI_ActionData& a, const KI_ActionData& b) {
  // The countdown is left out, so a record that has merely been running for a while still equals a
  // fresh one. Names match without regard to case, finish scripts only exactly.
  return a.code == b.code && a.word1 == b.word1 && a.target.Get() == b.target.Get() &&
         a.targetAngle == b.targetAngle && a.spareInt == b.spareInt && a.aimOffset == b.aimOffset &&
         a.findBetterWay == b.findBetterWay && a.finishAction == b.finishAction &&
         a.position[0] == b.position[0] && a.position[1] == b.position[1] && a.spare[0] == b.spare[0] &&
         a.spare[1] == b.spare[1] && a.name.EqualsNoCase(b.name) && std::strcmp(a.finishScript.CStr(), b.finishScript.CStr()) == 0 &&
         a.targetPosOffset[0] == b.targetPosOffset[0] && a.targetPosOffset[1] == b.targetPosOffset[1] &&
         a.positionGiven == b.positionGiven;
}

// --- targets -----------------------------------------------------------------------------------

WorldElem* CreatureObj::GetTargetByID(int id) {
  GameCtrl* game = world ? world->gameCtrl : nullptr;
  switch (id) {
    case 1: return lastEnemy.Get();
    case 2: return nullptr;
    case 3: return creator.Get();
    // "Friends" names every friend nearby, scored one by one by the decision pass: no single
    // element stands for it.
    case 4: return nullptr;
    case 5:
      // A dedicated server prefers the last enemy if that is a player; otherwise the main
      // character is asked for.
      if (game && game->IsDedicatedServer() && lastEnemy && lastEnemy->IsPlayer()) return lastEnemy.Get();
      return game ? game->GetMainCharacter() : nullptr;
    default: break;
  }
  // Ids from 101 on index the target slots that ResolveTargets fills: 101 is slot 0, 102 is slot
  // 1.
  if (id >= 101 && id < 101 + kTargetCount) return targets[id - 101].Get();
  Error("internal error: Invalid TargetID");
  return nullptr;
}

void WorldElem::ResolveTargets(CreatureObj* creature) {
  if (!creature) return;
  for (int i = 0; i < CreatureObj::kTargetCount; ++i) {
    String& name = creature->targetNames[i];
    if (name.IsEmpty()) continue;
    WorldElem* found = nullptr;
    if (WorldCtrl* w = creature->world)
      if (w->GetAllObjectsWithWorldID(name.CStr(), true) > 0) found = w->GetObj(w->GetIdScratch()[0]);
    creature->targets[i].Set(found);
    if (!found) creature->Warning("Could not find position element '%s'", name.CStr());
    // The name is dropped whether or not an element was found, so each name is looked up and
    // warned about once, and a later call leaves the slot untouched.
    name.Free();
  }
}

void CreatureObj::SetLastEnemy(WorldElem* enemy) {
  // Leaving early for the same enemy avoids joining the mob again without a change.
  if (enemy == lastEnemy.Get()) return;
  lastEnemy.Set(enemy);
  if (controller) JoinMob(controller);
}

// --- geometry for the AI -----------------------------------------------------------------------

bool CreatureObj::HasUsableTarget(const KI_ActionData& action) {
  // A given position is enough by itself; the target, alive or dead, is then not looked at.
  if (action.positionGiven) return true;
  WorldElem* target = action.target.Get();
  return target && (!target->IsDead() || action.entry.AllowDeadTarget);
}

bool CreatureObj::GetActionTargetPoint(const KI_ActionData& action, Vec2& out) {
  const Vec2 offset{action.targetPosOffset[0], action.targetPosOffset[1]};
  if (action.positionGiven) {
    out = Vec2{action.position[0], action.position[1]} + offset;
    return true;
  }
  const WorldElem* target = action.target.Get();
  if (!target) return false;
  out = target->GetPos();
  // An offset from a target turns with it, whereas the offset from a given position above stays in
  // world axes. A target at (100, 0) facing a quarter turn with offset (10, 0) gives (100, 10).
  if (offset.x != 0.0f || offset.y != 0.0f) out = out + Turned(offset, target->GetAngle());
  return true;
}

float CreatureObj::DistanceToPointXY(float px, float py) {
  return std::max(0.0f, Length(Vec2{px, py} - GetPos()) - movementSize);
}

float CreatureObj::DistanceBetween(WorldElem* other) {
  // No element yields 0, the same as touching, so callers must tell the two apart themselves.
  // Otherwise, 100 between the points with sizes 20 and 15 leaves 65.
  if (!other) return 0.0f;
  return std::max(0.0f, Length(other->GetPos() - AimPointOf(*this)) - size - other->movementSize);
}

bool CreatureObj::NeedsMoveOrTurn() {
  // The tolerance is what the creature covers in 0.025 seconds, with the speed capped at 50, hence
  // at most 1.25 units.
  const float reach = std::min(moveSpeed, 50.0f) * 0.025f;
  const bool there = Length(Vec2{moveDestination[0], moveDestination[1]} - GetPos()) <= reach;
  const bool facingThere = std::fabs(WrapAngle(GetAngle() - facing)) <= spdRot * 0.025f;
  return !(there && facingThere);
}

bool CreatureObj::CanSeeTargetCached(WorldElem* target) {
  if (!target || !world) return false;
  const Vec2 point = AimPointOf(*target) - GetPos();
  const Vec2 previous{sightCachePoint[0], sightCachePoint[1]};
  sightCachePoint[0] = point.x;
  sightCachePoint[1] = point.y;
  const float now = float(world->GetGameTime());
  // An answer of 255 means none is cached yet. The stored point is relative to the creature and
  // replaced on every call, so the 100 units are measured from one call to the next; the half
  // second bounds the age of the answer.
  if (sightCacheAnswer == 255 || now - sightCacheTime > 0.5f || Length(point - previous) > 100.0f) {
    sightCacheAnswer = world->CanSee(target, this) ? 1 : 0;
    sightCacheTime = now;
  }
  return sightCacheAnswer != 0;
}

bool CreatureObj::GetActionTargetAimPoint(Vec2& out) {
  const WorldElem* target = actionState.target.Get();
  if (!target) return false;
  out = AimPointOf(*target);
  const Vec2 offset{actionState.aimOffset[0], actionState.aimOffset[1]};
  if (offset.x != 0.0f || offset.y != 0.0f) out = out + Turned(offset, target->GetAngle());
  return true;
}

float CreatureObj::RandomForceTime(const KI_StratEntry& entry) {
  const float r = entry.maxForceTimeRand;
  const float u = world ? world->NextRandomFloat() : 0.5f;
  // A time of 4 with a spread of 1 and u = 0.75 gives 4.5. Without a world u is 0.5, which yields
  // exactly maxForceTime.
  return entry.maxForceTime + (2.0f * u - 1.0f) * r;
}

bool CreatureObj::CanMoveTo(float px, float py) {
  if (!world) return true;
  const Vec2 p = GetPos();
  const int level = IsOnFloorObject() ? 1 : 0;
  // Flyers pass their absolute height to the trace; all others pass 0.
  const float minHeight = IsFlying() ? GetGroundZ() + GetZ() : 0.0f;
  return world->TraceLine(this, nullptr, 27, 0, nullptr, level, minHeight, p.x, p.y, px, py) != 0;
}

Vec2 CreatureObj::FindFreeMovePoint(float spread, float retrySpread, float px, float py, float dx, float dy) {
  const Vec2 direction{dx, dy};
  const float length = Length(direction);
  const Vec2 unit = length > 0.0f ? direction / length : direction;
  const float margin = movementSize + 1.0f;
  // The result is an offset from (px, py), not a world position, and stops short of the end by
  // this much. For a length of 100 and a movementSize of 20, an unturned free probe returns 79;
  // capping at the length keeps short moves from reversing.
  const float keep = std::min(length, margin);
  if (!world) return direction - keep * unit;
  const int level = IsOnFloorObject() ? 1 : 0;
  const float minHeight = IsFlying() ? GetGroundZ() + GetZ() : 0.0f;
  float hit[2] = {px, py};
  // One probe along (dx, dy) turned by an angle drawn from [-range, range).
  auto probe = [&](float range, Vec2& v) {
    const float a = (2.0f * world->NextRandomFloat() - 1.0f) * range;
    v = Turned(direction, a);
    return world->TraceLine(nullptr, hit, 19, 0, nullptr, level, minHeight, px, py, px + v.x, py + v.y) != 0;
  };
  Vec2 v;
  if (probe(spread, v)) return v - keep * unit;
  // The first hit serves only until a retry reaches any distance at all, because best still starts
  // at 0.
  Vec2 fallback{hit[0] - px, hit[1] - py};
  float best = 0.0f, lastHit = 0.0f;
  for (int i = 0; i < 4; ++i) {
    if (probe(retrySpread, v)) return v - keep * unit;
    const Vec2 toHit{hit[0] - px, hit[1] - py};
    lastHit = Length(toHit);
    if (lastHit > best) {
      fallback = toHit;
      best = lastHit;
    }
  }
  // The check also guards the division. If the last retry reached farthest, at 80 with a margin of
  // 21, the offset shrinks to 59.
  if (best > 0.0f) fallback = fallback * (1.0f - std::min(margin, lastHit) / best);
  return fallback;
}
