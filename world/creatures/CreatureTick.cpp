// The per-creature tick of the controllers: the forced actions run out, an AI-driven creature
// restarts its AI action when its holds end, and the movement and the action entry advance.

#include "world/creatures/CreatureObj.h"

namespace {

// Code 15 is the attack of a strategy entry; its attack timing gives the creature the entry's
// second id tag ("MyID2") when the attack has ended.
constexpr int kAIActionAttack = 15;

// A record that a strategy entry made (not a script's action).
bool IsStrategyRecord(const KI_ActionData* record) { return record && record->entry.owner != nullptr; }

}  // namespace

void CreatureObj::TickAI(float dt) {
  CreatureActionState& a = actionState;
  const bool hadForcedActions = a.forcedActions.GetCount() > 0;
  for (int n = a.forcedActions.GetCount() - 1; n >= 0; --n) {
    CreatureForcedAction* forced = a.forcedActions.GetAt(n);
    forced->timeLeft -= dt;
    if (forced->timeLeft <= 0.0f) {
      a.forcedActions.Delete(a.forcedActions.GetIdAt(n));
      restartMovement = true;
    }
  }
  RecalcForcedActionMaxima();

  if (IsNetworkClientPlayer()) return;

  if (IsAIControlled()) {
    KI_ActionData* record = GetCurrentAIActionRecord();
    if (hadForcedActions && a.forcedActions.GetCount() == 0) {
      forceReassess = 1;
      reassessNow = 1;
      reassessTimer = 0.0f;
      const bool strategyNotStarted = IsStrategyRecord(record) && !(a.actionTime > 0.0f);
      const bool attackTagged = record && record->code == kAIActionAttack && record->entry.MyID2 >= 0 &&
                                strategyId == record->entry.MyID2 && a.actionCode == -1;
      if (!strategyNotStarted && !attackTagged) StartAIAction();
    } else if (restartAction && !(reassessNow && IsStrategyRecord(record))) {
      StartAIAction();
    }
  }

  if (!aiHalted) {
    // The movement's contact scripts may end the creature: its action then has no turn.
    const SmartGuard self(this);
    ExecuteMovement(dt);
    if (self) UpdateAction(dt);
  }
}
