// The game controller's factories of the records whose form the game decides: damage and
// protection values, creatures, event objects and attack actions. Damage values, creatures
// and event objects come from the pooled heap (their classes' own operator new), which answers
// null when it has no memory left; the others use the general heap without throwing.

#include <new>

#include "game/rules/EventObj_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/ActionAttack_KX.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/DamageValues_KX.h"

DamageValues* KorvexGameCtrl::NewDamageValues() { return new DamageValues_KX; }

ProtectionValues* KorvexGameCtrl::NewProtectionValues() { return new (std::nothrow) ProtectionValues_KX; }

CreatureObj* KorvexGameCtrl::NewCreatureObj() { return new CreatureObj_KX; }

EventObj* KorvexGameCtrl::NewEventObj() { return new EventObj_KX(); }

ActionAttack* KorvexGameCtrl::NewActionAttack() { return new (std::nothrow) ActionAttack_KX; }

void KorvexGameCtrl::FillAttackDamageValues(DamageValues* values, const ActionAttack* attack, WorldElem* element) {
  auto* kx = dynamic_cast<DamageValues_KX*>(values);
  const auto* source = dynamic_cast<const ActionAttack_KX*>(attack);
  if (!kx || !source) return;
  for (int i = 0; i < 2; ++i) {
    const TransformableAttribute& amount = source->damPhys[i].addend;
    kx->damPhys[i].value = amount.function.IsEmpty()
                               ? amount.value
                               : ApplyCreatureAttributeFunction(amount.function.CStr(), amount.value, element);
  }
}
