// The engine's script functions that read and steer creatures: their AI targets, strategy and
// enemy, their mob, health, mana, experience and level, influences, direct damage, actions,
// weapon and animation values and their body-part meshes. Functions for creatures do nothing
// (or give their row's value) for other elements.

#include <algorithm>

#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

namespace creature_functions {
namespace {

using Result = ScriptArgument;
constexpr int kMany = ScriptCall::kAnyCount;

CreatureObj* AsCreature(WorldElem& element) {
  return element.IsCreature() ? dynamic_cast<CreatureObj*>(&element) : nullptr;
}

// A handler on the creature of the first argument, for calls of [least, most] arguments; the
// first argument must be an Int where intId is set. Other elements give orElse's answer.
template <Result (*Run)(const ScriptCall& call, CreatureObj& creature),
          Result (*OrElse)(const ScriptCall& call, WorldElem& e), int least = 1, int most = 1, bool intId = false>
Result OnCreature(const ScriptCall& call) {
  if (!call.Accepts(least, most)) return Result();
  if (call.Refuse(intId && !call.IsInt(0))) return Result();
  WorldElem* element = call.Obj(0);
  if (CreatureObj* creature = AsCreature(*element)) return Run(call, *creature);
  return OrElse(call, *element);
}

// The answers for other elements.
Result Nothing(const ScriptCall&, WorldElem&) { return Result(); }
Result Zero(const ScriptCall&, WorldElem&) { return ScriptCall::IntResult(0); }
Result MinusOne(const ScriptCall&, WorldElem&) { return ScriptCall::IntResult(-1); }
Result EmptyText(const ScriptCall&, WorldElem&) { return ScriptCall::TextResult(String()); }
Result IntLevel(const ScriptCall&, WorldElem& e) { return ScriptCall::IntResult(e.GetLevel()); }
Result NoHealth(const ScriptCall& call, WorldElem&) {
  call.game.Warning("Can not get health points of none creature");
  return Result();
}
Result NoMana(const ScriptCall& call, WorldElem&) {
  call.game.Warning("Can not get mana of none creature");
  return Result();
}
Result NoDamageTotal(const ScriptCall& call, WorldElem&) {
  call.game.Warning("Can not GetTotalDamageSinceLastAIReassess of none creature");
  return ScriptCall::FloatResult(0.0f);
}
Result NoInfluence(const ScriptCall& call, WorldElem&) {
  call.game.Warning("Can not add influence to none creature");
  return Result();
}
Result NoCycleTime(const ScriptCall& call, WorldElem&) {
  call.game.ScriptError("Can not GetAniCycleTime() of none-creature");
  return Result();
}

int IdOrNone(const WorldElem* element) { return element ? element->objectId : -1; }

// --- AI and enemies -----------------------------------------------------------------------------

// Slot n (1 to 16) of the targets, or with n below 1 the current AI action's target.
Result AITarget(const ScriptCall& call, CreatureObj& c) {
  const int n = call.Int(1);
  if (call.Refuse(n > CreatureObj::kTargetCount)) return Result();
  if (n >= 1) return ScriptCall::IntResult(IdOrNone(c.targets[n - 1].Get()));
  const KI_ActionData* action = c.GetCurrentAIActionRecord();
  return ScriptCall::IntResult(IdOrNone(action ? action->target.Get() : nullptr));
}

// The point the current AI action goes to: its target's position, or its own position.
Result AITargetPos(const ScriptCall& call, CreatureObj& c) {
  KI_ActionData action;
  c.GetCurrentAIAction(action);
  if (action.code != 4 && (action.code < 20 || action.code > 23)) return ScriptCall::FloatResult(-1.0f);
  const bool x = call.Name()[14] == 'X';
  if (const WorldElem* target = action.target.Get()) return ScriptCall::FloatResult(x ? target->GetPos().x : target->GetPos().y);
  return ScriptCall::FloatResult(action.position[x ? 0 : 1]);
}

Result GetAITargetPos(const ScriptCall& call) {
  if (call.Refuse(call.Count() < 2 || !call.IsInt(0) || !call.IsInt(1))) return Result();
  WorldElem* element = call.Obj(0);
  CreatureObj* creature = AsCreature(*element);
  return creature ? AITargetPos(call, *creature) : Result();
}

Result Strategy(const ScriptCall&, CreatureObj& c) {
  const KI_Strategy* strategy = c.GetCurrentStrategy();
  return strategy ? ScriptCall::TextResult(strategy->name) : Result();
}
Result LastEnemy(const ScriptCall&, CreatureObj& c) { return ScriptCall::IntResult(IdOrNone(c.lastEnemy.Get())); }
Result AlertEnemy(const ScriptCall& call, CreatureObj& c) {
  call.world.AlertPartyMembers(&c, call.Obj(1));
  return Result();
}
// The queue emptied and a reassessment asked for, so that the AI decides anew.
Result ClearAI(const ScriptCall&, CreatureObj& c) {
  c.aiActions.Clear();
  c.reassessNow = 1;
  c.reassessTimer = 0.0f;
  return Result();
}
Result ClearAction(const ScriptCall&, CreatureObj& c) {
  c.ClearAction();
  return Result();
}
// The action entry as a creature's own action (mode 6, priority 5).
Result DoAction(const ScriptCall& call, CreatureObj& c) {
  const String action = call.Str(1);
  return ScriptCall::IntResult(c.DoAction(6, action.CStr(), nullptr, 5, 0.0f));
}
Result GetDoAction(const ScriptCall& call) {
  if (call.Refuse(call.Count() < 2 || !call.IsString(1))) return Result();
  WorldElem* element = call.Obj(0);
  CreatureObj* creature = AsCreature(*element);
  return creature ? DoAction(call, *creature) : ScriptCall::IntResult(0);
}
Result ForcePriority(const ScriptCall&, CreatureObj& c) {
  return ScriptCall::IntResult(std::max(c.GetForcedActionMax1(), c.GetForcedActionMax2()));
}
Result DamageTotal(const ScriptCall&, CreatureObj& c) { return ScriptCall::FloatResult(c.damageSinceReassess); }

// --- mobs ---------------------------------------------------------------------------------------

Result MobID(const ScriptCall&, CreatureObj& c) { return ScriptCall::IntResult(c.mob ? c.mob->index : -1); }

// "GetMobFloatVariable" (Int! mobID, Int n): variable n, held to 1..16.
Result GetMobFloatVariable(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0))) return Result();
  const MobData* mob = script_functions::FindScriptMob(call.game, call.Int(0));
  if (!mob) return ScriptCall::IntResult(0);
  const int n = std::clamp(call.Int(1), 1, MobData::kVariableCount);
  return ScriptCall::FloatResult(mob->variables[n - 1]);
}

// "CallMobScript" (Int! creatureID): 0; the mob script of the creature's mob runs once.
Result CallMobScript(const ScriptCall& call) {
  if (call.Refuse(!call.IsInt(0))) return Result();
  CreatureObj* creature = AsCreature(*call.Obj(0));
  if (creature && creature->mob && creature->controller) creature->controller->CallMobScript(creature->mob.Get());
  return ScriptCall::IntResult(0);
}

// --- life, experience and combat ----------------------------------------------------------------

Result Health(const ScriptCall&, CreatureObj& c) { return ScriptCall::FloatResult(c.GetHealth()); }
Result Mana(const ScriptCall&, CreatureObj& c) { return ScriptCall::FloatResult(c.mana); }
Result Experience(const ScriptCall&, CreatureObj& c) { return ScriptCall::IntResult(int(c.GetExperience())); }
// The creature's experience operation, then for a player the controller's notice.
Result AddExperience(const ScriptCall& call, CreatureObj& c) {
  const int amount = call.Int(1);
  c.AddExperience(float(amount), 0);
  if (c.IsPlayerCreature()) call.game.OnScriptAddExperience(c.objectId, amount);
  return Result();
}
Result Level(const ScriptCall&, CreatureObj& c) { return ScriptCall::IntResult(c.GetLevel()); }
Result Immortal(const ScriptCall&, CreatureObj& c) { return ScriptCall::IntResult(c.immortal); }
Result CombatMode(const ScriptCall&, CreatureObj& c) { return ScriptCall::IntResult(c.GetCombatMode()); }
Result IsFlying(const ScriptCall&, CreatureObj& c) { return ScriptCall::IntResult(c.isFlying); }
Result DieCycle(const ScriptCall&, CreatureObj& c) { return ScriptCall::IntResult(c.dieCycleIndex + 1); }
Result DrawWeapon(const ScriptCall&, CreatureObj& c) {
  c.DrawWeapon();
  return Result();
}
// Damage that is not blocked, from the attacker when one is named; experience to the
// attacker.
Result DamageDirect(const ScriptCall& call, CreatureObj& c) {
  WorldElem* attacker = call.Count() >= 3 && call.Int(2) >= 0 ? call.Obj(2) : nullptr;
  const bool hitReaction = call.Count() < 4 || call.Int(3) != 0;
  c.DamageDirect(attacker, call.Float(1), false, hitReaction, false, -2);
  return Result();
}
// An influence by its script name: value, duration (1 s unless given), source, p1 (10 for a
// weapon poison without one) and p2, the extend flag.
Result AddInfluence(const ScriptCall& call, CreatureObj& c) {
  const String type = call.Str(1);
  const int kind = InfluenceTypeFromName(type.CStr());
  if (kind == kInfluenceNone) {
    call.game.ScriptError("Invalid influence type '%s' in function %s", type.CStr(), call.Name());
    return Result();
  }
  CreatureInfluenceRequest request;
  request.kind = kind;
  request.extend = call.Int(6);
  request.data.strength = call.Float(2);
  request.data.duration = call.Count() >= 4 ? call.Float(3) : 1.0f;
  if (call.Count() >= 5 && call.Int(4) >= 0) request.data.source = call.Obj(4);
  request.data.value = call.Int(5);
  if (request.data.value == 0 && kind == kInfluenceWeaponPoison) request.data.value = 10;
  c.AddInfluence(request);
  return Result();
}
// The influence of the named item for the value's seconds, as kind "item" with the flag.
Result AddItemInfluence(const ScriptCall& call, CreatureObj& c) {
  const String item = call.Str(1);
  CreatureInfluenceRequest request;
  request.kind = kInfluenceItem;
  request.extend = call.Int(3);
  request.data = c.AddItemInfluence(item.CStr(), call.Float(2));
  c.AddInfluence(request);
  call.Relay(&c, 1, 1);
  return Result();
}

// --- animation and meshes -----------------------------------------------------------------------

Result AniCycleTime(const ScriptCall& call, CreatureObj& c) {
  return ScriptCall::FloatResult(c.aniCycleTimes[std::clamp(call.Int(1), 0, 1)]);
}
Result CreatureMesh(const ScriptCall& call, CreatureObj& c) {
  return ScriptCall::IntResult(c.GetMeshVariant(call.Int(1)));
}
Result CreatureTexture(const ScriptCall& call, CreatureObj& c) {
  return ScriptCall::IntResult(c.GetMeshTexture(call.Int(1)));
}

const ScriptFunctionEntry kCreatureRows[] = {
    {"GetAITarget", OnCreature<AITarget, Nothing, 1, kMany>},
    {"GetAITargetPosX", GetAITargetPos},
    {"GetAITargetPosY", GetAITargetPos},
    {"GetStrategy", OnCreature<Strategy, EmptyText, 1, 1, true>},
    {"GetLastEnemy", OnCreature<LastEnemy, MinusOne, 1, 1, true>},
    {"AlertEnemy", OnCreature<AlertEnemy, Nothing, 2, kMany>},
    {"ClearAI", OnCreature<ClearAI, Nothing>},
    {"ClearAction", OnCreature<ClearAction, Nothing>},
    {"DoAction", GetDoAction},
    {"GetForcePriority", OnCreature<ForcePriority, Nothing>},
    {"GetTotalDamageSinceLastAIReassess", OnCreature<DamageTotal, NoDamageTotal>},
    {"GetMobID", OnCreature<MobID, MinusOne, 1, 1, true>},
    {"GetMobFloatVariable", GetMobFloatVariable, 2, 2},
    {"CallMobScript", CallMobScript, 1, 1},
    {"GetHealth", OnCreature<Health, NoHealth, 1, kMany>},
    {"GetMana", OnCreature<Mana, NoMana, 1, kMany>},
    {"GetExperience", OnCreature<Experience, Zero>},
    {"AddExperience", OnCreature<AddExperience, Nothing, 2, 2>},
    {"GetCharacterLevel", OnCreature<Level, IntLevel>},
    {"GetImmortal", OnCreature<Immortal, Zero>},
    {"GetCombatMode", OnCreature<CombatMode, Nothing, 1, kMany>},
    {"GetIsFlying", OnCreature<IsFlying, Zero>},
    {"GetDieCycle", OnCreature<DieCycle, Zero>},
    {"DrawWeapon", OnCreature<DrawWeapon, Nothing, 1, kMany>},
    {"DamageDirect", OnCreature<DamageDirect, Nothing, 2, kMany>},
    {"AddInfluence", OnCreature<AddInfluence, NoInfluence, 3, kMany>},
    {"AddItemInfluence", OnCreature<AddItemInfluence, NoInfluence, 3, kMany>},
    {"GetAniCycleTime", OnCreature<AniCycleTime, NoCycleTime, 1, kMany>},
    {"GetCreatureMesh", OnCreature<CreatureMesh, Nothing, 2, kMany>},
    {"GetCreatureTexture", OnCreature<CreatureTexture, Nothing, 2, kMany>},
};

}  // namespace
}  // namespace creature_functions

namespace script_functions {

std::span<const ScriptFunctionEntry> CreatureCombatRows() { return creature_functions::kCreatureRows; }

}  // namespace script_functions
