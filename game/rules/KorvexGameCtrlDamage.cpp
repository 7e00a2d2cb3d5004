// The game's damage through the world-event queue (direct damage, kind 11, and area damage,
// kind 1), the expected damage of a weapon for the character window and the number form of
// the combat log.
#include <climits>
#include <cmath>
#include <memory>

#include "game/data/ActionEntry.h"
#include "game/data/KI_Strategy.h"
#include "game/rules/DamageEvents_KX.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/ActionAttack_KX.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/DamageValues_KX.h"

namespace {

constexpr int kLastObjectIndex = 999899;

// The sum of the two physical values, each through its attribute function for the creature;
// damage values of another class count with their one value.
float PhysicalSum(GameCtrl& game, const DamageValues* values, CreatureObj* creature) {
  if (!values) return 0.0f;
  if (const auto* kx = dynamic_cast<const DamageValues_KX*>(values)) {
    float sum = 0.0f;
    for (const TransformableAttribute& phys : kx->damPhys)
      sum += game.ApplyCreatureAttributeFunction(phys.function.CStr(), phys.value, creature);
    return sum;
  }
  if (const auto* clean = dynamic_cast<const DamageValues_KX_Clean*>(values))
    return clean->damPhys[0] + clean->damPhys[1];
  return values->GetValue();
}

// Adds the part's sum to the running result: all parts added in combine mode 2, else the
// largest part counts.
void Combine(float& result, float sum, bool add, bool& first) {
  if (add) result += sum;
  else if (first || sum > result) result = sum;
  first = false;
}

}  // namespace

void KorvexGameCtrl::DealDamage(int targetId, int causerId, DamageValues* values, float x, float y, float dx,
                                float dy) {
  WorldElem* target = world.GetObjSafe(targetId, nullptr, false);
  if (!target || !values) return;
  DirectDamageEvent_KX e;
  e.target = WorldCtrl::MakeObjIdentifier(target);
  e.damage.From(*values);
  e.causer = causerId;
  if (causerId >= 0 && causerId <= kLastObjectIndex)
    if (WorldElem* causer = world.GetObjSafe(causerId, nullptr, false)) e.causerId = WorldCtrl::MakeObjIdentifier(causer);
  e.hit = {x, y};
  e.direction = {dx, dy};
  const float length = Length(e.direction);
  if (length > 0.0f) e.direction = e.direction / length;
  AddNetEvent(e.ToEvent());
}

bool KorvexGameCtrl::HandleWorldEvent(WorldEvent* event) {
  if (!event) return true;
  switch (event->type) {
    case AreaDamageEvent_KX::kKind: {
      AreaDamageEvent_KX e;
      if (!e.FromPayload(event->data, event->dataSize)) {
        Warning("Invalid damage event of %i bytes", event->dataSize);
        return true;
      }
      std::unique_ptr<DamageValues> values(NewDamageValues());
      if (!values) return true;
      e.damage.To(*values);
      world.DamageAll(values.get(), e.radius, e.causer, e.innerOffset, 0, false, e.attackId, -2, e.centre.x,
                      e.centre.y);
      return true;
    }
    case WorldEvent::kDamage: {
      DirectDamageEvent_KX e;
      if (!e.FromPayload(event->data, event->dataSize)) {
        Warning("Invalid damage event of %i bytes", event->dataSize);
        return true;
      }
      // The victim may have gone since the damage was queued: the event is then dropped. The
      // identifier is compared by the rule that made it (tag 0 for walls, effects and
      // elements without type).
      WorldElem* target = world.GetObjSafe(e.target.id, nullptr, false);
      if (!target || !(WorldCtrl::MakeObjIdentifier(target) == e.target)) return true;
      // A causer that has gone meanwhile (or that the identifier does not confirm) becomes no
      // causer; an index above the object range is a party code and passes unchanged.
      int causer = e.causer;
      if (causer <= kLastObjectIndex) {
        WorldElem* c = causer >= 0 ? world.GetObjSafe(causer, nullptr, false) : nullptr;
        if (!c || !(WorldCtrl::MakeObjIdentifier(c) == e.causerId)) causer = -1;
      }
      std::unique_ptr<DamageValues> values(NewDamageValues());
      if (!values) return true;
      e.damage.To(*values);
      world.DamageObj(target->objectId, values.get(), causer, &e.hit, &e.direction, 0, -2);
      return true;
    }
    case WorldEvent::kPickup:
      // The engine's pick-up of an item element stays the engine's.
      return KorvexGameCtrlBase::HandleWorldEvent(event);
    default:
      Warning("Unknown world event %i!", int(event->type));
      return true;
  }
}

// The attack's physical addend of each kind, through its addend function for the creature,
// becomes the physical value of that kind, as when an attack's damage values are filled.
void KorvexGameCtrl::ResolveActionDamage(DamageValues* values, const ActionAttack* attack, CreatureObj* creature) {
  KorvexGameCtrl::FillAttackDamageValues(values, attack, creature);
}

float KorvexGameCtrl::GetExpectedWeaponDamage(ItemBase* weapon, int argument, CreatureObj* creature) {
  const auto* item = dynamic_cast<const Item_KX*>(weapon);
  if (!item || item->weaponStrategies.GetCount() < 1) return 0.0f;
  const KI_Strategy* strategy = item->weaponStrategies.GetAt(0);
  if (!strategy) return 0.0f;
  const KI_StratBlock& block = strategy->blocks[kEventDefault];
  if (block.GetCount() < 1) return 0.0f;
  const KI_StratEntry* entry = block.GetAt(0);
  const ActionEntry* action = nullptr;
  if (entry && entry->kind == kStratAction) action = world.GetActionEntry(entry->id.CStr(), true);
  if (!creature) return 0.0f;
  return ComputeAttackDamage(creature, argument, weapon, action);
}

float KorvexGameCtrl::ComputeAttackDamage(CreatureObj* creature, int argument, ItemBase* weapon,
                                          const ActionEntry* action) {
  (void)argument;
  if (!creature || creature->elementType != kElemCreature || !action) return 0.0f;
  auto* kx = dynamic_cast<CreatureObj_KX*>(creature);
  const bool add = action->DamageDisplayType == 2;
  // The melee attacks as the creature deals them, each with the weapon's damage added.
  float attacks = 0.0f;
  bool first = true;
  for (int i = 0; i < action->attacks.GetCount(); ++i) {
    const ActionAttack* attack = action->attacks.GetAt(i)->attack.Get();
    if (!attack) continue;
    std::unique_ptr<DamageValues> values(kx ? kx->GetAttackDamage(attack, true) : creature->CreateDamage(attack));
    if (values && kx) kx->AddWeaponDamage(attack, values.get(), weapon, true);
    Combine(attacks, PhysicalSum(*this, values.get(), creature), add, first);
  }
  // The shots with the damage values they carry.
  float shots = 0.0f;
  first = true;
  for (int i = 0; i < action->shots.GetCount(); ++i) {
    const ActionShot& shot = *action->shots.GetAt(i);
    std::unique_ptr<DamageValues> values(OwnedDynamicRecord<DamageValues>::Clone(shot.damage.Get()));
    Combine(shots, PhysicalSum(*this, values.get(), creature), add, first);
  }
  return attacks + shots;
}

void KorvexGameCtrl::FormatCombatNumber(String& text, float value) {
  if (std::fabs(value) >= 5.0f) {
    // Halves away from zero; values beyond the int range are held at its ends.
    const double rounded = std::round(double(value));
    const int n = rounded >= double(INT_MAX) ? INT_MAX : rounded <= double(INT_MIN) ? INT_MIN : int(rounded);
    text.Format("%i", n);
  } else {
    text.Format("%.1f", double(value));
  }
}
