#include "game/rules/EventObj_KX.h"

#include <vector>

#include "core/Vector.h"
#include "game/control/GameCtrl.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/DamageValues_KX.h"

EventObj_KX::EventObj_KX() { SetClassName("EventObj_KX"); }

EventObj_KX::~EventObj_KX() = default;

void EventObj_KX::ResetForReuse() {
  EventObj::ResetForReuse();
  skill = nullptr;
  skillRadius = 0.0f;
}

void EventObj_KX::SetSkill(KorvexGameCtrl* game, const char* name) {
  skill = game ? game->FindSkillByName(name) : nullptr;
  if (!skill) Warning("Invalid skill specified (%s) in event obj", name ? name : "");
}

void EventObj_KX::Update(float dt) {
  const SmartGuard self(this);
  EventObj::Update(dt);
  if (!self || !world || !skill || skillRadius <= 0.0f) return;
  const double now = GetGameTime();
  if (now - double(lastActivationTime) <= kAuraInterval) return;
  // The aura tick shares the time of the last activation, so that an aura event with an
  // activation time never activates.
  lastActivationTime = float(now);
  const int count = world->GetAllObjectsWithinRadius(GetPos(), skillRadius, nullptr, false);
  // The ids first: a bonus that runs scripts may list other elements into the same buffer.
  const int32_t* ids = world->GetIdScratch();
  std::vector<int32_t> listed(ids, ids + count);
  for (int32_t id : listed) {
    auto* creature = dynamic_cast<CreatureObj*>(world->GetObj(id));
    // The query lists walls by their own ids too; only a creature really inside counts.
    if (!creature || Length(creature->GetPos() - GetPos()) > creature->GetRadiusForHits() + skillRadius) continue;
    if (!AcceptsContactWith(creature, 1)) continue;
    GrantAuraBonus(creature);
    if (!self) return;
  }
}

// The controller's special bonuses keep the skill's bonus item alive for the creature
// (0.43 s after each tick).
void EventObj_KX::GrantAuraBonus(CreatureObj* creature) {
  auto* target = dynamic_cast<CreatureObj_KX*>(creature);
  KorvexGameCtrl* game = g_KorvexGameCtrl.Get();
  if (target && game && skill) game->AddSpecialBonus(this, &skill->item, target);
}

DamageValues* EventObj_KX::GetDamageValues() {
  DamageValues* copy = CloneDamageValues();
  auto* values = dynamic_cast<DamageValues_KX*>(copy);
  GameCtrl* game = world ? world->gameCtrl : g_GameCtrl;
  if (!values || !game) return copy;
  for (TransformableAttribute& kind : values->damPhys) {
    if (kind.function.IsEmpty()) continue;
    kind.value = game->ApplyCreatureAttributeFunction(kind.function, kind.value, this);
    kind.function.Free();
  }
  return copy;
}

void EventObj_KX::CopyInto(EventObj& target) const {
  if (&target == this) return;
  EventObj::CopyInto(target);
  if (auto* game = dynamic_cast<EventObj_KX*>(&target)) {
    game->skill = skill;
    game->skillRadius = skillRadius;
  }
}
