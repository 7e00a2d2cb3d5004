// The game creature's side of a blow it deals: the damage values of one attack (the own
// values, the attack's factor and addend pairs, the difficulty's monster scale), the weapon's
// damage, the attack's damage factor and the skills' deal, receive and weapon factors.

#include <memory>

#include "game/data/ActionAttack.h"
#include "game/data/Item.h"
#include "game/rules/SkillTreeEntry.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/ActionAttack_KX.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

constexpr int kAttrDamPhys = 1;  // the item attribute of physical damage; subKey is the kind

void ScalePair(float& value, const float pair[2]) { value = value * pair[0] + pair[1]; }

// Parties 0, -1 and 100 and above are the monsters' side.
bool IsMonsterParty(int party) { return party == 0 || party == -1 || party > 99; }

// The product of one skill factor over the player's offensive and defensive skills, each at the
// level its chain has reached, that are learned and not active skills; 1 for a creature that is
// not a player or that no game input controller steers.
template <typename Factor>
float SelectedSkillsProduct(CreatureObj_KX& creature, Factor factor) {
  if (!creature.IsPlayer()) return 1.0f;
  auto* input = dynamic_cast<KorvexInputCtrl*>(creature.controller);
  if (!input) return 1.0f;
  float product = 1.0f;
  for (int slot : {2, 3}) {
    SkillTreeEntry* skill = input->GetSlotSkill(slot, true, false);
    if (skill && skill->learned && skill->type != 1) product *= factor(*input, skill);
  }
  return product;
}

}  // namespace

// --- skills -----------------------------------------------------------------------------------

float CreatureObj_KX::GetSkillWeaponFactor() {
  return SelectedSkillsProduct(*this, [this](KorvexInputCtrl& input, SkillTreeEntry* skill) {
    return input.GetWeaponDamageFactor(skill, this);
  });
}

float CreatureObj_KX::GetSkillReceiveFactor(WorldElem* source) {
  auto* creature = dynamic_cast<CreatureObj*>(source);
  return SelectedSkillsProduct(*this, [creature](KorvexInputCtrl& input, SkillTreeEntry* skill) {
    return input.GetDamageReceiveFactor(skill, creature);
  });
}

float CreatureObj_KX::GetSkillDealFactor(WorldElem* victim) {
  auto* creature = dynamic_cast<CreatureObj*>(victim);
  return SelectedSkillsProduct(*this, [creature](KorvexInputCtrl& input, SkillTreeEntry* skill) {
    return input.GetDamageDealFactor(skill, creature);
  });
}

void CreatureObj_KX::ApplyDealFactor(WorldElem* victim, DamageValues* damage) {
  if (!damage || damage->dealFactorApplied) return;
  damage->dealFactorApplied = 1;
  if (!IsPlayer() || !controller) return;
  const float factor = GetSkillDealFactor(victim);
  if (factor != 1.0f) damage->Scale(factor);
}

// --- the blow ---------------------------------------------------------------------------------

void CreatureObj_KX::ApplyAttackFactor(const ActionEntryBase* attack, DamageValues* damage, bool withBonus) {
  CreatureObj::ApplyAttackFactor(attack, damage, withBonus);
  auto* values = dynamic_cast<DamageValues_KX*>(damage);
  if (!withBonus || !values) return;
  values->damPhys[0].value *= damageBonusMultiplier[0];
  values->damPhys[1].value *= damageBonusMultiplier[1];
}

void CreatureObj_KX::AddWeaponDamage(const ActionEntryBase* part, DamageValues* damage, ItemBase* weapon,
                                     bool withBonus) {
  // A melee part takes the weapon's full damage: it names no weapon factor of its own.
  (void)part;
  AddWeaponDamageScaled(damage, weapon, withBonus, 1.0f);
}

void CreatureObj_KX::ModifyActionDamage(const ActionEntryBase* action, DamageValues* damage, ItemBase* item,
                                        bool withBonus) {
  const auto* shot = dynamic_cast<const ActionShot*>(action);
  if (!shot) return;
  AddWeaponDamageScaled(damage, item, withBonus, EvaluateCreatureValue(shot->ItemDamFactor));
}

void CreatureObj_KX::AddWeaponDamageScaled(DamageValues* damage, ItemBase* weapon, bool withBonus, float w) {
  auto* values = dynamic_cast<DamageValues_KX*>(damage);
  if (!values || w == 0.0f) return;
  if (!weapon) {
    Inventory* slot = GetEquipmentInventory(0);
    weapon = slot && slot->GetCount() > 0 ? slot->GetItem(0) : nullptr;
  }
  if (!weapon) return;
  const float s = GetSkillWeaponFactor();
  for (int i = 0; i < weapon->GetAbilityCount(); ++i) {
    const ItemAbility* ability = weapon->GetAbility(i);
    if (!ability || ability->key != kAttrDamPhys || ability->subKey < 0 || ability->subKey > 1) continue;
    float e = EvaluateCreatureValue(TransformableAttribute{ability->value, ability->function}) * w;
    if (withBonus) e *= weaponBonusMultiplier[ability->subKey];
    values->damPhys[ability->subKey].value += e * s;
  }
}

DamageValues* CreatureObj_KX::GetAttackDamage(const ActionAttack* attack, bool full) {
  UpdateOwnDamageValues();
  if (!damageValues) return nullptr;
  std::unique_ptr<DamageValues> result(static_cast<DamageValues*>(damageValues->Create()));
  damageValues->CopyTo(*result);
  ApplyAttackFactor(attack, result.get(), true);
  auto* values = dynamic_cast<DamageValues_KX*>(result.get());
  if (!values) return result.release();
  const auto* kx = dynamic_cast<const ActionAttack_KX*>(attack);
  const bool monster = IsMonsterParty(GetParty());
  float total = 0.0f;
  for (int i = 0; i < 2; ++i) {
    TransformableAttribute& value = values->damPhys[i];
    if (full && kx) {
      const float f = EvaluateCreatureValue(kx->damPhys[i].factor);
      const float g = EvaluateCreatureValue(kx->damPhys[i].addend);
      value.value = (f * value.value + g) * damageBonusMultiplier[i];
    }
    value.value = EvaluateCreatureValue(value);
    if (monster) value.value = ApplyDifficultyDamageScale(value.value);
    total += value.value;
  }
  if (attack) {
    ScalePair(values->knockback, attack->knockback);
    ScalePair(values->knockdown, attack->knockdown);
    ScalePair(values->stun, attack->stun);
    ScalePair(values->stunTime, attack->stunTime);
    ScalePair(values->freeze, attack->freeze);
    ScalePair(values->slow, attack->slow);
  }
  values->blastKnockDown = 0.0f;
  values->inflameDamage = 0.0f;
  values->inflameTime = 0.0f;
  if (kx) {
    ScalePair(values->damPoison, kx->damPoison);
    ScalePair(values->damPoisonTime, kx->damPoisonTime);
    ScalePair(values->weaken, kx->weaken);
    ScalePair(values->manaLeech, kx->manaLeech);
    ScalePair(values->healthLeech, kx->healthLeech);
    values->blastKnockDown = kx->BlastKnockDown * total;
    values->inflameDamage = kx->inflame[0] * total;
    values->inflameTime = kx->inflame[1];
  }
  if (monster) values->damPoison = ApplyDifficultyDamageScale(values->damPoison);
  return result.release();
}
