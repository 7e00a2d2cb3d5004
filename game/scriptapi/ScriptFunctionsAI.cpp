// The engine's script functions that steer a creature's AI: its strategy and id tag, combat
// mode, a new decision, AI events, the current AI action's values, its targets, enemy and
// target position, its forced actions and its mob's variables. Other elements are left
// unchanged unless a row warns about them.

#include <algorithm>

#include "core/Utf8.h"
#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/MobData.h"

namespace ai_functions {
namespace {

using Result = ScriptArgument;
constexpr int kMany = ScriptCall::kAnyCount;
constexpr float kDegree = 0.0174533f;

CreatureObj* AsCreature(WorldElem* element) {
  return element && element->IsCreature() ? dynamic_cast<CreatureObj*>(element) : nullptr;
}

void WarnNoCreature(const ScriptCall& call, WorldElem& element) {
  call.game.Warning("Object '%s' is no creature", WideToUtf8(element.name.CStr()).c_str());
}

// "SetStrategy" (creature, strategy name, ...): the named strategy becomes the creature's and
// its home strategy; an unknown name is world control's error.
Result SetStrategy(const ScriptCall& call) {
  if (CreatureObj* creature = AsCreature(call.Obj(0))) creature->SetStrategyByName(call.Str(1).CStr(), true);
  return Result();
}

// "SetStrategyID" (creature, id, ...): the id tag; the one before is kept when it changes.
Result SetStrategyID(const ScriptCall& call) {
  if (CreatureObj* creature = AsCreature(call.Obj(0))) creature->SetStrategyID(call.Int(1));
  return Result();
}

// "SetCombatMode" (creature, mode, ...).
Result SetCombatMode(const ScriptCall& call) {
  if (CreatureObj* creature = AsCreature(call.Obj(0))) creature->SetCombatMode(call.Int(1));
  return Result();
}

// "ReAssessAI" (creature): the AI decides again at its next pass.
Result ReAssessAI(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  CreatureObj* creature = AsCreature(element);
  if (!creature) {
    WarnNoCreature(call, *element);
    return Result();
  }
  creature->reassessNow = 1;
  creature->reassessTimer = 0.0f;
  return Result();
}

// "SetAIEvent" (creature, event, [value], ...): 1 attacked (by the element of the value),
// 2 hit and 3 hard hit (with the hit value, 1 without one), 4 lost target; the next decision
// pass reads and clears them.
Result SetAIEvent(const ScriptCall& call) {
  CreatureObj* creature = AsCreature(call.Obj(0));
  if (!creature) {
    call.game.Warning("Can not SetAIEvent of none creature");
    return Result();
  }
  AIEventRecord& event = creature->pendingEvent;
  switch (call.Int(1)) {
    case 1:
      event.attacked = 1;
      event.attacker = call.Count() >= 3 ? call.Obj(2) : nullptr;
      break;
    case 2:
    case 3:
      event.hit = 1;
      if (call.Int(1) == 3) event.hardHit = 1;
      event.hitValue = call.Count() >= 3 ? call.Float(2) : 1.0f;
      break;
    case 4:
      event.lostTarget = 1;
      break;
    default:
      break;
  }
  return Result();
}

// The current AI action of the creature (an empty one, code 0, with an empty queue), changed
// by change and made the current action again.
template <class Change>
void RetuneCurrentAction(CreatureObj& creature, Change change) {
  KI_ActionData record;
  creature.GetCurrentAIAction(record);
  change(record.entry);
  creature.SetAIAction(record);
}

// "SetAIStartEndAction" (Int! creature, start, end, ...).
Result SetAIStartEndAction(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0))) return Result();
  if (CreatureObj* creature = AsCreature(call.Obj(0)))
    RetuneCurrentAction(*creature, [&](KI_StratEntry& entry) {
      entry.StartEndAction[0] = call.Float(1);
      entry.StartEndAction[1] = call.Float(2);
    });
  return Result();
}

// "SetAIMaxApproach" (Int! creature, max approach, ...).
Result SetAIMaxApproach(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0))) return Result();
  if (CreatureObj* creature = AsCreature(call.Obj(0)))
    RetuneCurrentAction(*creature, [&](KI_StratEntry& entry) { entry.MaxApproach = call.Float(1); });
  return Result();
}

// "SetAIZigZag" (Int! creature, angle in degrees, value, ...).
Result SetAIZigZag(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0))) return Result();
  if (CreatureObj* creature = AsCreature(call.Obj(0)))
    RetuneCurrentAction(*creature, [&](KI_StratEntry& entry) {
      entry.GoZigZag[0] = call.Float(1) * kDegree;
      entry.GoZigZag[1] = call.Float(2);
    });
  return Result();
}

// "SetActionProperties" (Int! creature, start, end, max approach, ...).
Result SetActionProperties(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0))) return Result();
  CreatureObj* creature = AsCreature(call.Obj(0));
  if (!creature) {
    call.game.ScriptError("None creature in function %s", call.Name());
    return Result();
  }
  RetuneCurrentAction(*creature, [&](KI_StratEntry& entry) {
    entry.StartEndAction[0] = call.Float(1);
    entry.StartEndAction[1] = call.Float(2);
    entry.MaxApproach = call.Float(3);
  });
  return Result();
}

// "SetAITarget" (Int! creature, Int! target, [slot = 1], ...): target slot 1 to 16; a slot
// outside them changes nothing.
Result SetAITarget(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0)) || call.Refuse(!call.IsInt(1))) return Result();
  CreatureObj* creature = AsCreature(call.Obj(0));
  WorldElem* target = call.Obj(1);
  const int slot = call.Count() >= 3 ? call.Int(2) : 1;
  if (creature && slot >= 1 && slot <= CreatureObj::kTargetCount) creature->targets[slot - 1] = target;
  return Result();
}

// "SetLastEnemy" (Int! creature, enemy or below 0 for none, ...).
Result SetLastEnemy(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0))) return Result();
  CreatureObj* creature = AsCreature(call.Obj(0));
  if (!creature) return Result();
  if (call.Int(1) >= 0)
    creature->SetLastEnemy(call.Obj(1));
  else
    creature->lastEnemy = nullptr;
  return Result();
}

// "SetLastTargetPos" (Int! creature, x, y, ...).
Result SetLastTargetPos(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0))) return Result();
  if (CreatureObj* creature = AsCreature(call.Obj(0))) {
    creature->lastTargetPosition[0] = call.Float(1);
    creature->lastTargetPosition[1] = call.Float(2);
  }
  return Result();
}

// "RemoveForcedActions" (creature, highest priority removed, ...).
Result RemoveForcedActions(const ScriptCall& call) {
  CreatureObj* creature = AsCreature(call.Obj(0));
  if (!creature) {
    call.game.Warning("Can not RemoveForcedActions of none creature");
    return Result();
  }
  creature->RemoveForcedActions(call.Int(1));
  return Result();
}

// "SetMobFloatVariable" (Int! mob index, variable 1 to 16, value): variables past 16 write
// the 16th, below 1 the first; an index that names no mob changes nothing.
Result SetMobFloatVariable(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0))) return Result();
  if (MobData* mob = script_functions::FindScriptMob(call.game, call.Int(0)))
    mob->variables[std::clamp(call.Index(1), 0, MobData::kVariableCount - 1)] = call.Float(2);
  return Result();
}

const ScriptFunctionEntry kRows[] = {
    {"SetStrategy", SetStrategy, 2, kMany},
    {"SetStrategyID", SetStrategyID, 2, kMany},
    {"SetCombatMode", SetCombatMode, 2, kMany},
    {"ReAssessAI", ReAssessAI, 1, 1},
    {"SetAIEvent", SetAIEvent, 2, kMany},
    {"SetAIStartEndAction", SetAIStartEndAction, 3, kMany},
    {"SetAIMaxApproach", SetAIMaxApproach, 2, kMany},
    {"SetAIZigZag", SetAIZigZag, 3, kMany},
    {"SetAITarget", SetAITarget, 2, kMany},
    {"SetLastEnemy", SetLastEnemy, 2, kMany},
    {"SetLastTargetPos", SetLastTargetPos, 3, kMany},
    {"SetActionProperties", SetActionProperties, 4, kMany},
    {"RemoveForcedActions", RemoveForcedActions, 2, kMany},
    {"SetMobFloatVariable", SetMobFloatVariable, 3, 3},
};

}  // namespace
}  // namespace ai_functions

std::span<const ScriptFunctionEntry> script_functions::CreatureAIRows() { return ai_functions::kRows; }
