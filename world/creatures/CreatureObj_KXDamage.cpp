// The game creature's damage: the armour curve with the mana and energy shields, reflection,
// poison, leech and status effects of a hit, the damage itself with its combat log lines,
// reactions and experience, poison and burn over time, and the death's loot.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/WideFormat.h"
#include "game/control/GameCtrl.h"
#include "game/control/Localisation.h"
#include "game/data/BalanceConstants.h"
#include "game/data/DifficultySettings.h"
#include "game/data/KI_Strategy.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureGameValues.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

// Turns a blow's damage values into lost health, status effects, log lines and finally death.
// ApplyDamage drives a hit: it reflects raw damage, asks ComputeDamage what passes shields, armour
// and block, blends poison, starts leech and influences, then hands the amount to DamageDirect.
// ReceiveDamage scales an amount by difficulty, takes it from health, and decides between death
// and a hit reaction. Poison and burn are only stored by a hit; TickPoisonAndBurn deals them later
// in portions through DamageDirect. ComputeDamage spends mana and shield energy as it calculates,
// so it must run once per hit and not as a preview.
constexpr float kLogSeconds = 4.0f;
constexpr float kHurtSoundSpacing = 0.2f;

// The player side of the parties: 1 .. 99. Parties 0, -1 and 100 and above are monsters, both
// when they deal damage and when they take it.
bool IsPlayerParty(int party) { return party >= 1 && party <= 99; }

// The combat log's number in the game control's form.
wString CombatNumber(float value) {
  String text;
  KorvexGameCtrl::FormatCombatNumber(text, value);
  return wString(text.CStr());
}

// The smaller angle between the hit's direction and the creature's facing, 0 .. pi.
void AddStatus(CreatureObj& creature, int kind, float strength, float duration, bool extend, WorldElem* source) {
  CreatureInfluenceRequest request;
  request.kind = kind;
  request.extend = extend ? 1 : 0;
  request.data = CreatureInfluenceData(strength, duration, source, 0);
  creature.AddInfluence(request);
}

// The slide time of a blast knock-down: the start speed knockback / mass braked by the
// friction deceleration f and the velocity damping k. Without friction the slide would not
// end (and the formula divides by zero); every slide is capped at kMaxSlide.
float BlastSlideTime(float knockback, float mass, float f, float k) {
  constexpr float kMaxSlide = 10.0f;
  // A body without mass gets no slide, which also keeps the divisions by mass below from dividing
  // by zero.
  if (mass <= 0.0f) return 0.0f;
  if (f <= 0.0f) return kMaxSlide;
  const float b = knockback / mass;
  float u = 0.0f;
  if (k != 0.0f) {
    const float inner = k * b + f;
    if (inner <= 0.0f) return kMaxSlide;
    // This is the stopping time of a speed b that loses f + k * v per second: ln((k * b + f) / f)
    // / k. Knockback 20, mass 2, f 5 and k 1 give b 10 and ln(15 / 5), about 1.1 seconds; with k 0
    // the other branch gives 20 / (5 * 2) = 2 seconds.
    u = std::log(f / inner) * (-1.0f / k);
  } else {
    u = knockback / (f * mass);
  }
  if (!std::isfinite(u)) return kMaxSlide;
  return std::clamp(u, 0.0f, kMaxSlide);
}

}  // namespace

// --- the armour curve -------------------------------------------------------------------------

float CreatureObj_KX::ArmourCurve(float d, float r, float k) {
  // The negated test also turns away NaN, and zero damage must leave here because the exponent
  // divides by d.
  if (!(d > 0.0f)) return 0.0f;
  // Multiplied out, the exponent is -(r * r * k + r / d), so the same armour takes a larger share
  // of a small blow than of a big one. With k 0 and r 10, a blow of 10 keeps 10 * exp(-1), about
  // 3.7, while a blow of 100 keeps about 90.
  return d * std::exp(-(d * r * k + 1.0f) * r / d);
}

void CreatureObj_KX::ClearDeathState() {
  CreatureObj::ClearDeathState();
  // IsDying reads this flag, so a creature put back into use would still count as dying if it
  // stayed set.
  dying = 0;
}

void CreatureObj_KX::AddLeechRefill(float& remaining, float& rate, float x) {
  if (remaining > 0.0f && rate > 0.0f)
    rate = x / (remaining / rate + 2.0f);
  else
    rate = x * 0.5f;
  remaining += x;
}

int CreatureObj_KX::GetHealthLevel() const {
  const float most = GetMaxHealth(1);
  // A maximum of 0 or less counts as level 0 and avoids the division.
  const float h = most > 0.0f ? health / most : 0.0f;
  if (h >= 1.0f) return 4;
  if (h >= 0.66f) return 3;
  if (h >= 0.33f) return 2;
  if (h > 0.0f) return 1;
  return 0;
}

float CreatureObj_KX::ComputeDamage(DamageValues* damage, float dx, float dy, WorldElem* source) {
  auto* values = dynamic_cast<DamageValues_KX*>(damage);
  if (!values) return CreatureObj::ComputeHitFactor(damage, dx, dy, source);
  const float k0 = g_BalanceConstants.damageFuncFactorA;
  const float k1 = g_BalanceConstants.armourShieldFactor;
  const CreatureAttributes& at = effectiveAttributes;
  const float armour = at.armour;
  float d[2];
  // The creature's own multipliers act before shields and armour, so they also change how much
  // shield energy a hit costs.
  for (int i = 0; i < 2; ++i) d[i] = incomingDamageMultiplier[i] * values->damPhys[i].value;

  // What the shields see: the curve with the armour scaled by ArmourShieldFactor.
  float s = ArmourCurve(d[0], (armour + at.defPhys[0]) * k1, k0) + ArmourCurve(d[1], (armour + at.defPhys[1]) * k1, k0);
  // Physical damage restarts the recharge wait even when the shields then absorb the whole hit.
  if (s != 0.0f) shieldRechargeTimer = 0.0f;
  if (manaShield != 0.0f && s > 0.0f) {
    // The mana shield pays first, and the energy shield sees only what it leaves. With manaShield
    // 2, a hit of 30 needs 15 mana; if only 10 is there, 20 points are absorbed, both damage kinds
    // shrink to a third and s becomes 10.
    if (mana >= s / manaShield) {
      mana -= s / manaShield;
      return 0.0f;
    }
    const float absorbed = mana * manaShield;
    mana = 0.0f;
    for (float& v : d) v *= (s - absorbed) / s;
    s -= absorbed;
  }
  if (shieldEnergy > 0.0f && s > 0.0f) {
    if (shieldEnergy >= s) {
      shieldEnergy -= s;
      return 0.0f;
    }
    // The raw damage is scaled by the share of s that got through, not reduced by the energy
    // itself, because the armour curve below starts again from raw damage. With s 10 and 4 energy,
    // both kinds keep 0.6 of their value.
    for (float& v : d) v *= (s - shieldEnergy) / s;
    shieldEnergy = 0.0f;
  }

  // The armour proper, on what the shields let through.
  float t = 0.0f;
  for (int i = 0; i < 2; ++i) {
    const float term = at.protection.defPhysRel[i] * ArmourCurve(d[i], armour + at.defPhys[i], k0);
    // A kind whose relative protection is zero or negative adds nothing, so it cannot offset the
    // damage of the other kind.
    if (term > 0.0f) t += term;
  }
  if (!(t > 0.0f)) return t;

  const float alpha = HitAngle(dx, dy, GetAngle());
  if (IsInKind3Reaction() && alpha < blockAngle) {
    // A block takes off the fixed part first and then the relative share: 12 with blockReduceAbs 2
    // and blockReduceRel 0.5 leaves 5. The block sound is queued even when nothing is left.
    t = t < blockReduceAbs ? 0.0f : (1.0f - blockReduceRel) * (t - blockReduceAbs);
    const String& sound = creatureSounds[kSndBlock];
    if (!sound.IsEmpty() && world) {
      const Vec2 p = GetPos();
      world->QueueSoundEvent(sound, -1, this, p.x, p.y, true);
    }
  }
  if (!(t > 0.0f)) return t;
  t *= GetActionDamageFactor(alpha) * GetBlendedHitFactor(alpha);
  t *= GetSkillReceiveFactor(source);
  // The angle is in radians up to here, while this curve is read in degrees. A curve without keys
  // means no factor, not a factor of 0.
  if (damFactorAngle.GetKeyCount() > 0) t *= damFactorAngle.Evaluate(alpha * 57.29578f);
  t *= 1.0f - shieldFactor;
  return t;
}

void CreatureObj_KX::ApplyDamage(DamageValues* damage, WorldElem* source, const Vec2* sourcePosition,
                                 int recipientId) {
  auto* values = dynamic_cast<DamageValues_KX*>(damage);
  if (!values) {
    CreatureObj::ApplyDamage(damage, source, sourcePosition, recipientId);
    return;
  }
  auto* sourceCreature = dynamic_cast<CreatureObj*>(source);
  if (sourceCreature) {
    // Reflection uses the values as they arrive, before shields and armour, so a fully absorbed
    // hit still reflects: 50 damage at a factor of 0.1 returns 5.
    const float r = damReflect[0] * values->damPhys[0].value + damReflect[1] * values->damPhys[1].value;
    if (r > 0.0f) sourceCreature->DamageDirect(this, r, false, false, false, -2);
  }
  const Vec2 own = GetPos();
  const Vec2 d = sourcePosition ? *sourcePosition - own : Vec2{};
  const float amount = ComputeDamage(values, d.x, d.y, source);

  // Poison joins the running poison: the totals blend, the stronger total keeps its poisoner.
  if ((amount > 0.0f || values->IsZero()) && values->damPoisonTime != 0.0f && values->damPoison > 0.0f) {
    // n and o are the total damage of the new and the running poison. Running 2 per second for 5
    // seconds (10) and new 6 per second for 5 seconds (30) give b 0.25, a strength of 5 and a time
    // of about 6 seconds. The fourth-power sum keeps the new total close to the larger one, about
    // 30.1 here, instead of adding both.
    const float n = values->damPoison * values->damPoisonTime;
    const float o = poisonStrength * poisonTime;
    const float b = o / (o + n);
    const float strength = (1.0f - b) * values->damPoison + b * poisonStrength;
    poisonTime = std::pow(std::pow(n, 4.0f) + std::pow(o, 4.0f), 0.25f) / strength;
    poisonStrength = strength;
    if (n > o) {
      poisoner = source;
      poisonerId = source ? source->objectId : -1;
    }
  }

  // A hit reduced to nothing during this reaction ends here as blocked, so it brings no leech and
  // no status effects. Reflection and poison have already been handled above.
  if (amount == 0.0f && IsInKind3Reaction()) {
    DamageDirect(source, 0.0f, true, values->enterHitCycle, false, -2);
    return;
  }
  if (sourceCreature) {
    AddLeechRefill(sourceCreature->manaRefillLeft, sourceCreature->manaRefillRate, values->manaLeech * amount);
    AddLeechRefill(sourceCreature->healthRefillLeft, sourceCreature->healthRefillRate, values->healthLeech * amount);
  }
  if (values->stun > 0.0f && values->stunTime > 0.0f)
    AddStatus(*this, kInfluenceStun, values->stun, values->stunTime, false, nullptr);
  // For slow, freeze and weaken the value is the duration and the strength is fixed at 1; stun
  // carries a strength and a time of its own and needs both.
  if (values->slow > 0.0f) AddStatus(*this, kInfluenceSlow, 1.0f, values->slow, true, nullptr);
  if (values->freeze > 0.0f) AddStatus(*this, kInfluenceFreeze, 1.0f, values->freeze, true, nullptr);
  if (values->weaken > 0.0f) AddStatus(*this, kInfluenceWeaken, 1.0f, values->weaken, true, nullptr);
  // A player who is already knocked down is not knocked down again, so repeated hits cannot keep
  // renewing the state.
  if (values->knockdown > 0.0f && !(IsPlayer() && IsInfluenced(kInfluenceKnockDown, nullptr, false)))
    AddStatus(*this, kInfluenceKnockDown, values->knockdown, GetKnockDownCycleLength(), false, nullptr);
  if (values->knockback > 0.0f && values->blastKnockDown > 0.0f) {
    const float u = BlastSlideTime(values->knockback, mass, friction[0], friction[1]);
    AddStatus(*this, kInfluenceBlastKnockDown, values->blastKnockDown, u - 0.1f, false, source);
  }
  if (values->inflameDamage > 0.0f && values->inflameTime > 0.0f)
    AddStatus(*this, kInfluenceInflame, values->inflameDamage / values->inflameTime, values->inflameTime, false,
              source);
  if (IsPlayer() && amount > 0.0f && world) {
    const double now = GetGameTime();
    if (now - lastHitSoundTime > kHurtSoundSpacing) {
      lastHitSoundTime = now;
      const String& hurt = creatureSounds[kSndHit];
      const Vec2 p = GetPos();
      if (!hurt.IsEmpty()) world->QueueSoundEvent(hurt, -1, this, p.x, p.y, true);
    }
  }
  DamageDirect(source, amount, false, values->enterHitCycle, false, recipientId);
}

void CreatureObj_KX::ReceiveDamage(float amount, WorldElem* source, bool blocked, bool hitReaction, bool silent,
                                   int recipientId) {
  GameCtrl* control = GetGameCtrl();
  float x = amount;
  float a = 0.0f;
  if (IsPlayerParty(GetParty())) {
    // From here on a is what health loses and x is what the log shows. For the player side both
    // are scaled; for monsters only a is. With monsterHealth 2, a hit of 30 takes 15 health and is
    // logged as 30.
    a = x * g_DifficultySettings.monsterDamage;
    x = a;
  } else {
    const float scale = g_DifficultySettings.monsterHealth;
    a = scale != 0.0f ? x / scale : x;
  }
  const float most = GetMaxHealth(1);
  if (blocked)
    SpawnEffectEntries(CreatureEffectSlots::kBlock, false);
  else if (a >= 1.0f && !silent && most > 0.0f)
    SpawnBloodEffect((std::min(a, most) / most + 0.5f) * 0.6666667f);

  if (source && world && world->CanSee(this, source)) {
    const Vec2 p = source->GetPos();
    lastHitOrigin[0] = p.x, lastHitOrigin[1] = p.y;
  } else {
    lastHitOrigin[0] = lastHitOrigin[1] = 0.0f;
  }
  if (!silent) hitDamageSum += a;

  auto* sourceKX = dynamic_cast<CreatureObj_KX*>(source);
  const bool hostileSource = source && source->GetOwnerCreature()->IsHostileTo(GetOwnerCreature(), false);
  // An immortal creature only skips the loss of health; hit reactions, the AI event and experience
  // below still apply.
  if (!immortal) {
    const float display = AttributeDisplayFactor(this);
    // Damage that would display as less than 1 is not logged; with a display factor of 10 the
    // limit is 0.1.
    if (IsPlayer() && !silent && display > 0.0f && x >= 1.0f / display && world) {
      static const wString label = GetGuiText("logmsg", "damagereceived");
      const wString number = CombatNumber(display * x);
      world->AddLogMessage(FormatCreatureLine(u"|Cada68d%s |Cdc8765%s", label.CStr(), number.CStr()), kLogSeconds,
                           false);
    }
    // The lethal case returns from inside this block, so hit reactions, experience for damage and
    // the attacker's last-target record are left out.
    if (a >= health) {
      // In game mode 1 or during an open dialogue, the player is left with 1 health instead of
      // dying.
      if (IsPlayer() && control && (control->gameMode == 1 || control->IsDialogueOpen(this))) {
        SetHealth(1.0f);
        return;
      }
      const float before = health;
      SetHealth(health - a);
      if (IsPlayer() && world && !world->onHeroDie.IsEmpty())
        world->CallScript(world->onHeroDie, this, 1, 1, "OnHeroDie", 1, 255);
      if (sourceKX && sourceKX->IsPlayer() && hostileSource) sourceKX->LogDamageDealt(this, x);
      // Health is read again because the hero's death script has just run; if it raised health
      // above 0, the creature is not killed.
      if (health <= 0.0f) {
        // Kill runs with the health from before the blow, and the reduced value is set again
        // afterwards.
        health = before;
        Kill(source, recipientId);
        SetHealth(before - a);
      }
      return;
    }
    SetHealth(health - a);
  }

  if (!silent) {
    // Only a hit that takes at least the hardHit share of maximum health causes a reaction: with
    // 100 health and a share of 0.2, that means 20 or more.
    const bool hard = a >= most * hardHit;
    if (hard) {
      if (blocked)
        AddStatus(*this, kInfluenceHitReaction, a, hardHitTime, false, nullptr);
      else if (hitReaction)
        AddStatus(*this, kInfluenceHit, a, hardHitTime, false, nullptr);
    }
    WorldElem* root = source ? source->GetOwnerCreature() : nullptr;
    if (root && IsAIControlled() && dynamic_cast<CreatureObj*>(root)) {
      pendingEvent.attacker.Set(root);
      pendingEvent.hit = 1;
      if (hard) pendingEvent.hardHit = 1;
      // The AI reconsiders at once, unless its current strategy has a ReassessPrior above 10; the
      // event itself is recorded either way.
      if (!(currentStrategy && currentStrategy->ReassessPrior > 10)) {
        reassessTimer = 0.0f;
        reassessNow = 1;
      }
    }
  }
  GiveKillExperience(recipientId, EvaluateCreatureValue(expDamage) * a, source);
  if (source && hostileSource) {
    if (sourceKX) {
      sourceKX->lastTargetName = GetDisplayName();
      // This is read after health has been reduced, so the attacker records the level the hit left
      // behind.
      sourceKX->lastTargetHealthLevel = GetHealthLevel();
      sourceKX->lastTargetTime = GetGameTime();
      if (sourceKX->IsPlayer()) sourceKX->LogDamageDealt(this, x);
    }
  }
}

void CreatureObj_KX::LogDamageDealt(CreatureObj_KX* victim, float amount) {
  if (!victim || !world) return;
  static const wString label = GetGuiText("logmsg", "dealtdamage");
  wString line;
  if (victim->immortal) {
    line = FormatCreatureLine(u"|Cada68d%s |C8cd995%.1f", label.CStr(), 0.0);
  } else {
    // The number uses the attacker's display factor, whereas the line for damage received uses the
    // victim's.
    const wString number = CombatNumber(AttributeDisplayFactor(this) * amount);
    line = FormatCreatureLine(u"|Cada68d%s |C8cd995%s", label.CStr(), number.CStr());
  }
  world->AddLogMessage(line, kLogSeconds, false);
}

bool CreatureObj_KX::IsHitImmune() {
  GameCtrl* control = GetGameCtrl();
  return control && control->IsDialogueOpen(this);
}

void CreatureObj_KX::PlayHitSound(const char* soundName) {
  if (!IsPlayer()) CreatureObj::PlayHitSound(soundName);
}

// --- poison and burn --------------------------------------------------------------------------

void CreatureObj_KX::TickPoisonAndBurn(float dt) {
  if (poisonTime > 0.0f) {
    // The last step is cut to the remaining time, so a long frame deals no more than the poison
    // has left.
    const float step = std::min(dt, poisonTime);
    if (poisoner.Get() && world) {
      if (poisonerId < 0 || poisonerId >= world->elements.GetCapacity()) {
        Warning("Invalid object: %i", poisonerId);
        // The pointer is kept only while the element list still holds that same element under the
        // stored id. Otherwise the poison goes on without a source.
        poisoner = nullptr;
      } else if (world->elements.GetSlot(poisonerId) != poisoner.Get()) {
        poisoner = nullptr;
      }
    }
    pendingPoison += poisonStrength * step * effectiveAttributes.protection.defPoisonRel;
    poisonTime -= step;
  }
  // Monsters take poison in portions of at least one second's worth, players every frame.
  if (pendingPoison > 0.0f && (pendingPoison >= poisonStrength || IsPlayer())) {
    const float portion = pendingPoison;
    // The store is emptied before damage is dealt, so nothing that call sets off can deal the same
    // portion twice.
    pendingPoison = 0.0f;
    DamageDirect(poisoner.Get(), portion, false, false, true, -2);
  }
  CreatureInfluenceData burn;
  float minimum = 1.0f;
  WorldElem* burner = nullptr;
  if (IsInfluenced(kInfluenceInflame, &burn, false)) {
    burnAccumulator += burn.strength * dt;
    burner = burn.source.Get() ? burn.source.Get()->GetOwnerCreature() : nullptr;
    // Burn damage waits for about three quarters of a second's worth, at least 1 point: strength 6
    // gives 4.5, rounded to 5. Once the influence has ended the minimum is 1 again, so whole
    // points still stored are dealt then, without a burner.
    minimum = std::max(1.0f, float(std::lround(double(burn.strength) * 0.75)));
  }
  const float whole = std::floor(burnAccumulator);
  if (whole >= minimum) {
    // Only whole points are dealt and the fraction stays for later frames: 5.3 deals 5 and keeps
    // 0.3.
    burnAccumulator -= whole;
    DamageDirect(burner, whole, false, false, true, -2);
  }
}

// --- death ------------------------------------------------------------------------------------

void CreatureObj_KX::Die() {
  // A second call on a dead creature must not drop its loot again.
  if (dead) return;
  CreatureObj::Die();
  if (IsPlayer()) return;
  GameCtrl* control = GetGameCtrl();
  if (control && control->IsMultiplayer()) {
    // In a multiplayer game the carried and worn items are cleared here, and nothing is dropped by
    // this method.
    if (Inventory* inventory = GetInventory()) inventory->Clear(true);
    for (Inventory& slot : equipmentSlots) slot.Clear(true);
    return;
  }
  // This has to come before the drop, because it puts the equipment marked for dropping into the
  // inventory that is then dropped.
  MoveDroppingEquipment();
  DropInventory(20.0f, GetAngle());
}
