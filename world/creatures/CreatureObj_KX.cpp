// The game's creature: construction and reset, the recalculation of the effective attributes
// from equipment, skills and item influences, the creature's own damage values, the weapon's
// strategy, regeneration and refills, mana costs, dodge charges, speeds, level gains, advance
// points and the skill bonus list.

#include "world/creatures/CreatureObj_KX.h"

#include <algorithm>
#include <cmath>

#include "game/control/GameCtrl.h"
#include "game/data/BalanceConstants.h"
#include "game/data/DifficultySettings.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureGameValues.h"
#include "world/creatures/InputCtrl.h"

namespace {

// The share of a timed refill due in this frame; a full value drops what remains.
float TakeRefill(float& remaining, float rate, bool full, float dt) {
  if (remaining <= 0.0f) return 0.0f;
  if (full) {
    remaining = 0.0f;
    return 0.0f;
  }
  // The part is capped at what is left, so the parts add up to the promised amount and no more.
  // With 3 remaining, a rate of 4 and dt 0.5 it gives 2, then 1, then nothing.
  const float part = std::min(rate * dt, remaining);
  remaining -= part;
  return part;
}

// x to hundredths, halves away from zero.
float ToHundredths(float x) { return std::round(x * 100.0f) * 0.01f; }

// The attributes that an item's display shows as whole numbers: skipped when they show 0.
bool IsDisplayedAttribute(int id) {
  // ApplyItemAttributes skips an entry of these ids when it rounds to 0. That matters for ids 1
  // and 3, which apply the unrounded value and would otherwise have an effect the display does not
  // show.
  switch (id) {
    case 1: case 3: case 4: case 6: case 7: case 8: case 15: case 16: case 17: case 30: case 31:
      return true;
    default:
      return false;
  }
}

// The damage kind of an attribute's index (0 or 1); -1 for any other index.
int KindIndex(int index) { return index == 0 || index == 1 ? index : -1; }

// A player's changed skill points or skill levels change what the skill windows offer.
void RefreshSkillWindows(const CreatureObj_KX& creature) {
  if (!creature.IsPlayer()) return;
  if (KorvexGameCtrl* game = g_KorvexGameCtrl.Get()) game->UpdateSkillTreeGui();
}

}  // namespace

// --- construction and reset --------------------------------------------------------------------

CreatureObj_KX::CreatureObj_KX() {
  SetClassName("CreatureObj_KX");
  static const int kGrid[kEquipmentSlotCount][2] = {{3, 2}, {2, 2}, {2, 3}};
  for (int i = 0; i < kEquipmentSlotCount; ++i) {
    equipmentSlots[i].SetGridSize(kGrid[i][0], kGrid[i][1]);
    equipmentSlots[i].SetSlotCount(1);
    equipment[i] = &equipmentSlots[i];
  }
  Reset();
}

CreatureObj_KX::~CreatureObj_KX() {
  // The slots' items go with the slots, without telling this creature any more; the
  // engine's pointers must not outlive them.
  for (Inventory& slot : equipmentSlots) slot.SetOwner(nullptr);
  for (Inventory*& slot : equipment) slot = nullptr;
  poisoner = nullptr;
}

// Mana, shield and dodge energy are filled to the effective maxima as they stand; nothing is
// recalculated here, and the base attributes and health are left alone.
void CreatureObj_KX::Reset() {
  attributePoints = skillPoints = 0;
  progressDifficulty = 1;
  mana = effectiveAttributes.manaMax;
  shieldRechargeTimer = 1.0f;
  shieldEnergy = effectiveAttributes.shieldEnergyMax;
  dodgeEnergy = effectiveAttributes.dodgeEnergyMax;
  shieldRefillRemaining = shieldRefillRate = 0.0f;
  quickUseItemName.Free();
  levelProgress = 0;
  poisonTime = pendingPoison = 0.0f;
  ReleasePoisoner();
  if (Inventory* main = GetInventory()) main->SetOwner(this);
  for (int i = 0; i < kEquipmentSlotCount; ++i) {
    equipment[i] = &equipmentSlots[i];
    equipmentSlots[i].SetOwner(this);
  }
}

// The base class resets first, so the values, owners and slot pointers set by Reset are the ones
// that remain.
void CreatureObj_KX::ResetForReuse() {
  CreatureObj::ResetForReuse();
  Reset();
}

// Fields are copied one by one, so a new field needs a line here to reach the copy. A target of
// another class gets only the base class's part.
void CreatureObj_KX::CopyInto(CreatureObj* target) const {
  CreatureObj::CopyInto(target);
  auto* c = dynamic_cast<CreatureObj_KX*>(target);
  if (!c || c == this) return;
  c->dying = dying;
  c->shieldEnergy = shieldEnergy;
  c->dodgeEnergy = dodgeEnergy;
  c->poisonStrength = poisonStrength;
  c->attributePoints = attributePoints;
  c->skillPoints = skillPoints;
  c->levelProgress = levelProgress;
  c->progressDifficulty = progressDifficulty;
  c->baseAttributes = baseAttributes;
  c->effectiveAttributes = effectiveAttributes;
  c->blockReduceRel = blockReduceRel;
  c->blockReduceAbs = blockReduceAbs;
  c->blockAngle = blockAngle;
  c->moveSpeedMultiplier = moveSpeedMultiplier;
  c->combatSpeedMultiplier = combatSpeedMultiplier;
  for (int i = 0; i < 2; ++i) {
    c->damageBonusMultiplier[i] = damageBonusMultiplier[i];
    c->weaponBonusMultiplier[i] = weaponBonusMultiplier[i];
    c->damReflect[i] = damReflect[i];
    c->incomingDamageMultiplier[i] = incomingDamageMultiplier[i];
  }
  c->manaShield = manaShield;
  c->manaCostMultiplier = manaCostMultiplier;
  c->skillBonusTotal = skillBonusTotal;
  c->fillShieldInsteadOfMana = fillShieldInsteadOfMana;
  c->alwaysRechargeShield = alwaysRechargeShield;
  // The target may already hold bonuses. Adding without clearing would leave two entries for one
  // skill, and GetSkillBonus reads only the first.
  c->skillBonuses.Clear();
  for (int i = 0; i < skillBonuses.GetCount(); ++i)
    if (const SkillUpgradeBonus* b = skillBonuses.GetAt(i)) c->skillBonuses.Add(*b);
  c->quickUseItemName = quickUseItemName;
  for (int i = 0; i < kEquipmentSlotCount; ++i) {
    // The items are copied into the target's own slots. Owner and pointer are then set to the
    // target, so that its equipment does not refer to slots that belong to the source.
    if (const Inventory* source = GetEquipmentInventory(i)) c->equipmentSlots[i].CopyFrom(*source);
    c->equipmentSlots[i].SetOwner(c);
    c->equipment[i] = &c->equipmentSlots[i];
  }
  if (Inventory* main = c->GetInventory()) main->SetOwner(c);
}

// --- the effective attributes ------------------------------------------------------------------

float CreatureObj_KX::AtDisplayPrecision(float value, float factor) {
  // The factor is the number of display steps per unit, and 0 counts as 1. With factor 10, 1.26
  // becomes 13 steps and returns 1.3; with factor 0 it returns 1.
  if (factor == 0.0f) factor = 1.0f;
  return std::round(value * factor) / factor;
}

// Rebuilds everything from baseAttributes, so repeated calls do not pile bonuses up. Lasting
// changes belong in the base values; whatever is written to effectiveAttributes alone is lost at
// the next call. The order is reset, items, limits, current values, then damage values and
// strategy.
void CreatureObj_KX::RecalculateAttributes(bool keepRatios) {
  // The old maxima must be read before the base values overwrite them, since the current mana and
  // health are adjusted by the difference further down.
  const float oldManaMax = effectiveAttributes.manaMax;
  const float oldHealthMax = effectiveAttributes.hitpointsMax;
  const int oldSkillBonusTotal = skillBonusTotal;
  effectiveAttributes = baseAttributes;

  moveSpeedMultiplier = combatSpeedMultiplier = 1.0f;
  damageBonusMultiplier[0] = damageBonusMultiplier[1] = 1.0f;
  weaponBonusMultiplier[0] = weaponBonusMultiplier[1] = 1.0f;
  manaCostMultiplier = 1.0f;
  incomingDamageMultiplier[0] = incomingDamageMultiplier[1] = 1.0f;
  manaShield = 0.0f;
  damReflect[0] = damReflect[1] = 0.0f;
  skillBonusTotal = 0;
  fillShieldInsteadOfMana = 0.0f;
  alwaysRechargeShield = 0.0f;
  skillBonuses.Clear();
  // Runs before the items because their ids 25 and 26 write texture and mesh variants, which a
  // later choice of defaults could overwrite.
  SelectDefaultMeshes();

  // Slot 2 first, the weapon last: where two items set a value, the weapon's stays.
  for (int slot = kEquipmentSlotCount - 1; slot >= 0; --slot)
    if (const ItemBase* item = GetEquipment(slot)) ApplyItemAttributes(item);
  // Then the hero's offensive and defensive skills and the skill auras it stands in.
  if (KorvexGameCtrl* game = g_KorvexGameCtrl.Get()) game->ApplySkillItems(this);
  for (int i = 0; i < influences.GetCount(); ++i) {
    const CreatureInfluence* influence = influences.GetAt(i);
    // An influence of this kind acts like a worn item: its definition's abilities go through the
    // same function, after the equipment and the skills.
    if (influence && influence->kind == kInfluenceItem && influence->data.itemDef)
      ApplyItemAttributes(static_cast<const ItemBase*>(influence->data.itemDef));
  }

  // Item bonuses are summed as differences from 1, so several slowing items could reach 0 or less.
  // Two items of 0.5 give 1 - 0.5 - 0.5 = 0, which is raised to 0.3.
  moveSpeedMultiplier = std::max(ToHundredths(moveSpeedMultiplier), 0.3f);
  combatSpeedMultiplier = std::max(ToHundredths(combatSpeedMultiplier), 0.3f);

  // Applied after all items, so the factor scales the finished sums and not just the base values.
  // Poison defence is not affected.
  if (weakened) {
    const float weaken = g_BalanceConstants.spellWeaken;
    effectiveAttributes.armour *= weaken;
    effectiveAttributes.defPhys[0] *= weaken;
    effectiveAttributes.defPhys[1] *= weaken;
  }

  const float newManaMax = effectiveAttributes.manaMax;
  if (newManaMax != oldManaMax) {
    // With keepRatios the current value moves by the same amount as the maximum: 40 of 100 becomes
    // 60 of 120. Without it 40 stays 40 and is only cut when the new maximum is lower.
    if (keepRatios)
      mana = std::clamp(mana + newManaMax - oldManaMax, 0.0f, std::max(newManaMax, 0.0f));
    else
      mana = std::min(mana, newManaMax);
  }
  const float newHealthMax = effectiveAttributes.hitpointsMax;
  if (newHealthMax != oldHealthMax) {
    // A dead or dying creature is never raised back to life by a changed maximum.
    const bool alive = !dead && !dying && health > 0.0f;
    // A living creature keeps at least 1 health when its maximum falls, as long as the maximum
    // allows it: 30 of 100 with a new maximum of 50 would be -20 and becomes 1. SetHealth is
    // called only for a real change.
    float value = std::min(health, newHealthMax);
    if (keepRatios && alive) value = std::min(std::max(health + newHealthMax - oldHealthMax, 1.0f), newHealthMax);
    if (value != health) SetHealth(value);
  }

  // Has to follow the items, because it copies the finished effective attributes into the damage
  // values.
  UpdateOwnDamageValues();
  // Only a change of strategy restarts the strategy's timing.
  if (KI_Strategy* chosen = ChooseWeaponStrategy(); chosen && chosen != currentStrategy) SetStrategy(chosen);
  // A changed skill bonus total changes the levels the skills have reached.
  if (skillBonusTotal != oldSkillBonusTotal) RefreshSkillWindows(*this);
}

void CreatureObj_KX::OnInfluencesChanged(int flag) {
  (void)flag;
  // Passing true lets mana and health rise and fall with the maxima as an influence comes and
  // goes.
  RecalculateAttributes(true);
}

void CreatureObj_KX::ApplyItemAttributes(const ItemBase* item) {
  if (!item) return;
  GameCtrl* control = GetGameCtrl();
  const float displayFactor = AttributeDisplayFactor(this);
  CreatureAttributes& a = effectiveAttributes;
  // Ids 111 and 117 are multipliers and go first, wherever they stand in the item's list. With 100
  // mana, an item with 111 at 1.2 and 17 at 30 gives 150; the other order would give 156. Amounts
  // added by earlier items are still multiplied by a later item's 111.
  for (int pass = 1; pass <= 2; ++pass) {
    for (int i = 0; i < item->GetAbilityCount(); ++i) {
      const ItemAbility* ability = item->GetAbility(i);
      if (!ability) continue;
      const int id = ability->key;
      const bool firstPassId = id == 111 || id == 117;
      if (firstPassId != (pass == 1)) continue;
      float v = ability->value;
      // The ability's function may replace the plain value, depending on this creature. Without a
      // game control the plain value is used.
      if (!ability->function.IsEmpty() && control)
        v = control->ApplyCreatureAttributeFunction(ability->function.CStr(), v, this);
      const float factor = displayFactor == 0.0f ? 1.0f : displayFactor;
      // The test uses the general display factor. With factor 10, 0.04 rounds to 0 and is skipped,
      // while 0.06 rounds to 1 and counts.
      if (IsDisplayedAttribute(id) && std::round(v * factor) == 0.0f) continue;
      const float e = AtDisplayPrecision(v, displayFactor);
      // The sub-key's meaning depends on the id: a damage kind, a body part counted from 1, or a
      // skill id for 118.
      const int index = ability->subKey;
      const int kind = KindIndex(index);
      switch (id) {
        case 111: a.manaMax *= v; break;
        // Bonuses of this form add up: two entries of 1.1 give 1.2, not 1.21. Ids 109, 110 and 112
        // multiply instead, so two entries of 0.9 give 0.81.
        case 117: if (kind >= 0) weaponBonusMultiplier[kind] += v - 1.0f; break;
        // Uses the multiplier collected so far, which is why 117 belongs to the first pass. At
        // 1.2, an entry of 10 adds 12; damage added by earlier items is not scaled again.
        case 1: if (kind >= 0) a.damPhys[kind] += weaponBonusMultiplier[kind] * v; break;
        case 3: {
          // The creature keeps one poison: an entry of either index joins it.
          const float defaultTime = g_BalanceConstants.defaultPoisonTime;
          // A default time of 0 or a value that is not positive leaves the existing poison as it
          // is.
          if (defaultTime == 0.0f || !(v > 0.0f)) break;
          const float s = a.damPoison, t = a.damPoisonTime;
          // Both poisons are compared by total damage, strength times time. The new strength is
          // the average of the two, weighted by these totals.
          const float m = t * s, h = defaultTime * v;
          if (m + h == 0.0f) break;
          const float o = m / (m + h);
          const float strength = (1.0f - o) * v + o * s;
          if (strength == 0.0f) break;
          a.damPoison = strength;
          // The joint total is the fourth root of the summed fourth powers, so it lies between the
          // larger total and the plain sum. Two poisons of strength 10 with a default time of 5
          // have totals of 50 each; together they keep strength 10, last about 5.95 and do about
          // 59.5. A first poison simply gets the default time.
          a.damPoisonTime = std::pow(h * h * h * h + m * m * m * m, 0.25f) / strength;
          break;
        }
        case 4:
          // An index of -1 stands for both damage kinds; other indices outside 0 and 1 do nothing.
          if (index == -1) {
            a.defPhys[0] += e;
            a.defPhys[1] += e;
          } else if (kind >= 0) {
            a.defPhys[kind] += e;
          }
          break;
        case 6: a.defPoison += e; break;
        // Armour is rounded by its own display factor, not by the one used for the other
        // attributes.
        case 15: a.armour += AtDisplayPrecision(v, ArmourDisplayFactor(this)); break;
        case 16: a.hitpointsMax += e; break;
        case 17: a.manaMax += e; break;
        case 21: moveSpeedMultiplier += v - 1.0f; break;
        case 22: combatSpeedMultiplier += v - 1.0f; break;
        case 25:
          // Body parts count from 1 in the item data and from 0 in the array. The range test keeps
          // a wrong index from writing outside it.
          if (index >= 1 && index <= kBodyPartCount) textureVariants[index - 1] = int16_t(std::lround(v));
          break;
        case 26:
          if (index >= 1 && index <= kBodyPartCount) meshVariants[index - 1] = int16_t(std::lround(v));
          break;
        case 27: a.manaLeech += v; break;
        case 28: a.healthLeech += v; break;
        case 29: a.knockbackBonus += v; break;
        case 30: a.manaRecoverAbs += e; break;
        case 31: a.healthRecoverAbs += e; break;
        case 34: a.manaRecoverRel += v; break;
        case 35: a.healthRecoverRel += v; break;
        case 101: if (kind >= 0) damageBonusMultiplier[kind] += v - 1.0f; break;
        case 103: a.shieldEnergyMax += e; break;
        case 104: a.shieldRecoverRel += v; break;
        case 105: a.shieldRecoverAbs += e; break;
        case 106: manaShield += v; break;
        case 108: if (kind >= 0) damReflect[kind] += v; break;
        case 109: manaCostMultiplier *= v; break;
        case 110: if (kind >= 0) a.protection.defPhysRel[kind] *= v; break;
        case 112: a.dodgeRefill *= v; break;
        case 113: a.dodgeEnergyMax += v; break;
        case 114: skillBonusTotal += int(std::lround(v)); break;
        // Assigned, not summed, so the item applied last decides. Skill and influence items come
        // after the weapon and can replace its value.
        case 115: fillShieldInsteadOfMana = v; break;
        // Used by Regenerate as a share of the normal shield recovery, so it is held between 0 and
        // 1 after each entry.
        case 116: alwaysRechargeShield = std::clamp(alwaysRechargeShield + v, 0.0f, 1.0f); break;
        case 118: AddSkillBonus(index, int(std::lround(v))); break;
        default: break;
      }
    }
  }
}

void CreatureObj_KX::UpdateOwnDamageValues() {
  // A creature whose damage values are of another class, or that has none, is left unchanged.
  auto* own = dynamic_cast<DamageValues_KX*>(damageValues);
  if (!own) return;
  const CreatureAttributes& a = effectiveAttributes;
  own->damPhys[0].value = a.damPhys[0];
  own->damPhys[1].value = a.damPhys[1];
  own->damPoison = a.damPoison;
  own->damPoisonTime = a.damPoisonTime;
  own->manaLeech = a.manaLeech;
  own->healthLeech = a.healthLeech;
  own->knockback = a.knockbackBonus;
  CreatureInfluenceData weaken;
  if (IsInfluenced(kInfluenceWeaponWeaken, &weaken, false)) own->weaken = weaken.strength;
}

KI_Strategy* CreatureObj_KX::ChooseWeaponStrategy() {
  const auto* weapon = dynamic_cast<const Item_KX*>(GetEquipment(0));
  const int count = weapon ? weapon->weaponStrategies.GetCount() : 0;
  if (count > 0) {
    // The skill that picks a player's strategy comes from the game's skill tree; without a
    // learned fighting skill every creature takes the weapon's first filled strategy.
    const int wanted = 0;
    for (int n = std::clamp(wanted, 0, count - 1); n >= 0; --n)
      if (KI_Strategy* s = weapon->weaponStrategies.GetAt(n)) return s;
  }
  // Without a weapon strategy the creature's own configured strategy holds.
  if (strategy.IsEmpty()) return nullptr;
  // A creature that is not in a world looks its strategy up in the running game's world, if there
  // is one.
  WorldCtrl* tables = world ? world : (g_GameCtrl ? &g_GameCtrl->GetWorld() : nullptr);
  KI_Strategy* own = tables ? tables->GetStrategyEntry(strategy.CStr(), false) : nullptr;
  // Reported without ending the game: the creature keeps the strategy it has.
  if (!own) Warning("Strategy entry '%s' not found", strategy.CStr());
  return own;
}

// --- maxima ------------------------------------------------------------------------------------

float CreatureObj_KX::GetMaxHealth(int withModifiers) const {
  return withModifiers ? effectiveAttributes.hitpointsMax : baseAttributes.hitpointsMax;
}

// Sets the value before items. With an item worth 20, setting 100 makes GetMaxHealth return 100
// without modifiers and 120 with them. Current health is cut to the new maximum but not raised.
void CreatureObj_KX::SetMaxHealth(float value) {
  maxHealth = value;
  baseAttributes.hitpointsMax = value;
  RecalculateAttributes(false);
}

float CreatureObj_KX::GetMaxMana(int withModifiers) const {
  return withModifiers ? effectiveAttributes.manaMax : baseAttributes.manaMax;
}

void CreatureObj_KX::SetMaxMana(float value) {
  maxMana = value;
  baseAttributes.manaMax = value;
  RecalculateAttributes(false);
}

// --- refills and regeneration ------------------------------------------------------------------

void CreatureObj_KX::RefillHealth(float amount) {
  const float most = effectiveAttributes.hitpointsMax;
  if (health >= most) return;
  SetHealth(std::min(health + amount, most));
  // A negative amount can bring health down to 0 or below, and the creature then has to be killed
  // here.
  if (health <= 0.0f) Kill(nullptr, -2);
}

void CreatureObj_KX::RefillMana(float amount) {
  const float most = effectiveAttributes.manaMax;
  if (mana >= most) return;
  // The lower limit matters for negative amounts: 5 mana with an amount of -8 ends at 0.
  mana = std::max(std::min(mana + amount, most), 0.0f);
}

void CreatureObj_KX::RefillShield(float amount) {
  const float most = effectiveAttributes.shieldEnergyMax;
  if (shieldEnergy >= most) return;
  shieldEnergy = std::max(std::min(shieldEnergy + amount, most), 0.0f);
}

void CreatureObj_KX::RefillShieldOverTime(float amount, float duration) {
  // Only books the amount; Regenerate pays it out frame by frame through TakeRefill.
  AddToRefill(shieldRefillRate, shieldRefillRemaining, amount, duration);
}

void CreatureObj_KX::Regenerate(float dt) {
  if (dying) return;
  const CreatureAttributes& e = effectiveAttributes;
  const bool serverPlayer = IsServerPlayer();

  // The three shares are taken before the tests below because a full value must drop its remaining
  // refill. Inside those tests a full value would not be seen, and the rest would wait until the
  // value next fell. A server player's mana refill is dropped as well.
  const float manaPart = TakeRefill(manaRefillLeft, manaRefillRate, serverPlayer || mana >= e.manaMax, dt);
  const float healthPart = TakeRefill(healthRefillLeft, healthRefillRate, health >= e.hitpointsMax, dt);
  const float shieldPart =
      TakeRefill(shieldRefillRemaining, shieldRefillRate, shieldEnergy >= e.shieldEnergyMax, dt);

  // Relative recovery is a share of the maximum per second. With a maximum of 100, 0.02 relative
  // and 1 absolute give 3 mana per second, plus the timed refill.
  if (mana < e.manaMax)
    mana = std::min(mana + (e.manaRecoverRel * e.manaMax + e.manaRecoverAbs) * dt + manaPart, e.manaMax);
  if (health < e.hitpointsMax) {
    // The difficulty factor scales a player's natural recovery only; the timed refill is added
    // after it at its full amount.
    const float r = IsPlayer() ? g_DifficultySettings.heroHealthRegeneration : 1.0f;
    const float gain = (e.healthRecoverRel * e.hitpointsMax + e.healthRecoverAbs) * dt * r + healthPart;
    SetHealth(std::min(health + gain, e.hitpointsMax));
  }
  if (shieldEnergy < e.shieldEnergyMax) {
    const float g = (e.shieldRecoverRel * e.shieldEnergyMax + e.shieldRecoverAbs) * dt;
    // Natural shield recovery waits until the timer exceeds the no-action time. Before that only
    // the share alwaysRechargeShield applies: at 0.25 a gain of 8 becomes 2. The timed refill is
    // paid in both cases.
    const bool resting = shieldRechargeTimer > g_BalanceConstants.shieldRecoverNoActionTime;
    shieldEnergy = std::min(shieldEnergy + shieldPart + (resting ? g : alwaysRechargeShield * g), e.shieldEnergyMax);
  }
  // The refill is in dodges per second, as one dodge costs 1: a rate of 0.2 restores a dodge in 5
  // seconds.
  if (dodgeEnergy < e.dodgeEnergyMax) dodgeEnergy = std::min(dodgeEnergy + e.dodgeRefill * dt, e.dodgeEnergyMax);
}

// --- mana costs, dodges and speeds -------------------------------------------------------------

bool CreatureObj_KX::HasManaFor(float cost) {
  // Callers pass the unscaled cost here and to UseMana, since both apply the multiplier. At 0.8 a
  // cost of 20 needs 16 mana.
  const float available = GetEffectiveMana();
  return available >= manaCostMultiplier * cost;
}

void CreatureObj_KX::UseMana(float cost) {
  const float x = manaCostMultiplier * cost;
  // For a server player the scaled cost is handed to the game control and the local mana is not
  // changed here.
  if (IsServerPlayer()) {
    GetGameCtrl()->OnCreatureValueChanged(this, x);
    return;
  }
  mana -= x;
}

bool CreatureObj_KX::Dodge(int direction) {
  GameCtrl* control = GetGameCtrl();
  const bool server = control && control->IsDedicatedServer();
  // A dodge needs one whole charge. The small tolerance accepts a charge built from frame-sized
  // steps that ends just under 1, such as 0.99995. A dedicated server does not refuse.
  if (!server && dodgeEnergy + 0.0001f < 1.0f) {
    PlaySoundAtCreature("NoMana");
    return false;
  }
  // The limit at 0 is needed because the tolerance and the server's path both allow a dodge with
  // less than 1.
  dodgeEnergy = std::max(dodgeEnergy - 1.0f, 0.0f);
  // Restarts the wait that Regenerate requires before the shield recovers at its full rate.
  shieldRechargeTimer = 0.0f;
  CreatureObj::Dodge(direction);
  return true;
}

float CreatureObj_KX::GetMoveSpeed() { return moveSpeedMultiplier * CreatureObj::GetSpeedFactor(); }

float CreatureObj_KX::GetCombatSpeed() {
  // A slowFactor of 0.3 leaves 0.7 of the speed; in an interactive scene the slowing is ignored.
  const float f = InInteractiveScene(this) ? 1.0f : 1.0f - slowFactor;
  float speed = combatSpeedMultiplier * influenceFactors[1] * f;
  if (IsPlayer())
    if (const GameCtrl* control = GetGameCtrl()) speed *= control->gameConstants.mainCharCombatSpeed;
  return speed;
}

// --- levels and advance points -----------------------------------------------------------------

void CreatureObj_KX::OnLevelGain(int levels) {
  if (!IsPlayer()) return;
  // Fills up to the maximum but does not lower a value that is already above it.
  SetHealth(std::max(health, effectiveAttributes.hitpointsMax));
  mana = std::max(mana, effectiveAttributes.manaMax);
  const KorvexGameCtrl* game = g_KorvexGameCtrl.Get();
  // Points are granted per level gained. Without a game the defaults are 2 and 1, so two levels
  // give 4 attribute points and 2 skill points.
  AddAdvancePoints(levels * (game ? game->attributePointsPerLevel : 2), levels * (game ? game->skillPointsPerLevel : 1));
  SpawnEffectEntries(CreatureEffectSlots::kLevelUp, false);
  if (typeData && !typeData->effects.levelUpSound.IsEmpty()) PlaySoundAtCreature(typeData->effects.levelUpSound.CStr());
  if (world) world->ShowMessage(3.0f, u"Levelgain");
  // Saved last, so that the new points are already in place.
  if (GameCtrl* control = GetGameCtrl(); control && control->IsMultiplayer()) control->SaveCharacter(0);
}

void CreatureObj_KX::SetAdvancePoints(int attributes, int skills) {
  attributePoints = attributes;
  skillPoints = skills;
  RefreshSkillWindows(*this);
}

void CreatureObj_KX::AddAdvancePoints(int attributes, int skills) {
  attributePoints += attributes;
  skillPoints += skills;
  RefreshSkillWindows(*this);
}

bool CreatureObj_KX::SpendAttributePoints(int cost) {
  // A cost equal to the points is allowed and leaves 0. A refusal changes no points and returns
  // false, which AdvanceAttribute relies on.
  if (attributePoints < cost) {
    PlaySoundAtCreature("GuiError");
    return false;
  }
  attributePoints -= cost;
  RefreshSkillWindows(*this);
  return true;
}

bool CreatureObj_KX::SpendSkillPoints(int cost) {
  if (skillPoints < cost) {
    PlaySoundAtCreature("GuiError");
    return false;
  }
  skillPoints -= cost;
  RefreshSkillWindows(*this);
  return true;
}

namespace {

// One advance of an attribute: spends the game's cost of it (1 without a game), raises the
// maximum by the rounded gain (1 without a game) and hands the gain to raise for the current
// value.
template <class Raise>
bool AdvanceAttribute(CreatureObj_KX& creature, int32_t KorvexGameCtrl::*cost, float KorvexGameCtrl::*gain,
                      float& maximum, Raise raise) {
  const KorvexGameCtrl* game = g_KorvexGameCtrl.Get();
  // Paying comes first, so a refused advance leaves the maximum and the current value untouched.
  if (!creature.SpendAttributePoints(game ? game->*cost : 1)) return false;
  const float step = std::round(game ? game->*gain : 1.0f);
  // This refers to a field of baseAttributes, so the gain survives each recalculation.
  maximum += step;
  raise(step);
  // The current value was already raised by the step, so false is passed. From 80 of 100 a step of
  // 5 gives 85 of 105; with true the difference would be added again, giving 90.
  creature.RecalculateAttributes(false);
  return true;
}

}  // namespace

bool CreatureObj_KX::AdvanceHitpoints() {
  return AdvanceAttribute(*this, &KorvexGameCtrl::hitPointCost, &KorvexGameCtrl::hitPointGain,
                          baseAttributes.hitpointsMax, [&](float step) { SetHealth(health + step); });
}

bool CreatureObj_KX::AdvanceMana() {
  return AdvanceAttribute(*this, &KorvexGameCtrl::manaCost, &KorvexGameCtrl::manaGain, baseAttributes.manaMax,
                          [&](float step) { mana += step; });
}

bool CreatureObj_KX::AdvanceShield() {
  return AdvanceAttribute(*this, &KorvexGameCtrl::shieldCost, &KorvexGameCtrl::shieldGain,
                          baseAttributes.shieldEnergyMax, [&](float step) { shieldEnergy += step; });
}

// --- skill bonuses, poison and small queries ---------------------------------------------------

int CreatureObj_KX::GetSkillBonus(int skillId) const {
  // Stopping at the first match is enough because AddSkillBonus keeps one entry per skill. A skill
  // without an entry gets 0.
  for (int i = 0; i < skillBonuses.GetCount(); ++i)
    if (const SkillUpgradeBonus* b = skillBonuses.GetAt(i); b && b->skillId == skillId) return b->amount;
  return 0;
}

// Merges bonuses from several items: 1 and 2 for the same skill become one entry of 3.
// RecalculateAttributes empties the list first, so a bonus added elsewhere lasts only until the
// next recalculation.
void CreatureObj_KX::AddSkillBonus(int skillId, int amount) {
  for (int i = 0; i < skillBonuses.GetCount(); ++i)
    if (SkillUpgradeBonus* b = skillBonuses.GetAt(i); b && b->skillId == skillId) {
      b->amount += amount;
      return;
    }
  skillBonuses.Add(SkillUpgradeBonus{skillId, amount});
}

void CreatureObj_KX::CurePoison() {
  poisonTime = pendingPoison = 0.0f;
  ReleasePoisoner();
}

void CreatureObj_KX::ReleasePoisoner() {
  // Pointer and id are cleared together, so that neither still names the former poisoner.
  poisoner = nullptr;
  poisonerId = -1;
}

void CreatureObj_KX::AddLevelScaledHealth(const WorldElem* creature, float perLevel, float base) {
  const auto* c = dynamic_cast<const CreatureObj*>(creature);
  // Level 5 with 10 per level and a base of 20 adds 70; a negative result or an element that is
  // not a creature adds 0. The gain goes into the base value, so repeated calls add up.
  baseAttributes.hitpointsMax += c ? std::max(0.0f, float(c->level) * perLevel + base) : 0.0f;
  RecalculateAttributes(false);
  // Needs the recalculated maximum, items included. Health is filled even when nothing was added.
  SetHealth(effectiveAttributes.hitpointsMax);
}

int CreatureObj_KX::GetWeaponStyle(bool forAnimation) {
  const ItemBase* weapon = GetEquipment(0);
  if (!weapon) return 0;
  // For animation, a creature out of combat counts as having no weapon; other callers get the
  // style of the weapon it carries.
  if (forAnimation && IsNotInCombat()) return 0;
  return weapon->subType == 1 ? 1 : 0;
}

bool CreatureObj_KX::IsAttackableBy(WorldElem* element, CreatureObj* mainCharacter) {
  // A dying creature is no longer a target, whatever the hostility says.
  if (dying) return false;
  return mainCharacter && element && mainCharacter->IsHostileTo(element, true);
}
