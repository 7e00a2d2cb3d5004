// The player's frame: the skill key, the held buttons, the dodge, the move command (walk to a
// point, go to an element) and the attack command (on a ground point or an element) carried out
// for the hero, its tick, and what the hero does on arriving at the element it went to.
#include <algorithm>
#include <cmath>

#include "core/Time.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "game/control/ProgramEntry.h"
#include "game/data/ActionEntry.h"
#include "game/data/BalanceConstants.h"
#include "game/data/KI_Strategy.h"
#include "game/rules/KorvexGameCtrl.h"
#include "platform/dinput/ScanCodes.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

// The AI action code of an ACTION entry: approach the target and strike.
constexpr int kApproachAction = 16;
// The turn that makes the cursor's screen motion a world motion for the debug steering.
constexpr float kDebugSteerTurn = 1.57075f;

// Movements during which the hero counts as walking for its no-move counter: follow, walk to a
// point and the steps around a target.
bool IsWalking(const CreatureObj& h) {
  const int code = h.GetMovementCode();
  if (code == 4 || code == 5 || code == 21 || code == 22 || code == 23) return true;
  return code == 3 && (h.moveVector[0] != 0.0f || h.moveVector[1] != 0.0f);
}

// Whether the hero's action entry may not be left by a dodge now: inside its
// "CanNotDodgeFromToPoint" part, the two values being fractions of its "duration".
bool InNoDodgePart(const CreatureObj& h) {
  const ActionEntry* entry = h.actionState.actionEntry;
  if (!entry) return false;
  const float t = h.actionState.actionTime;
  return t > entry->duration * entry->CanNotDodgeFromToPoint[0] && t < entry->duration * entry->CanNotDodgeFromToPoint[1];
}

}  // namespace

void KorvexInputCtrl::UpdatePlayerCreature(float dt) {
  GameCtrl* engine = GetGameCtrl();
  if (engine && engine->IsDedicatedServer()) return;
  ReadInputButtons();
  // The skill key clicks the skill button on the world, through the GUI, at the cursor; in a
  // network game too, where the click becomes the command sent to the server.
  if (CreatureObj* h = GetMainCreature(); h && !h->IsDead() && g_Gui && GetKorvexGameCtrl()) {
    VirtualKey key;
    if (GetActionKey("Attack2", key) && IsKeyPressed(key, false, false)) {
      const RVM_Point cursor = g_Gui->GetMousePos();
      g_Gui->QueueMouseEvent(GetKorvexGameCtrl()->skillActionButton, 0, cursor.x, cursor.y);
      g_Gui->QueueMouseEvent(GetKorvexGameCtrl()->skillActionButton, 1, cursor.x, cursor.y);
    }
  }
  if (engine && engine->IsMultiplayer()) SendPlayerInput();
  else UpdatePlayerAttack(dt);
}

void KorvexInputCtrl::UpdatePlayerAttack(float dt) {
  CreatureObj* h = GetMainCreature();
  if (!h || h->IsDead()) return;
  // The game's own parts of the hero (its shield, dodge and steering state); the hero always is
  // the game's creature in this game.
  CreatureObj_KX* kx = GetHero();
  GameCtrl* engine = GetGameCtrl();
  KorvexGameCtrl* game = GetKorvexGameCtrl();
  const bool multiplayer = engine && engine->IsMultiplayer();
  const bool allowMoveAndAttack = game && game->allowMoveAndAttack;

  // The buttons: the primary one, the one of the current attack and the attack in place. P: the
  // primary button has stayed down since the last go-to command.
  const bool b0 = held[0] != 0;
  const bool bA = (skillAttack ? held[2] : held[1]) != 0;
  const bool b3 = held[3] != 0;
  if (!b0) primaryReleased = true;
  if (!bA) attackReleased = true;
  const bool P = b0 && !primaryReleased;

  // A disabled controller, or one of another player, only lets a forced action run out and
  // stops the hero once none holds it.
  const bool idle = h->GetForcedActionMax2() == 0 && h->GetForcedActionMax1() == 0;
  const bool disabled = IsDisabled(false);
  if (disabled || playerIndex != 0) {
    // A disabled controller waits for the forced action's end (restartMovement) before it
    // stops the hero.
    if (idle && (!disabled || h->restartMovement)) {
      h->DoAction(-1, nullptr, nullptr, 0, 0.0f);
      h->SetMovementCode(0);
    }
    UpdateAIAction(h, dt, 0);
    h->TickAI(dt);
    return;
  }
  if (h->IsFrozen()) return;

  const bool busy = h->GetForcedActionMax2() > 0 || h->GetForcedActionMax1() > 0;
  const bool attacking = h->actionState.actionEntry != nullptr;
  const KI_ActionData* current = h->GetCurrentAIActionRecord();
  const bool approaching = current && current->code == kApproachAction;
  bool dodging = h->IsDodging();

  if (IsWalking(*h)) noMoveCounter -= dt * g_BalanceConstants.noMoveCounterDecreaseFactor;
  else noMoveCounter += dt;
  noMoveCounter = std::clamp(noMoveCounter, 0.0f, g_BalanceConstants.noMoveCounterMaximum);

  const bool canAct = attacking ? !InNoDodgePart(*h) : !busy;

  // A walk that a dodge cut short goes on while the primary button stays down.
  if (!busy && moveCommand == 0 && resumeMove && P) {
    GoToPoint(movePoint[0], movePoint[1]);
    resumeMove = false;
  }

  if (canAct) {
    float d[2] = {0.0f, 0.0f};
    GetDodgeDirection(d, h);
    if (d[0] != 0.0f || d[1] != 0.0f) {
      if (busy) h->RemoveForcedActions(5);
      if (kx) kx->DodgeTowards(d);
      if (h->GetForcedActionMax2() <= 0) h->DoAction(-1, nullptr, nullptr, 0, 0.0f);
      if (!multiplayer) dodging = true;
      ClearMoveCommand();
      resumeMove = true;
    }
  }

  // Debug steering: the cursor's motion walks the hero while the key is held.
  float v[2] = {0.0f, 0.0f};
  const RVM_Point cursor = g_Gui ? g_Gui->GetMousePos() : RVM_Point{lastCursor[0], lastCursor[1]};
  if (g_DebugMode != 0 && g_Keyboard && (g_Keyboard->GetState()[platform::DIK_Z] & 0x80) != 0) {
    const float x = float(cursor.x - lastCursor[0]), y = float(cursor.y - lastCursor[1]);
    const float b = (engine ? engine->GetCameraYaw() : 0.0f) + kDebugSteerTurn;
    v[0] = x * std::cos(b) - y * std::sin(b);
    v[1] = x * std::sin(b) + y * std::cos(b);
    if (v[0] != 0.0f || v[1] != 0.0f) {
      ClearMoveCommand();
      StopAttack();
    }
  }
  lastCursor[0] = cursor.x;
  lastCursor[1] = cursor.y;

  // The move command.
  if (moveCommand == 2) {
    if (!moveElement) {
      ClearMoveCommand();
    } else if (!IsMoveTargetInReach()) {
      h->SetMovement(4, 0.0f, moveElement.Get(), 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f);
      h->approachDistance = 0.0f;
    }
  } else if (moveCommand == 1) {
    if (P) {
      float point[2];
      if (GetMouseGroundPoint(point, false)) {
        movePoint[0] = point[0];
        movePoint[1] = point[1];
        resumeMove = false;
      }
    }
    // A walk never takes the movement from a forced action. The direct move (27) is given the
    // way to the point, since it moves the hero by its vector.
    const auto walk = [&](int code) {
      if (h->GetForcedActionMax1() > 0) return;
      Vec2 vector{movePoint[0], movePoint[1]};
      if (code == 27) vector = vector - h->GetPos();
      h->SetMovement(code, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr, vector.x, vector.y);
    };
    if (attackCommand == 0 || P) {
      if (attackCommand == 0) walk(5);
      else if (allowMoveAndAttack) walk(27);
      else h->SetMovementCode(-1);
      h->approachDistance = 0.0f;
    } else {
      ClearMoveCommand();
      h->SetMovementCode(-1);
    }
  } else if (!multiplayer && (!approaching || (h->GetForcedActionMax1() == 0 && dodging))) {
    h->SetMovementCode(3);
    h->moveVector[0] = v[0];
    h->moveVector[1] = v[1];
    h->SetMoveAngle(h->GetAngle());
  }

  const bool recent = GetTimeSinceStart() - attackStartTime < g_BalanceConstants.actionRememberTime;

  // The attack command; a refused entry goes straight to the tick.
  bool refused = false;
  if (attackCommand == 4 && !dodging) {
    if (kx) kx->shieldRechargeTimer = 0.0f;
    if (h->GetForcedActionMax2() == 0) h->actionState.restartActionEntry = true;
    if (bA || recent) {
      if (!attackStrategy) {
        Warning("No strategy specified for player attack");
        StopAttack();
      } else if (attackStrategy->blocks[kEventDefault].GetCount() == 0) {
        Warning("Strategy '%s' has no Default action entry", attackStrategy->name.CStr());
        StopAttack();
      } else if (b3) {
        // The attack in place: a skill's entry at the attack point, a weapon's where the hero
        // stands.
        inPlaceUsed = true;
        if (skillAttack) {
          refused = !RunDefaultStrategyEntry(h, attackStrategy, true);
          if (!refused) ++skillUseCount;
        } else {
          refused = !RunDefaultStrategyEntry(h, attackStrategy, false, true);
        }
      } else if (approaching) {
        // The hero is on its way to strike; the entry is not given again.
      } else if (inPlaceUsed) {
        StopAttack();
        refused = true;
      } else {
        refused = !RunDefaultStrategyEntry(h, attackStrategy, true);
      }
    } else if ((!approaching && !attacking && !busy) || h->actionCycleDone) {
      h->DoAction(-1, nullptr, nullptr, 0, 0.0f);
    }
    if (!refused) {
      const Vec2 at = h->GetPos();
      h->SetMoveAngle(std::atan2(attackPoint[1] - at.y, attackPoint[0] - at.x));
      if (bA) {
        float point[2];
        if (GetMouseAimPoint(point)) {
          attackPoint[0] = point[0];
          attackPoint[1] = point[1];
        }
      } else if (!approaching && !attacking && !recent) {
        StopAttack();
      }
      UpdateAIAction(h, dt, 0);
    }
  } else if (attackCommand == 3 && !dodging) {
    if (kx) kx->shieldRechargeTimer = 0.0f;
    WorldElem* target = attackElement.Get();
    if (!target || !h->IsHostileTo(target, true)) {
      StopAttack();
      refused = true;
    } else {
      bool strike = h->GetForcedActionMax2() <= 0;
      if (strike && !recent && !(approaching && !h->actionCycleDone) && (skillAttack || !bA)) {
        // The skill's window has passed or the weapon's button is up: the weapon attack goes on
        // while its button is held, otherwise the attack ends.
        if (weaponStrategy && held[1]) {
          AttackElement(target, weaponStrategy, false);
        } else {
          StopAttack();
          strike = false;
        }
      }
      if (strike) {
        if (!attackStrategy) {
          Warning("No strategy specified for player attack");
          StopAttack();
        } else if (!(entryExecuted && multiplayer)) {
          if (RunDefaultStrategyEntry(h, attackStrategy)) entryExecuted = true;
          else refused = true;
        }
      }
      if (!refused) UpdateAIAction(h, dt, 0);
    }
  } else if (attackCommand == 0) {
    h->DoAction(-1, nullptr, nullptr, 0, 0.0f);
  }

  // The tick; an action entry that ends in it marks the pass for the next frame.
  h->actionCycleDone = 0;
  {
    // The hero's own move may meet a contact script that ends it: nothing is left to arrive.
    const SmartGuard heroAlive(h);
    h->TickAI(dt);
    if (!heroAlive) return;
  }
  if (kx) kx->aiDrivenState = 1;

  // The arrival.
  if (moveCommand == 2) {
    WorldElem* element = moveElement.Get();
    if (!element) {
      ClearMoveCommand();
    } else if (h->movementDone || IsMoveTargetInReach()) {
      bool arrived = true;
      if (CreatureObj::IsPickUpItem(element)) {
        PickUpTarget(h);
      } else if (element->IsTargetable()) {
        if (game && game->IsDyingOtherCreature(element))
          game->CallScriptForObject(game->onPlayerReviveScript.CStr(), element, "OnPlayerRevive", 255, true);
        else if (engine)
          engine->UseObject(element, h->objectId, 1);
      } else {
        arrived = false;
      }
      if (arrived) {
        ClearMoveCommand();
        h->movementDone = false;
      }
    } else if (kx && kx->moveBlocked) {
      ClearMoveCommand();
    }
  } else if (moveCommand == 1) {
    if (P && kx) kx->aiDrivenState = 0;
    const bool blocked = kx && kx->moveBlocked;
    if (blocked || h->movementDone) {
      if (!P && h->movementDone) ClearMoveCommand();
      if (kx) kx->moveBlocked = false;
      h->movementDone = false;
    }
  }
  if (attackCommand == 3 && !bA && kx && kx->moveBlocked) {
    StopAttack();
    kx->moveBlocked = false;
  }
}
