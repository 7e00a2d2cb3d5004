// The engine creature's side of hits, damage and death: the entry of a hit, the engine's own
// damage handling, the attack's damage factor, blood effects and the death.

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/data/AniCycleSet.h"
#include "game/data/DamageValues.h"
#include "script/ScriptArgument.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/objects/EffectObj.h"

// --- hits -------------------------------------------------------------------------------------

bool CreatureObj::IsHitImmune() { return false; }

// A hit can be dropped at several gates before it costs health: no damage, a creature that takes
// none, a full shield, immunity, or friendly fire with factor 0. The caller's DamageValues is not
// scaled here, so one object can serve several targets.
void CreatureObj::ReceiveHit(DamageValues* damage, WorldElem* attacker, const Vec2* position, const Vec2* direction,
                             const ActionEntryBase* attackInfo, int recipientId) {
  if (!damage) return;
  // The hit works on its own copy: friendly fire and the attacker's factor scale only it.
  std::unique_ptr<DamageValues> hit;
  CloneInto(hit, damage);
  if (!hit) return;
  // The negated comparison turns away a shield of 1 or more and also a NaN. A full shield
  // therefore ends the hit before OnHitDealt, the influences and the blood effect.
  if (!receiveDamage || IsInactive() || !(shieldFactor < 1.0f)) return;
  if (IsHitImmune()) return;
  // Friendly fire is a matter between creatures (a shot counts for its creator); a trap or
  // another element that is friendly to all still hurts.
  auto* attackerCreature = attacker ? dynamic_cast<CreatureObj*>(attacker->GetOwnerCreature()) : nullptr;
  if (attackerCreature && !attacker->IsHostileTo(this, true)) {
    GameCtrl* control = GetGameCtrl();
    // Without a game control the factor is 0, so friendly hits do nothing at all.
    const float factor = control ? control->GetFriendlyFireFactor(attackerCreature, this) : 0.0f;
    if (factor <= 0.0f) return;
    hit->Scale(factor);
  }
  // The attacker gets the already scaled copy before its value is read for the damage. Health is
  // tested only afterwards, so the attacker is told even when the target's health is already at 0.
  if (attacker) attacker->OnHitDealt(this, hit.get());
  if (health > 0.0f && !IsDead()) {
    WorldElem::ReceiveHit(hit.get(), attacker, position, direction, attackInfo, -2);
    // The origin falls back from the given position to the attacker's, then to the creature's own,
    // which makes the direction in ApplyDamage a zero vector.
    const Vec2 from = position ? *position : attacker ? attacker->GetPos() : GetPos();
    ApplyDamage(hit.get(), attacker, &from, recipientId);
  }
}

// Gives the unsigned angle between the facing and the direction to the source, from 0 (front) to
// pi (behind), so left and right count alike. With a direction of 3.0 and a facing of -3.0 the
// difference is 6.0, which folds to about 0.28.
float CreatureObj::HitAngle(float dx, float dy, float facing) {
  float a = std::fabs(std::atan2(dy, dx) - facing);
  // The facing may have run past a full turn; without the remainder the subtraction below could go
  // negative.
  a = std::fmod(a, 6.2831853f);
  return std::min(a, 6.2831853f - a);
}

// Only action code 6 changes the damage taken; any other action gives the neutral 1, as does an
// entry that can't be found.
float CreatureObj::GetActionDamageFactor(float angle) {
  const CreatureActionState& a = actionState;
  if (a.actionCode != 6) return 1.0f;
  const ActionEntry* entry = a.actionEntry;
  if (!entry && world) entry = world->GetActionEntry(a.actionName.CStr(), false);
  if (!entry) {
    if (GameCtrl* control = GetGameCtrl()) control->Error("Action entry '%s' not found", a.actionName.CStr());
    return 1.0f;
  }
  float factor = 1.0f;
  if (entry->DamFactorAngle.GetKeyCount() > 0) factor *= entry->DamFactorAngle.Evaluate(angle * 57.29578f);
  // The time curve is read at the fraction of the action done, not in seconds: a duration of 1.2
  // at speed 1.5 lasts 0.8, so an action time of 0.4 reads the curve at 0.5.
  const float length = entry->duration / std::max(GetActionSpeedFactor(), kMinSpeedDivisor);
  if (entry->DamFactorTime.GetKeyCount() > 0 && length > 0.0f)
    factor *= entry->DamFactorTime.Evaluate(a.actionTime / length);
  return factor;
}

// Returns the final amount of damage, not a factor. For example, 20 points with a blended factor
// of 0.5, neutral curves and a shield of 0.25 give 20 * 0.5 * 0.75 = 7.5.
float CreatureObj::ComputeHitFactor(DamageValues* damage, float dx, float dy, WorldElem* source) {
  (void)source;
  if (!damage) return 0.0f;
  float amount = damage->GetValue();
  // Zero and negative amounts skip every factor; a negative one later raises the health in
  // ReceiveDamage.
  if (!(amount > 0.0f)) return amount;
  const float alpha = HitAngle(dx, dy, GetAngle());
  amount *= GetBlendedHitFactor(alpha);
  amount *= GetActionDamageFactor(alpha);
  if (damFactorAngle.GetKeyCount() > 0) amount *= damFactorAngle.Evaluate(alpha * 57.29578f);
  return amount * (1.0f - shieldFactor);
}

void CreatureObj::ApplyDamage(DamageValues* damage, WorldElem* source, const Vec2* sourcePosition, int recipientId) {
  if (!damage) return;
  const Vec2 own = GetPos();
  const Vec2 d = sourcePosition ? *sourcePosition - own : Vec2{};
  const float amount = ComputeHitFactor(damage, d.x, d.y, source);
  // A block that takes the whole hit leaves only the block reaction.
  if (amount == 0.0f && IsInKind3Reaction()) {
    // Returning here also skips the stun, slow, freeze and knock-down of the hit. The test is for
    // exactly 0, so a partial block takes the normal path below.
    DamageDirect(source, 0.0f, true, damage->enterHitCycle, false, -2);
    return;
  }
  auto add = [this](int kind, float strength, float duration, int extend) {
    CreatureInfluenceRequest request;
    request.kind = kind;
    request.extend = extend;
    request.data = CreatureInfluenceData(strength, duration, nullptr, 0);
    AddInfluence(request);
  };
  // Stun carries its own strength and adds a new influence each time. Slow and freeze hold only a
  // duration and extend a running one to the longer of the two: 1 second left and a new 2 give 2,
  // not 3.
  if (damage->stun > 0.0f && damage->stunTime > 0.0f) add(kInfluenceStun, damage->stun, damage->stunTime, 0);
  if (damage->slow > 0.0f) add(kInfluenceSlow, 1.0f, damage->slow, 1);
  if (damage->freeze > 0.0f) add(kInfluenceFreeze, 1.0f, damage->freeze, 1);
  if (damage->knockdown > 0.0f && !(playerCharacter && IsInfluenced(kInfluenceKnockDown, nullptr, false)))
    KnockDown(nullptr);
  // The damage comes after the influences, so a death that runs Die clears the ones just added.
  DamageDirect(source, amount, false, damage->enterHitCycle, false, recipientId);
}

// --- damage -----------------------------------------------------------------------------------

void CreatureObj::DamageDirect(WorldElem* source, float amount, bool blocked, bool hitReaction, bool silent,
                               int recipientId) {
  // An ended creature takes nothing more: no alert, no damage, no second kill.
  if (health <= 0.0f || dead) return;
  // The first hit by a creature calls the party members within the communication radius.
  if (!alerted && dynamic_cast<CreatureObj*>(source) && commRadius > 0.0f && world)
    world->AlertPartyMembers(this, source);
  // The full amount is recorded, even the part beyond the health left.
  if (amount > 0.0f && source && source->controller) source->controller->RecordDealtDamage(amount);
  ReceiveDamage(amount, source, blocked, hitReaction, silent, recipientId);
}

void CreatureObj::ReceiveDamage(float amount, WorldElem* source, bool blocked, bool hitReaction, bool silent,
                                int recipientId) {
  (void)hitReaction;
  const float gained = EvaluateCreatureValue(expDamage) * amount;
  const float maxHealthNow = GetMaxHealth(1);
  // Capping at the maximum health keeps the fraction at 1 or below. A loss of 10 from 100 gives
  // (0.1 + 0.5) * 2/3 = 0.4, a medium effect; 50 from 100 gives about 0.67, a heavy one.
  if (amount >= 1.0f && !blocked && !silent && maxHealthNow > 0.0f)
    SpawnBloodEffect((std::min(amount, maxHealthNow) / maxHealthNow + 0.5f) * 0.6666667f);
  if (amount > 0.0f) damageSinceReassess += amount;
  SetHealth(health - amount);
  // The kill gives its own experience (the kill experience among it); the damage gives the
  // experience per point.
  if (health <= 0.0f) Kill(source, recipientId);
  GiveKillExperience(recipientId, gained, source);
}

// --- the attack's factor ----------------------------------------------------------------------

void CreatureObj::GetDamageFactor(const ActionEntryBase* attack, float& factor) {
  // The factor is multiplied, never set, so the caller must initialise it. It stays as it was
  // without a script, or when the script returns neither an integer nor a float.
  if (!attack || attack->DamFactorScript.IsEmpty() || !world) return;
  world->CallScript(attack->DamFactorScript, this, 1, 1, "DamFactorScript", 0, 255);
  const ScriptArgument& result = world->GetScriptReturnValue();
  if (result.type == kScriptInt)
    factor *= float(result.intValue);
  else if (result.type == kScriptFloat)
    factor *= float(result.floatValue);
}

// Scales the given damage in place, so calling it twice for one attack applies the factor twice:
// 1.5 becomes 2.25.
void CreatureObj::ApplyAttackFactor(const ActionEntryBase* attack, DamageValues* damage, bool withBonus) {
  (void)withBonus;
  if (!damage) return;
  float factor = 1.0f;
  GetDamageFactor(attack, factor);
  damage->Scale(factor);
}

// --- effects ----------------------------------------------------------------------------------

void CreatureObj::SpawnEffectEntries(int slot, bool attach) {
  if (!world || !typeData || slot < 0 || slot >= CreatureEffectSlots::kSlotCount) return;
  DynaMem<VisualEffectIntern, 4, 1>& entries = typeData->effects.slots[slot];
  const float a = GetAngle();
  const float c = std::cos(a), s = std::sin(a);
  for (int n = 0; n < entries.GetCount(); ++n) {
    const VisualEffectIntern& entry = *entries.GetAt(n);
    if (!entry.effect) continue;
    const Vec3 offset{entry.position[0], entry.position[1], entry.position[2]};
    if (entry.child || attach) {
      // An attached effect gets the unrotated offset, with the creature as its parent. The loop
      // must directly follow the spawn, since it takes the new effects from the world's
      // spawnedEffects.
      world->SpawnEffectDefinition(entry.effect, offset.x, offset.y, offset.z, 0.0f, this, 0.0f, true);
      for (const int32_t id : world->spawnedEffects)
        if (EffectObj* effect = world->GetEffect(id)) AddBoneChild(effect, entry.mesh, entry.objectName.CStr(), offset);
    } else {
      const Vec2 at = GetPos();
      // A free effect gets its offset turned by the facing: at 90 degrees an offset of (10, 0)
      // lands at (0, 10) from the creature. Height is only added.
      world->SpawnEffectDefinition(entry.effect, at.x + offset.x * c - offset.y * s,
                                   at.y + offset.x * s + offset.y * c, GetZ() + offset.z, a, nullptr, 0.0f, true);
    }
  }
}

void CreatureObj::SpawnBloodEffect(float fraction) {
  GameCtrl* control = GetGameCtrl();
  const float spacing = control ? control->gameConstants.minTimeBetweenBloodEffects : 0.5f;
  const float now = float(GetGameTime());
  // A hit within the spacing is dropped entirely: no effect, no OnHitEffect, and the timer is not
  // restarted.
  if (now - lastHitEffectTime < spacing) return;
  const int slot = fraction < 0.33f   ? CreatureEffectSlots::kSmallDamage
                   : fraction < 0.66f ? CreatureEffectSlots::kMediumDamage
                                      : CreatureEffectSlots::kHeavyDamage;
  // The dedicated server shows nothing itself; it tells the clients of a hit only for a
  // creature that has an effect for it.
  if (control && control->IsDedicatedServer() && (!typeData || typeData->effects.slots[slot].GetCount() == 0)) return;
  // Set only once the effect goes ahead, so a server-side skip does not use up the interval.
  lastHitEffectTime = now;
  SpawnEffectEntries(slot, false);
  if (control) control->OnHitEffect(this, fraction);
}

// --- death ------------------------------------------------------------------------------------

void CreatureObj::ClearDeathState() {
  // Resets only these three fields. Health must be raised separately, or DamageDirect keeps
  // refusing damage; the influences and controller given up in Die do not come back.
  dead = 0;
  timeDead = 0.0f;
  inactive = 0;
}

void CreatureObj::Die() {
  // A creature dies once; a second kill event or hit finds it ended.
  if (dead) return;
  // Set before the calls below, so that a nested Die returns at once.
  dead = 1;
  GameCtrl* control = GetGameCtrl();
  // A forced action above 100 outranks the movement requested here, so it keeps its movement and
  // target.
  if (actionState.forcedMax1 <= 100) {
    moveTarget = nullptr;
    SetMovement(2, 0.0f, nullptr, 100, 0.0f, nullptr, nullptr, 0.0f, 0.0f);
    moving = 0;
  }
  ClearInfluences();
  inactive = 1;
  ResetAIDecisions();
  forcedStrategyPriority = -1;
  // Comes after the movement change and the end of the influences, so that neither replaces the
  // death cycle.
  SetAniCycle(AniCycleSet::kDie, 0, false, true);
  if (Inventory* inventory = GetInventory(); inventory && inventory->GetKind() == 7) inventory->SetKind(6);
  // A missing controller is normal in multiplayer; elsewhere, or without a game control, it is
  // logged as a warning.
  if (controller)
    ReleaseFromController();
  else if (!(control && control->IsMultiplayer()))
    Warning("Object without owner!");
  if (IsPlayer()) WriteLog("Player died");
}
