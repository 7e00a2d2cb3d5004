// The frame-by-frame side of a creature's running action: the timeline of an action entry
// (the warning of the enemies, the mana payment, the parts at their points, the closing part
// and the end of a pass), the block, the weapon draw and idling. Also the firing of an entry's
// parts (attacks, effects, shots, spells), which an element's auto action shares.
//
// Every point of an entry is a fraction of its strike time; a point at time T fires in the
// frame whose window [actionTime, actionTime + dt) holds it, compared in double precision, so
// each point of a pass fires exactly once.

#include <algorithm>
#include <cmath>

#include "game/control/GameCtrl.h"
#include "game/data/ActionEntry.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

// Action types.
constexpr int kActionNone = -1;
constexpr int kActionIdle = 0;
constexpr int kActionEntry = 6;
constexpr int kActionBlock = 8;
constexpr int kActionDraw = 17;
constexpr int kActionScriptedCycle = 25;
// Cycle types (rows of the cycle set).
constexpr int kCycleIdle = 0;
constexpr int kCycleDrawWeapon = 141;
constexpr int kCycleBlock = 143;
// Above this action priority an action entry outlives its end and a missing mana payment.
constexpr int kPriorKeepsAction = 5;
// A negative "WarnEnemyPoint" warns this many seconds before the strike.
constexpr double kWarnLead = 0.5;
// The attack point of an entry without an attack cycle of the set.
constexpr float kDefaultAttackPoint = 0.5f;

bool InWindow(double point, double from, double dt) { return from <= point && point < from + dt; }

float Positive(float divisor) { return std::max(divisor, CreatureObj::kMinSpeedDivisor); }

Vec2 Turned(Vec2 v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

GameCtrl* ControllerOf(const WorldElem* element) { return element && element->world ? element->world->gameCtrl : nullptr; }

// The combat speed and the mana rules are the creature's own (the game's creature scales them
// by its attributes).
float CombatSpeedOf(CreatureObj& c) { return c.GetActionSpeedFactor(); }
bool HasActionMana(CreatureObj& c, const ActionEntry& entry) { return c.HasManaFor(&entry); }
void PayActionMana(CreatureObj& c, const ActionEntry& entry) { c.SpendManaFor(&entry); }

const AniCycleSet* CycleSetOf(const CreatureObj& c) {
  if (const AniCycleSet* set = c.GetCycleSet()) return set;
  return c.fadeChannels[0].GetCycleSet();
}

// The fraction of the active part at which the entry strikes: the set's attack point of the
// entry's attack cycle, else one half.
float AttackPointOf(const CreatureObj& c, int cycle) {
  const AniCycleSet* set = CycleSetOf(c);
  if (set && cycle >= 0 && cycle < AniCycleSet::kAttackCount) return set->attackPoints[cycle];
  return kDefaultAttackPoint;
}

// Queues a part's "CallScript" for the performer; it runs when the message queue is next
// processed, after this frame's hits.
void QueueCallScript(WorldElem* performer, const ActionEntryBase& part, const char* label) {
  if (part.CallScript.IsEmpty() || !performer || !performer->world) return;
  performer->world->RunInlineScript(part.CallScript, performer, 0.0f, 1, label, 255);
}

// The damage values of one blow (owned by the caller): a creature prepares its own (the game's
// creature adds its attributes); any other attacker (an auto action) hits with the values its
// CreateDamage fills from the attack.
DamageValues* NewBlowValues(WorldElem* attacker, const ActionAttack& attack) {
  if (auto* c = dynamic_cast<CreatureObj*>(attacker)) return c->GetAttackDamage(&attack, true);
  return attacker->CreateDamage(&attack);
}

// The attack cycle starts again for the next pass, stretched over the active part.
void RestartAttackCycle(CreatureObj& c, int cycle, float activePart, float dt) {
  if (cycle < 0) return;
  c.SetAniCycle(AniCycleSet::kFirstAttack + cycle, 1, false, true);
  AC_FadeProperties& slot = c.fadeChannels[1];
  slot.SetTime(-dt);
  slot.SetLength(activePart);  // warns "pNextCycle=NULL in SetLength" without a cycle
}

// One frame of an action entry.
void UpdateActionEntry(CreatureObj& c, float dt) {
  CreatureActionState& a = c.actionState;
  const ActionEntry* entry = a.actionEntry;
  if (!entry) {
    c.Error("Invalid action pointer");
    return;
  }
  if (!HasActionMana(c, *entry)) {
    c.reassessNow = 1;
    c.reassessTimer = 0.0f;
  }
  const float s = Positive(CombatSpeedOf(c));
  const float length = entry->duration / s;
  const float activePart = (entry->duration - entry->recharge) / s;
  const int cycle = entry->anicycle;
  if (c.attackIsMove) c.movedThisStep = true;
  c.timeInAction = 0.0f;
  if (a.actionTime < 0.0f) {
    a.actionTime += dt;
    return;
  }
  c.idleTime = 0.0f;
  a.lastActionTime = c.GetGameTime();
  const float strike = activePart * AttackPointOf(c, cycle);
  const double from = a.actionTime, step = dt, scale = strike;

  const double warn = entry->WarnEnemyPoint >= 0.0f ? double(entry->WarnEnemyPoint)
                                                    : std::max(double(strike) - kWarnLead, 0.0);
  if (InWindow(warn, from, step)) CreatureObj::WarnOfAttack(*entry, &c);

  if (InWindow(double(entry->CostPoint) * scale, from, step)) {
    if (HasActionMana(c, *entry)) {
      PayActionMana(c, *entry);
      c.RemoveInfluence(kInfluenceShadowRun);
    } else {
      c.NotifyNoMana();
      // A forced action keeps trying to pay; its time stands still meanwhile.
      if (a.forcedMax2 > kPriorKeepsAction) return;
      c.DropAction(true, kPriorKeepsAction);
      return;
    }
  }

  CreatureObj::FireActionParts(*entry, &c, from, step, scale, false);
  // A script of a part may have started another action; that one runs from the next frame.
  if (a.actionCode != kActionEntry || a.actionEntry != entry) return;

  a.actionTime += dt;
  if (a.actionTime >= length) {
    const bool endPhase = c.actionEndPhase;
    if (entry->RepeatPoint > 0.0f) {
      AC_FadeProperties& slot = c.fadeChannels[1];
      slot.SetTime(strike * entry->RepeatPoint * slot.GetSpeedFactor());
    } else {
      c.InterruptAction();
    }
    a.actionTime = 0.0f;
    c.actionCycleDone = 1;
    if (endPhase && a.actionCode == kActionEntry && a.actionEntry == entry) RestartAttackCycle(c, cycle, activePart, dt);
    c.actionEndPhase = false;
  } else if (a.actionTime > activePart && !c.actionEndPhase) {
    // The closing part shows the ready stance.
    c.actionEndPhase = true;
    c.SetAniCycle(kCycleIdle, 1, false, false);
  }
}

}  // namespace

void CreatureObj::UpdateAction(float dt) {
  CreatureActionState& a = actionState;
  switch (a.actionCode) {
    case kActionNone:
    case kActionIdle:
      idleTime += dt;
      if (idleTime >= attackModeDuration && !IsNotInCombat()) SetCombatMode(0);
      traceEffects.EndAll();
      return;
    case kActionEntry:
      UpdateActionEntry(*this, dt);
      return;
    case kActionBlock: {
      a.actionTime += dt;
      idleTime = 0.0f;
      if (combatMode == 0) SetCombatMode(1);
      const AniCycleSet* set = CycleSetOf(*this);
      const float cycleLength = set && set->cycles[kCycleBlock].keys ? set->cycles[kCycleBlock].keys->GetDuration() : 1.0f;
      const float blockLength = cycleLength / Positive(CombatSpeedOf(*this));
      if (a.actionTime > blockLength && a.forcedMax2 < 1) DropAction(false, 0);
      timeInAction = 0.0f;
      return;
    }
    case kActionDraw: {
      const AniCycleSet* set = CycleSetOf(*this);
      const float cycleLength =
          set && set->cycles[kCycleDrawWeapon].keys ? set->cycles[kCycleDrawWeapon].keys->GetDuration() : 0.0f;
      const float drawLength = cycleLength / Positive(1.0f - slowFactor);
      const float half = drawLength / 2.0f;
      if (a.actionTime < half && half <= a.actionTime + dt) SetCombatMode(combatMode == -1 ? 0 : -1);
      a.actionTime += dt;
      if (a.actionTime >= drawLength) {
        reassessNow = 1;
        reassessTimer = 0.0f;
        if (a.forcedMax2 < 1) DropAction(false, 0);
        a.actionTime = 0.0f;
      }
      idleTime = 0.0f;
      timeInAction = 0.0f;
      return;
    }
    case kActionScriptedCycle:
      timeInAction = 0.0f;
      return;
    default:
      Error("Invalid action ID: %i", a.actionCode);
      return;
  }
}

void CreatureObj::ClearActionHits() { hitRecords.clear(); }

void CreatureObj::FireActionParts(const ActionEntry& entry, WorldElem* performer, double from, double dt,
                                  double scale, bool autoAction) {
  if (!performer) return;
  auto due = [&](const ActionEntryBase& part) { return InWindow(double(part.point) * scale, from, dt); };
  for (int i = 0; i < entry.attacks.GetCount(); ++i) {
    const ActionAttack* attack = entry.attacks.GetAt(i)->attack.Get();
    if (attack && due(*attack)) PerformAttack(*attack, performer);
  }
  // Effects with emitters are numbered in their order, fired or not, so that the trails of
  // successive effects stay apart.
  int emitterIndex = 0;
  for (int i = 0; i < entry.effects.GetCount(); ++i) {
    const ActionEffect& effect = *entry.effects.GetAt(i);
    if (due(effect)) PerformEffectAction(performer, effect, emitterIndex);
    if (effect.emitters.GetCount() > 0) ++emitterIndex;
  }
  for (int i = 0; i < entry.shots.GetCount(); ++i) {
    const ActionShot& shot = *entry.shots.GetAt(i);
    if (!due(shot)) continue;
    const auto* creature = dynamic_cast<const CreatureObj*>(performer);
    WorldElem* enemy = creature ? creature->lastEnemy.Get() : nullptr;
    if (!autoAction && entry.AnyDirection && enemy) {
      const Vec2 target = enemy->GetPos();
      Shoot(shot, performer, nullptr, &target, enemy);
    } else {
      Shoot(shot, performer, nullptr, nullptr);
    }
  }
  for (int i = 0; i < entry.spells.GetCount(); ++i) {
    const ActionSpell& spell = *entry.spells.GetAt(i);
    if (due(spell)) PerformSpell(spell, performer);
  }
}

void CreatureObj::PerformAttack(const ActionAttack& attack, WorldElem* attacker) {
  if (!attacker) return;
  DamageValues* values = NewBlowValues(attacker, attack);
  HitTest(attacker, attack, values);
  auto* creature = dynamic_cast<CreatureObj*>(attacker);
  if (GameCtrl* game = ControllerOf(attacker); game && creature) game->OnCreatureAttack(creature, attack);
  QueueCallScript(attacker, attack, "ATTACK:CallScript");
  delete values;
}

void CreatureObj::Shoot(const ActionShot& shot, WorldElem* shooter, const Vec2* direction, const Vec2* target,
                        WorldElem* targetElement) {
  if (!shooter || !shooter->world) return;
  Vec2 aim;
  if (target) {
    // From the shot's start point, which turns with the shooter's facing.
    const Vec2 start = shooter->GetPos() + Turned({shot.StartOffset[0], shot.StartOffset[1]}, shooter->GetAngle());
    aim = *target - start;
    direction = &aim;
  }
  shooter->world->Shoot(shooter, direction, &shot);
  auto* creature = dynamic_cast<CreatureObj*>(shooter);
  if (GameCtrl* game = ControllerOf(shooter); game && creature) game->OnCreatureShot(creature, shot, targetElement);
  QueueCallScript(shooter, shot, "SHOT:CallScript");
}

void CreatureObj::PerformSpell(const ActionSpell& spell, WorldElem* caster) {
  if (!caster) return;
  if (GameCtrl* game = ControllerOf(caster)) {
    game->PerformSpellEffect(caster, &spell, nullptr);
    if (auto* creature = dynamic_cast<CreatureObj*>(caster)) game->OnCreatureSpell(creature, spell);
  }
  QueueCallScript(caster, spell, "SPELL:CallScript");
}

void CreatureObj::PerformEffectAction(WorldElem* performer, const ActionEffect& effect, int index) {
  if (!performer || !performer->world) return;
  WorldCtrl& world = *performer->world;
  GameCtrl* game = world.gameCtrl;
  auto* creature = dynamic_cast<CreatureObj*>(performer);
  if (game && creature) game->OnCreatureEffectAction(creature, effect, index);
  QueueCallScript(performer, effect, "EFFECT:CallScript");

  const Vec2 p = performer->GetPos();
  const float angle = performer->GetAngle();
  if (effect.quake[0] > 0.0f) world.AddEarthQuake(effect.quake[0], effect.quake[1], effect.quake[2], p.x, p.y);

  // The sounds are tied to the action's serial, so that a change of action stops them.
  const int serial = creature && performer->GetType() == kElemCreature ? creature->soundGroup : -1;
  const int soundCount = std::clamp(effect.soundCount, 0, 4);
  if (soundCount >= 1) {
    const int pick = world.NextRandom() % soundCount;
    world.QueueSoundEvent(effect.sounds[pick], serial, performer, p.x, p.y, true);
  }

  if (!effect.effect.IsEmpty()) {
    if (effect.IsChild) {
      world.SpawnEffect(effect.effect, effect.EffectPos[0], effect.EffectPos[1], effect.EffectPos[2], 0.0f, performer,
                        0.0, true);
    } else {
      const Vec2 at = p + Turned({effect.EffectPos[0], effect.EffectPos[1]}, angle);
      world.SpawnEffect(effect.effect, at.x, at.y, performer->GetZ() + effect.EffectPos[2], angle, nullptr, 0.0, true);
    }
  }

  if (!effect.object.IsEmpty() && game) {
    const Vec2 local{effect.ObjectPos[0], effect.ObjectPos[1]};
    const Vec2 at = effect.IsChild ? local : p + Turned(local, angle);
    const float position[2] = {at.x, at.y};
    WorldElemGridBase* made = game->GetWorldObjectDef(effect.object, nullptr, true, true, true, true,
                                                      effect.IsChild ? 0.0f : angle, position, 0.0f, nullptr, -1);
    auto* object = dynamic_cast<WorldElem*>(made);
    if (object) {
      const int type = object->GetType();
      if (auto* scene = dynamic_cast<SceneObject*>(object); scene && (type == kElemCreature || type == kElemItem))
        scene->SetScale3D(scene->scale.x * effect.ObjectScale[0], scene->scale.y * effect.ObjectScale[1],
                          scene->scale.z * effect.ObjectScale[2], true, true);
      if (effect.IsChild) WorldElem::AttachChild(performer, object);
      object->SetZ(effect.ObjectPos[2]);
      if (effect.ObjectLifeSpan > 0.0f && type != kElemNone && type != kElemWall && type != kElemEffect)
        object->SetLifeSpan(effect.ObjectLifeSpan);
    }
  }
}
