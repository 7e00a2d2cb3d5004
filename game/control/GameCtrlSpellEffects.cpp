// The built-in effects of spells: a spell part of an action names its effect in "type" and
// the controller carries it out for the caster: summoning the world object named by "id",
// healing the friends around, draining knocked-down enemies, invisibility and influences.
// "param1" is the value (a duration or an amount), "param2" the second value (a range or a
// strength), "param3" the third.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/SmartPtr.h"
#include "game/control/GameCtrl.h"
#include "game/data/ActionEntry.h"
#include "game/data/CreatureEffectSlots.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureModelData.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/CreatureRecords.h"
#include "world/objects/WorldElem.h"

namespace {

// The remaining life of the summon that makes room for a new one, and the fade-in of a new
// summon, in seconds.
constexpr float kSummonEndTime = 0.7f;
constexpr float kSummonFadeInTime = 0.7f;
// The gap between the caster and its summon.
constexpr float kSummonGap = 35.0f;

// The enemy relations CollectVisibleCreatures is asked for.
constexpr int kFriends = 0, kEnemies = 1;

// The value through the action part's damage-factor script, run for the creature with the
// label "DamFactorScript": an Int or Float answer multiplies it, no answer leaves it.
float ApplyDamageFactorScript(WorldCtrl& world, CreatureObj& creature, const ActionEntryBase& part, float value) {
  if (part.DamFactorScript.IsEmpty()) return value;
  world.CallScript(part.DamFactorScript.CStr(), &creature, 1, 1, "DamFactorScript", 0, 255);
  const ScriptArgument& result = world.GetScriptReturnValue();
  if (result.type == kScriptInt || result.type == kScriptFloat) value *= result.GetFloat();
  return value;
}

// The value adjusted by the caster's damage-factor script when the caster is a creature.
float Adjusted(WorldCtrl& world, WorldElem* caster, const ActionSpell& spell, float value) {
  auto* creature = dynamic_cast<CreatureObj*>(caster);
  return creature ? ApplyDamageFactorScript(world, *creature, spell, value) : value;
}

// The creatures CollectVisibleCreatures finds, held so that scripts run meanwhile (which may
// collect again) cannot change the list being walked.
std::vector<SmartPtr<WorldElem>> CreaturesInRange(WorldCtrl& world, WorldElem* caster, float range, int relation) {
  std::vector<SmartPtr<WorldElem>> found;
  const int count = world.CollectVisibleCreatures(caster, range, relation);
  found.reserve(size_t(count));
  for (int n = 0; n < count; ++n)
    if (auto* element = dynamic_cast<WorldElem*>(world.GetCollected(n).element)) found.emplace_back(element);
  return found;
}

// Spawns the effects of one effect slot of the creature's type at the creature (children
// move with it).
void ShowEffectSlot(CreatureObj& creature, int slot) {
  WorldCtrl* world = creature.world;
  if (!world || !creature.typeData) return;
  const DynaMem<VisualEffectIntern, 4, 1>& entries = creature.typeData->effects.slots[slot];
  const float a = creature.GetAngle();
  const float c = std::cos(a), s = std::sin(a);
  for (int n = 0; n < entries.GetCount(); ++n) {
    const VisualEffectIntern& entry = *entries.GetAt(n);
    if (!entry.effect) continue;
    const float* p = entry.position;
    if (entry.child) {
      world->SpawnEffectDefinition(entry.effect, p[0], p[1], p[2], 0.0f, &creature, 0.0f, true);
    } else {
      const Vec2 at = creature.GetPos();
      world->SpawnEffectDefinition(entry.effect, at.x + p[0] * c - p[1] * s, at.y + p[0] * s + p[1] * c,
                                   creature.GetZ() + p[2], a, nullptr, 0.0f, true);
    }
  }
}

CreatureInfluenceRequest InfluenceRequest(int kind, float strength, float duration, int32_t value) {
  CreatureInfluenceRequest request;
  request.kind = kind;
  request.forcedActionCode = -1;
  request.extend = 0;
  request.data = CreatureInfluenceData(strength, duration, nullptr, value);
  return request;
}

}  // namespace

bool GameCtrl::PerformSpellEffect(WorldElem* caster, const ActionSpell* spell, const Vec2* target) {
  (void)target;
  if (!caster || !spell) return false;
  const String& name = spell->type;
  const float value = spell->params[0], second = spell->params[1], third = spell->params[2];

  if (!name.IsEmpty()) {
    if (name.EqualsNoCase("summon")) {
      SummonBySpell(caster, *spell);
      return true;
    }
    if (name.EqualsNoCase("firewall")) return true;
    if (name.EqualsNoCase("GroupHeal")) {
      for (const SmartPtr<WorldElem>& found : CreaturesInRange(world, caster, second, kFriends)) {
        auto* creature = dynamic_cast<CreatureObj*>(found.Get());
        if (!creature) continue;
        const float heal = Adjusted(world, caster, *spell, value);
        if (creature->IsDead() || !(creature->GetHealth() < creature->GetMaxHealth(1))) continue;
        // A heal over time already running is stretched: the new amount comes at a rate that
        // ends both together.
        const float pending = creature->healthRefillLeft, rate = creature->healthRefillRate;
        creature->healthRefillRate = pending > 0.0f && rate > 0.0f ? heal / (pending / rate + 1.0f) : heal;
        creature->healthRefillLeft = pending + heal;
        ShowEffectSlot(*creature, CreatureEffectSlots::kHeal);
      }
      return true;
    }
  }

  auto* casterCreature = dynamic_cast<CreatureObj*>(caster);
  if (name.EqualsNoCase("StealLife")) {
    if (!casterCreature) return true;
    const std::vector<SmartPtr<WorldElem>> enemies = CreaturesInRange(world, caster, second, kEnemies);
    const float amount = Adjusted(world, caster, *spell, value);
    float total = 0.0f;
    for (const SmartPtr<WorldElem>& found : enemies) {
      auto* victim = dynamic_cast<CreatureObj*>(found.Get());
      if (!victim || !victim->IsInfluenced(kInfluenceKnockDown, nullptr, false)) continue;
      total = std::trunc(total + std::min(victim->GetHealth(), amount));
      ShowEffectSlot(*victim, CreatureEffectSlots::kStealLife);
    }
    casterCreature->AddHealth(total);
    return true;
  }
  if (name.EqualsNoCase("invisible")) {
    if (!casterCreature) return false;
    casterCreature->AddInfluence(InfluenceRequest(kInfluenceInvisible, 1.0f, value, 0));
    return true;
  }
  if (name.EqualsNoCase("visible")) {
    if (!casterCreature) return false;
    casterCreature->RemoveInfluence(kInfluenceInvisible);
    return true;
  }
  if (name.EqualsNoCase("influence")) {
    if (!casterCreature) return false;
    const int kind = InfluenceTypeFromName(spell->id.CStr());
    // An unknown influence name would add an influence of no kind.
    if (kind == kInfluenceNone) {
      Warning("Unknown influence '%s' in spell of action '%s'", spell->id.CStr(),
              spell->owner ? spell->owner->name.CStr() : "");
      return true;
    }
    const float strength = Adjusted(world, caster, *spell, second);
    casterCreature->AddInfluence(InfluenceRequest(kind, strength, value, int32_t(std::trunc(third))));
    return true;
  }
  return false;
}

void GameCtrl::SummonBySpell(WorldElem* caster, const ActionSpell& spell) {
  auto* casterCreature = dynamic_cast<CreatureObj*>(caster);
  if (casterCreature) {
    casterCreature->GetSummonedCreatures();
    const int count = casterCreature->summoned.GetCount();
    // At the limit the last summon of the list makes room for the new one.
    if (count > 0 && count + 1 > gameConstants.maxSummonedMonsters) {
      const SmartPtr<WorldElem>* last = casterCreature->summoned.GetAt(count - 1);
      if (last && last->Get()) last->Get()->SetLifeSpan(kSummonEndTime);
    }
  }

  const int entry = spell.id.IsEmpty() ? -1 : FindWorldObjectIndex(spell.id.CStr());
  if (entry < 0) {
    Warning("World object '%s' to summon not found", spell.id.CStr());
    return;
  }
  const Vec2 at = caster->GetPos();
  const float position[2] = {at.x, at.y};
  WorldElemGridBase* created =
      CreateWorldObject(entry, true, true, true, true, caster->GetAngle(), position, 0.0f, nullptr, -1);
  if (!created) return;
  const int16_t type = created->GetType();
  if (type == kElemNone || type == kElemWall || type == kElemEffect) return;
  auto* object = dynamic_cast<WorldElem*>(created->AsElementBase());
  if (!object) return;

  if (!world.PlaceBeside(caster, object, kSummonGap, 0.0f)) {
    world.DelObj(object->objectId, true);
    return;
  }
  if (object->GetParty() != caster->GetParty()) object->SetParty(caster->GetParty());
  object->SetCreator(caster->GetCreatorOrSelf());

  float duration = spell.params[0];
  auto* summonedCreature = dynamic_cast<CreatureObj*>(object);
  if (summonedCreature && summonedCreature->GetInventory()) summonedCreature->GetInventory()->Clear(true);

  if (casterCreature) {
    if (summonedCreature) summonedCreature->SetSummonedBy(casterCreature);
    if (casterCreature->InheritAITargets && summonedCreature)
      for (int n = 0; n < CreatureObj::kTargetCount; ++n) summonedCreature->targets[n] = casterCreature->targets[n].Get();
    // The spell's damage-factor script runs as for every spell effect; the summon's duration
    // does not follow its answer.
    ApplyDamageFactorScript(world, *casterCreature, spell, 1.0f);
    if (summonedCreature) {
      summonedCreature->SetCharacterLevel(casterCreature->GetLevel());
      summonedCreature->OnSummoned(caster, &spell, duration);
    }
  }
  object->SetLifeSpan(duration);
  world.FadeInObj(object, kSummonFadeInTime, true);
}
