// The creature's current movement: changing it under the movement and action priorities,
// carrying it out once per tick through the world's movement primitives (which handle the
// collisions), and choosing the walking, strafing and turning cycles from the motion made.
#include <algorithm>
#include <cmath>
#include <utility>

#include "game/control/GameCtrl.h"
#include "game/data/ActionEntry.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"

namespace {

constexpr float kPi = 3.14159265f;

// d brought into (-pi, pi].
float SignedAngle(float d) {
  d = std::fmod(d, 2.0f * kPi);
  if (d > kPi) d -= 2.0f * kPi;
  if (d <= -kPi) d += 2.0f * kPi;
  return d;
}

Vec2 Rotate(Vec2 v, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// The direction to a goal at distance D turned by the zig-zag of pair (angle, wavelength); the
// swing fades out over the last 50 units (plus radii) so that the path ends straight.
Vec2 ZigZag(Vec2 direction, float distance, float radii, const float* pair, float rndFactor) {
  if (!(pair[0] * pair[1] > 0.0f)) return direction;
  const float w = std::clamp((distance - radii - 50.0f) * 0.01f, 0.0f, 1.0f);
  const float phase = (rndFactor + distance / pair[1]) * 2.0f * 3.1415f;
  return Rotate(direction, std::sin(phase) * w * w * pair[0]);
}

bool IsLocallyControlledNetworkCreature(CreatureObj* c) {
  GameCtrl* game = c->world ? c->world->gameCtrl : nullptr;
  return game && c->controller && game->IsMultiplayer();
}

}  // namespace

bool CreatureObj::SetMovement(int code, float angle, WorldElem* target, int prior, float factor, const float* pair1,
                              const float* pair2, float vx, float vy) {
  if (prior < actionState.forcedMax1) return false;
  // A running action entry of a higher priority decides what may move.
  const ActionEntry* entry = actionState.actionEntry;
  if (entry && prior < actionState.forcedMax2 && code >= 3 && code <= 27) {
    if (code == 3) {
      if (!entry->CanMove) vx = vy = 0.0f;
      if (!entry->CanRotate) angle = GetAngle();
    } else {
      const bool passes = code == 6 || code == 7 || code == 8 || code == 17 || code == 18 || code == 19 ||
                          code == 20 || code == 24 || code == 25;
      if (!passes && !entry->CanMove) return false;
    }
  }
  // Only a movement that is taken is reported to the peers.
  if (IsLocallyControlledNetworkCreature(this) &&
      (code != actionState.movementCode || vx != moveVector[0] || vy != moveVector[1] || angle != moveAngle ||
       target != moveTarget.Get()))
    world->gameCtrl->OnCreatureSetMovement(this, code, vx, vy, angle, target, prior);
  moveVector[0] = vx;
  moveVector[1] = vy;
  movementDone = false;
  movementTargetLost = false;
  moveAngle = angle;
  moveTarget.Set(target);
  speedFactor = factor;
  extraPair1[0] = pair1 ? pair1[0] : 0.0f;
  extraPair1[1] = pair1 ? pair1[1] : 0.0f;
  if (pair2) {
    extraPair2[0] = pair2[0];
    extraPair2[1] = pair2[1];
  }
  if (code == actionState.movementCode && !restartMovement) return true;
  actionState.movementCode = code;
  restartMovement = false;
  if (code == 2) {
    PlayStanceCycle();
    SetAniCycle(-1, 1, false, false);
  } else if (code >= 9 && code <= 12) {
    SetAniCycle(144 + code - 9, 0, false, false);  // the jump cycles forward, back, left, right
  } else if (code >= 13 && code <= 16) {
    SetAniCycle(149 + code - 13, 0, false, false);  // the dodge cycles left, right, forward, back
  } else if (code == -1) {
    SetAniCycle(-1, 0, false, false);
    return true;
  } else if (code != 0 && code != 1 && code != 18 && code != 24) {
    return true;
  }
  DoAction(-1, nullptr, nullptr, prior, 0.0f);
  return true;
}

void CreatureObj::SetMoveAngle(float angle) {
  if (angle != moveAngle && IsLocallyControlledNetworkCreature(this)) world->gameCtrl->OnCreatureSetRotVal(this, angle);
  moveAngle = angle;
}

void CreatureObj::ExecuteMovement(float dt) {
  WorldCtrl* w = world;
  if (!w) return;
  // A contact script met on the way may end the creature: its movement then stops there.
  const SmartGuard self(this);
  const Vec2 startPos = GetPos();
  const float startAngle = GetAngle();
  const Vec2 facingDir = GetDirection();
  const int code = actionState.movementCode;

  // Turning towards moveAngle, moving by the direct vector first unless the goal lies behind.
  auto turnStep = [&](bool animate) {
    const Vec2 p0 = GetPos();
    const float a0 = GetAngle();
    const bool moveIfOpposing = currentStrategy && currentStrategy->MoveIfOpposingTarget;
    bool pushUsed = false;
    if (moveIfOpposing || std::fabs(SignedAngle(moveAngle - a0)) <= kPi / 2.0f) {
      const Vec2 v{moveVector[0] + pushVector[0], moveVector[1] + pushVector[1]};
      if (v.x != 0.0f || v.y != 0.0f) w->MoveBy(this, dt, 1, nullptr, nullptr, false, v.x, v.y);
      if (!self) return;
      pushUsed = true;
    }
    w->TurnTowardsAngle(this, moveAngle, dt);
    if (!self) return;
    if (animate && code != 25) {
      const Vec2 d = GetPos() - p0;
      ChooseMoveCycle(GetAngle() - a0, dt, d.x, d.y);
    }
    if (pushUsed) pushVector[0] = pushVector[1] = 0.0f;
  };

  // Follow (4) and face (20) a target element.
  auto follow = [&](bool faceOnly) {
    WorldElem* target = moveTarget.Get();
    if (!target) {
      movementTargetLost = true;
      return;
    }
    const Vec2 p0 = GetPos();
    const float a0 = GetAngle();
    const Vec2 aim = target->GetTargetPoint();
    const float distance = Length(aim - p0);
    CreatureObj* other = target->AsCreature();
    const float ownRadius = GetRadiusForHits(), targetRadius = target->GetRadiusForHits();
    const bool forwardOnly = currentStrategy && currentStrategy->MoveForwardOnly;
    Vec2 direction = distance > 0.0f ? (aim - p0) / distance : facingDir;
    if (!forwardOnly) direction = Rotate(direction, moveAngle);
    direction = ZigZag(direction, distance, ownRadius + targetRadius, extraPair1, GetRndFactor());
    const Vec2 goal = p0 + direction * distance;
    const bool bothFlagged = radiusFlag && other && other->radiusFlag;
    const float stopDistance =
        followDistance + (followStopped ? 10.0f : 0.0f) + (bothFlagged ? ownRadius + targetRadius + 1.0f : 1.0f);
    if ((approachDistance >= 0.0f && distance <= approachDistance) || distance <= stopDistance ||
        !(GetMoveSpd() > 0.0f) || faceOnly) {
      w->TurnTowardsPoint(this, dt, goal.x, goal.y);
      if (!self) return;
      followStopped = true;
      if (!faceOnly) SetMovementDone();
    } else if (forwardOnly) {
      const Vec2 ahead = p0 + facingDir * distance;
      w->WalkTowards(this, dt, false, nullptr, nullptr, target, ahead.x, ahead.y);
      if (!self) return;
      w->TurnTowardsPoint(this, dt, goal.x, goal.y);
      if (!self) return;
      followStopped = false;
    } else {
      w->WalkTowards(this, dt, true, nullptr, nullptr, target, goal.x, goal.y);
      if (!self) return;
      followStopped = false;
    }
    // A turn against the last step's turn is dropped, so the creature does not jitter.
    float turned = SignedAngle(GetAngle() - a0);
    if (turned * turnRate < 0.0f) {
      w->TurnBy(this, -turned);
      if (!self) return;
      turned = 0.0f;
    }
    const Vec2 d = GetPos() - p0;
    ChooseMoveCycle(turned, dt, d.x, d.y);
    if (dt > 0.0f) turnRate = turned / dt;
  };

  // Codes 21, 22, 23 and 26: stepping around the target while facing it.
  auto stepAround = [&](float offset) {
    WorldElem* target = moveTarget.Get();
    if (!target) {
      movementTargetLost = true;
      return;
    }
    const SmartGuard targetAlive(target);
    const Vec2 p0 = GetPos();
    const float a0 = GetAngle();
    const Vec2 toTarget = target->GetPos() - p0;
    const float angleTo = std::atan2(toTarget.y, toTarget.x);
    if (Length(toTarget) > 0.0f && std::fabs(SignedAngle(angleTo - a0)) < 30.0f * kPi / 180.0f) {
      // A step beside or behind while facing the target: the world moves the creature at its
      // speed in that direction; it is no walk to a goal, which would first turn to face it.
      const Vec2 direction = Rotate(toTarget / Length(toTarget), offset);
      const Vec2 point = p0 + direction * 30.0f;
      const float step = std::min(30.0f, GetMoveSpeedInDirection(direction, dt) * dt);
      if (step > 0.0f && !w->MoveBy(this, dt, 0, &point, nullptr, false, direction.x * step, direction.y * step) &&
          self && w->GetMoveCollider())
        OnMoveBlocked(w->GetMoveCollider());
      if (!self) return;
    }
    // A contact script on the way may have ended the target.
    if (!targetAlive) {
      movementTargetLost = true;
      return;
    }
    const Vec2 tp = target->GetPos();
    w->TurnTowardsPoint(this, dt, tp.x, tp.y);
    if (!self) return;
    const Vec2 d = GetPos() - p0;
    ChooseMoveCycle(GetAngle() - a0, dt, d.x, d.y);
  };

  const Vec2 left{facingDir.y, -facingDir.x}, right{-facingDir.y, facingDir.x};

  switch (code) {
    case -1:
      SetAniCycle(-1, 0, false, false);
      break;
    case 0:
    case 1:
      SetAniCycle(code == 0 ? 0 : 130, 0, false, false);
      SetAniCycle(-1, 1, false, false);
      break;
    case 2:
      PlayStanceCycle();
      SetAniCycle(-1, 1, false, false);
      break;
    case 3:
      turnStep(true);
      break;
    case 4:
      follow(false);
      break;
    case 5: {
      const Vec2 p0 = GetPos();
      const float a0 = GetAngle();
      const Vec2 goal{moveVector[0], moveVector[1]};
      const float distance = Length(goal - p0);
      Vec2 point = goal;
      if (distance > 0.0f) {
        const Vec2 direction = ZigZag((goal - p0) / distance, distance, GetRadiusForHits(), extraPair1, GetRndFactor());
        point = p0 + direction * distance;
      }
      w->WalkTowards(this, dt, true, nullptr, nullptr, nullptr, point.x, point.y);
      if (!self) return;
      const Vec2 d = GetPos() - p0;
      ChooseMoveCycle(GetAngle() - a0, dt, d.x, d.y);
      pushVector[0] = pushVector[1] = 0.0f;
      break;
    }
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: {
      // The jumps forward, back, left and right, then the dodges left, right, forward and
      // back: a push along their direction at their speed.
      const std::pair<Vec2, float> pushes[8] = {{facingDir, spdJump}, {-facingDir, spdJumpBack}, {left, spdJumpSide},
                                                {right, spdJumpSide},  {left, spdDodge},           {right, spdDodge},
                                                {facingDir, spdDodge}, {-facingDir, spdDodge}};
      const auto& [direction, speed] = pushes[code - 9];
      pushVector[0] += direction.x * dt * speed;
      pushVector[1] += direction.y * dt * speed;
      break;
    }
    case 18:
    case 19:
    case 24:
      SetAniCycle(code == 18 ? 142 : code == 19 ? 153 : 154, 0, false, false);
      SetAniCycle(-1, 1, false, false);
      break;
    case 20:
      follow(true);
      break;
    case 21:
      stepAround(-kPi / 2.0f);
      break;
    case 22:
      stepAround(kPi / 2.0f);
      break;
    case 23:
      stepAround(kPi);
      break;
    case 25:
      break;
    case 26:
      stepAround(moveAngle);
      break;
    case 27: {
      const Vec2 p0 = GetPos();
      const float a0 = GetAngle();
      w->MoveBy(this, dt, 1, nullptr, nullptr, false, moveVector[0], moveVector[1]);
      if (!self) return;
      if (moveAngle != 0.0f) w->TurnBy(this, moveAngle);
      if (!self) return;
      const Vec2 d = GetPos() - p0;
      ChooseMoveCycle(GetAngle() - a0, dt, d.x, d.y);
      break;
    }
    default:
      Error("Unknown creature movement");
  }
  if (!self) return;
  // A player character steers its own facing during jumps and dodges.
  if (code >= 9 && code <= 16 && !IsAIControlled()) w->TurnTowardsAngle(this, moveAngle, dt);
  if (!self) return;

  ApplyPendingMovement(dt);
  if (!self) return;

  // A one-shot cycle that has ended hands the creature back to its AI.
  if (fadeChannels[0].IsFinished()) {
    if (aiActions.GetCount() == 0) {
      if (actionState.movementCode == 25) {
        if (actionState.forcedMax1 < 1) SetMovementCode(0);
        SetAniCycle(0, 0, false, false);
        reassessNow = 1;
        reassessTimer = 0.0f;
      }
    } else {
      reassessNow = 1;
      reassessTimer = 0.0f;
      if (!controller || controller->IsDisabled()) {
        restartMovement = true;
        if (actionState.forcedMax1 <= 0) SetMovementCode(0);
        SetAniCycle(0, 0, false, false);
      }
    }
  }

  const Vec2 endPos = GetPos();
  const float endAngle = GetAngle();
  if (dt > 0.0f) {
    moveVelocity[0] = (endPos.x - startPos.x) / dt;
    moveVelocity[1] = (endPos.y - startPos.y) / dt;
    if (code != 4 && code != 20) turnRate = SignedAngle(endAngle - startAngle) / dt;
  }
  movedThisStep = !(endPos == startPos) || endAngle != startAngle;
}

void CreatureObj::ChooseMoveCycle(float angleChange, float dt, float dx, float dy) {
  if (!(dt > 0.0f)) return;
  const float turn = SignedAngle(angleChange);
  const float length = std::sqrt(dx * dx + dy * dy);
  const float speed = length / dt;
  const float turnSpeed = std::fabs(turn) / dt;
  const float minSpeed =
      world && world->gameCtrl ? world->gameCtrl->engineSettings.minSpdForSetAniCycle : 2.0f;
  const bool motion = length > 0.0f;
  if (turnSpeed > 0.3f || speed > minSpeed) {
    if (speed > 5.0f || (turnSpeed < 0.5f && motion)) {
      SetAniCycleFromMoveVect(length, dx, dy);
    } else if (!RequestCycle(turn > 0.0f ? 165 : 134) && motion) {
      SetAniCycleFromMoveVect(length, dx, dy);
    }
    stillTime = 0.0f;
    return;
  }
  stillTime += dt;
  const bool slot0Running = fadeChannels[0].GetCurrentRow() >= 0 && !fadeChannels[0].IsFinished();
  if (stillTime <= 0.1f && slot0Running) return;
  SetAniCycle(0, 0, false, false);
}

void CreatureObj::SetAniCycleFromMoveVect(float length, float vx, float vy) {
  (void)length;
  const int code = actionState.movementCode;
  if (code == 21 || code == 22 || code == 23) {
    RequestCycle(code == 21 ? 132 : code == 22 ? 133 : 131);
    return;
  }
  if (vx == 0.0f && vy == 0.0f) {
    Warning("SetAniCycleFromMoveVect( (0,0) )");
    return;
  }
  Vec2 average{(vx + smoothedMove[0]) * 0.5f, (vy + smoothedMove[1]) * 0.5f};
  smoothedMove[0] = vx;
  smoothedMove[1] = vy;
  if (Length(average) == 0.0f) average = {vx, vy};
  const Vec2 direction = average / Length(average);
  const Vec2 facingDir = GetDirection();
  const float c = Dot(facingDir, direction);
  const bool firstOfPair = !(Cross(facingDir, direction) > 0.0f);
  int type;
  if (c > 0.85f)
    type = 128;
  else if (c < -0.85f)
    type = 131;
  else if (std::fabs(c) > 0.1f)
    type = c > 0.0f ? (firstOfPair ? 156 : 157) : (firstOfPair ? 160 : 161);
  else
    type = firstOfPair ? 132 : 133;
  RequestCycle(type);
}

bool CreatureObj::RequestCycle(int type) {
  if (!IsAIControlled()) {
    cycleRequest = type;
    SetAniCycle(type, 0, false, false);
    return true;
  }
  // AI creatures switch only after the same cycle was asked for three times in a row.
  if (type != cycleRequest) {
    cycleRequest = type;
    cycleRequestCount = 0;
  }
  if (cycleRequestCount >= 2) {
    SetAniCycle(type, 0, false, false);
    return true;
  }
  ++cycleRequestCount;
  return false;
}

void CreatureObj::PlayStanceCycle() {
  int type = 129;
  if (stanceNumber >= 1)
    type = stanceNumber - 1;
  else if (weaponStance != 0)
    type = 447 + weaponStance;
  SetAniCycle(type, 0, false, false);
}

void CreatureObj::ReplayCycles() {
  for (AC_FadeProperties& channel : fadeChannels) {
    const int row = channel.GetCurrentRow();
    if (row < 0 || !channel.GetRow(row)) continue;
    channel.SetSpeedAndLength(row, channel.GetSpeedFactor(), true, 0.0f, channel.GetReverse(), false);
  }
  channelsChanged = true;
}

void CreatureObj::SetBoredCycle() {
  ReplayCycles();
  bored = true;
}
