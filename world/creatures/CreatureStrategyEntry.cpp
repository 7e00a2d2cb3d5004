// Strategy entries turned into AI action records, and the creature's AI action queue: the
// newest record is the current AI action; setting overwrites it, appending queues a record
// behind the others, finishing removes it and starts the next.
#include <cmath>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

namespace {

// A queue of 16 still takes a 17th record; the next append is refused.
constexpr int kMaxQueuedActions = 16;  // appends are refused while the queue holds more
constexpr float kPi = 3.14159265358979f;
constexpr float kMaxLeadSpeed = 250.0f;

// AI action codes of the entry kinds.
enum AIActionCode : int {
  kCodeIdle = 0,
  kCodeGotoPoint = 10,
  kCodeAimAtPoint = 7,
  kCodeAction = 16,
  kCodeFlee = 17,
  kCodeGotoElement = 18,
  kCodeBlock = 31,
  kCodeDrawWeapon = 32,
  kCodeAimAtElement = 34,
};

// Draws from the world's generator. Without a world the draw is 0, so UniformIn gives range[0] and
// UniformSpread gives -r.
float Uniform(CreatureObj* creature) { return creature->world ? creature->world->NextRandomFloat() : 0.0f; }
// Uniform in [-r, r].
float UniformSpread(CreatureObj* creature, float r) { return (2.0f * Uniform(creature) - 1.0f) * r; }
float UniformIn(CreatureObj* creature, const float range[2]) {
  return range[0] + (range[1] - range[0]) * Uniform(creature);
}

// Records run from the last index down, so the last one is the current action; null when the queue
// is empty. The pointer leads into the queue itself: writing through it changes the current
// action.
KI_ActionData* Newest(DynaMem<KI_ActionData, 4, 0>& queue) {
  const int count = queue.GetCount();
  return count > 0 ? queue.GetAt(count - 1) : nullptr;
}

// The angle by which to aim ahead of a moving target: the turn from the direction to the
// target to the direction to where it will be a second later, its speed capped.
float LeadAngle(CreatureObj* creature, WorldElem* target) {
  Vec2 v = target->velocity;
  const float speed = Length(v);
  // Written as a negated comparison so that a NaN speed also gives no lead.
  if (!(speed > 0.0f)) return 0.0f;
  if (speed > kMaxLeadSpeed) v = v * (kMaxLeadSpeed / speed);
  const Vec2 d = target->GetPos() - creature->GetPos();
  const Vec2 ahead = d + v;
  // With either vector of length zero there is no direction to compare, so the aim stays on the
  // target.
  if (!(Length(d) > 0.0f) || !(Length(ahead) > 0.0f)) return 0.0f;
  // A target at offset (100, 0) moving at (0, 100) will be at (100, 100), which gives a lead of a
  // quarter of pi. The two corrections below keep the turn within half a circle: from 170 to -170
  // degrees the difference is -340, which becomes 20.
  float turn = std::atan2(ahead.y, ahead.x) - std::atan2(d.y, d.x);
  if (turn > kPi) turn -= 2.0f * kPi;
  if (turn < -kPi) turn += 2.0f * kPi;
  return turn;
}

void SetPosition(KI_ActionData& record, Vec2 p) {
  record.position[0] = p.x;
  record.position[1] = p.y;
}

}  // namespace

// Builds one record from the entry and places it by SetAIAction or, when appending, AddAIAction.
// False means that nothing was placed and reassessNow was set for another decision; true also
// covers entries that were passed over, so it does not prove that a record was placed.
bool CreatureObj::ExecuteStrategyEntry(const float* position, const KI_StratEntry& entry, WorldElem* target,
                                       bool append) {
  // Under a hold of priority 5 an entry of priority 4 is dropped and one of priority 5 runs.
  // Appended entries only wait in the queue, so the hold does not stop them.
  if (!append && entry.prior < forcedStrategyPriority) return true;
  // Only the current action's code is wanted: read in place, not copied (no record: code 0).
  const KI_ActionData* currentRecord = GetCurrentAIActionRecord();
  const int currentCode = currentRecord ? currentRecord->code : 0;
  if (entry.MyID != strategyId) SetStrategyID(entry.MyID);

  KI_ActionData record;
  // Moves the record away, so it must be the last use of it on each path.
  auto place = [&]() {
    if (append)
      AddAIAction(std::move(record), -1.0f, true);
    else
      SetAIAction(std::move(record));
  };

  // A creature facing an enemy with its weapon sheathed draws it first; the entry runs at the
  // next decision.
  if (lastEnemy.Get() && currentCode != kCodeDrawWeapon && IsWeaponSheathed()) {
    // Leaves before the entry is copied: its CallScript does not run and its priority hold is not
    // set. The test of the current code keeps a draw in progress from being ordered again.
    record.code = kCodeDrawWeapon;
    place();
    return true;
  }

  // The record owns a copy, so the random start and the raised MaxApproach below change this run
  // only and not the strategy's own entry.
  record.entry = entry;
  record.findBetterWay = entry.FindBetterWay;
  record.finishAction = entry.FinishAction;
  record.zigZagAngle = entry.GoZigZag[0];
  record.zigZagValue = entry.GoZigZag[1];
  record.angle = entry.angle;
  record.targetPosOffset[0] = entry.targetPosOff[0];
  record.targetPosOffset[1] = entry.targetPosOff[1];
  record.finishScript = entry.FinishScript;
  record.name = entry.id;
  if (entry.RandomActionStart) {
    const float start = entry.StartEndAction[0], end = entry.StartEndAction[1];
    // Only the start moves: with 0.2 and 0.8 a draw of 0.5 starts the action at 0.5, and the end
    // stays 0.8.
    record.entry.StartEndAction[0] = start + (end - start) * Uniform(this);
  }

  // Ids below 1 and id 4 keep the target the caller passed; any other id replaces it.
  if (entry.target >= 1 && entry.target != 4) target = GetTargetByID(entry.target);

  // An entry that takes over now clears the old decisions and the old hold, which lets its own
  // hold be set at the end. An appended entry must not disturb the action still running.
  if (!append) {
    ResetAIDecisions();
    forcedStrategyPriority = -1;
    reassessTimer = 0.0f;
    if (!entry.CallScript.IsEmpty() && world) {
      String label;
      label.Format("*inline:strategy:'%s'*", currentStrategy ? currentStrategy->name.CStr() : "");
      world->CallScript(entry.CallScript.CStr(), this, 0, 1, label.CStr(), 1, 255);
    }
  }

  // A target outranks a position: the action case below may store both, but the position then does
  // not count as given.
  record.positionGiven = !target && position != nullptr;
  const Vec2 own = GetPos();

  switch (entry.kind) {
    case kStratAction:
      record.code = kCodeAction;
      record.target = target;
      if (position) SetPosition(record, {position[0], position[1]});
      record.delay = UniformIn(this, entry.ActionDelay);
      record.aimOffset = UniformSpread(this, entry.AimDeviation);
      // CalcAimAngle scales the lead, 0.5 aiming half as far ahead, and the random deviation
      // remains on top.
      if (target && entry.CalcAimAngle > 0.0f) record.aimOffset += LeadAngle(this, target) * entry.CalcAimAngle;
      break;

    // Queues no record: the new strategy's entries are to be chosen by the decision pass requested
    // here. When the lookup throws, the creature is left without a strategy.
    case kStratChangeStrategy:
      if (entry.MyID2 >= 0) SetStrategyID(entry.MyID2);
      try {
        SetStrategyByName(entry.id.CStr(), true);
      } catch (const ErrorMsg&) {
        currentStrategy = nullptr;  // reported by the lookup
        NoteSideChange();
      }
      reassessNow = 1;
      reassessTimer = 0.0f;
      return false;

    case kStratFlee: {
      // Away from where the enemy was seen; anywhere when no position is known.
      float base = GetAngle(), range = kPi;
      // The position (0, 0) stands for "not known", so the direction is then drawn from the full
      // circle.
      if (lastEnemyPosition[0] != 0.0f || lastEnemyPosition[1] != 0.0f) {
        // The direction from the enemy to the creature: with the enemy at (10, 0) and the creature
        // at (30, 0) it is 0, further along x. The entry's angle spreads it to either side.
        base = std::atan2(own.y - lastEnemyPosition[1], own.x - lastEnemyPosition[0]);
        range = entry.angle;
      }
      const float direction = base + UniformSpread(this, range);
      float length = entry.fleeDist;
      if (entry.fleeDistRand > 0.0f) length += UniformSpread(this, entry.fleeDistRand);
      // The result is relative to the creature, so its own position is added before it is stored.
      const Vec2 offset =
          FindFreeMovePoint(0.0f, kPi, own.x, own.y, std::cos(direction) * length, std::sin(direction) * length);
      record.code = kCodeFlee;
      SetPosition(record, own + offset);
      break;
    }

    // Repeats the reset because an appended entry skipped the one above.
    case kStratWait:
      ResetAIDecisions();
      forcedStrategyPriority = -1;
      record.code = kCodeIdle;
      break;

    case kStratGoAside: {
      // A quarter turn to either side of the facing, with even odds. The distance is drawn once,
      // so both sides are tried at the same length.
      const float side = Uniform(this) < 0.5f ? 0.5f * kPi : -0.5f * kPi;
      const float distance = UniformIn(this, entry.MinMaxDist);
      auto pointAt = [&](float turn) {
        const float a = GetAngle() + turn;
        return Vec2{own.x + std::cos(a) * distance, own.y + std::sin(a) * distance};
      };
      Vec2 point = pointAt(side);
      if (!CanMoveTo(point.x, point.y)) {
        const Vec2 other = pointAt(-side);
        if (CanMoveTo(other.x, other.y)) {
          point = other;
        } else {
          // Both sides are blocked: the first point is still placed, but a new decision is asked
          // for at once.
          reassessNow = 1;
          reassessTimer = 0.0f;
        }
      }
      record.code = kCodeGotoPoint;
      SetPosition(record, point);
      break;
    }

    case kStratWalkAround: {
      const float direction = GetAngle() + UniformSpread(this, entry.angle);
      const float length = UniformIn(this, entry.MinMaxDist);
      const Vec2 offset =
          FindFreeMovePoint(0.0f, kPi, own.x, own.y, std::cos(direction) * length, std::sin(direction) * length);
      record.code = kCodeGotoPoint;
      SetPosition(record, own + offset);
      // The approach distance is never less than the creature's movementSize: 10 becomes 30 for a
      // size of 30.
      if (record.entry.MaxApproach < movementSize) record.entry.MaxApproach = movementSize;
      break;
    }

    case kStratBlock:
      record.code = kCodeBlock;
      record.target = target;
      break;

    case kStratGoto:
    case kStratAimAt: {
      const bool go = entry.kind == kStratGoto;
      // Ids from 101 name the creature's own target slots, 101 being targets[0], reported as
      // element 1. Id 1 is the last enemy, or its last position when the enemy is gone; id 2 is
      // the last target position; any other id uses the target settled above.
      const int id = entry.positionTarget;
      if (id >= 101 && id <= 100 + kTargetCount) {
        WorldElem* element = targets[id - 101].Get();
        if (!element) {
          Warning("Target element %i of creature '%s' not defined", id - 100, cfgID.CStr());
          reassessNow = 1;
          return false;
        }
        record.code = go ? kCodeGotoElement : kCodeAimAtElement;
        record.target = element;
      } else if (id == 1 || id == 2) {
        WorldElem* enemy = id == 1 ? lastEnemy.Get() : nullptr;
        if (enemy) {
          record.code = go ? kCodeGotoElement : kCodeAimAtElement;
          record.target = enemy;
        } else {
          const float* point = id == 1 ? lastEnemyPosition : lastTargetPosition;
          // No position known: the decision pass tries again at once.
          if (point[0] == 0.0f && point[1] == 0.0f) {
            reassessNow = 1;
            return false;
          }
          record.code = go ? kCodeGotoPoint : kCodeAimAtPoint;
          SetPosition(record, {point[0], point[1]});
        }
      } else {
        // Nothing to go to or aim at: no record is placed, yet the entry counts as handled.
        if (!target) return true;
        record.code = go ? kCodeGotoElement : kCodeAimAtElement;
        record.target = target;
      }
      break;
    }

    case kStratGoLeftEnemy:
    case kStratGoRightEnemy:
    case kStratGoBackEnemy:
      // Gives 28, 29 and 30, which holds only while the three kinds stay consecutive in this
      // order. The dodges (20 to 23) and jumps (24 to 27) below depend on their order in the same
      // way.
      record.code = 28 + (entry.kind - kStratGoLeftEnemy);
      record.target = target;
      break;
    case kStratGoDirectionEnemy:
      record.code = 36;
      record.target = target;
      break;
    case kStratDodgeFront:
    case kStratDodgeBack:
    case kStratDodgeLeft:
    case kStratDodgeRight:
      record.code = 20 + (entry.kind - kStratDodgeFront);
      break;
    case kStratJumpFront:
    case kStratJumpBack:
    case kStratJumpLeft:
    case kStratJumpRight:
      record.code = 24 + (entry.kind - kStratJumpFront);
      break;
    case kStratDrawWeapon:
      record.code = kCodeDrawWeapon;
      break;
    case kStratSheathWeapon:
      record.code = 33;
      break;

    default:
      try {
        Error("Unsupported strategy entry: %i", entry.kind);
      } catch (const ErrorMsg&) {
        // Reported; the creature goes idle.
      }
      ResetAIDecisions();
      forcedStrategyPriority = -1;
      record.code = kCodeIdle;
      break;
  }

  place();
  // The hold starts after placing, as the resets above would have cleared it. A maxForceTime of 2
  // with a spread of 0.5 holds for 1.5 to 2.5 seconds; a time of zero or less sets no hold.
  if (!append && entry.prior > 0) {
    const float seconds = entry.maxForceTime + UniformSpread(this, entry.maxForceTimeRand);
    if (seconds > 0.0f) AddForcedStrategy(entry.prior, seconds);
  }
  return true;
}

// Overwrites the current record in place, so the records waiting behind it stay queued. When the
// queue is empty or the current record's word2 is 1 or more, the new record is added instead.
void CreatureObj::SetAIAction(KI_ActionData&& record) {
  KI_ActionData* newest = Newest(aiActions);
  if (newest && newest->word2 < 1) {
    // Copied before the overwrite, since the comparison below needs the old values.
    const KI_ActionData old = *newest;
    *newest = std::move(record);
    newest->word2 = 0;
    newest->queueValue = -1.0f;
    // Ordering the same action again lets it run on, with its time kept, instead of starting it
    // anew at every decision.
    if (!ActionsEqual(*newest, old)) {
      timeInAction = 0.0f;
      StartAIAction();
    }
    return;
  }
  AddAIAction(std::move(record), -1.0f, true);
}

// Returns false when the queue is full or gives no slot. With atFront, or while a forced action
// holds the action priority, the record goes behind those already waiting.
bool CreatureObj::AddAIAction(KI_ActionData&& record, float queueValue, bool atFront) {
  if (aiActions.GetCount() > kMaxQueuedActions) return false;
  const int slot = aiActions.Add(std::move(record));
  if (slot < 0) return false;
  KI_ActionData* added = aiActions.GetSlot(slot);
  added->word2 = 0;
  added->queueValue = queueValue;
  if ((actionState.forcedMax2 > 0 || atFront) && aiActions.GetCount() > 1) {
    // The front of the queue runs last: the queue is rebuilt with the new record first, the
    // others after it in their order.
    std::vector<KI_ActionData> others;
    others.reserve(size_t(aiActions.GetCount()));
    // Copied out because Clear destroys the record that added points to.
    KI_ActionData fresh = *added;
    for (int n = 0; n < aiActions.GetCount(); ++n)
      if (aiActions.GetIdAt(n) != slot) others.push_back(*aiActions.GetAt(n));
    aiActions.Clear();
    aiActions.Add(fresh);
    for (const KI_ActionData& other : others) aiActions.Add(other);
  }
  // A lone record is the current one and starts here; one placed behind others starts when
  // FinishAIAction reaches it.
  if (aiActions.GetCount() == 1) StartAIAction();
  return true;
}

void CreatureObj::RunFinishScript() {
  const KI_ActionData* current = Newest(aiActions);
  if (current && !current->finishScript.IsEmpty() && world)
    world->RunInlineScript(current->finishScript.CStr(), this, 0.0f, 1, "*inline:strategy:FinishScript*", 255);
}

// Ends the current action and starts the next one; true while an action remains. In either case a
// new decision is requested at once.
bool CreatureObj::FinishAIAction() {
  actionState.actionFlag = 0;
  bool result = false;
  if (KI_ActionData* current = Newest(aiActions)) {
    // An entry with FinishAction off is not removed: its record stays current and no finish script
    // runs.
    if (!current->finishAction) {
      result = true;
    } else {
      // Must come before the deletion, as the script's text and MyID2 are part of the record.
      RunFinishScript();
      if (current->entry.MyID2 >= 0) SetStrategyID(current->entry.MyID2);
      aiActions.Delete(aiActions.GetIdAt(aiActions.GetCount() - 1));
      if (aiActions.GetCount() > 0) {
        StartAIAction();
        result = true;
      }
    }
  }
  // The queue has run out, so the holds go too; otherwise a leftover priority could turn away the
  // next entry.
  if (!result) {
    ResetAIDecisions();
    forcedStrategyPriority = -1;
    forcedStrategies.Clear();
  }
  reassessNow = 1;
  reassessTimer = 0.0f;
  return result;
}
