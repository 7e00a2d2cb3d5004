// Placeholder bodies of the game creature's operations. Each group leaves this file when its
// own source file defines it; the file goes once it is empty.

#include "world/creatures/CreatureObj_KX.h"

// ---------------------------------------------------------------------------------------------
// group: attributes (CreatureObj_KX.cpp)
// ---------------------------------------------------------------------------------------------
CreatureObj_KX::CreatureObj_KX() = default;
CreatureObj_KX::~CreatureObj_KX() = default;
void CreatureObj_KX::RecalculateAttributes(bool keepRatios) { (void)keepRatios; }
void CreatureObj_KX::Regenerate(float dt) { (void)dt; }
void CreatureObj_KX::UpdateOwnDamageValues() {}

// ---------------------------------------------------------------------------------------------
// group: hits (CreatureObj_KXDamage.cpp, CreatureObj_KXAttack.cpp)
// ---------------------------------------------------------------------------------------------
void CreatureObj_KX::TickPoisonAndBurn(float dt) { (void)dt; }
DamageValues* CreatureObj_KX::GetAttackDamage(const ActionAttack* attack, bool full) {
  (void)full;
  return CreateDamage(attack);
}
void CreatureObj_KX::ApplyDealFactor(WorldElem* victim, DamageValues* damage) { (void)victim, (void)damage; }
// placeholder
void CreatureObj_KX::AddWeaponDamage(const ActionAttack* attack, DamageValues* damage, ItemBase* weapon,
                                     bool withBonus) {
  (void)attack, (void)damage, (void)weapon, (void)withBonus;
}

// ---------------------------------------------------------------------------------------------
// group: update (CreatureUpdate.cpp)
// ---------------------------------------------------------------------------------------------
void CreatureObj_KX::Update(float dt) { WorldElem::Update(dt); }

// ---------------------------------------------------------------------------------------------
// end of the groups
// ---------------------------------------------------------------------------------------------
