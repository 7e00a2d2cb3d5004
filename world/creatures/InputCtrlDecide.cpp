// The AI's decision pass: the enemy search at a rate set by where the creature is and what it
// fights, the choice of an event block of its strategy, the scoring of the block's entries
// (and of the blocks it switches on) by their score curves, and the choice of one entry by
// weight, among the best or in turn, which the entry executor then carries out.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Error.h"
#include "core/Random.h"
#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

namespace {

// Depth counts from 0, so one decision is the first pass and at most three retries, whether an
// entry could not be carried out or the supervision asked for a new choice.
constexpr int kMaxRetryDepth = 3;
constexpr float kFriendRadius = 1000.0f;

// The signed angle in degrees from u to v (-180 .. 180); 0 when either has no length.
float SignedAngleDegrees(Vec2 u, Vec2 v) {
  const float lengths = Length(u) * Length(v);
  // Written as a negation so that a NaN length also ends here, not only a zero one.
  if (!(lengths > 0.0f)) return 0.0f;
  float c = Dot(u, v) / lengths;
  // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN.
  if (c > 1.0f) c = 1.0f;
  if (c < -1.0f) c = -1.0f;
  float a = std::acos(c);
  // The sign follows the side: from (1, 0) to (0, 1) the expression is -1 and the result -90, to
  // (0, -1) it is +90. Exactly opposite directions give +180.
  if (u.y * v.x - v.y * u.x < 0.0f) a = -a;
  return a * 57.29577951308232f;
}

// A curve without keys adds nothing, so an entry is scored only by the conditions it has curves
// for.
void AddCurve(float& sum, const BezierSpline<float>& curve, float x) {
  if (curve.GetKeyCount() > 0) sum += curve.Evaluate(x);
}

// A maximum of 0 gives 0 and avoids the division; the ratio is not capped, so 150 of 100 gives
// 1.5.
float Ratio(float value, float maximum) { return maximum > 0.0f ? value / maximum : 0.0f; }

// The uniform draw of the AI: the world's seeded generator, so a fixed seed replays a fight.
float DrawUniform(CreatureObj* creature) { return creature->world ? creature->world->NextRandomFloat() : 0.0f; }

bool IsDying(CreatureObj* creature) { return creature->IsDying(); }

// Whether the creature counts as seen for the search timing: in view (on the dedicated
// server, which has no view: in an active cell) and within 500 units of the view radius.
bool IsNearView(CreatureObj* creature) {
  WorldCtrl* world = creature->world;
  if (!world) return false;
  if (world->gameCtrl && world->gameCtrl->IsDedicatedServer()) return world->IsInActiveCell(creature);
  if (!creature->inView) return false;
  const Vec2 at = creature->GetPos();
  const float outside = world->DistanceBeyondView(at.x, at.y);
  return !(outside > 500.0f);
}

// Looks one step back only: a creature made by a player's creature counts, one made by that
// creature in turn does not.
bool IsPlayerSide(CreatureObj* creature) {
  if (creature->IsPlayerCreature()) return true;
  WorldElem* creator = creature->creator.Get();
  return creator && creator->IsPlayerCreature();
}

}  // namespace

// Rejecting tests return 0 at once, and ScoreBlock drops such an entry. What passes starts from
// the score script's value, adds each curve that applies, and is scaled and clamped at the end.
// The priority, state and id tests come before the script, so a rejected entry never runs it.
float InputCtrl::ScoreEntry(const KI_StratEntry& entry, CreatureObj* creature, WorldElem* target) {
  if (entry.prior < creature->forcedStrategyPriority) return 0.0f;
  // Target values below 1 and the friends value 4 keep the candidate passed in. Other values
  // replace it for scoring only; ScoreBlock still records the candidate it handed over.
  if (entry.target >= 1 && entry.target != 4) target = creature->GetTargetByID(entry.target);

  if (entry.requireStates || entry.disallowStates) {
    const uint32_t mask = uint32_t(creature->GetInfluenceMask());
    // One shared bit is enough in both tests: with requireStates 6 a mask of 2 passes, and a
    // single disallowed bit rejects. The id tests below work the same way.
    if (entry.requireStates && !(mask & entry.requireStates)) return 0.0f;
    if (mask & entry.disallowStates) return 0.0f;
  }
  if (entry.RequireID != 0 && !(creature->strategyId & entry.RequireID)) return 0.0f;
  if (entry.DisallowID != 0 && (creature->strategyId & entry.DisallowID)) return 0.0f;

  float sum = 0.0f;
  if (!entry.scoreScript.IsEmpty() && creature->world) {
    const char* strategyName = creature->currentStrategy ? creature->currentStrategy->name.CStr() : nullptr;
    sum = creature->world->RunStrategyScript(entry, strategyName, creature, target);
  }

  if (entry.kind == kStratGoto && entry.positionTarget >= 101 && entry.positionTarget <= 100 + CreatureObj::kTargetCount) {
    // Position targets from 101 on map to the creature's target slots, 101 to slot 0 and 103 to
    // slot 2. A target already within MaxApproach rejects the entry, since there is nowhere left
    // to go; an empty slot only skips the target curves.
    target = creature->targets[entry.positionTarget - 101].Get();
    if (target && !(creature->DistanceBetween(target) > entry.MaxApproach)) return 0.0f;
  }

  AddCurve(sum, entry.scoreHealth, Ratio(creature->health, creature->GetMaxHealth(1)));
  AddCurve(sum, entry.scoreMana, Ratio(creature->mana, creature->GetMaxMana(1)));

  if (target) {
    Vec2 d = target->GetPos() - creature->GetPos();
    // On the same spot the direction stays (0, 0), for which SignedAngleDegrees gives 0.
    if (Length(d) > 0.0f) Vec2Normalize(d);
    const float a = creature->GetAngle(), b = target->GetAngle();
    AddCurve(sum, entry.scoreAimAngle, SignedAngleDegrees({std::cos(a), std::sin(a)}, d));
    // Here the direction is turned round: the angle runs from the target's facing to the line back
    // to the creature, so 0 means that the target looks straight at it.
    AddCurve(sum, entry.scoreEnemyAngle, SignedAngleDegrees({std::cos(b), std::sin(b)}, {-d.x, -d.y}));
    const float distance = creature->DistanceBetween(target);
    // Both limits are inclusive. Without a target no distance is tested at all.
    if (entry.kind != kStratWalkAround && (distance < entry.MinMaxDist[0] || distance > entry.MinMaxDist[1]))
      return 0.0f;
    AddCurve(sum, entry.scoreDist, distance);
    if (target->IsCreature()) {
      auto* other = static_cast<CreatureObj*>(target);
      AddCurve(sum, entry.scoreTargetHealth, Ratio(other->health, other->GetMaxHealth(1)));
    }
  }

  if (MobData* mob = creature->mob.Get())
    for (int i = 0; i < KI_StratEntry::kMobVariableCount && i < MobData::kVariableCount; ++i)
      AddCurve(sum, entry.scoreMobVariables[i], mob->variables[i]);

  // A sum of 0.5 with a scale of 2 and an offset of 0.1 gives 1.1, which an upper limit of 1 cuts
  // to 1. A lower limit above 0 makes even an entry with a sum of 0 a candidate.
  float score = sum * entry.ScaleScore[0] + entry.ScaleScore[1];
  if (score < entry.scoreMinMax[0]) score = entry.scoreMinMax[0];
  if (score > entry.scoreMinMax[1]) score = entry.scoreMinMax[1];
  return score;
}

float InputCtrl::ScoreBlock(const KI_StratBlock& block, ProbList& list, CreatureObj* creature, WorldElem* target) {
  float best = 0.0f;
  auto score = [&](const KI_StratEntry& entry, WorldElem* candidate) {
    const float value = ScoreEntry(entry, creature, candidate);
    // The negated test also drops a NaN score.
    if (!(value > 0.0f)) return;
    if (entry.kind == kStratAction) {
      const ActionEntry* action = nullptr;
      try {
        action = creature->world ? creature->world->GetActionEntry(entry.id.CStr(), true) : nullptr;
      } catch (const ErrorMsg&) {
        action = nullptr;  // reported by the lookup; the candidate is dropped
      }
      // The mana is tested after the scoring, so an action that scores well but cannot be paid for
      // never enters the list.
      if (!action || !creature->HasMana(float(action->mana))) return;
    }
    KIProbList record;
    record.score = value;
    // Only the address is kept, so the strategy's entries must stay in place until the choice has
    // been carried out.
    record.entry = &entry;
    record.target = candidate;
    list.Add(record);
    // Raised only for records that were really added; otherwise the "among the best" choice could
    // compare with a score that no record in the list has.
    if (value > best) best = value;
  };
  std::vector<WorldElem*> friends;
  for (int i = 0; i < block.GetCount(); ++i) {
    const KI_StratEntry& entry = *block.GetAt(i);
    if (entry.target != 4) {
      score(entry, target);
      continue;
    }
    // The hit list is the world's; it is copied before scoring, which may run queries.
    friends.clear();
    WorldCtrl* world = creature->world;
    const int count = world ? world->CollectVisibleCreatures(creature, kFriendRadius, 0) : 0;
    for (int n = 0; n < count; ++n)
      if (WorldElemBase* found = world->GetCollected(n).element)
        if (WorldElem* friendElem = found->AsWorldElem()) friends.push_back(friendElem);
    // Each friend makes a candidate of its own, so one entry may stand in the list several times
    // with different targets.
    for (WorldElem* candidate : friends) score(entry, candidate);
  }
  return best;
}

// One pass: handle a dead creature, search for an enemy when due, choose and carry out an entry
// when a reassessment is due, then clear the pending event and supervise the current action. A
// failed step calls the method again with depth + 1.
void InputCtrl::DecideByProbList(CreatureObj* creature, float dt, int depth) {
  if (!creature) return;
  if (creature->IsDead()) {
    // Without a record the current action counts as code 0.
    const KI_ActionData* current = creature->GetCurrentAIActionRecord();
    // The dying action is set once; later passes find code 1 and leave it running.
    if (!current || current->code != 1) {
      creature->ResetAIDecisions();
      creature->forcedStrategyPriority = -1;
      creature->reassessTimer = 0.0f;
      KI_ActionData dying;
      dying.code = 1;
      creature->SetAIAction(dying);
    }
    return;
  }
  // Returns before the pending event is cleared, so the event is still there when the creature
  // decides again.
  if (creature->aiHalted || IsDying(creature)) return;

  KI_Strategy* strategy = creature->currentStrategy;
  WorldCtrl* world = creature->world;
  if (strategy && world) {
    // Needs a request, and either force or both forced values at or below ReassessPrior: with a
    // limit of 2, values of 1 and 3 make it wait. The request then stays set for a later pass.
    const bool reassess =
        creature->reassessNow &&
        (creature->forceReassess || (creature->GetForcedActionMax1() <= strategy->ReassessPrior &&
                                     creature->GetForcedActionMax2() <= strategy->ReassessPrior));
    creature->UpdateForcedStrategies(dt);

    WorldElem* lastEnemy = creature->lastEnemy.Get();
    // Asked only where an answer is used (the questions change nothing).
    int enemyValidAnswer = -1;
    // The answer is cached, -1 meaning not asked yet. It concerns the enemy held before the search
    // and is not renewed when SetLastEnemy changes it.
    auto enemyValid = [&] {
      if (enemyValidAnswer < 0)
        enemyValidAnswer = lastEnemy && !lastEnemy->IsDead() && creature->IsHostileTo(lastEnemy, true) ? 1 : 0;
      return enemyValidAnswer != 0;
    };

    // A reassessment always searches, since the choice of block below depends on what was found in
    // this same pass.
    bool search = true;
    if (!reassess) {
      const float T = world->gameCtrl ? world->gameCtrl->engineSettings.timeBetweenAIEnemySearch : 0.2f;
      const double elapsed = world->GetGameTime() - double(creature->lastDecisionTime);
      // Sooner than the shortest interval that any case below sets, no search is due in any
      // of them: the cases are not told apart.
      const float shortest = std::min({T, 2.0f * T, 1.0f, 3.0f});
      if (elapsed < double(shortest)) {
        search = false;
      } else {
        // With T at 0.2 the intervals are 3 seconds away from the view, 0.4 for the player's side
        // with a valid enemy, 1 for a creature not hostile to the main character, 0.4 for one busy
        // with its enemy, and 0.2 otherwise.
        float interval = T;
        if (!IsNearView(creature)) {
          interval = 3.0f;
        } else if (IsPlayerSide(creature)) {
          if (enemyValid()) interval = 2.0f * T;
        } else {
          CreatureObj* hero = world->gameCtrl ? world->gameCtrl->GetMainCharacter() : nullptr;
          if (hero && !creature->IsHostileTo(hero, true)) {
            interval = 1.0f;
          } else if (enemyValid() &&
                     (!creature->pendingEvent.hit || creature->pendingEvent.attacker.Get() == lastEnemy)) {
            // A pending hit from anyone but the current enemy does not get here and keeps the
            // shorter T, so the creature notices a new attacker sooner.
            interval = 2.0f * T;
          }
        }
        search = !(elapsed < double(interval));
      }
    }

    WorldElem* found = nullptr;
    if (search) {
      // Stamped whether or not anything is found, so a fruitless search also waits for the next
      // interval.
      creature->lastDecisionTime = float(world->GetGameTime());
      // An override of 0 counts as set; only a negative one leaves the radius to the strategy.
      float front = creature->attackRadiusOverride >= 0.0f ? creature->attackRadiusOverride : strategy->AttackRadius;
      float back =
          creature->attackRadiusBackOverride >= 0.0f ? creature->attackRadiusBackOverride : strategy->AttackRadiusBack;
      bool keepEnemy = false;
      if (enemyValid() && world->CanSee(creature, lastEnemy)) {
        // Measured as the enemy search measures: to the enemy's rim.
        const float rim = std::max(0.0f, Length(lastEnemy->GetPos() - creature->GetPos()) - lastEnemy->size);
        // Only something about as near as the current enemy can now replace it: at distance 300
        // and size 40 the rim is 260 and the radius 261. This may also exceed the strategy's
        // radius, which keeps a visible enemy that has moved beyond it.
        front = back = rim + 1.0f;
        keepEnemy = true;
      }
      const int id = creature->GetNearestEnemy(front, back, true);
      found = id >= 0 ? world->GetObjSafe(id, nullptr, false) : nullptr;
      WorldElem* enemy = found;
      // With nothing found, a valid enemy in sight is kept; otherwise it is forgotten, and the
      // next sighting counts as a first one.
      if (!found) {
        enemy = keepEnemy ? lastEnemy : nullptr;
        creature->enemyKnown = keepEnemy ? 1 : 0;
      } else {
        if (!creature->enemyKnown) {
          if (strategy->AlertIfEnemySpot) world->AlertPartyMembers(creature, found);
          // Too late for this pass, whose reassess value is already fixed: the next pass acts on
          // the request, unless this one is reassessing and clears it below.
          creature->reassessNow = 1;
          creature->reassessTimer = 0.0f;
          if (!creature->spotSound.IsEmpty()) {
            const Vec2 p = creature->GetPos();
            world->QueueSoundEvent(creature->spotSound.CStr(), -1, nullptr, p.x, p.y, true);
          }
        }
        creature->enemyKnown = 1;
      }
      creature->SetLastEnemy(enemy);
      // Without an enemy the last known position stays as it was.
      if (enemy) {
        const Vec2 p = enemy->GetPos();
        creature->lastEnemyPosition[0] = p.x;
        creature->lastEnemyPosition[1] = p.y;
      }
    }

    if (reassess) {
      ++InputCtrl::reassessmentCount;
      // The requests are cleared before the choice, so one raised while the entry is carried out
      // survives.
      creature->reassessNow = 0;
      creature->forceReassess = 0;
      creature->damageSinceReassess = 0.0f;
      const AIEventRecord& event = creature->pendingEvent;
      WorldElem* attacker = event.attacker.Get();
      int blockIndex = -1;
      WorldElem* target = nullptr;
      bool fromDefault = false;
      auto usable = [&](int b) { return IsStratBlockUsed(strategy->blocks[b]); };
      // The first event in this order whose block is in use wins; an event without a used block
      // falls through, so a hard hit can still be answered by the block for hits. Lost target and
      // default start without a target.
      if (event.attacked && usable(kEventOnAttacked)) {
        blockIndex = kEventOnAttacked;
        target = attacker;
        if (!creature->lastEnemy.Get()) creature->SetLastEnemy(attacker);
      } else if (event.hardHit && usable(kEventOnHardHit)) {
        blockIndex = kEventOnHardHit;
        target = attacker;
      } else if (event.hit && usable(kEventOnHit)) {
        blockIndex = kEventOnHit;
        target = attacker;
        if (!creature->lastEnemy.Get()) creature->SetLastEnemy(attacker);
      } else if (found && usable(kEventOnEnemy)) {
        blockIndex = kEventOnEnemy;
        target = found;
      } else if (event.lostTarget && usable(kEventOnLostTarget)) {
        blockIndex = kEventOnLostTarget;
      } else if (usable(kEventDefault)) {
        blockIndex = kEventDefault;
        fromDefault = true;
      }

      if (blockIndex < 0) {
        // With nothing to choose from the creature goes idle, unless a forced strategy with a
        // priority above 0 is in charge.
        if (creature->forcedStrategyPriority <= 0) {
          creature->ResetAIDecisions();
          creature->forcedStrategyPriority = -1;
          KI_ActionData idle;
          creature->SetAIAction(idle);
        }
      } else {
        ProbList& list = decisionList;
        // The list is one member shared by all passes, and a retry may empty it again. Neither the
        // list nor a record from it may be used after the recursive call, which is why that branch
        // returns at once.
        list.Clear();
        float best = 0.0f;
        // The switched-on blocks in the order of their switch values.
        static constexpr int kSwitchOrder[kStratEventCount] = {kEventOnHardHit, kEventOnHit,        kEventOnEnemy,
                                                               kEventOnLostTarget, kEventOnAttacked, kEventDefault};
        for (;;) {
          const KI_StratBlock& block = strategy->blocks[blockIndex];
          // Runs at most twice: a block without candidates gives way to the default block once,
          // and the event's target is kept for it.
          best = ScoreBlock(block, list, creature, target);
          for (int e : kSwitchOrder)
            if (block.switchValues[e] > 0.0f) {
              // Switched-on blocks add to the same list and compete directly. Their own switches
              // are not followed.
              const float b = ScoreBlock(strategy->blocks[e], list, creature, target);
              if (b > best) best = b;
            }
          if (list.GetCount() > 0) break;
          if (blockIndex != kEventDefault && strategy->blocks[kEventDefault].GetCount() > 0) {
            blockIndex = kEventDefault;
            continue;
          }
          creature->StartAIAction();
          return;
        }

        // Read after the loop, so the default block's rule applies when the choice fell back to
        // it.
        const int decision = strategy->blocks[blockIndex].decision;
        int slot = -1;
        if (decision == 2) {
          // The position is taken among the entries that score now: with 3 candidates and a
          // counter of 4 it is 1.
          slot = list.GetSlotAt(PositiveModulo(list.GetCount(), creature->sequenceCounter));
        } else {
          // Only candidates equal to the best score stay, and the draw decides among them. The
          // walk goes backwards so that a deletion does not shift positions still to be visited.
          if (decision == 1)
            for (int n = list.GetCount() - 1; n >= 0; --n)
              if (list.GetAt(n)->score < best) list.Delete(list.GetSlotAt(n));
          slot = list.PickWeighted(DrawUniform(creature));
        }
        const KIProbList* chosen = slot >= 0 ? list.GetSlot(slot) : nullptr;
        // For a default block chosen directly the priority is tested again after scoring. If it
        // fails, nothing new starts and the current action is supervised as before.
        if (chosen && !(fromDefault && chosen->entry->prior < creature->forcedStrategyPriority)) {
          if (!creature->ExecuteStrategyEntry(nullptr, *chosen->entry, chosen->target, false)) {
            // The nested pass does its own supervision, so this one returns without a second.
            if (depth + 1 <= kMaxRetryDepth) DecideByProbList(creature, dt, depth + 1);
            return;
          }
          // The turn moves on only after success, so a refused entry does not use it up.
          if (decision == 2) ++creature->sequenceCounter;
        }
      }
    }
  }

  // Cleared even when no reassessment was due, so an event is not answered in a later pass.
  creature->pendingEvent.Clear();
  if (!UpdateAIAction(creature, dt, depth) && depth + 1 <= kMaxRetryDepth) DecideByProbList(creature, dt, depth + 1);
}
