// A remote player's input on the server: the player's messages into the inherited state.
#include "server/KorvexInputCtrl_server.h"

#include "game/rules/KorvexGameCtrl.h"

// Stands in for a local mouse and keyboard: the On methods record a remote player's buttons,
// target point and direction, and start walks or attacks at once. The inherited code later reads
// the point and direction back through GetMouseGroundPoint and GetDodgeDirection.
KorvexInputCtrl_server::KorvexInputCtrl_server(int kind) : KorvexInputCtrl(kind) {
  SetClassName("KorvexInputCtrl_server");
}

void KorvexInputCtrl_server::UpdatePlayerCreature(float dt) { UpdatePlayerAttack(dt); }

bool KorvexInputCtrl_server::GetMouseGroundPoint(float* out, bool atAimHeight) {
  (void)atAimHeight;
  // Until a first position has arrived, out is left untouched and the caller gets false.
  if (!m_TargetValid || !out) return false;
  out[0] = m_TargetX;
  out[1] = m_TargetY;
  return true;
}

float* KorvexInputCtrl_server::GetDodgeDirection(float* out, CreatureObj* creature) {
  (void)creature;
  if (!out) return out;
  out[0] = m_MoveX;
  out[1] = m_MoveY;
  // A direction serves one read: after (1, 0) has been handed out, the next call gives (0, 0)
  // unless a new message came.
  m_MoveX = m_MoveY = 0.0f;
  return out;
}

void KorvexInputCtrl_server::PickUpTarget(CreatureObj* creature) {
  KorvexGameCtrl* game = GetKorvexGameCtrl();
  if (!game || !creature) return;
  WorldElem* item = moveElement.Get();
  if (GetKind() == 1) game->SendPickUp(creature, item);
  else game->PickUpItem(creature, item);
}

void KorvexInputCtrl_server::OnActionAtPosition(int32_t button, float x, float y, KI_Strategy* strategy) {
  // The button comes from the network as a value up to 255 and indexes held, so it must be checked
  // first.
  if (button < 0 || button >= kButtonCount) return;
  held[button] = 1;
  m_TargetX = x;
  m_TargetY = y;
  m_TargetValid = true;
  switch (button) {
    case 0:
      GoToPoint(x, y);
      break;
    case 1:
      held[3] = 1;
      AttackPoint(strategy, false, x, y);
      break;
    case 2:
      AttackPoint(strategy, true, x, y);
      break;
    default:
      break;
  }
}

void KorvexInputCtrl_server::OnActionOnObject(int32_t button, WorldElem* object, KI_Strategy* strategy) {
  // An object that was not found drops the whole message, so the button is not marked as held
  // either. The target point is not changed by object actions.
  if (!object || button < 0 || button >= kButtonCount) return;
  held[button] = 1;
  switch (button) {
    case 0:
      GoToElement(object);
      break;
    case 1:
      AttackElement(object, strategy, false);
      break;
    case 2:
      AttackElement(object, strategy, true);
      break;
    default:
      break;
  }
}

void KorvexInputCtrl_server::OnActionReleased(int32_t button) {
  if (button >= 0 && button < kButtonCount) held[button] = 0;
}

void KorvexInputCtrl_server::OnCursorPosition(float x, float y) {
  m_TargetX = x;
  m_TargetY = y;
  m_TargetValid = true;
}

void KorvexInputCtrl_server::OnMoveDirection(float x, float y) {
  m_MoveX = x;
  m_MoveY = y;
}

void KorvexInputCtrl_server::SetSkillSlot(int slot, SkillTreeEntry* skill) {
  switch (slot) {
    case 1: activeSkill = skill; break;
    case 2: offensiveSkill = skill; break;
    case 3: defensiveSkill = skill; break;
    default: break;
  }
}

void KorvexInputCtrl_server::OnManaUsed(CreatureObj* creature) {
  // Once the player's own creature has paid for a skill attack, button 2 counts as released; the
  // next button 2 action sets it again.
  if (creature && creature == GetMainCreature() && skillAttack) held[2] = 0;
}
