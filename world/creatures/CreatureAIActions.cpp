// The meaning of the AI action codes: starting the current record turns its code into the
// creature's movement and action entry, and the supervision after every decision pass checks
// the record against the world, ends it, changes its code (the attack cycle of approach,
// tease and attack) or asks for a new decision.
#include <algorithm>
#include <cmath>

#include "game/data/ActionEntry.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"

namespace {

constexpr float kPi = 3.14159265f;

// The difference of two angles as the smaller of d and 2 pi - d, d brought into [0, 2 pi).
float AngleDistance(float a, float b) {
  float d = std::fmod(a - b, 2.0f * kPi);
  if (d < 0.0f) d += 2.0f * kPi;
  return std::min(d, 2.0f * kPi - d);
}

float AngleTowards(Vec2 from, Vec2 to) { return std::atan2(to.y - from.y, to.x - from.x); }

// The queue's newest record, the creature's current AI action; null when the queue is empty.
KI_ActionData* CurrentRecord(CreatureObj* c) {
  const int n = c->aiActions.GetCount();
  return n > 0 ? c->aiActions.GetAt(n - 1) : nullptr;
}

// A record's target is valid when it aims at a position, or at a living target (or a dead one
// the entry allows).
bool HasValidTarget(const KI_ActionData& r) {
  if (r.positionGiven) return true;
  WorldElem* t = r.target.Get();
  return t && (!t->IsDead() || r.entry.AllowDeadTarget);
}

// The point the record aims at: the position, or the target's position, each moved by the
// entry's offset (turned by the target's facing).
Vec2 AimPoint(const KI_ActionData& r) {
  const Vec2 offset{r.targetPosOffset[0], r.targetPosOffset[1]};
  if (r.positionGiven || !r.target.Get()) return Vec2{r.position[0], r.position[1]} + offset;
  WorldElem* t = r.target.Get();
  if (offset.x == 0.0f && offset.y == 0.0f) return t->GetPos();
  const float a = t->GetAngle(), c = std::cos(a), s = std::sin(a);
  return t->GetPos() + Vec2{offset.x * c - offset.y * s, offset.x * s + offset.y * c};
}

// How far around a point a creature's body is looked for (wider than any creature's body).
constexpr float kBodySearchRadius = 200.0f;

// The distance the attack timing ("StartEndAction") is measured with: to the target's body,
// or to the point. A point that lies inside the body of a creature the attacker fights (a
// weapon attack at the point where a creature stands) is measured as that creature's body:
// the attacker's own body stops at it, short of the point.
float AttackDistance(CreatureObj* c, const KI_ActionData& r) {
  if (r.positionGiven || !r.target.Get()) {
    const Vec2 point{r.position[0], r.position[1]};
    if (c->world) {
      const int id = c->world->GetNearestCreature(kBodySearchRadius, point.x, point.y, c->GetParty());
      WorldElem* body = id >= 0 ? c->world->GetObj(id) : nullptr;
      if (body && body != c && Length(body->GetPos() - point) <= body->movementSize) return c->DistanceBetween(body);
    }
    return Length(point - c->GetPos());
  }
  return c->DistanceBetween(r.target.Get());
}

const ActionEntry* RecordActionEntry(CreatureObj* c, const KI_ActionData& r) {
  return c->world && !r.name.IsEmpty() ? c->world->GetActionEntry(r.name.CStr(), false) : nullptr;
}

// An action entry with the aim flag is targeted and needs no aiming.
bool NeedsAim(const ActionEntry* entry) { return !(entry && entry->AnyDirection != 0); }

// Whether the creature's facing, turned by the record's aim error, points at the aim point
// closely enough (width shrinks the target, tolerance is the angle allowed off the line).
bool AimTestPasses(CreatureObj* c, const KI_ActionData& r, float width, float tolerance) {
  if (!c->world) return false;
  const float a = c->GetAngle() - r.aimOffset;
  const Vec2 direction{std::cos(a), std::sin(a)};
  if (r.positionGiven || !r.target.Get()) {
    const Vec2 p = AimPoint(r);
    return c->world->IsReachableAlong(c, 1.0f, direction, tolerance, nullptr, p.x, p.y) != 0;
  }
  return c->world->CanReachFromAttackPoint(c, r.target.Get(), direction, width, tolerance) != 0;
}

// Whether a forced movement or an action entry that forbids moving keeps the creature from
// walking around its target.
bool MayCircleTarget(CreatureObj* c) {
  if (c->actionState.forcedMax1 >= 1) return false;
  const ActionEntry* running = c->actionState.actionEntry;
  return !(running && !running->CanMove && c->actionState.forcedMax2 > 0);
}

}  // namespace

void CreatureObj::StartAIAction() {
  restartAction = 0;
  approachDistance = -1.0f;
  KI_ActionData* record = CurrentRecord(this);
  KI_ActionData empty;
  const KI_ActionData& r = record ? *record : empty;
  WorldElem* target = r.target.Get();
  const float zigZag[2] = {r.zigZagAngle, r.zigZagValue};

  auto stopAction = [&] {
    if (actionState.forcedMax2 <= 0) DoAction(0, "", nullptr, 0, 1.0f);
  };
  auto stopMovement = [&] {
    if (actionState.forcedMax1 <= 0) SetMovement(0, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f);
  };
  auto clearAction = [&] { DoAction(-1, "", nullptr, 0, 0.0f); };
  auto walkTo = [&](bool withZigZag) {
    SetMovement(5, 0.0f, nullptr, 0, 0.0f, withZigZag ? zigZag : nullptr, nullptr, r.position[0], r.position[1]);
  };
  auto followTarget = [&] { SetMovement(4, 0.0f, target, 0, 0.0f, zigZag, nullptr, 0.0f, 0.0f); };
  auto faceTarget = [&] { SetMovement(20, 0.0f, target, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f); };
  auto turnTo = [&](float angle) { SetMovement(3, angle, nullptr, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f); };

  switch (r.code) {
    case 1:
      stopMovement();
      clearAction();
      break;
    case 3:
    case 9:
    case 10:
    case 11:
    case 14:
    case 17:
      walkTo(true);
      clearAction();
      break;
    case 6:
      walkTo(false);
      clearAction();
      break;
    case 7:
      turnTo(AngleTowards(GetPos(), Vec2{r.position[0], r.position[1]}));
      break;
    case 8:
    case 13:
      approachDistance = r.entry.MaxApproach;
      clearAction();
      followTarget();
      break;
    case 12:
      clearAction();
      stopMovement();
      break;
    case 15: {
      const ActionEntry* entry = RecordActionEntry(this, r);
      if (!entry && world) world->Warning("Action entry '%s' not found", r.name.CStr());
      const bool targeted = entry && entry->AnyDirection != 0;
      // The movement goes first: stopping it clears the action, which must not hit the attack.
      if (target) {
        if (actionState.followWhileAttacking)
          followTarget();
        else if (entry && entry->CanRotate)
          faceTarget();
        else
          stopMovement();
      }
      if (entry) DoAction(6, r.name.CStr(), targeted ? target : nullptr, 0, 1.0f);
      break;
    }
    case 16:
      clearAction();
      if (r.entry.GoDoAction) {
        approachDistance = r.entry.MaxApproach;
        if (r.positionGiven)
          walkTo(true);
        else
          followTarget();
      } else if (target && !r.positionGiven) {
        faceTarget();
      } else {
        turnTo(AngleTowards(GetPos(), Vec2{r.position[0], r.position[1]}));
      }
      break;
    case 18:
      approachDistance = r.entry.MaxApproach;
      followTarget();
      break;
    case 19:
      clearAction();
      faceTarget();
      break;
    case 20:
    case 21:
    case 22:
    case 23: {
      static constexpr int kDodgeDirection[4] = {2, 3, 0, 1};  // front, back, left, right
      Dodge(kDodgeDirection[r.code - 20]);
      break;
    }
    case 24:
    case 25:
    case 26:
    case 27:
      Jump(r.code - 24);
      break;
    case 28:
    case 29:
      SetMovement(r.code == 28 ? 21 : 22, 0.0f, target, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f);
      clearAction();
      break;
    case 30:
      if (MayCircleTarget(this)) SetMovement(23, 0.0f, target, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f);
      clearAction();
      break;
    case 31:
      DoAction(8, "Block", target, 0, 1.0f);
      break;
    case 32:
      if (actionState.forcedMax2 == 0 && IsWeaponSheathed()) DrawWeapon();
      break;
    case 33:
      if (actionState.forcedMax2 == 0 && !IsWeaponSheathed()) DrawWeapon();
      break;
    case 34:
      faceTarget();
      break;
    case 35:
      turnTo(r.targetAngle);
      break;
    case 36:
      if (MayCircleTarget(this)) SetMovement(26, r.angle, target, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f);
      clearAction();
      break;
    default:  // 0, 2 and codes without a meaning of their own
      stopAction();
      stopMovement();
      break;
  }
}

bool InputCtrl::UpdateAIAction(CreatureObj* creature, float dt, int depth) {
  if (!creature) return true;
  KI_ActionData* r = CurrentRecord(creature);
  if (creature->IsDead()) {
    KI_ActionData death;
    if (r) death = *r;
    death.code = 1;
    creature->SetAIAction(death);
    return true;
  }
  if (!r) {
    creature->timeInAction = 0.0f;
    return true;
  }
  WorldCtrl* w = creature->world;
  const Vec2 pos = creature->GetPos();
  const KI_StratEntry& entry = r->entry;
  const float radius = creature->GetRadiusForHits();

  auto finish = [&] {
    creature->FinishAIAction();
    return false;
  };
  auto changeCode = [&](int code) {
    KI_ActionData next = *r;
    next.code = code;
    creature->SetAIAction(next);
    return false;
  };
  auto loseTarget = [&] {
    creature->pendingEvent.lostTarget = 1;
    creature->reassessNow = 1;
    return false;
  };
  auto perceived = [&] { return r->positionGiven || creature->CanSeeTargetCached(r->target.Get()); };
  // The stuck test at the half-second ticks of the first supervision of a step: moved and
  // turned less than a twentieth of half a second's worth since the last snapshot.
  auto isStuck = [&] {
    if (!halfSecondTick || depth != 0) return false;
    const float moved = Length(pos - Vec2{creature->lastPosition[0], creature->lastPosition[1]});
    const float turned = AngleDistance(creature->GetAngle(), creature->lastAngle);
    const float moveLimit = std::min(creature->GetMoveSpd(), 50.0f) * 0.5f * 0.05f;
    const float turnLimit = creature->spdRot * 0.5f * 0.05f;
    return moved < moveLimit && turned < turnLimit;
  };
  // A stuck creature backs off to a free point behind it (true: a new decision is wanted) or,
  // when the record does not look for a better way, asks for a reassessment.
  auto backOffWhenStuck = [&] {
    if (!isStuck()) return false;
    if (!r->findBetterWay) {
      creature->reassessNow = 1;
      creature->reassessTimer = 0.0f;
      return false;
    }
    const float a = creature->GetAngle();
    const Vec2 back{-std::cos(a) * 500.0f, -std::sin(a) * 500.0f};
    const Vec2 offset =
        creature->FindFreeMovePoint(60.0f * kPi / 180.0f, 120.0f * kPi / 180.0f, pos.x, pos.y, back.x, back.y);
    KI_ActionData backOff;
    backOff.code = 14;
    backOff.position[0] = pos.x + offset.x;
    backOff.position[1] = pos.y + offset.y;
    backOff.positionGiven = true;
    creature->AddAIAction(backOff, 3.0f, false);
    return true;
  };
  const Vec2 goal{r->position[0], r->position[1]};
  const float goalDistance = Length(goal - pos);

  switch (r->code) {
    case 0:
    case 31:
      creature->timeInAction = 0.0f;
      return true;
    case 7:
      if (AngleDistance(creature->GetAngle(), AngleTowards(pos, goal)) < 0.001f) return finish();
      return true;
    case 10:
      if (creature->movementDone || goalDistance < std::max({entry.MaxApproach + 1.5f, 1.0f, radius * 0.25f}))
        return finish();
      return !backOffWhenStuck();
    case 14:
    case 17:
      if (goalDistance < std::max(1.0f, creature->stepRadius)) return finish();
      return !backOffWhenStuck();
    case 18:
    case 36: {
      WorldElem* t = r->target.Get();
      if (!t) return finish();
      const Vec2 toTarget = t->GetPos() - pos;
      const float distance = Length(toTarget);
      const float targetRadius = t->GetRadiusForHits();
      if (distance < radius + targetRadius) {
        const Vec2 v{creature->moveVelocity[0], creature->moveVelocity[1]};
        const float speed = Length(v);
        const float c = speed > 0.0f && distance > 0.0f ? Dot(v, toTarget) / (speed * distance) : 0.0f;
        if (c < 0.7f) return finish();
      }
      auto* other = t->AsCreature();
      const bool bothFlagged = creature->radiusFlag && other && other->radiusFlag;
      const float rim = bothFlagged ? distance - radius - targetRadius : distance;
      if (rim < std::max({entry.MaxApproach + 1.5f, 1.5f, radius * 0.25f})) return finish();
      return !backOffWhenStuck();
    }
    case 15: {
      if (!HasValidTarget(*r)) return finish();
      if (r->positionGiven) return true;
      if (!perceived()) return loseTarget();
      const Vec2 aim = AimPoint(*r);
      creature->lastTargetPosition[0] = aim.x;
      creature->lastTargetPosition[1] = aim.y;
      creature->timeInAction = 0.0f;
      const float e = AttackDistance(creature, *r);
      const bool aimFails = NeedsAim(RecordActionEntry(creature, *r)) &&
                            !AimTestPasses(creature, *r, 0.0f, entry.MaxAimAngle);
      if (e > entry.StartEndAction[1] || aimFails) {
        creature->reassessNow = 1;
        return changeCode(16);
      }
      r->position[0] = aim.x;
      r->position[1] = aim.y;
      return true;
    }
    case 16: {
      if (!HasValidTarget(*r)) return false;
      if (halfSecondTick && entry.GoDoAction) {
        const float aimDistance = Length(AimPoint(*r) - pos);
        if ((creature->approachDistance <= 0.0f || aimDistance > creature->approachDistance) && backOffWhenStuck())
          return false;
      }
      if (!perceived()) return loseTarget();
      const Vec2 aim = AimPoint(*r);
      r->position[0] = creature->lastTargetPosition[0] = aim.x;
      r->position[1] = creature->lastTargetPosition[1] = aim.y;
      const float e = AttackDistance(creature, *r);
      if (entry.TeaseProb > 0.0f && e <= entry.TeaseDist && w &&
          w->NextRandomFloat() > dt / entry.TeaseProb)
        return changeCode(19);
      if (e > entry.StartEndAction[0]) return true;
      if (NeedsAim(RecordActionEntry(creature, *r))) {
        if (entry.MaxAimAngle <= 0.0f) return true;
        if (!AimTestPasses(creature, *r, 0.6f, entry.MaxAimAngle / 3.0f)) return true;
      }
      creature->timeInAction = 0.0f;
      r->delay -= dt;
      if (r->delay <= 0.0f) return changeCode(15);
      return true;
    }
    case 19: {
      if (!HasValidTarget(*r)) return finish();
      if (!perceived()) return loseTarget();
      const Vec2 aim = AimPoint(*r);
      r->position[0] = creature->lastTargetPosition[0] = aim.x;
      r->position[1] = creature->lastTargetPosition[1] = aim.y;
      const float e = AttackDistance(creature, *r);
      if (e <= entry.StartEndAction[0] || !w || w->NextRandomFloat() < dt / entry.TeaseProb) {
        r->entry.TeaseProb = 0.0f;
        return changeCode(16);
      }
      creature->timeInAction = 0.0f;
      return true;
    }
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
      creature->timeInAction = 0.0f;
      return false;
    case 28:
    case 29:
      if (!HasValidTarget(*r)) return finish();
      return true;
    case 30:
      if (!HasValidTarget(*r)) return finish();
      if (isStuck()) return finish();
      return true;
    case 32:
      creature->timeInAction = 0.0f;
      if (!creature->IsWeaponSheathed()) return finish();
      creature->restartAction = 1;
      return true;
    case 33:
      creature->timeInAction = 0.0f;
      if (creature->IsWeaponSheathed()) return finish();
      creature->restartAction = 1;
      return true;
    case 34: {
      WorldElem* t = r->target.Get();
      if (!t || AngleDistance(creature->GetAngle(), AngleTowards(pos, t->GetPos())) < 0.001f) return finish();
      return true;
    }
    case 35:
      if (AngleDistance(creature->GetAngle(), r->targetAngle) < 0.001f) return finish();
      return true;
    default:  // 1, 2, 3, 6, 8, 9, 11, 12, 13 and unknown codes
      return true;
  }
}

bool CreatureObj::TurnToSpeaker(bool begin, WorldElem* partner, bool saveAngle, bool restoreAngle) {
  ReplayCycles();
  const KI_ActionData* current = CurrentRecord(this);
  const int code = current ? current->code : 0;
  const bool idleAI = IsAIControlled() && (code == 0 || code == 2) && actionState.forcedMax1 < 100;
  if (begin) {
    if (saveAngle) speakerSavedAngle = GetAngle();
    if (playerCharacter && controller) {
      // Disabling and enabling the player's controller stops its creatures.
      controller->Disable(1);
      controller->Enable();
    }
    if (partner && idleAI) {
      KI_ActionData record;
      record.code = 34;
      record.target.Set(partner);
      SetAIAction(record);
      return true;
    }
  } else if (restoreAngle && idleAI) {
    KI_ActionData record;
    record.code = 35;
    record.targetAngle = speakerSavedAngle;
    SetAIAction(record);
    return true;
  }
  return false;
}
