// The engine's script functions of creature life: whether creatures are dead, killing and
// reviving them, health and mana, immortality and immunity, influences, experience and levels,
// attribute functions, and a creature's scripted shot.

#include <string>

#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/CreatureRecords.h"

namespace script_functions {

namespace {

CreatureObj* CreatureOf(WorldElem* element) {
  return element->IsCreature() ? dynamic_cast<CreatureObj*>(element) : nullptr;
}

// The creature of the first argument; another kind gets the controller's warning (with the
// function's name for a "%s" in it) and null.
CreatureObj* CreatureOrWarning(const ScriptCall& call, const char* warning) {
  CreatureObj* creature = CreatureOf(call.Obj(0));
  if (creature) return creature;
  std::string text = warning;
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, call.Name());
  call.game.Warning("%s", text.c_str());
  return nullptr;
}

// "IsDead" (id): a creature's dead flag (0, 1 or 2); other kinds answer for themselves.
ScriptArgument IsDead(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  if (CreatureObj* creature = CreatureOf(element)) return ScriptCall::IntResult(creature->dead);
  return ScriptCall::IntResult(element->IsDead());
}

// "IsMCDead" (anything): 1 when the main character is dead; 0 without one.
ScriptArgument IsMCDead(const ScriptCall& call) {
  CreatureObj* hero = call.game.GetMainCharacter();
  return ScriptCall::IntResult(hero && hero->IsDead());
}

// "SetIsDead" (creature, [state = 1], ...): 2 settles a creature that is dead already; any
// other case makes it die.
ScriptArgument SetIsDead(const ScriptCall& call) {
  CreatureObj* creature = CreatureOf(call.Obj(0));
  if (!creature) return ScriptArgument();
  if ((call.Count() >= 2 ? call.Int(1) : 1) == 2 && creature->dead == 1)
    creature->dead = 2;
  else
    creature->Die();
  call.Relay(creature, 1, 1);
  return ScriptArgument();
}

// "Kill" ([creature = 0], [killer]): on the dedicated server a player's character is not
// killed there: the call goes on to the clients, who kill their own characters.
ScriptArgument Kill(const ScriptCall& call) {
  CreatureObj* creature = CreatureOrWarning(call, "Can not kill none creature");
  if (!creature) return ScriptArgument();
  WorldElem* killer = call.Count() == 2 ? call.Obj(1) : nullptr;
  if (creature->IsPlayerCreature() && call.game.IsDedicatedServer()) {
    call.Relay(creature, 1, 1);
    return ScriptArgument();
  }
  creature->Kill(killer, -2);
  return ScriptArgument();
}

// "Revive" (creature, [input controller index = the creature's own], ...).
ScriptArgument Revive(const ScriptCall& call) {
  CreatureObj* creature = CreatureOf(call.Obj(0));
  if (!creature) call.game.Error("Can not revive none creature");
  call.game.ReviveCreature(creature,
                           call.Count() >= 2 ? call.Int(1) : call.game.GetInputCtrlIndex(creature->controller));
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

ScriptArgument SetHealth(const ScriptCall& call) {
  CreatureObj* creature = CreatureOrWarning(call, "Can not set health points of none creature");
  if (!creature) return ScriptArgument();
  creature->SetHealth(call.Float(1));
  return ScriptArgument();
}

// "SetMana" (creature, mana, ...): a lower value is spent as a use of mana first, so that the
// game sees the spending; then the mana takes the value.
ScriptArgument SetMana(const ScriptCall& call) {
  CreatureObj* creature = CreatureOrWarning(call, "Can not set mana of none creature");
  if (!creature) return ScriptArgument();
  const float mana = call.Float(1);
  if (mana < creature->mana) creature->SubtractMana(creature->mana - mana);
  creature->mana = mana;
  return ScriptArgument();
}

// "RefillHealth" (creature) fills up at once; (creature, amount, seconds, [add rate = 0], ...)
// over time. "RefillMana" likewise without the add rate. Two arguments are refused.
ScriptArgument Refill(const ScriptCall& call) {
  if (call.Count() != 1 && call.Count() < 3) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  CreatureObj* creature = CreatureOrWarning(call, "No creature specified in function %s");
  if (!creature) return ScriptArgument();
  const bool health = call.Name()[6] == 'H';
  if (call.Count() == 1) {
    if (health)
      creature->RefillHealthFull();
    else
      creature->RefillManaToLevel();
  } else if (health) {
    creature->RefillHealth(call.Float(1), call.Float(2), call.Int(3) != 0);
  } else {
    creature->RefillMana(call.Float(1), call.Float(2));
  }
  call.Relay(creature, 1, 1);
  return ScriptArgument();
}

// "SetImmortal" (creature, immortal, ...): made mortal again at health 0, it dies at once.
ScriptArgument SetImmortal(const ScriptCall& call) {
  CreatureObj* creature = CreatureOrWarning(call, "Can not set health points of none creature");
  if (!creature) return ScriptArgument();
  const uint8_t immortal = call.Int(1) != 0 ? 1 : 0;
  if (immortal != creature->immortal) {
    creature->immortal = immortal;
    if (!immortal && !creature->IsDead() && creature->GetHealth() <= 0.0f) creature->Kill(nullptr, -2);
  }
  call.Relay(creature, 1, 1);
  return ScriptArgument();
}

ScriptArgument SetReceiveDamage(const ScriptCall& call) {
  if (CreatureObj* creature = CreatureOf(call.Obj(0))) creature->receiveDamage = call.Int(1) != 0 ? 1 : 0;
  return ScriptArgument();
}

ScriptArgument SetImmunity(const ScriptCall& call) {
  if (CreatureObj* creature = CreatureOf(call.Obj(0))) creature->immunity = call.Int(1);
  return ScriptArgument();
}

// "RemoveInfluence" (creature, type, ...): an unknown type is reported and kind 0 is removed.
ScriptArgument RemoveInfluence(const ScriptCall& call) {
  CreatureObj* creature = CreatureOrWarning(call, "Can not remove influence of none creature");
  if (!creature) return ScriptArgument();
  const String type = call.Str(1);
  const int kind = InfluenceTypeFromName(type.CStr());
  if (kind == 0) call.game.ScriptError("Invalid influence type '%s' in function %s", type.CStr(), call.Name());
  creature->RemoveInfluence(kind);
  return ScriptArgument();
}

ScriptArgument IsInfluenced(const ScriptCall& call) {
  CreatureObj* creature = CreatureOrWarning(call, "Can not remove influence of none creature");
  if (!creature) return ScriptArgument();
  return ScriptCall::IntResult(creature->IsInfluenced(InfluenceTypeFromName(call.Str(1).CStr()), nullptr, false));
}

ScriptArgument NotifyNoMana(const ScriptCall& call) {
  if (CreatureObj* creature = CreatureOf(call.Obj(0))) creature->NotifyNoMana();
  return ScriptArgument();
}

ScriptArgument SetExperience(const ScriptCall& call) {
  if (CreatureObj* creature = CreatureOf(call.Obj(0))) creature->SetExperience(call.Float(1));
  return ScriptArgument();
}

// "SetExperienceGain" (creature, gain, [gain 2 = gain], ...): the experience a kill gives and
// the experience per point of damage (gain 2 spread over the creature's maximum health).
ScriptArgument SetExperienceGain(const ScriptCall& call) {
  CreatureObj* creature = CreatureOf(call.Obj(0));
  if (!creature) return ScriptArgument();
  const float gain = call.Float(1);
  creature->expKill.value = gain;
  // A creature without health points gives no experience per point.
  const float maxHealth = creature->GetMaxHealth(1);
  creature->expDamage.value = maxHealth > 0.0f ? (call.Count() >= 3 ? call.Float(2) : gain) / maxHealth : 0.0f;
  return ScriptArgument();
}

ScriptArgument SetCharacterLevel(const ScriptCall& call) {
  if (CreatureObj* creature = CreatureOf(call.Obj(0))) creature->SetCharacterLevel(call.Int(1));
  return ScriptArgument();
}

// "SetMonsterLevel" (minimum, maximum): the level's monster level range.
ScriptArgument SetMonsterLevel(const ScriptCall& call) {
  call.world.monsterLevelMin = call.Int(0);
  call.world.monsterLevelMax = call.Int(1);
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

// "SetXPReceiver" (creature, receiver): who earns the creature's experience; below 0 nobody
// else.
ScriptArgument SetXPReceiver(const ScriptCall& call) {
  CreatureObj* creature = CreatureOf(call.Obj(0));
  WorldElem* receiver = call.Int(1) >= 0 ? call.Obj(1) : nullptr;
  if (creature) creature->SetXPReceiver(receiver);
  return ScriptArgument();
}

// "TransformByFunction" (x, function): the game function at x, 0 when there is none;
// (creature, attribute function, x, ...): the creature's attribute function at x.
ScriptArgument TransformByFunction(const ScriptCall& call) {
  const String function = call.Str(1);
  if (call.Count() == 2) {
    const GameFunction* found = call.game.TransformByFunction(function.CStr());
    return ScriptCall::FloatResult(found ? found->Evaluate(call.Float(0)) : 0.0f);
  }
  WorldElem* element = call.Obj(0);
  return ScriptCall::FloatResult(call.game.ApplyCreatureAttributeFunction(function.CStr(), call.Float(2), element));
}

// "Shoot" (shooter, action, target x, target y, ...): the shooter fires the action's first
// shot at the point as a creature's action fires its shots (the controller's shot notice and
// the shot's "CallScript" included); 1 after a shot, 0 when the action has none. The
// controller's notice tells the clients of a creature's shot; the shot of another kind of
// shooter is relayed.
ScriptArgument Shoot(const ScriptCall& call) {
  if (call.Count() < 4 || !call.IsString(1)) {
    call.InvalidArguments();
    return ScriptCall::IntResult(0);
  }
  const String action = call.Str(1);
  ActionEntry* entry = call.world.GetActionEntry(action, true);
  if (!entry || entry->shots.GetCount() == 0) return ScriptCall::IntResult(0);
  WorldElem* shooter = call.Obj(0);
  const Vec2 target{call.Float(2), call.Float(3)};
  CreatureObj::Shoot(*entry->shots.GetAt(0), shooter, nullptr, &target);
  if (!shooter->IsCreature()) call.Relay(shooter, 0, 0);
  return ScriptCall::IntResult(1);
}

const ScriptFunctionEntry kCreatureLifeRows[] = {
    {"IsDead", IsDead, 1, 1},
    {"IsMCDead", IsMCDead},
    {"SetIsDead", SetIsDead, 1, -1},
    {"Kill", Kill, 0, 2},
    {"Revive", Revive, 1, -1},
    {"SetHealth", SetHealth, 2, -1},
    {"SetMana", SetMana, 2, -1},
    {"RefillHealth", Refill},
    {"RefillMana", Refill},
    {"SetImmortal", SetImmortal, 2, -1},
    {"SetReceiveDamage", SetReceiveDamage, 2, -1},
    {"SetImmunity", SetImmunity, 2, 2},
    {"RemoveInfluence", RemoveInfluence, 2, -1},
    {"IsInfluenced", IsInfluenced, 2, -1},
    {"NotifyNoMana", NotifyNoMana, 1, -1},
    {"SetExperience", SetExperience, 2, 2},
    {"SetExperienceGain", SetExperienceGain, 2, -1},
    {"SetCharacterLevel", SetCharacterLevel, 2, 2},
    {"SetMonsterLevel", SetMonsterLevel, 2, 2},
    {"SetXPReceiver", SetXPReceiver, 2, 2},
    {"TransformByFunction", TransformByFunction, 2, -1},
    {"Shoot", Shoot},
};

}  // namespace

std::span<const ScriptFunctionEntry> CreatureLifeFunctions() { return kCreatureLifeRows; }

}  // namespace script_functions
